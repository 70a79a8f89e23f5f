/*
 * GUI tests of the address and call-history detail views, run against an account fixture whose
 * local HTTPS server answers each route the test registers. The Detail helper owns that fixture
 * and one view: `open` starts a load, `finished` waits until the page shows or the error overlay
 * holds a reason, and `pageText` reads what the page shows. Each test registers its server replies
 * before calling `open`, then checks the requests the server saw, the overlay's properties and the
 * settings store. The tests cover request headers, redirects, failure texts with retry, re-login
 * after an expired cookie, a quick second selection, the context menu and console forwarding.
 */
#include "app/utility.h"
#include "screentest.h"
#include "settings/settingdata.h"
#include "support/accountfixture.h"
#include "views/directory/addressdetailview.h"
#include "views/directory/emptyerrorview.h"
#include "views/directory/historydetailview.h"
#include "views/signin/mywebenginepage.h"

#include <QAction>
#include <QApplication>
#include <QClipboard>
#include <QMenu>
#include <QSignalSpy>
#include <QTimer>
#include <QWebEnginePage>
#include <QWebEngineView>

using namespace ScreenTest;

namespace {
// The web engine shares OpenGL with the Quick screens.
const bool s_shareContexts = (QCoreApplication::setAttribute(Qt::AA_ShareOpenGLContexts), true);

// The overlay text expected when the server address points at a port with no listener. It is
// compared exactly, so a change of wording in the view must be mirrored here.
const QString kNoNetwork =
    QStringLiteral("ネットワーク接続がありません。\nWIFI またはネットワークがオンになっているかどうかを確認してください。");
// Route of the re-login POST; the renewal tests count requests to it to prove a single renewal.
const QString kLogin = AccountServer::api("login");
const QByteArray kHtml = "<html><body><p>山田 太郎</p></body></html>";

// A 200 reply whose content type declares UTF-8, so the Japanese names in the bodies decode as
// written.
FixtureReply html(const QByteArray& body = kHtml)
{
    return FixtureReply::raw(200, body, "text/html; charset=utf-8");
}

// The refusal that the renewal tests treat as an expired login. failureTexts serves the same body
// with a lower-case message and expects a plain load error instead, so the capital letter matters.
FixtureReply unauthenticatedJson()
{
    return FixtureReply::json(QJsonObject{{"success", false}, {"message", "Unauthenticated"}}, 401);
}

// One detail view of either kind, against the fixture's store.
struct Detail
{
    // `fx` is declared before `view`, so the store exists when the view takes its address and
    // outlives the view on destruction.
    explicit Detail(bool history, const QMap<QString, QString>& accounts = AccountFixture::signedIn())
        : fx(accounts), history(history)
    {
        if (history)
            view = std::make_unique<HistoryDetailView>(nullptr, &fx.store());
        else
            view = std::make_unique<AddressDetailView>(nullptr, &fx.store());
        // A fixed size keeps the point (30, 30) used by the context-menu test on the page's first
        // paragraph.
        view->resize(400, 600);
        view->show();
        QVERIFY2(QTest::qWaitForWindowExposed(view.get()), "window");
    }
    // `isStaff` only reaches the address view, which picks the staff or contact path from it. The
    // call-history view takes the id alone.
    void open(int id, bool isStaff = true)
    {
        if (history)
            static_cast<HistoryDetailView*>(view.get())->viewWillAppear(id);
        else
            static_cast<AddressDetailView*>(view.get())->viewWillAppear(id, isStaff);
    }
    // Reads a property of the error overlay by name, such as "err_string" or "showprogressBar".
    QVariant overlay(const char* name) { return prop(view->errorView(), name); }
    // The text the page shows now.
    QString pageText()
    {
        // toPlainText answers through a callback, so the flag is polled for up to 10 s. If no
        // answer comes, the empty string is returned.
        QString text;
        bool answered = false;
        view->webView()->page()->toPlainText([&](const QString& t) {
            text = t;
            answered = true;
        });
        TestEnv::waitFor([&] { return answered; }, 10000);
        return text;
    }
    // The page shows, or the overlay says why not.
    bool finished()
    {
        // A visible overlay with empty text means the load is still running. The wait ends when
        // the overlay is hidden or names an error, or after 15 s.
        return TestEnv::waitFor(
            [this] { return !view->errorView()->isVisible() || !overlay("err_string").toString().isEmpty(); }, 15000);
    }
    AccountFixture fx;
    bool history;
    // Held as the common base; `open` casts it back using the `history` flag chosen in the
    // constructor.
    std::unique_ptr<DetailWebView> view;
};
} // namespace

class TestDetailPages : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    // Adds the fixture's certificate authority to the NSS database under HOME, so the web engine
    // can accept the fixture server's certificates. Otherwise every HTTPS load would fail before
    // reaching the server.
    void initTestCase()
    {
        QString error;
        QVERIFY2(AccountFixture::pki().trustInNssDatabase(qEnvironmentVariable("HOME"), &error), qPrintable(error));
    }

    // The page of the entry loads with the service's headers, the login
    // cookie and the appearance; the overlay goes once it shows.
    void loadsWithServiceHeaders_data()
    {
        QTest::addColumn<bool>("history");
        QTest::addColumn<int>("id");
        QTest::addColumn<bool>("isStaff");
        QTest::addColumn<bool>("dark");
        // The path the view must request for that row.
        QTest::addColumn<QString>("path");
        QTest::newRow("staff") << false << 12 << true << false << "/api/mobile/staff/12";
        QTest::newRow("contact, dark") << false << 12 << false << true << "/api/mobile/contact/12";
        // Id 0 with isStaff false selects the new-contact form rather than an entry.
        QTest::newRow("new contact form") << false << 0 << false << false << "/desktop/contact/post";
        // isStaff is ignored here; the history view has a single route.
        QTest::newRow("call history") << true << 7 << true << true << "/api/mobile/callHistory/7";
    }

    void loadsWithServiceHeaders()
    {
        QFETCH(bool, history);
        QFETCH(int, id);
        QFETCH(bool, isStaff);
        QFETCH(bool, dark);
        QFETCH(QString, path);
        // Set before the view is built so the page request carries the chosen theme header.
        qputenv("VAVEZIZ_APPEARANCE", dark ? "dark" : "light");
        Detail d(history);
        d.fx.server().on("GET", path, html());
        d.open(id, isStaff);
        QVERIFY(d.finished());
        qunsetenv("VAVEZIZ_APPEARANCE");
        QVERIFY(!d.view->errorView()->isVisible());
        // Exactly one request: the view does not load the same entry twice.
        QCOMPARE(d.fx.server().requests(path).size(), 1);
        const FixtureRequest r = d.fx.server().requests(path).first();
        // Compared byte for byte with the credential derived from the fixture's signed-in
        // accounts.
        QCOMPARE(r.header("Authorization"), QByteArray("Basic Xq7LmZpR3tYv8WbN2kJd5HsG9fA="));
        // The stored cookie is sent as stored, trailing semicolon included.
        QCOMPARE(r.header("Cookie"), QByteArray("session=old;"));
        QCOMPARE(r.header("theme"), dark ? QByteArray("dark") : QByteArray("light"));
        // Origin is the server's host and port with no scheme.
        QCOMPARE(r.header("Origin"), d.fx.server().hostPort().toUtf8());
        // The suffix joins the machine identifier, the device tag and the app version. `endsWith`
        // together with a count of 1 shows it is appended once, not stacked on each load.
        const QByteArray mark = " Identifier:" + Utility::generateMachineIdentifier().toUtf8() +
                                " deviceInfo:desktop-mac ver:1.1.8";
        QVERIFY(r.header("User-Agent").endsWith(mark));
        QCOMPARE(r.header("User-Agent").count(mark), 1);
    }

    // Signed out, nothing is asked of the server.
    void notLoadedWhileSignedOut_data()
    {
        QTest::addColumn<QString>("login");
        // Only the fixture's own signed-in flag counts. "True" with a capital letter is treated as
        // signed out, so the flag is matched case-sensitively.
        QTest::newRow("signed out") << "false";
        QTest::newRow("flag in other case") << "True";
    }

    void notLoadedWhileSignedOut()
    {
        QFETCH(QString, login);
        auto accounts = AccountFixture::signedIn();
        accounts["ai_account_login"] = login;
        Detail d(false, accounts);
        d.fx.server().on("GET", "/api/mobile/staff/12", html());
        d.open(12);
        // An empty path counts requests to any route; none may arrive within 500 ms.
        QVERIFY(!d.fx.server().waitForRequests(QString(), 1, 500)); // any path
        QVERIFY(d.fx.server().requests().isEmpty());
        QVERIFY(d.view->errorView()->isVisible());
        // The overlay stays up with no error text, the same state as a load still running.
        QCOMPARE(d.overlay("err_string").toString(), QString());
    }

    // A page that sends the browser elsewhere: the login cookie and the
    // service's credential stay behind.
    void cookieStaysOnTheAccountServer()
    {
        // A second server built from the same certificate authority, on its own port, so the
        // redirect crosses to another origin that the web engine still accepts.
        AccountServer elsewhere(AccountFixture::pki());
        QVERIFY(elsewhere.listen());
        elsewhere.on("GET", "/landing", html());
        Detail d(false);
        d.fx.server().on("GET", "/api/mobile/staff/5",
                         FixtureReply::raw(302, "", "text/plain").withHeader("Location", elsewhere.url("/landing").toUtf8()));
        d.open(5);
        QVERIFY(elsewhere.waitForRequests("/landing", 1, 15000));
        // The first hop carried the login cookie.
        QCOMPARE(d.fx.server().requests("/api/mobile/staff/5").first().header("Cookie"), QByteArray("session=old;"));
        const FixtureRequest away = elsewhere.requests("/landing").first();
        // The redirected request reaches the other origin with neither the cookie nor the
        // Authorization header.
        QVERIFY(away.header("Cookie").isEmpty());
        QVERIFY(away.header("Authorization").isEmpty());
        // The page it was sent to shows, with no error on the way.
        QVERIFY(TestEnv::waitFor([&] { return !d.view->errorView()->isVisible(); }, 15000));
        QCOMPARE(d.overlay("err_string").toString(), QString());
        QCOMPARE(elsewhere.requests("/landing").size(), 1);
    }

    void failureTexts_data()
    {
        QTest::addColumn<FixtureReply>("reply");
        QTest::addColumn<bool>("reachable");
        QTest::addColumn<QString>("text");
        // Every row that reaches the server ends with the same load-error text, whatever the
        // status or body.
        QTest::newRow("server error page") << FixtureReply::raw(500, "oops") << true << kLoadError;
        // Nothing to show, and no page shown before it: the view stays blank.
        QTest::newRow("no content") << FixtureReply::raw(204, "") << true << kLoadError;
        QTest::newRow("server error, blank page")
            << FixtureReply::raw(500, "<html><body></body></html>", "text/html") << true << kLoadError;
        // No body at all: the web engine shows an error page of its own.
        QTest::newRow("empty server error") << FixtureReply::raw(500, "") << true << kLoadError;
        QTest::newRow("refusal in other words")
            << FixtureReply::json(QJsonObject{{"success", false}, {"message", "unauthenticated"}}, 401) << true << kLoadError;
        // The reply is never served: the test rewrites the server address before opening.
        QTest::newRow("host unreachable") << html() << false << kNoNetwork;
    }

    void failureTexts()
    {
        QFETCH(FixtureReply, reply);
        QFETCH(bool, reachable);
        QFETCH(QString, text);
        Detail d(false);
        d.fx.server().on("GET", "/api/mobile/staff/3", reply);
        // The store is changed after the view exists but before `open`, so the view reads the new
        // address when it loads.
        if (!reachable) {
            auto accounts = d.fx.store().get_accounts();
            accounts["ai_server_addr"] = QStringLiteral("127.0.0.1:%1").arg(AccountServer::closedPort());
            d.fx.store().save_accounts(accounts);
        }
        d.open(3);
        QVERIFY(d.finished());
        QCOMPARE(d.overlay("err_string").toString(), text);
        QVERIFY(d.view->errorView()->isVisible());
        // A failure ends the progress bar.
        QVERIFY(!d.overlay("showprogressBar").toBool());
        QQuickItem* area = item(d.view->errorView(), "err_area");
        QVERIFY(area && area->isVisible()); // the text and "再試行"

        // "再試行", clicked where the user sees it, asks again, once.
        const int before = int(d.fx.server().requests("/api/mobile/staff/3").size());
        QSignalSpy retried(d.view->errorView(), &EmptyErrorView::signal_reload);
        QQuickItem* retry = withText(d.view->errorView(), QStringLiteral("再試行"));
        QVERIFY(retry);
        click(d.view->errorView(), retry);
        QCOMPARE(retried.count(), 1);
        // The retry clears the error text at once, before any answer.
        QCOMPARE(d.overlay("err_string").toString(), QString());
        // With the host unreachable no request can arrive, so only the overlay and the signal are
        // checked.
        if (reachable)
            QVERIFY(d.fx.server().waitForRequests("/api/mobile/staff/3", before + 1, 15000));
    }

    // An expired login, told by the server's answer or by the page's script:
    // one silent re-login, and the page loads again with the new cookie.
    // The page loads again once the re-login has ended, however long it takes.
    void expiredLoginRenewed_data()
    {
        QTest::addColumn<FixtureReply>("refusal");
        // Delay of the re-login reply in milliseconds.
        QTest::addColumn<int>("loginTakes");
        QTest::newRow("server answer") << unauthenticatedJson() << 0;
        // A 200 page that logs "401 Unauthorized"; the page forwards console text containing
        // "Unauthorized" as an unauthorized signal, which starts the renewal.
        QTest::newRow("page script") << html("<html><body><script>console.log('401 Unauthorized')</script></body></html>")
                                     << 0;
        // A 4000 ms re-login: the reload must follow the end of the renewal, not a fixed wait.
        QTest::newRow("slow re-login") << unauthenticatedJson() << 4000;
    }

    void expiredLoginRenewed()
    {
        QFETCH(FixtureReply, refusal);
        QFETCH(int, loginTakes);
        Detail d(false);
        d.fx.server().on("POST", kLogin, AccountFixture::renewedLogin("session=new").withDelay(loginTakes));
        // Requests still carrying the old cookie get the refusal; once the renewed cookie is sent,
        // the page is served. So request 1 is refused and request 2 succeeds.
        d.fx.server().on("GET", "/api/mobile/staff/8", [refusal](const FixtureRequest& r) {
            return r.header("Cookie") == "session=new;" ? html() : refusal;
        });
        d.open(8);
        QVERIFY(d.fx.server().waitForRequests("/api/mobile/staff/8", 2, 15000));
        QVERIFY(TestEnv::waitFor([&] { return !d.view->errorView()->isVisible(); }, 15000));
        QCOMPARE(d.overlay("err_string").toString(), QString());
        QCOMPARE(d.fx.server().requests("/api/mobile/staff/8").size(), 2);
        QCOMPARE(d.fx.server().requests(kLogin).size(), 1);
        QCOMPARE(d.fx.server().requests("/api/mobile/staff/8").last().header("Cookie"), QByteArray("session=new;"));
        // The renewed cookie is also written back to the store.
        QCOMPARE(d.fx.store().get_accounts().value("ai_cookie"), QStringLiteral("session=new;"));
    }

    // Another entry chosen while the re-login runs: its page loads once, and
    // the refused page, no longer the one asked for, is not loaded again.
    void renewalReloadsOnlyItsOwnLoad()
    {
        Detail d(false);
        d.fx.server().on("POST", kLogin, AccountFixture::renewedLogin("session=new").withDelay(1500));
        d.fx.server().on("GET", "/api/mobile/staff/8", unauthenticatedJson());
        d.fx.server().on("GET", "/api/mobile/staff/9", html());
        d.open(8);
        // Waits until the re-login is under way, then chooses entry 9 during its 1500 ms delay.
        QVERIFY(d.fx.server().waitForRequests(kLogin, 1, 15000));
        d.open(9);
        // The store's refreshing flag clears when the renewal ends.
        QVERIFY(TestEnv::waitFor([&] { return !d.fx.store().m_isRefreshing; }, 15000));
        QVERIFY(d.finished());
        QVERIFY(!d.view->errorView()->isVisible());
        // Past the moment a fixed-time reload would have come.
        QVERIFY(!d.fx.server().waitForRequests("/api/mobile/staff/9", 2, 1000));
        // Entry 8 was requested only once: its refused load was dropped, not retried.
        QCOMPARE(d.fx.server().requests("/api/mobile/staff/8").size(), 1);
    }

    // A page still refused after the renewal shows its failure instead of
    // asking again and again.
    void renewalIsBounded()
    {
        Detail d(false);
        d.fx.server().on("POST", kLogin, AccountFixture::renewedLogin("session=new"));
        d.fx.server().on("GET", "/api/mobile/staff/8", unauthenticatedJson());
        d.open(8);
        // The server always refuses. After one renewal, the second refusal ends as a load error.
        QVERIFY(TestEnv::waitFor([&] { return d.overlay("err_string").toString() == kLoadError; }, 15000));
        // No third request arrives within 2.5 s, so the renewal is not repeated.
        QVERIFY(!d.fx.server().waitForRequests("/api/mobile/staff/8", 3, 2500));
        QCOMPARE(d.fx.server().requests("/api/mobile/staff/8").size(), 2);
        QCOMPARE(d.fx.server().requests(kLogin).size(), 1);
        QVERIFY(TestEnv::readLog().contains("[AddressDetailView] the cookie is expired"));
    }

    // A second entry chosen while the first still loads: the second page
    // shows, and whatever becomes of the first never reaches the screen.
    void quickSecondSelection_data()
    {
        QTest::addColumn<FixtureReply>("first");
        QTest::addColumn<FixtureReply>("second");
        QTest::addColumn<QString>("text");
        // Empty when the second page must show with no error.
        QTest::addColumn<QString>("error");
        QTest::newRow("slow failure, then a page")
            << FixtureReply::raw(500, "oops").withDelay(1500) << html("<html><body><p>二番目</p></body></html>")
            << "二番目" << "";
        QTest::newRow("slow page, then a page")
            << html("<html><body><p>一番目</p></body></html>").withDelay(1500)
            << html("<html><body><p>二番目</p></body></html>") << "二番目" << "";
        // An empty expected text skips the page-text check, because the overlay covers the page.
        QTest::newRow("slow page, then a failure")
            << html("<html><body><p>一番目</p></body></html>").withDelay(1500) << FixtureReply::raw(500, "oops") << ""
            << kLoadError;
    }

    void quickSecondSelection()
    {
        QFETCH(FixtureReply, first);
        QFETCH(FixtureReply, second);
        QFETCH(QString, text);
        QFETCH(QString, error);
        Detail d(false);
        d.fx.server().on("GET", "/api/mobile/staff/9", html());
        d.fx.server().on("GET", "/api/mobile/staff/1", first);
        d.fx.server().on("GET", "/api/mobile/staff/2", second);
        // A page shown before: a failure is told from it by its text.
        d.open(9);
        QVERIFY(d.finished());
        QVERIFY(!d.view->errorView()->isVisible());
        d.open(1);
        // Waits until the first request is in flight before choosing the second entry.
        QVERIFY(d.fx.server().waitForRequests("/api/mobile/staff/1", 1, 15000));
        d.open(2);
        QVERIFY(d.finished());
        // Past the moment the first answer comes.
        QVERIFY(!TestEnv::waitFor([&] { return d.overlay("err_string").toString() != error; }, 2500));
        QCOMPARE(d.overlay("err_string").toString(), error);
        // The overlay is visible only in the failure row.
        QCOMPARE(d.view->errorView()->isVisible(), !error.isEmpty());
        QVERIFY(!d.overlay("showprogressBar").toBool());
        if (!text.isEmpty())
            QCOMPARE(d.pageText().trimmed(), text);
    }

    // The page's context menu holds "Copy" alone, and it copies the text
    // selected in the page.
    void contextMenuCopiesTheSelection()
    {
        Detail d(true);
        // Zero margin and a 40 px font put the point (30, 30) on the name.
        d.fx.server().on("GET", "/api/mobile/callHistory/4",
                         html("<html><body style='margin:0'><p id='who' style='font-size:40px'>山田 太郎</p>"
                              "<p>営業部</p></body></html>"));
        d.open(4);
        QVERIFY(d.finished());
        QVERIFY(!d.view->errorView()->isVisible());
        // Cleared so that the final check can pass only through the menu's copy.
        QGuiApplication::clipboard()->clear();
        bool selected = false;
        // The script's result is ignored; the callback only marks that the selection was made.
        d.view->webView()->page()->runJavaScript(
            "window.getSelection().selectAllChildren(document.getElementById('who')); true",
            [&](const QVariant&) { selected = true; });
        QVERIFY(TestEnv::waitFor([&] { return selected; }, 10000));

        // The menu runs modally: it is read and used from a timer.
        QStringList entries;
        // The context menu runs its own event loop, so the mouse release below does not return
        // while it is open. This timer fires inside that loop every 50 ms, records the entries and
        // clicks the first one, or closes a menu with no actions so the loop ends.
        QTimer poll;
        poll.setInterval(50);
        connect(&poll, &QTimer::timeout, [&] {
            auto* menu = qobject_cast<QMenu*>(QApplication::activePopupWidget());
            if (!menu || !menu->isVisible())
                return;
            poll.stop();
            for (QAction* a : menu->actions())
                entries << a->text();
            QAction* copy = menu->actions().value(0);
            if (copy)
                QTest::mouseClick(menu, Qt::LeftButton, {}, menu->actionGeometry(copy).center());
            else
                menu->close();
        });
        poll.start();
        // Input for the web view is delivered to its focus proxy, so the mouse events go there.
        QWidget* surface = d.view->webView()->focusProxy();
        QVERIFY(surface);
        const QPoint onText(30, 30);
        // The pointer is moved first so the page knows where the right click lands.
        QTest::mouseMove(surface, onText);
        QTest::mousePress(surface, Qt::RightButton, {}, onText);
        QTest::mouseRelease(surface, Qt::RightButton, {}, onText);
        QVERIFY(TestEnv::waitFor([&] { return !entries.isEmpty(); }, 10000));
        QCOMPARE(entries, QStringList{"Copy"});
        QVERIFY(TestEnv::waitFor([] { return QGuiApplication::clipboard()->text() == QStringLiteral("山田 太郎"); },
                                 10000));
    }

    // Console messages of a page go to the debug output; one that says
    // "Unauthorized", in any case, is reported.
    void consoleMessages_data()
    {
        QTest::addColumn<QString>("script");
        QTest::addColumn<QString>("line");
        QTest::addColumn<bool>("unauthorized");
        // "Unauthorized" matches in any case. "auth failed" and the spelling "unauthorised" do
        // not.
        QTest::newRow("info") << "console.log('Request Unauthorized')"
                              << "[Info] JavaScript Console Message: Request Unauthorized Source:" << true;
        QTest::newRow("error, capitals") << "console.error('UNAUTHORIZED')"
                                         << "[Error] JavaScript Console Message: UNAUTHORIZED Source:" << true;
        QTest::newRow("warning, other words") << "console.warn('auth failed')"
                                              << "[Warning] JavaScript Console Message: auth failed Source:" << false;
        QTest::newRow("other spelling") << "console.log('unauthorised')"
                                        << "[Info] JavaScript Console Message: unauthorised Source:" << false;
    }

    void consoleMessages()
    {
        QFETCH(QString, script);
        QFETCH(QString, line);
        QFETCH(bool, unauthorized);
        QWebEngineView view;
        // Parented to the view, so it is deleted with it at the end of the test.
        auto* page = new MyWebEnginePage(&view);
        view.setPage(page);
        QSignalSpy loaded(page, &QWebEnginePage::loadFinished);
        QSignalSpy reported(page, &MyWebEnginePage::signal_unauthorized);
        page->setHtml("<html><body></body></html>");
        // Waits for the blank page so the script runs in a loaded document.
        QVERIFY(loaded.wait(15000));
        // Lines already logged are skipped; only those after the script are searched.
        const qsizetype before = AccountFixture::debugLines().size();
        page->runJavaScript(script);
        QVERIFY(TestEnv::waitFor(
            [&] {
                const QStringList lines = AccountFixture::debugLines().mid(before);
                return std::any_of(lines.begin(), lines.end(), [&](const QString& l) { return l.startsWith(line); });
            },
            10000));
        // Reported exactly once for a match and never otherwise.
        QCOMPARE(reported.count(), unauthorized ? 1 : 0);
    }
};

// The included moc output supplies the meta-object code for the Q_OBJECT class defined in this
// source file.
VAVEZIZ_TEST_MAIN(TestDetailPages)
#include "tst_detailpages.moc"
