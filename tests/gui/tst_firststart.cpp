#include "app/mainwindow.h"
#include "screentest.h"
#include "settings/settingdata.h"
#include "sip/sipphone.h"
#include "support/accountfixture.h"
#include "support/boxanswerer.h"
#include "support/testenv.h"
#include "views/signin/loginview.h"
#include "views/signin/termsview.h"

#include <QAbstractButton>
#include <QJsonArray>
#include <QQuickItem>
#include <QStackedWidget>

using namespace ScreenTest;

namespace {
const QString kEmail = QStringLiteral("staff@example.jp");
const QString kPassword = QStringLiteral("pw-Correct-1");
const QString kSipUser = QStringLiteral("staff_7001_vaveziz");
const QString kSipPassword = QStringLiteral("sip-Secret-9");

} // namespace

// A first start, end to end in a real window against the account server:
// the terms, the login with a wrong and then the right password, the main frame.
class TestFirstStart : public QObject
{
    Q_OBJECT

    std::unique_ptr<AccountServer> m_server;

private Q_SLOTS:
    void initTestCase()
    {
        // Every screen's "MS Gothic" is the Japanese font from the start on.
        QCOMPARE(QFontInfo(QFont("MS Gothic")).family(), QStringLiteral("Noto Sans CJK JP"));
        m_server = std::make_unique<AccountServer>(AccountFixture::pki());
        QVERIFY(m_server->listen());
        // The client's default server is this one: a fresh store needs no setting.
        qputenv("VAVEZIZ_PRODUCTION_HOST", m_server->hostPort().toUtf8());
        AccountFixture::servePasswordAccount(*m_server, {kEmail, kPassword, kSipUser, kSipPassword,
                                                         AccountServer::closedPort(),
                                                         {"XSRF-TOKEN=CookieOne-7f3a; Path=/; Secure",
                                                          "vaveziz_session=CookieTwo-91bc; Path=/; Secure; HttpOnly"},
                                                         "0312345678"});
    }

    void cleanupTestCase() { m_server.reset(); }

    void termsThenLoginThenMainFrame()
    {
        TestEnv::freshStore();
        MainWindow w(nullptr);
        w.show();
        w.activateWindow();
        QVERIFY(QTest::qWaitForWindowActive(&w));
        QCOMPARE(currentScreenClass(w), QStringLiteral("TermsView"));
        QCOMPARE(w.size(), QSize(270, 480));
        auto* terms = qobject_cast<TermsView*>(static_cast<QStackedWidget*>(w.centralWidget())->currentWidget());
        QVERIFY(terms);

        // Disagreeing explains and goes nowhere.
        BoxAnswerer boxes;
        click(terms, item(terms, "disagressbutton"));
        QTRY_COMPARE(boxes.seen.size(), 1);
        QCOMPARE(boxes.seen[0].icon, QMessageBox::Information);
        QCOMPARE(boxes.seen[0].title, QStringLiteral("確認"));
        QCOMPARE(boxes.seen[0].text, QStringLiteral("同意いただけない場合は、アプリをご利用いただけません。"));
        QCOMPARE(boxes.seen[0].buttons, QList<QMessageBox::StandardButton>{QMessageBox::Yes});
        QVERIFY(boxes.seen[0].onTop && boxes.seen[0].hasWindowIcon);
        QCOMPARE(currentScreenClass(w), QStringLiteral("TermsView"));

        click(terms, item(terms, "agressbutton"));
        QCOMPARE(currentScreenClass(w), QStringLiteral("LoginView"));
        QCOMPARE(w.getSettingData()->get_accounts().value("Terms_Alert"), QStringLiteral("true"));
        auto* login = w.findChild<LoginView*>();
        QVERIFY(login);
        QCOMPARE(login->rootObject()->property("showServerFlag").toBool(), false);

        // Typed as a user types: e-mail, Return, a wrong password, Return.
        // Without a window manager nothing gives the window back its focus
        // after the box.
        w.activateWindow();
        QVERIFY(QTest::qWaitForWindowActive(&w));
        login->setFocus();
        QTRY_VERIFY(item(login, "emailText")->hasActiveFocus());
        QTest::keyClicks(login, kEmail);
        QTest::keyClick(login, Qt::Key_Return);
        QVERIFY(item(login, "pwText")->hasActiveFocus());
        QTest::keyClicks(login, "wrong-password");
        QTest::keyClick(login, Qt::Key_Return);
        QVERIFY(TestEnv::waitFor([&] { return boxes.seen.size() == 2; }, 15000));
        QCOMPARE(boxes.seen[1].icon, QMessageBox::Critical);
        QCOMPARE(boxes.seen[1].title, QStringLiteral("エラー"));
        QCOMPARE(boxes.seen[1].text,
                 QStringLiteral("ログインに失敗しました : パスワードまたはメールアドレスが正しくありません"));
        QCOMPARE(boxes.seen[1].format, Qt::PlainText); // the server's words are never markup
        QCOMPARE(currentScreenClass(w), QStringLiteral("LoginView"));
        QCOMPARE(w.getSettingData()->get_accounts().value("ai_account_login"), QStringLiteral("false"));
        QCOMPARE(login->rootObject()->property("showprogressBar").toBool(), false);
        QCOMPARE(item(login, "emailText")->property("text").toString(), kEmail);
        QCOMPARE(m_server->requests(AccountServer::api("login")).size(), 1);

        // The right password, and a click on the button.
        w.activateWindow();
        QVERIFY(QTest::qWaitForWindowActive(&w));
        QVERIFY(SipPhone::instance());
        QSignalSpy registration(SipPhone::instance(), &SipPhone::signal_registration_state);
        click(login, item(login, "pwText"));
        QTest::keyClick(login, Qt::Key_A, Qt::ControlModifier);
        QTest::keyClicks(login, kPassword);
        click(login, item(login, "loginbutton"));
        QVERIFY(TestEnv::waitFor([&] { return currentScreenClass(w) == "MainFrame"; }, 15000));
        QCOMPARE(boxes.seen.size(), 2);
        QCOMPARE(w.size(), QSize(672, 520));
        const QJsonObject sent = m_server->requests(AccountServer::api("login")).last().json();
        QCOMPARE(sent, (QJsonObject{{"email", kEmail}, {"password", kPassword}}));

        const QMap<QString, QString> accounts = w.getSettingData()->get_accounts();
        QCOMPARE(accounts.value("ai_account_login"), QStringLiteral("true"));
        QCOMPARE(accounts.value("ai_signin_type"), QStringLiteral("Manual"));
        QCOMPARE(accounts.value("ai_account_email"), kEmail);
        QCOMPARE(accounts.value("ai_sip_account_name"), kSipUser);
        QCOMPARE(accounts.value("ai_sip_account_pw"), kSipPassword);
        QVERIFY(accounts.value("ai_cookie").contains("CookieTwo-91bc"));
        QCOMPARE(accounts.value("Terms_Alert"), QStringLiteral("true"));

        // The engine registers the new account (at a port where nobody answers).
        QVERIFY(TestEnv::waitFor([&] { return !registration.isEmpty(); }, 15000));

        // The outbound numbers are asked for with the new login cookie.
        QVERIFY(TestEnv::waitFor(
            [&] { return w.getSettingData()->get_accounts().value("ai_outline_phone_number_count") == "1"; }, 15000));
        QCOMPARE(w.getSettingData()->get_accounts().value("ai_outline_phone_number_0_key"), QStringLiteral("0312345678"));
        QVERIFY(m_server->requests(AccountServer::api("getPhoneNumber")).first().header("Cookie").contains("CookieTwo-91bc"));

        // Nothing secret was written down on the way.
        const QStringList leaks = AccountFixture::leakedSecrets(
            {kPassword, "wrong-password", kSipPassword, "CookieOne-7f3a", "CookieTwo-91bc"});
        QVERIFY2(leaks.isEmpty(), qPrintable(leaks.join("; ")));
    }
};

VAVEZIZ_TEST_MAIN(TestFirstStart)
#include "tst_firststart.moc"
