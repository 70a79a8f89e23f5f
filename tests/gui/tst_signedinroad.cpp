/*
 * Drives the main window through a QtTest class whose slots QtTest runs in order. initTestCase
 * starts a SIP registrar and a local account server that answers the password login and the
 * signed-in account's API, then points a fresh client at that server through an environment
 * variable. init registers a new peer before each test function, and cleanup destroys the window
 * and then the peer after it. Each test builds a MainWindow on a fresh settings store and clicks
 * Quick items found by object name or text. It then polls with waitFor until screens, list models,
 * server requests or call states reach the value it expects.
 */
#include "app/controlview.h"
#include "app/logger.h"
#include "app/mainframe.h"
#include "app/mainwindow.h"
#include "app/platform.h"
#include "fakeproviders.h"
#include "screentest.h"
#include "settings/settingdata.h"
#include "sip/peercore.h"
#include "sip/registrar.h"
#include "sip/sipbed.h"
#include "sip/sipphone.h"
#include "support/accountfixture.h"
#include "views/call/dialerview.h"
#include "views/call/oncallview.h"
#include "views/call/popupwindow.h"
#include "views/directory/addressdetailview.h"
#include "views/directory/addresslistmodel.h"
#include "views/directory/addressview.h"
#include "views/directory/emptyerrorview.h"
#include "views/directory/historydetailview.h"
#include "views/directory/historylistmodel.h"
#include "views/directory/historyview.h"
#include "views/presence/aboutview.h"
#include "views/presence/settingview.h"
#include "views/presence/statusbar.h"
#include "views/signin/loginview.h"
#include "views/signin/termsview.h"

#include <QDesktopServices>
#include <QSplitter>
#include <QStackedWidget>

using namespace ScreenTest;

namespace {
// The web engine of the detail pages shares OpenGL with the Quick screens.
const bool s_shareContexts = (QCoreApplication::setAttribute(Qt::AA_ShareOpenGLContexts), true);

// Credentials the account server accepts for the password login; the first test types both into
// the login screen.
const QString kEmail = QStringLiteral("staff@example.jp");
const QString kPassword = QStringLiteral("pw-Correct-1");
// SIP account the registrar knows; the login reply hands it to the client, and the peer invites
// this user at the loopback address.
const QString kSipUser = QStringLiteral("7001_vaveziz");
const QString kSipPassword = QStringLiteral("sip-Secret-9");
// The peer's SIP user, registered anew in each init; typed into the dial pad, it is the number
// that rings the peer.
const QString kPeer = QStringLiteral("2002");

} // namespace

// The signed-in road in the window as a user walks it, against the account
// server, kamailio and a peer that answers: from the first start to a call
// placed from the navigation bar's keypad and back to the login screen.
class TestSignedInRoad : public QObject
{
    Q_OBJECT

    std::unique_ptr<Logger> m_logger;
    // Local server standing in for the account server for the whole test case; requests it has
    // seen are counted by path in the tests.
    std::unique_ptr<AccountServer> m_server;
    // Registrar that knows exactly two users, the client's and the peer's; it is started once and
    // released last in cleanupTestCase.
    std::unique_ptr<Registrar> m_registrar;
    // Remote SIP endpoint, replaced by init before every test function, so auto-answer and its
    // call states start afresh each time.
    std::unique_ptr<PeerCore> m_peer;
    // Window under test; cleanup resets it before the peer, and every test builds a new one on its
    // own settings store.
    std::unique_ptr<MainWindow> m_main;

    // Polls pred for up to ms milliseconds, 15 s unless given, and returns false on time-out. It
    // hands SipBed::waitFor the peer along with the predicate, so the wait covers the peer's SIP
    // core as well as the window.
    bool waitFor(const std::function<bool()>& pred, int ms = 15000)
    {
        return SipBed::waitFor(pred, ms, {m_peer.get()});
    }

    // Found by type under the window at each call rather than kept; the tests ask for it only once
    // the main frame is the current screen.
    MainFrame* frame() const { return m_main->findChild<MainFrame*>(); }
    // The separate call window that holds the dial pad and the on-call page.
    PopupWindow* popup() const { return m_main->getPopupWindow(); }
    // The call window's page cast to Page; predicates test it for null to mean the call window is
    // not on that page yet.
    template <class Page> Page* callPage() const { return ScreenTest::callPage<Page>(*m_main); }
    // Widget 1 of the splitter, beside the list in widget 0; tests compare it with the frame's
    // views to learn which detail or info page shows.
    QWidget* rightPane() const { return frame()->splitter()->widget(1); }
    bool loaded(DetailWebView* page)
    {
        // A page whose load fails keeps its error overlay visible, so the wait runs out and loaded
        // returns false.
        return waitFor([page] { return page->isVisible() && !page->errorView()->isVisible(); });
    }
    void clickTab(int index)
    {
        ControlView* bar = frame()->controlView();
        // The bar's tabs are Quick items named tab0, tab1 and tab2. The checks after each click
        // show that 0 is the directory, 1 the call history and 2 the settings.
        click(bar, item(bar, QString("tab%1").arg(index)));
    }
    void clickKeypad()
    {
        ControlView* bar = frame()->controlView();
        // A click on the keypad item is a user's click on the navigation bar. Which call page
        // follows depends on whether a call is running.
        click(bar, item(bar, "keypadButton"));
    }
    // A call from the peer, answered in the call window.
    void answeredIncomingCall()
    {
        QVERIFY(m_peer->invite("sip:" + kSipUser + "@127.0.0.1"));
        // Answering needs the on-call page and a visible call window; the answer goes through the
        // page's slot rather than a click.
        QVERIFY(waitFor([&] { return callPage<OnCallView>() && popup()->isVisible(); }));
        callPage<OnCallView>()->slot_answerbutton_click();
        // The call counts as answered only once the peer's side reaches
        // LinphoneCallStreamsRunning.
        QVERIFY(waitFor([&] { return m_peer->callIn(LinphoneCallStreamsRunning) != nullptr; }));
    }

private Q_SLOTS:
    void initTestCase()
    {
        // Data directories must exist before the logger and the settings store can use them.
        QVERIFY(Platform::ensureDataDirs());
        m_logger = std::make_unique<Logger>();
        QString error;
        // Trusts the fixture's certificate authority in the NSS database under HOME, so that the
        // client's HTTPS requests to the local server are accepted; on failure the error text is
        // printed.
        QVERIFY2(AccountFixture::pki().trustInNssDatabase(qEnvironmentVariable("HOME"), &error), qPrintable(error));
        // The registrar knows two users with their passwords: the client's account and the peer.
        m_registrar = std::make_unique<Registrar>(
            QMap<QString, QString>{{kSipUser, kSipPassword}, {kPeer, "peer-pw"}});
        // On failure, the registrar's output is printed to show why it did not start.
        QVERIFY2(m_registrar->start(), qPrintable(m_registrar->output()));

        // The server presents certificates from the same fixture PKI that was trusted above.
        m_server = std::make_unique<AccountServer>(AccountFixture::pki());
        // listen picks the address that hostPort reports and that the environment variable and the
        // stored server address use below.
        QVERIFY(m_server->listen());
        // A fresh client's default server is this one.
        qputenv("VAVEZIZ_PRODUCTION_HOST", m_server->hostPort().toUtf8());
        // The password login reply carries the SIP account with the registrar's port, so the
        // client registers against the local registrar after signing in. It also carries a session
        // cookie and a phone number.
        AccountFixture::servePasswordAccount(*m_server, {kEmail, kPassword, kSipUser, kSipPassword, Registrar::bedPort(),
                                                         {"vaveziz_session=RoadCookie-5e1d; Path=/; Secure; HttpOnly"},
                                                         "0501112222"});
        serveSignedInAccount(*m_server);
    }

    void init()
    {
        // The peer is registered and auto-answering before any window exists, so a call dialled
        // from the window connects without a step from the test.
        m_peer = SipBed::registeredPeer(kPeer, "peer-pw");
        // keypadChoosesDialPadOrRunningCall turns this off, since in that test the peer places the
        // call.
        m_peer->setAutoAnswer(true);
    }

    void cleanup()
    {
        // The window is destroyed before the peer it may still be calling.
        m_main.reset();
        m_peer.reset();
    }

    void cleanupTestCase()
    {
        // The server and registrar outlive every test function and go only here.
        m_server.reset();
        m_registrar.reset();
        // Clears the logger set on MainWindow as a class before m_logger, which owns that object,
        // is destroyed with the test object.
        MainWindow::setLogger(nullptr);
    }

    void firstStartToSignOut()
    {
        // An empty store: no terms accepted and no account, so the window opens on the terms
        // screen.
        TestEnv::freshStore();
        m_main = std::make_unique<MainWindow>(m_logger.get());
        m_main->show();
        m_main->activateWindow();
        // The window must be active for the key clicks below to reach the login fields.
        QVERIFY(QTest::qWaitForWindowActive(m_main.get()));

        // The terms, agreed.
        auto* terms = m_main->findChild<TermsView*>();
        QCOMPARE(currentScreenClass(*m_main), QStringLiteral("TermsView"));
        // The object name is spelled as the screen spells it.
        click(terms, item(terms, "agressbutton"));

        // The login, typed.
        QCOMPARE(currentScreenClass(*m_main), QStringLiteral("LoginView"));
        auto* login = m_main->findChild<LoginView*>();
        click(login, item(login, "emailText"));
        // Each field is clicked first so that it holds focus when the text is typed.
        QTest::keyClicks(login, kEmail);
        click(login, item(login, "pwText"));
        QTest::keyClicks(login, kPassword);
        click(login, item(login, "loginbutton"));
        // The login makes a round trip to the account server, so the switch to the main frame is
        // polled for rather than compared at once.
        QVERIFY(waitFor([&] { return currentScreenClass(*m_main) == "MainFrame"; }));
        // The signed-in frame is 672 by 520; the sign-out step checks that the window returns to
        // 270 by 480.
        QCOMPARE(m_main->size(), QSize(672, 520));
        MainFrame* f = frame();

        // The directory, with the server's rows; the account registers and
        // the status strip says so.
        QCOMPARE(className(f->splitter()->widget(0)), QStringLiteral("AddressView"));
        // The directory fills asynchronously from the server's reply; two rows are expected.
        QVERIFY(waitFor([&] { return f->addressView()->contacts()->rowCount() == 2; }));
        QVERIFY(waitFor([&] {
            // The status bar's registerString ends with the registered marker once the SIP account
            // registers with the local registrar.
            return prop(f->statusBar(), "registerString").toString().endsWith(QStringLiteral("接続済み"));
        }));

        // A row opens its detail page beside the list.
        QQuickItem* row = nullptr;
        // The row is assigned inside the predicate, so it holds the found item when the wait
        // succeeds.
        QVERIFY(waitFor([&] { return (row = withText(f->addressView(), QStringLiteral("山田"), false)) != nullptr; }));
        click(f->addressView(), row);
        QVERIFY(waitFor([&] { return rightPane() == f->addressDetailView(); }));
        // Opening the row asks the server for staff entry 11 at least once before the page is
        // checked as loaded.
        QVERIFY(m_server->waitForRequests("/api/mobile/staff/11", 1, 15000));
        QVERIFY(loaded(f->addressDetailView()));

        // The call history, and one of its calls.
        clickTab(1);
        QCOMPARE(className(f->splitter()->widget(0)), QStringLiteral("HistoryView"));
        // Switching tabs leaves the empty view in the right pane until a call is picked.
        QCOMPARE(rightPane(), f->emptyView());
        QVERIFY(waitFor([&] { return f->historyView()->history()->rowCount() == 1; }));
        QQuickItem* call = nullptr;
        QVERIFY(waitFor([&] { return (call = withText(f->historyView(), QStringLiteral("佐藤 花子"), false)) != nullptr; }));
        click(f->historyView(), call);
        QVERIFY(waitFor([&] { return rightPane() == f->historyDetailView(); }));
        // The history detail page requests call 70 from the server.
        QVERIFY(m_server->waitForRequests("/api/mobile/callHistory/70", 1, 15000));
        QVERIFY(loaded(f->historyDetailView()));

        // The settings, and the version page.
        clickTab(2);
        QCOMPARE(className(f->splitter()->widget(0)), QStringLiteral("SettingView"));
        click(f->settingView(), withText(f->settingView(), QStringLiteral("バージョン情報")));
        // The about page replaces the right pane synchronously, so it is compared without a wait.
        QCOMPARE(rightPane(), f->aboutView());

        // The keypad opens the dial pad; a number typed and dialled rings
        // the peer, who answers.
        clickKeypad();
        QVERIFY(waitFor([&] { return callPage<DialerView>() && popup()->isVisible(); }));
        // The call window is a top-level window of its own and must be exposed and active before
        // the key clicks below reach the dialer.
        QVERIFY(QTest::qWaitForWindowExposed(popup()));
        auto* dialer = callPage<DialerView>();
        popup()->activateWindow();
        QVERIFY(QTest::qWaitForWindowActive(popup()));
        QTest::keyClicks(dialer, kPeer);
        // QTRY_COMPARE polls until the number field shows the typed digits, since the Quick text
        // updates through the event loop.
        QTRY_COMPARE(item(dialer, "numberText")->property("text").toString(), kPeer);
        click(dialer, item(dialer, "dialButton"));
        // The auto-answering peer has taken the call once its streams run.
        QVERIFY(waitFor([&] { return m_peer->callIn(LinphoneCallStreamsRunning) != nullptr; }));
        QVERIFY(waitFor([&] {
            // The on-call page's callStatus text starts with the talking marker once the client
            // also sees the call as connected.
            return callPage<OnCallView>() && prop(callPage<OnCallView>(), "callStatus").toString().startsWith(QStringLiteral("通話中"));
        }));

        // Hung up from the call window, which closes.
        auto* onCall = callPage<OnCallView>();
        click(onCall, item(onCall, "hangupButton"));
        // The hang-up reaches the peer as LinphoneCallEnd before the call window is expected to
        // close.
        QVERIFY(waitFor([&] { return m_peer->callStates().contains(LinphoneCallEnd); }));
        QVERIFY(waitFor([&] { return !popup()->isVisible(); }));

        // Settings, sign out: the login screen, the account's lists gone.
        clickTab(0);
        // Tab 0 first, so that the click on tab 2 switches to settings from another tab.
        clickTab(2);
        click(f->settingView(), withText(f->settingView(), QStringLiteral("ログアウト")));
        // Sign-out switches to the login screen synchronously, without a server round trip to wait
        // for.
        QCOMPARE(currentScreenClass(*m_main), QStringLiteral("LoginView"));
        QCOMPARE(m_main->size(), QSize(270, 480));
        // The store records the signed-out state as the string "false".
        QCOMPARE(m_main->getSettingData()->get_accounts().value("ai_account_login"), QStringLiteral("false"));
        QCOMPARE(f->addressView()->contacts()->rowCount(), 0);
        // Both list models are emptied on sign-out, even though the frame object is still
        // reachable through f.
        QCOMPARE(f->historyView()->history()->rowCount(), 0);
        QVERIFY(waitFor([&] {
            // Unregistering is asynchronous, so the test polls until the state is anything other
            // than LinphoneRegistrationOk.
            return SipPhone::existingInstance()->get_registration_state() != LinphoneRegistrationOk;
        }));
    }

    // An account signed in with Google or Microsoft renews its login silently
    // and stays as it was: past the time a browser sign-in would wait for
    // its page, the main frame still shows and the account stays registered.
    void singleSignOnRenewalKeepsTheAccount_data()
    {
        QTest::addColumn<QString>("provider");
        // Each row names the sign-in type stored as ai_signin_type below.
        QTest::newRow("Google") << "Google";
        QTest::newRow("Microsoft") << "Microsoft";
    }

    void singleSignOnRenewalKeepsTheAccount()
    {
        QFETCH(QString, provider);
        FakeProviders fakes(*m_server);
        // Installs fake identity-provider replies on the same account server.
        fakes.install();
        // The sign-on host variable points the client's provider requests at the local server too.
        qputenv("VAVEZIZ_SSO_HOST", m_server->hostPort().toUtf8());
        // The renewal reply carries the SIP fields, with the password as the fixture's cipher of
        // it, plus a new session cookie.
        m_server->on("POST", AccountServer::api("ssoLogin"),
                     FixtureReply::envelope(true, "",
                                            QJsonObject{{"sipUsername", kSipUser},
                                                        {"sipServer", "127.0.0.1"},
                                                        {"sipPort", Registrar::bedPort()},
                                                        {"sipPassword", AccountFixture::sipPasswordCipher(kSipUser, kSipPassword)}})
                         .withCookie("vaveziz_session=Renewed-7a2f; Path=/; Secure; HttpOnly"));
        TestBrowser browser;
        // Every https URL the client asks the desktop to open goes to TestBrowser, which records
        // it instead.
        QDesktopServices::setUrlHandler("https", &browser, "openUrl");
        // The scope guard removes the handler on every exit, including the early return of a
        // failing QVERIFY.
        const auto unset = qScopeGuard([] { QDesktopServices::unsetUrlHandler("https"); });

        QMap<QString, QString> accounts = AccountFixture::signedIn();
        // The stored account is already signed in with the provider, old tokens and the local SIP
        // settings, so the window starts on the main frame and registers.
        accounts.insert({{"Terms_Alert", "true"},
                         {"ai_app_version", "1.1.8"},
                         {"ai_signin_type", provider},
                         {"ai_accesstoken", "old-access-Tk0"},
                         {"ai_refreshtoken", "old-refresh-Tk0"},
                         {"ai_server_addr", m_server->hostPort()},
                         {"ai_sip_server_addr", "127.0.0.1"},
                         {"ai_sip_port_number", QString::number(Registrar::bedPort())},
                         {"ai_sip_account_name", kSipUser},
                         {"ai_sip_account_pw", kSipPassword}});
        TestEnv::freshStore(accounts);
        m_main = std::make_unique<MainWindow>(m_logger.get());
        m_main->show();
        QVERIFY(QTest::qWaitForWindowExposed(m_main.get()));
        SipPhone* phone = SipPhone::existingInstance();
        QVERIFY(waitFor([&] { return phone->get_registration_state() == LinphoneRegistrationOk; }));

        SettingData* store = m_main->getSettingData();
        // Shortens the sign-on wait to 500 ms, so the 1500 ms watch below runs well past the time
        // a browser sign-in would wait.
        store->setSignOnWait(500);
        // Starts the silent renewal; the test then waits for its ssoLogin request and for
        // m_isRefreshing to clear.
        store->update_account_token();
        QVERIFY(waitFor([&] { return !m_server->requests(AccountServer::api("ssoLogin")).isEmpty(); }));
        QVERIFY(waitFor([&] { return !store->m_isRefreshing; }));
        // Only the cookie's name and value are stored, with a trailing semicolon; Path, Secure and
        // HttpOnly are dropped.
        QCOMPARE(store->get_accounts().value("ai_cookie"), QStringLiteral("vaveziz_session=Renewed-7a2f;"));

        // Past the wait: nothing changed.
        QVERIFY(!waitFor([&] { return currentScreenClass(*m_main) != "MainFrame"
                                      || phone->get_registration_state() != LinphoneRegistrationOk; },
                         1500));
        QCOMPARE(store->get_accounts().value("ai_account_login"), QStringLiteral("true"));
        QVERIFY(prop(frame()->statusBar(), "registerString").toString().endsWith(QStringLiteral("接続済み")));
        // No sign-in page was opened in the browser.
        QVERIFY(browser.opened.isEmpty());
        // Clears the recorded requests so that the next data row counts its own ssoLogin request
        // from zero.
        m_server->clearRequests();
    }

    // The keypad button opens the dial pad while no call goes on, and brings
    // the running call's window to the front, on its call, while one does.
    void keypadChoosesDialPadOrRunningCall()
    {
        QMap<QString, QString> accounts = AccountFixture::signedIn();
        // Without ai_signin_type, the stored account is a plain password account that starts
        // signed in and registers.
        accounts.insert({{"Terms_Alert", "true"},
                         {"ai_app_version", "1.1.8"},
                         {"ai_server_addr", m_server->hostPort()},
                         {"ai_sip_server_addr", "127.0.0.1"},
                         {"ai_sip_port_number", QString::number(Registrar::bedPort())},
                         {"ai_sip_account_name", kSipUser},
                         {"ai_sip_account_pw", kSipPassword}});
        TestEnv::freshStore(accounts);
        m_main = std::make_unique<MainWindow>(m_logger.get());
        m_main->show();
        QVERIFY(QTest::qWaitForWindowExposed(m_main.get()));
        SipPhone* phone = SipPhone::existingInstance();
        QVERIFY(waitFor([&] { return phone->get_registration_state() == LinphoneRegistrationOk; }));

        // The peer places the call here, so it must not answer by itself.
        m_peer->setAutoAnswer(false);
        answeredIncomingCall();
        // check_curcall_is_end returns false while the answered call runs.
        QVERIFY(!phone->check_curcall_is_end());
        // Answering moved focus to the call window, so the main window is activated again before
        // its keypad is clicked.
        m_main->activateWindow();
        QVERIFY(QTest::qWaitForWindowActive(m_main.get()));
        clickKeypad();
        // With a call running, the keypad raises the call window on its on-call page, not the dial
        // pad.
        QVERIFY(QTest::qWaitForWindowActive(popup()));
        QVERIFY(callPage<OnCallView>());

        // The peer hangs up every call it holds.
        m_peer->terminateAll();
        // The call must have ended and the call window must be hidden before the keypad is tried
        // again.
        QVERIFY(waitFor([&] { return phone->check_curcall_is_end() && !popup()->isVisible(); }));
        m_main->activateWindow();
        QVERIFY(QTest::qWaitForWindowActive(m_main.get()));
        clickKeypad();
        // With no call, the same button opens the dial pad.
        QVERIFY(waitFor([&] { return callPage<DialerView>() && popup()->isVisible(); }));
    }
};

VAVEZIZ_TEST_MAIN(TestSignedInRoad)
#include "tst_signedinroad.moc"
