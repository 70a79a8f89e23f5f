/*
 * Tests the login screen through a real MainWindow built on a fresh settings store, driving the
 * LoginView's QML root either by calling its slots or by clicking its items. An AccountServer
 * fixture listening on loopback stands for the account server. BoxAnswerer answers message boxes,
 * DialogAnswerer answers the add-server dialog, and both record what they saw. For single sign-on,
 * FakeProviders on the same server and a TestBrowser registered as the https URL handler stand for
 * the identity providers and the system browser. start() builds each test's window, restart()
 * opens a new one on the same store, and cleanup() removes the window, routes, requests, fakes and
 * URL handler so nothing carries over to the next test.
 */
#include "app/mainwindow.h"
#include "screentest.h"
#include "settings/settingdata.h"
#include "support/accountfixture.h"
#include "support/boxanswerer.h"
#include "support/testenv.h"
#include "fakeproviders.h"
#include "views/signin/addserverdialog.h"
#include "views/signin/loginview.h"

#include <QDesktopServices>
#include <QLineEdit>
#include <QPushButton>
#include <QQmlContext>
#include <QQuickItem>

using namespace ScreenTest;

namespace {
using Settings = QMap<QString, QString>;

// The production server of this test: a closed port on loopback.
const QString kProduction = QStringLiteral("localhost:1");

// Answers the add-server dialog the way a person would: types the two
// fields and presses the button labelled `button`.
class DialogAnswerer : public QObject
{
public:
    // Polls every 20 ms from construction to destruction for a visible AddServerDialog among the
    // top-level widgets. Each poll that finds one increments `shown`, records the title, types
    // both fields and clicks every push button whose text equals m_button. The timer fires only
    // while the event loop runs. Tests keep each answerer in a block of its own so that its
    // polling has stopped before the next dialog opens.
    DialogAnswerer(QString name, QString address, QString button)
        : m_name(std::move(name)), m_address(std::move(address)), m_button(std::move(button))
    {
        connect(&m_poll, &QTimer::timeout, this, [this] {
            for (QWidget* top : QApplication::topLevelWidgets()) {
                auto* dialog = qobject_cast<AddServerDialog*>(top);
                if (!dialog || !dialog->isVisible())
                    continue;
                ++shown;
                title = dialog->windowTitle();
                dialog->findChild<QLineEdit*>("serverNameEdit")->setText(m_name);
                dialog->findChild<QLineEdit*>("serverAddressEdit")->setText(m_address);
                for (QPushButton* b : dialog->findChildren<QPushButton*>())
                    if (b->text() == m_button)
                        b->click();
            }
        });
        m_poll.start(20);
    }
    // Polls that found the dialog visible: 1 when the button click closed it at the first poll.
    int shown = 0;
    // Title of the last dialog seen.
    QString title;

private:
    QString m_name, m_address, m_button;
    QTimer m_poll;
};

// Password sign-ins the store started, by its log.
int signInsStarted()
{
    // MultilineOption lets $ match at each line end, so every log line ending in "]
    // [registerAccount]" counts once.
    return TestEnv::readLog().count(QRegularExpression(R"(\] \[registerAccount\]$)", QRegularExpression::MultilineOption));
}
} // namespace

// The login screen driven the way its QML drives it: field checks, the
// sign-in results, the appearance of stored values, the server caption and
// the click sequence of the server picker; then how it looks.
class TestLoginView : public QObject
{
    Q_OBJECT

    std::unique_ptr<AccountServer> m_server;
    // Created per test by useFakeProviders and dropped in cleanup.
    std::unique_ptr<FakeProviders> m_fakes;
    // Stands in for the system browser: useFakeProviders sends https URLs to its openUrl slot, and
    // `opened` records them.
    TestBrowser m_browser;
    // Owns the window and, through it, the LoginView; m_view points into it and is valid only
    // until the window is reset.
    std::unique_ptr<MainWindow> m_window;
    LoginView* m_view = nullptr;

    // The fake providers on the test's server, reached by the store and by
    // the test browser, which stands in for the system browser until the
    // test ends; "ssoLogin" signs in.
    void useFakeProviders(FakeProviders::Consent consent)
    {
        // Installs on the test's server; the consent value sets what the test browser answers at
        // the providers' consent step.
        m_fakes = std::make_unique<FakeProviders>(*m_server);
        m_fakes->install();
        m_fakes->consent = consent;
        // The store's ssoLogin call gets a success envelope carrying sipUsername and two
        // Set-Cookie headers.
        m_server->on("POST", AccountServer::api("ssoLogin"),
                     FixtureReply::envelope(true, "", QJsonObject{{"sipUsername", "1001"}})
                         .withCookie("XSRF-TOKEN=CookieOne-7f3a; Path=/; Secure")
                         .withCookie("vaveziz_session=CookieTwo-91bc; Path=/; Secure; HttpOnly"));
        // Points the store's provider flow at this server's host and port.
        qputenv("VAVEZIZ_SSO_HOST", m_server->hostPort().toUtf8());
        // Routes https URLs to m_browser's openUrl slot; cleanup unsets the handler, because
        // QDesktopServices keeps it beyond this test's objects.
        QDesktopServices::setUrlHandler("https", &m_browser, "openUrl");
    }

    // What a finished sign-in left: the screen, the stored state, the
    // waiting marks, the box, and whether the outbound numbers were asked for.
    void checkOutcome(const QString& screen, const QString& login, const QString& signinType, const QString& failure,
                      const BoxAnswerer& boxes)
    {
        // currentScreenClass names the class of the screen the window shows: MainFrame, LoginView
        // or WebView in these tests.
        QCOMPARE(currentScreenClass(*m_window), screen);
        const Settings accounts = store()->get_accounts();
        QCOMPARE(accounts.value("ai_account_login"), login);
        QCOMPARE(accounts.value("ai_signin_type"), signinType);
        // Signed in, the main frame's directory fetches anew.
        QCOMPARE(store()->fetchAddressContact_status, screen == "MainFrame" ? 1 : 2);
        // The waiting overlay must be closed in every outcome.
        QCOMPARE(rootValue("showAlert").toBool(), false);
        // A failure shows exactly one critical box titled エラー, whose text is the fixed prefix
        // followed by the failure message; a success shows none.
        if (failure.isEmpty()) {
            QVERIFY(boxes.seen.isEmpty());
        } else {
            QCOMPARE(boxes.seen.size(), 1);
            QCOMPARE(boxes.seen[0].icon, QMessageBox::Critical);
            QCOMPARE(boxes.seen[0].title, QStringLiteral("エラー"));
            QCOMPARE(boxes.seen[0].text, QStringLiteral("ログインに失敗しました : ") + failure);
        }
        // Only a success asks for the outbound numbers.
        if (screen == "MainFrame")
            QVERIFY(m_server->waitForRequests(AccountServer::api("getPhoneNumber"), 1, 10000));
        else
            QVERIFY(!TestEnv::readLog().contains("[getOutlinePhoneNumber]"));
    }

    // A main window on a fresh store whose terms are accepted: it shows the
    // login screen. The server is the test's unless `accounts` names one.
    void start(Settings accounts = {})
    {
        // The old window is destroyed before the store is made fresh, which also leaves m_view
        // dangling until it is set below.
        m_window.reset();
        accounts["Terms_Alert"] = "true";
        // An ai_server_addr the caller passes is kept even when empty, which serverCaption needs
        // for its "none" row.
        if (!accounts.contains("ai_server_addr"))
            accounts["ai_server_addr"] = m_server->hostPort();
        TestEnv::freshStore(accounts);
        m_window = std::make_unique<MainWindow>(nullptr);
        m_view = m_window->findChild<LoginView*>();
        // The test needs both the view and its QML root; a failed check stops the calling test.
        QVERIFY(m_view && m_view->rootObject());
    }

    // The same store, a new main window: what a restart of the client sees.
    void restart()
    {
        // No freshStore call, so the new window reads the settings the previous window wrote.
        m_window.reset();
        m_window = std::make_unique<MainWindow>(nullptr);
        m_view = m_window->findChild<LoginView*>();
        QVERIFY(m_view && m_view->rootObject());
    }

    // The picker's rows, as "name=address" (command rows: the name alone).
    QStringList pickerRows()
    {
        QStringList rows;
        // The QML's myServerList context property is the model; rows are read through its roles,
        // not from the drawn delegates.
        auto* model = m_view->rootContext()->contextProperty("myServerList").value<QAbstractItemModel*>();
        for (int r = 0; r < model->rowCount(); ++r) {
            const QString name = model->index(r, 0).data(ServerListModel::NameRole).toString();
            const QString address = model->index(r, 0).data(ServerListModel::AddressRole).toString();
            rows << (address.isEmpty() ? name : name + "=" + address);
        }
        return rows;
    }

    // Clicks the picker row showing `name`, as a person would, once the list
    // has made it.
    void clickRow(const QString& name)
    {
        auto findRow = [&]() -> QQuickItem* {
            // Delegates are children of the list's contentItem; only a visible one whose name
            // matches is taken. QTRY_VERIFY2 retries until the list has made the row, and the
            // click then looks it up again.
            QQuickItem* content = item(m_view, "serverList")->property("contentItem").value<QQuickItem*>();
            for (QQuickItem* row : content->childItems())
                if (row->property("name").toString() == name && row->isVisible())
                    return row;
            return nullptr;
        };
        QTRY_VERIFY2(findRow(), qPrintable("no picker row " + name));
        click(m_view, findRow());
    }

    SettingData* store() { return m_window->getSettingData(); }
    QVariant rootValue(const char* name) { return m_view->rootObject()->property(name); }
    // field reads, and setField writes, the text property of the QML item with that objectName,
    // without key events.
    QString field(const char* name) { return item(m_view, name)->property("text").toString(); }
    void setField(const char* name, const QString& text) { item(m_view, name)->setProperty("text", text); }

private Q_SLOTS:
    void initTestCase()
    {
        // Set before any window is built, so every store in this run sees kProduction as its
        // production host.
        qputenv("VAVEZIZ_PRODUCTION_HOST", kProduction.toUtf8());
        // The server is built on the fixture's PKI and listens once for all tests; each test adds
        // its own routes.
        m_server = std::make_unique<AccountServer>(AccountFixture::pki());
        QVERIFY(m_server->listen());
    }

    void cleanup()
    {
        // Order: the URL handler, then the window, then the server's routes and recorded requests,
        // the fakes and the browser's record; the appearance variable is cleared for the next
        // test.
        QDesktopServices::unsetUrlHandler("https");
        m_window.reset();
        m_server->clearRoutes();
        m_server->clearRequests();
        m_fakes.reset();
        m_browser.opened.clear();
        qunsetenv("VAVEZIZ_APPEARANCE");
    }

    void cleanupTestCase() { m_server.reset(); }

    void fieldChecks_data()
    {
        QTest::addColumn<QString>("email");
        QTest::addColumn<QString>("password");
        QTest::addColumn<QString>("warning"); // "" when the sign-in starts
        // The box texts end in 10 and 8 blanks, and the comparison below is exact.
        const QString noEmail = QStringLiteral("メールは必須項目です") + QString(10, ' ');
        const QString noPassword = QStringLiteral("パスワードは必須項目です") + QString(8, ' ');
        QTest::newRow("no e-mail") << "" << "pw-Secret-1" << noEmail;
        QTest::newRow("no password") << "staff@example.jp" << "" << noPassword;
        // With both fields empty only the e-mail warning shows, so the e-mail is checked first.
        QTest::newRow("neither") << "" << "" << noEmail;
        // Blanks count as an e-mail: they are not trimmed before the check, and the sign-in
        // starts.
        QTest::newRow("e-mail of blanks") << "   " << "pw-Secret-1" << "";
        // The password is sent as typed, blanks and quotes included, as the JSON body check below
        // shows.
        QTest::newRow("both") << "staff@example.jp" << "pw Secret \"1\"" << "";
    }

    void fieldChecks()
    {
        QFETCH(QString, email);
        QFETCH(QString, password);
        QFETCH(QString, warning);
        start();
        // The login request never gets an answer, so the sign-in stays in progress for the rest of
        // the test.
        m_server->on("POST", AccountServer::api("login"), FixtureReply::hang());
        setField("emailText", email);
        setField("pwText", password);
        BoxAnswerer boxes;
        m_view->slot_loginbutton_click();

        if (!warning.isEmpty()) {
            QCOMPARE(boxes.seen.size(), 1);
            QCOMPARE(boxes.seen[0].icon, QMessageBox::Warning);
            QCOMPARE(boxes.seen[0].title, QStringLiteral("エラー"));
            QCOMPARE(boxes.seen[0].text, warning);
            // A warned click leaves no progress indicator, no stored e-mail and no registerAccount
            // line in the log.
            QCOMPARE(rootValue("showprogressBar").toBool(), false);
            QVERIFY(!store()->get_accounts().contains("ai_account_email"));
            QCOMPARE(signInsStarted(), 0);
            return;
        }
        QVERIFY(boxes.seen.isEmpty());
        QCOMPARE(rootValue("showprogressBar").toBool(), true);
        // Both typed values are already stored once the click returns, before the request reaches
        // the server.
        QCOMPARE(store()->get_accounts().value("ai_account_email"), email);
        QCOMPARE(store()->get_accounts().value("ai_account_password"), password);
        QVERIFY(m_server->waitForRequests(AccountServer::api("login"), 1, 10000));
        const QJsonObject sent = m_server->requests(AccountServer::api("login")).first().json();
        QCOMPARE(sent, (QJsonObject{{"email", email}, {"password", password}}));

        // Clicking again (or Return in the password field) while it runs does nothing.
        m_view->slot_loginbutton_click();
        // Still one registerAccount line, so the second click started nothing.
        QCOMPARE(signInsStarted(), 1);
        QVERIFY(boxes.seen.isEmpty());
    }

    // The controller's answer to a sign-in result, as the store would send
    // it, after a sign-in started by the login button or by the Apple icon
    // (whose page then holds the window), or none started.
    void results_data()
    {
        QTest::addColumn<QString>("start");   // password, apple or none
        QTest::addColumn<QString>("then");    // "", overlayCancel or cancelSignal
        QTest::addColumn<Settings>("result"); // emitted by the store
        QTest::addColumn<QString>("screen");
        QTest::addColumn<QString>("login");
        QTest::addColumn<QString>("signinType");
        QTest::addColumn<QString>("failure"); // the message of the failure box, "" for none

        // Each result is a map of type, success and message, as signal_login_result carries it.
        const Settings manualOk{{"type", "Manual"}, {"success", "true"}, {"message", ""}};
        const QString refused = QStringLiteral("パスワードまたはメールアドレスが正しくありません");
        QTest::newRow("password sign-in") << "password" << "" << manualOk << "MainFrame" << "true" << "Manual" << "";
        QTest::newRow("single sign-on")
            << "password" << "" << Settings{{"type", "Google"}, {"success", "true"}, {"message", ""}} << "MainFrame"
            << "true" << "Google" << "";
        QTest::newRow("refused") << "password" << ""
                                 << Settings{{"type", "Manual"}, {"success", "false"}, {"message", refused}}
                                 << "LoginView" << "false" << "" << refused;
        // success is compared exactly: "TRUE" counts as a failure, and its message is shown in the
        // box.
        QTest::newRow("success other than \"true\"")
            << "password" << "" << Settings{{"type", "Manual"}, {"success", "TRUE"}, {"message", "TRUE"}}
            << "LoginView" << "false" << "" << "TRUE";
        QTest::newRow("apple, from its page")
            << "apple" << "" << Settings{{"type", "Apple"}, {"success", "true"}, {"message", ""}} << "MainFrame"
            << "true" << "Apple" << "";
        // The failure box, and the login screen back in place of the Apple page.
        QTest::newRow("apple refused, from its page")
            << "apple" << "" << Settings{{"type", "Apple"}, {"success", "false"}, {"message", "invalid_client"}}
            << "LoginView" << "false" << "" << "invalid_client";
        // With no sign-in started, the result is ignored: the screen stays and ai_account_login is
        // never written, hence "".
        QTest::newRow("nothing started") << "none" << "" << manualOk << "LoginView" << "" << "" << "";
        // After either cancel, a late result is ignored in the same way.
        QTest::newRow("after the overlay's cancel")
            << "password" << "overlayCancel" << manualOk << "LoginView" << "" << "" << "";
        QTest::newRow("after the store's cancel")
            << "password" << "cancelSignal" << manualOk << "LoginView" << "" << "" << "";
    }

    void results()
    {
        QFETCH(QString, start);
        QFETCH(QString, then);
        QFETCH(Settings, result);
        QFETCH(QString, screen);
        QFETCH(QString, login);
        QFETCH(QString, signinType);
        QFETCH(QString, failure);
        // this-> is needed because the QFETCH'd QString named start hides the member function.
        this->start();
        m_server->on("POST", AccountServer::api("login"), FixtureReply::hang());
        // Starts at 2, so checkOutcome sees 1 only when the main frame's directory fetch has
        // started.
        store()->fetchAddressContact_status = 2;
        BoxAnswerer boxes;

        if (start == "password") {
            setField("emailText", "staff@example.jp");
            setField("pwText", "pw-Secret-1");
            m_view->slot_loginbutton_click();
            QCOMPARE(rootValue("showprogressBar").toBool(), true);
        } else if (start == "apple") {
            // The Apple button replaces the login screen with the WebView screen, which is what
            // the result below arrives at.
            useFakeProviders(FakeProviders::Consent::Silent);
            m_view->slot_applebutton_click();
            QCOMPARE(currentScreenClass(*m_window), QStringLiteral("WebView"));
        }
        if (then == "overlayCancel") {
            m_view->slot_alert_cancel_click();
            QCOMPARE(rootValue("showAlert").toBool(), false);
        } else if (then == "cancelSignal") {
            emit store()->signal_login_cancel();
            QCOMPARE(rootValue("showprogressBar").toBool(), false);
        }
        // The result comes straight from the store's signal, as if the server had answered; the
        // hung login request never does.
        emit store()->signal_login_result(result);

        checkOutcome(screen, login, signinType, failure, boxes);
        // A failed outcome makes the later checks pointless.
        if (QTest::currentTestFailed())
            return;
        if (then != "overlayCancel") // the overlay's cancel leaves a password sign-in's indicator
            QCOMPARE(rootValue("showprogressBar").toBool(), false);
        if (screen == "LoginView" && start == "password")
            QCOMPARE(field("emailText"), QStringLiteral("staff@example.jp"));
    }

    // Single sign-on from the provider icons against the fake providers: the
    // test browser gives or refuses consent; Apple opens its sign-in page.
    void singleSignOnRoad_data()
    {
        QTest::addColumn<QString>("provider");
        QTest::addColumn<int>("consent");
        QTest::addColumn<QString>("screen");
        QTest::addColumn<QString>("login");
        QTest::addColumn<QString>("signinType");
        QTest::addColumn<QString>("failure");
        // The consent column holds the enum as an int; it is cast back when fetched.
        const int grant = int(FakeProviders::Consent::Grant);
        // Apple does not sign in through the browser: it opens its own page, and nothing is
        // stored.
        QTest::newRow("apple opens its page") << "Apple" << grant << "WebView" << "" << "" << "";
        QTest::newRow("google") << "Google" << grant << "MainFrame" << "true" << "Google" << "";
        QTest::newRow("microsoft, consent refused") << "Microsoft" << int(FakeProviders::Consent::Refuse)
                                                    << "LoginView" << "false" << "" << "access_denied";
    }

    void singleSignOnRoad()
    {
        QFETCH(QString, provider);
        QFETCH(int, consent);
        QFETCH(QString, screen);
        QFETCH(QString, login);
        QFETCH(QString, signinType);
        QFETCH(QString, failure);
        start();
        store()->fetchAddressContact_status = 2;
        useFakeProviders(FakeProviders::Consent(consent));
        BoxAnswerer boxes;
        if (provider == "Apple")
            m_view->slot_applebutton_click();
        else if (provider == "Google")
            m_view->slot_googlebutton_click();
        else
            m_view->slot_microsoftbutton_click();
        // Waits up to 15 s for both the screen and the expected number of boxes; the provider
        // round trip runs through the fixture server and the test browser.
        QVERIFY(TestEnv::waitFor([&] { return currentScreenClass(*m_window) == screen
                                              && boxes.seen.size() == (failure.isEmpty() ? 0 : 1); }, 15000));
        checkOutcome(screen, login, signinType, failure, boxes);
    }

    // A single sign-on abandoned at the overlay, then a password sign-in: when
    // the abandoned attempt's redirect wait would have run out, the account
    // stays signed in and no failure is shown, also when the password
    // sign-in is still waiting for its answer at that moment.
    void abandonedSignOnStaysQuiet_data()
    {
        QTest::addColumn<QString>("provider");
        QTest::addColumn<int>("loginTakes");
        QTest::newRow("Google") << "Google" << 0;
        QTest::newRow("Microsoft, password sign-in still waiting") << "Microsoft" << 1200;
    }

    void abandonedSignOnStaysQuiet()
    {
        QFETCH(QString, provider);
        QFETCH(int, loginTakes);
        start();
        // Shortens the store's wait for a sign-on redirect to 500, so the abandoned attempt's wait
        // runs out while the test is still watching.
        store()->setSignOnWait(500);
        useFakeProviders(FakeProviders::Consent::Silent);
        // Serves what a password sign-in of this account needs, outbound number included.
        AccountFixture::servePasswordAccount(*m_server, {"staff@example.jp", "pw-Secret-1", "7001_vaveziz", "sip-Pw-1",
                                                         1, {"vaveziz_session=Quiet-1; Path=/; Secure"}, "0501112222"});
        // For the Microsoft row the queued login reply comes 1200 ms late, so the abandoned wait
        // ends while the password sign-in is still waiting for its answer.
        if (loginTakes) {
            m_server->enqueue("POST", AccountServer::api("login"),
                              FixtureReply::envelope(true, "", QJsonObject{{"sipUsername", "7001_vaveziz"}})
                                  .withCookie("vaveziz_session=Quiet-1; Path=/; Secure")
                                  .withDelay(loginTakes));
        }
        BoxAnswerer boxes;

        if (provider == "Google")
            m_view->slot_googlebutton_click();
        else
            m_view->slot_microsoftbutton_click();
        // The browser has opened the provider's page, and the waiting overlay is up.
        QTRY_COMPARE(m_browser.opened.size(), 1);
        click(m_view, item(m_view, "alertCancelButton"));
        QCOMPARE(rootValue("showAlert").toBool(), false);

        setField("emailText", "staff@example.jp");
        setField("pwText", "pw-Secret-1");
        m_view->slot_loginbutton_click();
        QVERIFY(TestEnv::waitFor([&] { return currentScreenClass(*m_window) == "MainFrame"; }, 15000));
        // waitFor must return false: for 1 s the screen stays MainFrame and no box appears.
        QVERIFY(!TestEnv::waitFor(
            [&] { return currentScreenClass(*m_window) != "MainFrame" || !boxes.seen.isEmpty(); }, 1000));
        QCOMPARE(store()->get_accounts().value("ai_account_login"), QString("true"));
        QCOMPARE(store()->get_accounts().value("ai_signin_type"), QString("Manual"));
        // The store's single sign-on failure handler never ran.
        QVERIFY(!TestEnv::readLog().contains("[handle_registerSSOAccount_Failed]"));
    }

    // A success while the window is minimised brings it back.
    void successRestoresTheWindow()
    {
        start();
        m_window->show();
        QVERIFY(QTest::qWaitForWindowExposed(m_window.get()));
        // The window is first shown and exposed, so minimising it is a real state change.
        m_window->showMinimized();
        QTRY_VERIFY(m_window->isMinimized());
        m_server->on("POST", AccountServer::api("login"), FixtureReply::hang());
        setField("emailText", "staff@example.jp");
        setField("pwText", "pw-Secret-1");
        m_view->slot_loginbutton_click();
        // Emitted while the login request hangs; the window must come back, unminimised and
        // visible, on the main frame.
        emit store()->signal_login_result({{"type", "Manual"}, {"success", "true"}, {"message", ""}});
        QTRY_VERIFY(!m_window->isMinimized());
        QVERIFY(m_window->isVisible());
        QCOMPARE(currentScreenClass(*m_window), QStringLiteral("MainFrame"));
    }

    // Each appearance puts back the e-mail of a password sign-in and empties
    // the password; after any other sign-in the fields are left alone.
    void appearanceFillsTheFields_data()
    {
        QTest::addColumn<QString>("signinType");
        QTest::addColumn<QString>("email");
        QTest::addColumn<QString>("password");
        // Only the exact type "Manual" restores the stored e-mail and clears the password;
        // "manual" is treated like any other type.
        QTest::newRow("password") << "Manual" << "stored@example.jp" << "";
        QTest::newRow("google") << "Google" << "typed@example.jp" << "typed";
        QTest::newRow("other letter case") << "manual" << "typed@example.jp" << "typed";
        QTest::newRow("none") << "" << "typed@example.jp" << "typed";
    }

    void appearanceFillsTheFields()
    {
        QFETCH(QString, signinType);
        QFETCH(QString, email);
        QFETCH(QString, password);
        // The stored e-mail differs from the typed one, so each row shows which of the two ends up
        // in the field.
        start({{"ai_signin_type", signinType}, {"ai_account_email", "stored@example.jp"}});
        setField("emailText", "typed@example.jp");
        setField("pwText", "typed");
        // setupViews is the appearance step, run on the screen already shown.
        m_window->setupViews();
        QCOMPARE(field("emailText"), email);
        QCOMPARE(field("pwText"), password);
    }

    void serverCaption_data()
    {
        QTest::addColumn<QString>("server");
        QTest::addColumn<bool>("shown");
        QTest::newRow("production") << kProduction << false;
        // The production check is exact, so the same host in capitals counts as another server.
        QTest::newRow("production in capitals") << kProduction.toUpper() << true;
        QTest::newRow("another server") << "127.0.0.1:1" << true;
        QTest::newRow("none") << "" << true;
    }

    void serverCaption()
    {
        QFETCH(QString, server);
        QFETCH(bool, shown);
        start({{"ai_server_addr", server}});
        if (server.isEmpty()) // a fresh client takes the production server at start
            QCOMPARE(store()->get_accounts().value("ai_server_addr"), kProduction);
        const QString expected = server.isEmpty() ? kProduction : server;
        // The caption shows only for a stored server other than production; when it is hidden,
        // serveraddr holds the placeholder text.
        QCOMPARE(rootValue("showServerFlag").toBool(), shown && !server.isEmpty());
        QCOMPARE(rootValue("serveraddr").toString(),
                 shown && !server.isEmpty() ? expected : QStringLiteral("xxx.xxx.xxx"));

        // An empty address shows the caption with empty text.
        m_view->checkShowServerInfo("");
        QCOMPARE(rootValue("showServerFlag").toBool(), true);
        QCOMPARE(rootValue("serveraddr").toString(), QString());
        // Back on production the caption hides and keeps its last text.
        m_view->checkShowServerInfo("127.0.0.1:2");
        m_view->checkShowServerInfo(kProduction);
        QCOMPARE(rootValue("showServerFlag").toBool(), false);
        QCOMPARE(rootValue("serveraddr").toString(), QStringLiteral("127.0.0.1:2"));
    }

    // Clicks as "label@<s>" or "logo*<n>@<s>", <s> seconds after the start.
    void pickerClickSequence_data()
    {
        // Each entry says what was clicked, how many times, and at which second after t0.
        QTest::addColumn<QStringList>("clicks");
        QTest::addColumn<bool>("opens");
        QTest::newRow("29 logo clicks") << QStringList{"label@0", "logo*29@1"} << false;
        // Thirty logo clicks after a label click open the picker; 29 do not.
        QTest::newRow("30 logo clicks") << QStringList{"label@0", "logo*30@1"} << true;
        // With the label at 0 s and the first logo click at 1 s, a 30th click at 15 s still opens
        // it, while one at 16 s does not.
        QTest::newRow("30th at 15 s") << QStringList{"label@0", "logo*29@1", "logo@15"} << true;
        QTest::newRow("30th at 16 s") << QStringList{"label@0", "logo*29@1", "logo@16"} << false;
        // Logo clicks count only after a label click.
        QTest::newRow("no label click") << QStringList{"logo*30@0"} << false;
        QTest::newRow("a late click starts the count over")
            << QStringList{"label@0", "logo*29@1", "logo@20", "label@21", "logo@22"} << false;
        // A new label click drops the 20 logo clicks before it, so 29 more are one short.
        QTest::newRow("a label click starts the count over")
            << QStringList{"label@0", "logo*20@1", "label@2", "logo*29@3"} << false;
        // Once the picker has opened and been closed, the earlier label click still holds: 30 more
        // logo clicks open it again, and a single one does not.
        QTest::newRow("the label click keeps counting after the picker opened")
            << QStringList{"label@0", "logo*30@1", "close@2", "logo*30@3"} << true;
        QTest::newRow("one more after it opened") << QStringList{"label@0", "logo*30@1", "close@2", "logo@3"}
                                                  << false;
    }

    void pickerClickSequence()
    {
        QFETCH(QStringList, clicks);
        QFETCH(bool, opens);
        start();
        // t0 is 30 years ahead of the real clock; every time the view reads comes from `now`,
        // which the loop sets for each entry.
        const QDateTime t0 = QDateTime::currentDateTime().addYears(30); // the clock is ours
        QDateTime now = t0;
        m_view->setClock([&now] { return now; });
        // Capture 1 is the target, 2 the optional count, 3 the seconds.
        static const QRegularExpression step(R"(^(label|logo|close)(?:\*(\d+))?@(\d+)$)");
        for (const QString& c : clicks) {
            const QRegularExpressionMatch m = step.match(c);
            QVERIFY2(m.hasMatch(), qPrintable(c));
            now = t0.addSecs(m.captured(3).toInt());
            const int times = m.captured(2).isEmpty() ? 1 : m.captured(2).toInt();
            for (int i = 0; i < times; ++i) {
                // "close" hides the sheet by setting showServerSelect on the root.
                if (m.captured(1) == "label")
                    m_view->slot_logoLabel_click();
                else if (m.captured(1) == "logo")
                    m_view->slot_logoImage_click();
                else
                    m_view->rootObject()->setProperty("showServerSelect", false);
            }
        }
        QCOMPARE(rootValue("showServerSelect").toBool(), opens);
    }

    // The label and the logo reach the controller when clicked in the window.
    void pickerOpensByMouse()
    {
        start();
        m_window->show();
        QVERIFY(QTest::qWaitForWindowExposed(m_window.get()));
        // Real clicks through the QML: the label once, then the logo 30 times, all within moments
        // of each other.
        click(m_view, item(m_view, "logoLabel"));
        for (int i = 0; i < 30; ++i)
            click(m_view, item(m_view, "logoImage"));
        QCOMPARE(rootValue("showServerSelect").toBool(), true);
    }

    // The picker's rows, its command rows and what survives a restart.
    void serverPickerStoresItsList()
    {
        start();
        // Five presets in this order, followed by the three command rows for adding, deleting and
        // cancelling.
        const QStringList presets{"本番=" + kProduction, "社内=" VAVEZIZ_INHOUSE_HOST, "dev=" VAVEZIZ_DEV1_HOST,
                                  "dev2=" VAVEZIZ_DEV2_HOST, "dev3=" VAVEZIZ_DEV3_HOST};
        const QStringList commands{"サーバーの追加", "サーバーの削除", "キャンセル"};
        QCOMPARE(pickerRows(), presets + commands);
        // The list is stored only once it changes.
        QVERIFY(!store()->get_accounts().contains("server_array_count")); // nothing stored yet
        QCOMPARE(item(m_view, "serverSheetTitle")->property("text").toString(), QStringLiteral("サーバーを選択"));

        BoxAnswerer boxes;
        {
            // The address is typed with blanks around it and stored trimmed; the dialog's title is
            // the add command's name.
            DialogAnswerer answer("試験", "  test.example.jp:8443 ", "追加する");
            m_view->slot_didselect_server("サーバーの追加", "");
            QCOMPARE(answer.shown, 1);
            QCOMPARE(answer.title, QStringLiteral("サーバーの追加"));
        }
        {
            // Cancel in the dialog adds nothing, so the list below has just one new row.
            DialogAnswerer answer("取消", "cancelled.example.jp", "キャンセル");
            m_view->slot_didselect_server("サーバーの追加", "");
        }
        QVERIFY(boxes.seen.isEmpty());
        QCOMPARE(pickerRows(), presets + (QStringList{"試験=test.example.jp:8443"}) + commands);
        // The 5 presets plus the one added.
        QCOMPARE(store()->get_accounts().value("server_array_count"), QStringLiteral("6"));

        // Delete mode lists the servers and cancel only; one delete ends it.
        m_view->slot_didselect_server("サーバーの削除", "");
        QCOMPARE(rootValue("deleteServerMode").toBool(), true);
        QCOMPARE(item(m_view, "serverSheetTitle")->property("text").toString(),
                 QStringLiteral("削除するサーバーを選択"));
        QCOMPARE(pickerRows(), presets + (QStringList{"試験=test.example.jp:8443", "キャンセル"}));
        // Deleting dev2 ends delete mode at once.
        m_view->slot_didselect_server("dev2", VAVEZIZ_DEV2_HOST);
        QCOMPARE(rootValue("deleteServerMode").toBool(), false);

        // Choosing a server stores it and closes the sheet; the caption names it.
        m_view->rootObject()->setProperty("showServerSelect", true);
        m_view->slot_didselect_server("試験", "test.example.jp:8443");
        QCOMPARE(rootValue("showServerSelect").toBool(), false);
        QCOMPARE(store()->get_accounts().value("ai_server_addr"), QStringLiteral("test.example.jp:8443"));
        QCOMPARE(rootValue("showServerFlag").toBool(), true);
        QCOMPARE(rootValue("serveraddr").toString(), QStringLiteral("test.example.jp:8443"));
        // Deleting the chosen server does not change the choice.
        m_view->slot_didselect_server("サーバーの削除", "");
        // In delete mode this removes 試験 from the list, while ai_server_addr keeps it.
        m_view->slot_didselect_server("試験", "test.example.jp:8443");
        QCOMPARE(store()->get_accounts().value("ai_server_addr"), QStringLiteral("test.example.jp:8443"));

        restart();
        const QStringList kept{"本番=" + kProduction, "社内=" VAVEZIZ_INHOUSE_HOST, "dev=" VAVEZIZ_DEV1_HOST,
                               "dev3=" VAVEZIZ_DEV3_HOST};
        // After the restart dev2 and 試験 are gone and 4 rows are stored; the indexed keys start at
        // 0, so index 3 holds dev3.
        QCOMPARE(pickerRows(), kept + commands);
        const Settings accounts = store()->get_accounts();
        QCOMPARE(accounts.value("server_array_count"), QStringLiteral("4"));
        QCOMPARE(accounts.value("server_address_array_3"), QStringLiteral(VAVEZIZ_DEV3_HOST));
        QCOMPARE(accounts.value("ai_server_addr"), QStringLiteral("test.example.jp:8443"));
        QCOMPARE(rootValue("serveraddr").toString(), QStringLiteral("test.example.jp:8443"));

        // Cancel leaves delete mode first, then closes the sheet.
        m_view->rootObject()->setProperty("showServerSelect", true);
        m_view->slot_didselect_server("サーバーの削除", "");
        m_view->slot_didselect_server("キャンセル", "");
        QCOMPARE(rootValue("deleteServerMode").toBool(), false);
        QCOMPARE(rootValue("showServerSelect").toBool(), true);
        m_view->slot_didselect_server("キャンセル", "");
        QCOMPARE(rootValue("showServerSelect").toBool(), false);
    }

    // The password goes to whatever server is stored: only a host with an
    // optional port is taken; anything else is refused with a box.
    void serverAddressChecked_data()
    {
        QTest::addColumn<QString>("typed");
        QTest::addColumn<QString>("stored"); // "" when refused
        QTest::newRow("host") << "app.example.jp" << "app.example.jp";
        QTest::newRow("host and port, blanks around") << " 127.0.0.1:8443\t" << "127.0.0.1:8443";
        QTest::newRow("IPv6 and port") << "[::1]:8443" << "[::1]:8443";
        QTest::newRow("single label") << "localhost" << "localhost";
        QTest::newRow("empty") << "" << "";
        QTest::newRow("blank inside") << "app example.jp" << "";
        QTest::newRow("scheme") << "https://app.example.jp" << "";
        QTest::newRow("path") << "app.example.jp/api" << "";
        QTest::newRow("user part") << "evil@app.example.jp" << "";
        QTest::newRow("port zero") << "app.example.jp:0" << "";
        QTest::newRow("port too big") << "app.example.jp:65536" << "";
        QTest::newRow("port not a number") << "app.example.jp:x" << "";
        QTest::newRow("empty port") << "app.example.jp:" << "";
        QTest::newRow("non-ASCII") << "サーバー.jp" << "";
        QTest::newRow("query") << "app.example.jp?x=1" << "";
        QTest::newRow("bad IPv6") << "[zz::1]" << "";
        QTest::newRow("leading hyphen") << "-app.example.jp" << "";
    }

    void serverAddressChecked()
    {
        QFETCH(QString, typed);
        QFETCH(QString, stored);
        start();
        BoxAnswerer boxes;
        DialogAnswerer answer("new", typed, "追加する");
        m_view->slot_didselect_server("サーバーの追加", "");
        QCOMPARE(answer.shown, 1);
        const QStringList rows = pickerRows();
        // A refused address gives one warning box, leaves the 5 presets and 3 commands, and stores
        // nothing. An accepted one becomes row 5, right after the presets, trimmed.
        if (stored.isEmpty()) {
            QCOMPARE(boxes.seen.size(), 1);
            QCOMPARE(boxes.seen[0].icon, QMessageBox::Warning);
            QVERIFY(boxes.seen[0].text.startsWith(QStringLiteral("サーバーアドレスが正しくありません")));
            QCOMPARE(rows.size(), 8);
            QVERIFY(!store()->get_accounts().contains("server_array_count"));
        } else {
            QVERIFY(boxes.seen.isEmpty());
            QCOMPARE(rows.at(5), "new=" + stored);
        }
    }

    // A person opens the picker, adds the account server and signs in to it.
    void signInAtAnAddedServer()
    {
        // Starts on production, so the picker must be opened and the fixture server added before
        // the sign-in can reach it.
        start({{"ai_server_addr", kProduction}});
        m_server->on("POST", AccountServer::api("login"), FixtureReply::hang());
        m_window->show();
        QVERIFY(QTest::qWaitForWindowExposed(m_window.get()));
        click(m_view, item(m_view, "logoLabel"));
        for (int i = 0; i < 30; ++i)
            click(m_view, item(m_view, "logoImage"));
        // The sheet opens from the real click sequence.
        QTRY_VERIFY(item(m_view, "serverSheet")->isVisible());
        {
            // Scoped to this block, so its polling ends before the sign-in below.
            DialogAnswerer answer("fixture", m_server->hostPort(), "追加する");
            clickRow("サーバーの追加");
            QTRY_COMPARE(answer.shown, 1);
        }
        QTRY_VERIFY(pickerRows().contains("fixture=" + m_server->hostPort()));
        clickRow("fixture");
        QTRY_VERIFY(!item(m_view, "serverSheet")->isVisible());
        QCOMPARE(store()->get_accounts().value("ai_server_addr"), m_server->hostPort());
        // The log names the chosen server by its name and its address.
        QVERIFY(TestEnv::readLog().contains("[LoginView] change server to fixture address:" + m_server->hostPort()));

        setField("emailText", "staff@example.jp");
        setField("pwText", "pw-Secret-1");
        m_view->slot_loginbutton_click();
        // The login request reaching the fixture server shows that the stored address is used.
        QVERIFY(m_server->waitForRequests(AccountServer::api("login"), 1, 10000));
    }

    // A stored server's name is the user's text: it reaches the log as one
    // line, never as a line of its own.
    void serverChoiceLoggedAsOneLine()
    {
        start();
        // The name carries a newline and a fake log prefix, and the address a CR LF.
        m_view->slot_didselect_server("試験\n[LoginView] forged", "test.example.jp:8443\r\n");
        const QString log = TestEnv::readLog();
        QVERIFY(!log.contains("\n[LoginView] forged"));
        // The control characters reach the log as backslash sequences, keeping the entry on one
        // line.
        QVERIFY(log.contains("[LoginView] change server to 試験\\n[LoginView] forged address:test.example.jp:8443\\r\\n"));
    }

    // The picker sheet as drawn in both appearances: the dimmed login screen,
    // the sheet, the rows' names in the title colour.
    void serverPickerScreenshot_data()
    {
        QTest::addColumn<bool>("dark");
        QTest::addColumn<QColor>("sheet");
        QTest::addColumn<QColor>("name");
        QTest::addColumn<QColor>("dimmed"); // the dimmer over the screen's background
        QTest::newRow("light") << false << QColor("#fbfbfb") << QColor("#655cd0") << QColor("#b5b5b5");
        QTest::newRow("dark") << true << QColor("#161d31") << QColor("#7367F0") << QColor("#3e4048");
    }

    void serverPickerScreenshot()
    {
        QFETCH(bool, dark);
        QFETCH(QColor, sheet);
        QFETCH(QColor, name);
        QFETCH(QColor, dimmed);
        qputenv("VAVEZIZ_APPEARANCE", dark ? "dark" : "light");
        start();
        m_window->show();
        QVERIFY(QTest::qWaitForWindowExposed(m_window.get()));
        m_view->rootObject()->setProperty("showServerSelect", true);
        QImage shot;
        // The comma expression grabs a new frame on each try, until the pixel at (8, 126), inside
        // the sheet, has the sheet colour.
        QTRY_VERIFY((shot = m_view->grabFramebuffer(), sameColour(shot.pixelColor(8, 126), sheet)));
        keep(shot, QStringLiteral("server-picker-") + (dark ? "dark" : "light"));
        // The sheet fills the lower 360 px of the 480 px view, starting at y 120.
        QCOMPARE(rectIn(item(m_view, "serverSheet")), QRect(0, 120, 270, 360));
        // (4, 4) lies above the sheet, on the dimmed screen.
        expectAt(shot, {4, 4}, dimmed, "dimmed screen");
        expectAt(shot, {8, 126}, sheet, "sheet");
        // The first row (本番) has its name in the title colour.
        QVERIFY(inkedPixels(shot, QRect(100, 162, 70, 39), name, 40) > 20);
    }

    // The eye shows and hides the password.
    void eyeTogglesThePassword()
    {
        start();
        m_window->show();
        QVERIFY(QTest::qWaitForWindowExposed(m_window.get()));
        QQuickItem* pw = item(m_view, "pwText");
        QQuickItem* eye = item(m_view, "eyeIcon");
        const int password = 2, normal = 0; // TextInput.Password, TextInput.Normal
        QCOMPARE(pw->property("echoMode").toInt(), password);
        QVERIFY(eye->property("source").toString().endsWith("login_icon44_hide_normal.png"));
        // Each click toggles showPW, the echo mode and the eye's image.
        click(m_view, eye);
        QCOMPARE(rootValue("showPW").toBool(), true);
        QCOMPARE(pw->property("echoMode").toInt(), normal);
        QVERIFY(eye->property("source").toString().endsWith("login_icon44_visibility_normal.png"));
        click(m_view, eye);
        QCOMPARE(pw->property("echoMode").toInt(), password);
    }

    // The screen as drawn: colours of the light and dark sets, the images of
    // the set, the busy indicator, the waiting overlay, Japanese as glyphs.
    void screenshot_data()
    {
        QTest::addColumn<bool>("dark");
        QTest::addColumn<QColor>("background");
        QTest::addColumn<QColor>("button");
        QTest::addColumn<QColor>("field");
        QTest::addColumn<QColor>("title");
        QTest::addColumn<QColor>("overlayBox");
        QTest::addColumn<QColor>("indicator");
        QTest::newRow("light") << false << QColor("#fbfbfb") << QColor("#7266da") << QColor("#FFFFFF")
                               << QColor("#655cd0") << QColor("#fbfbfb") << QColor("#909090");
        QTest::newRow("dark") << true << QColor("#161d31") << QColor("#7367F0") << QColor("#3F4860")
                              << QColor("#7367F0") << QColor("#161d31") << QColor("#B4B7BD");
    }

    void screenshot()
    {
        QFETCH(bool, dark);
        QFETCH(QColor, background);
        QFETCH(QColor, button);
        QFETCH(QColor, field);
        QFETCH(QColor, title);
        QFETCH(QColor, overlayBox);
        QFETCH(QColor, indicator);
        qputenv("VAVEZIZ_APPEARANCE", dark ? "dark" : "light");
        start();
        m_window->show();
        QVERIFY(QTest::qWaitForWindowExposed(m_window.get()));
        // The pixel positions checked below rely on this size.
        QCOMPARE(m_view->size(), QSize(270, 480));
        QImage shot = m_view->grabFramebuffer();
        const QString set = dark ? "dark" : "light";
        keep(shot, "login-" + set);

        expectAt(shot, {4, 4}, background, "background");
        expectAt(shot, {135, 470}, background, "background");
        const QRect login = rectIn(item(m_view, "loginbutton"));
        QCOMPARE(login, QRect(23, 238, 224, 30));
        expectAt(shot, {login.left() + 20, login.center().y()}, button, "login button");
        const QRect email = rectIn(item(m_view, "emailBox"));
        QCOMPARE(email, QRect(23, 153, 224, 30));
        expectAt(shot, {email.left() + 5, email.center().y()}, field, "e-mail field");
        QCOMPARE(rectIn(item(m_view, "appleIcon")), QRect(50, 322, 30, 30));
        QCOMPARE(rectIn(item(m_view, "microsoftIcon")), QRect(190, 322, 30, 30));

        // Every image of the screen comes from the set of the appearance.
        for (QQuickItem* i : m_view->rootObject()->findChildren<QQuickItem*>()) {
            const QString source = i->property("source").toString();
            if (source.isEmpty())
                continue;
            QVERIFY2(source.contains("/login_" + set + "/"), qPrintable(source));
            QCOMPARE(i->property("status").toInt(), 1); // Image.Ready
        }

        // The title colour is checked by its ink in the logo label's rectangle, and its font must
        // resolve to Noto Sans CJK JP.
        const int inked = inkedPixels(shot, rectIn(item(m_view, "logoLabel")), title, 24);
        QVERIFY2(inked > 20, qPrintable(QString("title ink pixels: %1").arg(inked)));
        QCOMPARE(QFontInfo(item(m_view, "logoLabel")->property("font").value<QFont>()).family(),
                 QStringLiteral("Noto Sans CJK JP"));

        // The busy indicator of a password sign-in.
        m_view->rootObject()->setProperty("showprogressBar", true);
        QQuickItem* busy = item(m_view, "busyIndicator");
        QVERIFY(busy->isVisible() && busy->property("running").toBool());
        // The indicator's centre is one pixel up and left of (135, 220).
        QCOMPARE(rectIn(busy).center(), QPoint(135, 220) - QPoint(1, 1));
        // Waits for the indicator's first child to be fully opaque before grabbing, so the dots
        // are drawn in full.
        QTRY_VERIFY_WITH_TIMEOUT(busy->childItems().value(0) && busy->childItems()[0]->opacity() == 1, 5000);
        shot = m_view->grabFramebuffer();
        keep(shot, "login-busy-" + set);
        const int dots = inkedPixels(shot, rectIn(busy), indicator, 12);
        QVERIFY2(dots > 20, qPrintable(QString("indicator pixels: %1").arg(dots)));

        // The waiting overlay of a single sign-on.
        m_view->rootObject()->setProperty("showAlert", true);
        shot = m_view->grabFramebuffer();
        keep(shot, "login-waiting-" + set);
        expectAt(shot, rectIn(item(m_view, "waitingBox")).topLeft() + QPoint(10, 10), overlayBox, "overlay box");
        // The overlay dims the screen, so the corner pixel no longer has the background colour.
        QVERIFY(!sameColour(shot.pixelColor(4, 4), background, 10)); // dimmed
        // Focus goes to the overlay's cancel button.
        QVERIFY(item(m_view, "alertCancelButton")->hasActiveFocus());

        const QList<QQuickItem*> texts = japaneseTexts(m_view->rootObject());
        // At least six Japanese texts must be found, and none may draw a box for a missing glyph.
        QVERIFY(texts.size() >= 6);
        for (QQuickItem* t : texts)
            QVERIFY2(missingGlyphs(t).isEmpty(), qPrintable(t->objectName() + " draws boxes for: " + missingGlyphs(t)));

        // The overlay takes every click; its button cancels.
        BoxAnswerer boxes;
        // No e-mail has been typed, so a click that reached the login button would raise the
        // warning box seen in fieldChecks; no box means the overlay took the click.
        click(m_view, item(m_view, "loginbutton"));
        QVERIFY(boxes.seen.isEmpty());
        click(m_view, item(m_view, "alertCancelButton"));
        QCOMPARE(rootValue("showAlert").toBool(), false);
    }
};

VAVEZIZ_TEST_MAIN(TestLoginView)
#include "tst_loginview.moc"
