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
        // Apple answers by a form post to the account server's callback, in Japanese.
        const QList<QPair<QString, QString>> asked =
            m_server->requests("/auth/authorize").first().query.queryItems(QUrl::FullyDecoded);
        const auto value = [&](const QString& key) {
            const auto it = std::find_if(asked.begin(), asked.end(), [&](const auto& i) { return i.first == key; });
            return it == asked.end() ? QString() : it->second;
        };
        QCOMPARE(value("redirect_uri"), "https://" + m_server->hostPort() + "/api/mobile/oauth-callback");
        QCOMPARE(value("response_mode"), QString("form_post"));
        QCOMPARE(value("response_type"), QString("code"));
        QCOMPARE(value("scope"), QString("email"));
        QCOMPARE(asked.last(), qMakePair(QString("locale"), QString("ja_JP")));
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

    // Only the callback address itself is read: Apple's own page, and
    // addresses that differ from it by a query or a trailing slash, are not.
    void otherAddressIsNotRead_data()
    {
        QTest::addColumn<QString>("suffix"); // "" Apple's page stays; else where it sends the view
        QTest::addColumn<QString>("loaded"); // the path of the page the view arrives at
        QTest::newRow("Apple's page") << "" << "/auth/authorize";
        QTest::newRow("a query added") << "?x=1" << FakeProviders::appleCallback();
        QTest::newRow("a trailing slash") << "/" << FakeProviders::appleCallback() + "/";
    }

    void otherAddressIsNotRead()
    {
        QFETCH(QString, suffix);
        QFETCH(QString, loaded);
        if (suffix.isEmpty()) {
            m_fakes->consent = FakeProviders::Consent::Silent;
        } else {
            const QByteArray target = m_server->url(FakeProviders::appleCallback()).toUtf8() + suffix.toUtf8();
            m_server->enqueue("GET", "/auth/authorize",
                              FixtureReply::raw(302, QByteArray(), "text/html").withHeader("Location", target));
        }
        store()->onAppleSignin();
        QVERIFY(m_server->waitForRequests(loaded, 1, 30000));
        QVERIFY(!m_server->waitForRequests(FakeProviders::appleToken(), 1, 1500));
        QCOMPARE(currentScreenClass(*m_window), QString("WebView"));
    }

    // The code is the text of the first code element on one line; a page
    // without one hands over an empty code all the same.
    void codeFromPage_data()
    {
        QTest::addColumn<QString>("html");
        QTest::addColumn<QString>("code");
        QTest::addColumn<bool>("found");
        QTest::newRow("one") << "<html><body><code>c0de.1-A_b</code></body></html>" << "c0de.1-A_b" << true;
        QTest::newRow("two: the first") << "<p><code>first</code></p><p><code>second</code></p>" << "first" << true;
        QTest::newRow("across a line break") << "<code>c0de\n.1</code>" << "" << false;
        QTest::newRow("empty element") << "<code></code><code>later</code>" << "" << true;
        QTest::newRow("capital tags") << "<CODE>c0de</CODE>" << "" << false;
        QTest::newRow("none") << "<html><body>Sign in</body></html>" << "" << false;
    }

    void codeFromPage()
    {
        QFETCH(QString, html);
        QFETCH(QString, code);
        QFETCH(bool, found);
        bool matched = !found;
        QCOMPARE(WebView::codeFromPage(html, &matched), code);
        QCOMPARE(matched, found);
    }

    void pageWithoutCodeStillHandsOver()
    {
        m_fakes->consent = FakeProviders::Consent::Silent;
        store()->onAppleSignin();
        page()->slot_handle_redirecturl(QUrl(m_server->url(FakeProviders::appleCallback())),
                                        "<html><body>no code here</body></html>");
        QVERIFY(m_server->waitForRequests(FakeProviders::appleToken(), 1, 15000));
        const QUrlQuery form = FakeProviders::form(m_server->requests(FakeProviders::appleToken()).first());
        QVERIFY(form.hasQueryItem("code"));
        QCOMPARE(form.queryItemValue("code"), QString());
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

        // While a page loads: the busy indicator, in the appearance's grey,
        // 20 above the page's centre.
        m_server->enqueue("GET", "/auth/authorize", FixtureReply::hang());
        store()->onAppleSignin();
        QQuickItem* busy = item(page(), "busyIndicator");
        QVERIFY(busy);
        QVERIFY(TestEnv::waitFor([&] { return busy->isVisible() && busy->width() > 0; }, 15000));
        const QPointF centre = busy->mapToScene(QPointF(busy->width() / 2, busy->height() / 2));
        const QPointF pageCentre(page()->width() / 2.0, page()->height() / 2.0 - 20);
        QVERIFY2((centre - pageCentre).manhattanLength() <= 1.5, qPrintable(QString("%1,%2").arg(centre.x()).arg(centre.y())));
        // The spinner is drawn in its colour: it is the ink farthest from the
        // page's background (its tail fades towards the background).
        const QColor spinner = dark ? QColor("#B4B7BD") : QColor("#909090");
        const auto strongestInk = [&](const QImage& image) {
            const QRect r = rectIn(busy);
            const QColor background = image.pixelColor(r.topLeft());
            QColor ink = background;
            int farthest = 0;
            for (int y = r.top(); y <= r.bottom(); ++y)
                for (int x = r.left(); x <= r.right(); ++x) {
                    const QColor c = image.pixelColor(x, y);
                    const int d = qAbs(c.red() - background.red()) + qAbs(c.green() - background.green())
                                  + qAbs(c.blue() - background.blue());
                    if (d > farthest)
                        farthest = d, ink = c;
                }
            return ink;
        };
        // Once it has faded in.
        QVERIFY(TestEnv::waitFor(
            [&] {
                QQuickItem* indicator = busy->inherits("QQuickBusyIndicator") ? busy : busy->childItems().value(0);
                QQuickItem* content = indicator ? indicator->childItems().value(0) : nullptr;
                return content && content->opacity() == 1;
            },
            5000));
        const QImage shot = page()->grabFramebuffer();
        keep(shot, QString("applesignin_busy_%1").arg(dark ? "dark" : "light"));
        QVERIFY2(sameColour(strongestInk(shot), spinner, 12), qPrintable(colourText(strongestInk(shot))));
    }
};

VAVEZIZ_WEBVIEW_TEST_MAIN(TestAppleSignIn)

#include "tst_applesignin.moc"
