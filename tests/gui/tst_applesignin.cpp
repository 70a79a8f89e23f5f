#include "app/mainwindow.h"
#include "fakeproviders.h"
#include "screentest.h"
#include "webviewtestmain.h"
#include "settings/settingdata.h"
#include "support/accountfixture.h"
#include "support/testenv.h"
#include "views/signin/loginview.h"
#include "views/signin/webview.h"

#include <QApplication>
#include <QQuickItem>

using namespace ScreenTest;

// The Apple sign-in page in a real main window under Xvfb: Apple's pages
// (the fakes) in the embedded view, the code read from the account server's
// callback page, the cancel icon, and how the page looks.
class TestAppleSignIn : public QObject
{
    Q_OBJECT

    std::unique_ptr<AccountServer> m_server;
    std::unique_ptr<FakeProviders> m_fakes;
    std::unique_ptr<MainWindow> m_window;

    SettingData* store() { return m_window->getSettingData(); }
    WebView* page() { return m_window->findChild<WebView*>(); }

private Q_SLOTS:
    void initTestCase()
    {
        QString error;
        QVERIFY2(AccountFixture::pki().trustInNssDatabase(qEnvironmentVariable("HOME"), &error), qPrintable(error));
        m_server = std::make_unique<AccountServer>(AccountFixture::pki());
        QVERIFY(m_server->listen());
        qputenv("VAVEZIZ_SSO_HOST", m_server->hostPort().toUtf8());
    }

    void init()
    {
        m_fakes = std::make_unique<FakeProviders>(*m_server);
        m_fakes->install();
        m_server->on("POST", AccountServer::api("ssoLogin"),
                     FixtureReply::envelope(true, "", QJsonObject{{"sipUsername", "1001"}})
                         .withCookie("XSRF-TOKEN=CookieOne-7f3a; Path=/; Secure")
                         .withCookie("vaveziz_session=CookieTwo-91bc; Path=/; Secure; HttpOnly"));
        TestEnv::freshStore({{"Terms_Alert", "true"}, {"ai_server_addr", m_server->hostPort()},
                             {"appleClientSecret", "apple-Secret-9"}});
        m_window = std::make_unique<MainWindow>(nullptr);
        m_window->show();
    }

    void cleanup()
    {
        m_window.reset();
        m_server->clearRoutes();
        m_server->clearRequests();
    }

    void cleanupTestCase() { m_server.reset(); }

    // Apple's page sends the browser to the callback page, whose code goes to
    // the token endpoint; the sign-in then completes.
    void readsTheCodeFromTheCallbackPage()
    {
        m_fakes->code = "c0de.With-Marks_1";
        QSignalSpy results(store(), &SettingData::signal_login_result);
        m_window->findChild<LoginView*>()->slot_applebutton_click();
        QCOMPARE(currentScreenClass(*m_window), QString("WebView"));
        QVERIFY(m_server->waitForRequests(FakeProviders::appleCallback(), 1, 30000));
        QVERIFY(m_server->waitForRequests(FakeProviders::appleToken(), 1, 30000));
        const QUrlQuery form = FakeProviders::form(m_server->requests(FakeProviders::appleToken()).first());
        QCOMPARE(form.queryItemValue("code"), m_fakes->code);
        QTRY_COMPARE_WITH_TIMEOUT(results.size(), 1, 15000);
        const auto result = results.first().first().value<QMap<QString, QString>>();
        QCOMPARE(result.value("success"), QString("true"));
        const QJsonObject handOver = m_server->requests(AccountServer::api("ssoLogin")).first().json();
        QCOMPARE(handOver.value("provider").toString(), QString("apple"));
        QCOMPARE(currentScreenClass(*m_window), QString("MainFrame"));
    }

    // A callback address that differs in any character is not read.
    void otherAddressIsNotRead()
    {
        m_fakes->consent = FakeProviders::Consent::Silent;
        store()->onAppleSignin();
        QVERIFY(m_server->waitForRequests("/auth/authorize", 1, 30000));
        QTest::qWait(1500);
        QVERIFY(m_server->requests(FakeProviders::appleToken()).isEmpty());
        QCOMPARE(currentScreenClass(*m_window), QString("WebView"));
    }

    // The cancel icon empties the page and goes back to the login screen,
    // which stops waiting.
    void cancelReturnsToTheLoginScreen()
    {
        m_fakes->consent = FakeProviders::Consent::Silent;
        QSignalSpy cancelled(store(), &SettingData::signal_login_cancel);
        store()->onAppleSignin();
        QCOMPARE(currentScreenClass(*m_window), QString("WebView"));
        QQuickItem* cancel = item(page(), "cancelArea");
        QVERIFY(cancel);
        click(page(), cancel);
        QCOMPARE(currentScreenClass(*m_window), QString("WebView")); // 200 ms later
        QTRY_COMPARE(cancelled.size(), 1);
        QCOMPARE(currentScreenClass(*m_window), QString("LoginView"));
    }

    // Light and dark: the top bar's colour, the cancel icon drawn.
    void looks_data()
    {
        QTest::addColumn<bool>("dark");
        QTest::newRow("light") << false;
        QTest::newRow("dark") << true;
    }

    void looks()
    {
        QFETCH(bool, dark);
        m_fakes->consent = FakeProviders::Consent::Silent;
        store()->onAppleSignin();
        page()->slot_update_ui_appearance(dark);
        QTRY_VERIFY(page()->grabFramebuffer().width() > 0);
        QTest::qWait(300);
        const QImage image = page()->grabFramebuffer();
        keep(image, QString("applesignin_%1").arg(dark ? "dark" : "light"));
        const QColor bar = dark ? QColor("#1D1D1D") : QColor("#FFFFFF");
        expectAt(image, QPoint(image.width() - 10, 20), bar, "top bar");
        const QColor ink = dark ? QColor("#D0D2D6") : QColor("#5E5873");
        QVERIFY(inkedPixels(image, QRect(4, 4, 40, 24), ink, 60) > 10);
    }
};

VAVEZIZ_WEBVIEW_TEST_MAIN(TestAppleSignIn)

#include "tst_applesignin.moc"
