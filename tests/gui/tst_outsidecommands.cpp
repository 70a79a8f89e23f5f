/*
 * Drives a running MainWindow with commands from outside: a page of the default web profile,
 * served by a local AccountServer, navigates to dezuzo URLs, and vaveziz links are handed to
 * vavezIZClineProtocol. initTestCase must run first. It trusts the fixture's certificates, starts
 * the server, seeds a signed-in store, shows the main window and loads the page whose script sets
 * window.mark. Each dezuzoRequests row picks the main-frame page and waits for the scheme
 * handler's log line. It then counts the two reload broadcasts and checks that the page was
 * neither reloaded nor replaced. reloadLinks saves a signed-out flag to show links are then
 * ignored, and restores it.
 */
#include "app/logger.h"
#include "app/mainwindow.h"
#include "settings/settingdata.h"
#include "support/accountfixture.h"
#include "support/testenv.h"
#include "views/signin/mywebenginepage.h"

#include <QSignalSpy>
#include <QWebEnginePage>
#include <QWebEngineProfile>
#include <QWebEngineView>

namespace {
// Declared before the application exists, as the client does.
const bool s_schemes = (MainWindow::declareUrlSchemes(), true);
// The web engine shares OpenGL with the Quick screens.
const bool s_shareContexts = (QCoreApplication::setAttribute(Qt::AA_ShareOpenGLContexts), true);

// Account settings seeded into a fresh store so the client starts signed in; reloadLinks later
// changes ai_account_login in the saved copy and sets it back.
const QMap<QString, QString> kSignedIn{{"Terms_Alert", "true"}, {"ai_account_login", "true"}, {"ai_app_version", "1.1.8"}};

// A page of the account server with a link per command; its script leaves a
// mark that a reload or another page would lose.
const QByteArray kPage = R"(<html><head><title>detail</title></head><body>
<p>山田 太郎</p>
<a id="go" href="#">go</a>
<script>window.mark = "kept";
function go(url) { var a = document.getElementById("go"); a.href = url; a.click(); }</script>
</body></html>)";
} // namespace

// Commands reaching the client from outside while it runs: the "dezuzo"
// requests of its web pages and the reload links.
class TestOutsideCommands : public QObject
{
    Q_OBJECT

    std::unique_ptr<Logger> m_logger;
    std::unique_ptr<AccountServer> m_server;
    // The window under test; every test counts its signal_reload_history and
    // signal_reload_contacts emissions.
    std::unique_ptr<MainWindow> m_main;
    // Holds the page that carries the commands; it lives across all rows, so window.mark would
    // expose a reload made by any of them.
    std::unique_ptr<QWebEngineView> m_view;
    // URL the page was loaded from; after each command the view's URL must still equal it, showing
    // no navigation took place.
    QString m_pageUrl;

    // Runs script in the view's page and blocks on TestEnv::waitFor, up to 10 s, until the
    // asynchronous callback stores the result; with no callback in that time an invalid QVariant
    // is returned.
    QVariant js(const QString& script)
    {
        QVariant result;
        bool done = false;
        m_view->page()->runJavaScript(script, [&](const QVariant& v) {
            result = v;
            done = true;
        });
        TestEnv::waitFor([&] { return done; }, 10000);
        return result;
    }

private Q_SLOTS:
    void initTestCase()
    {
        QString error;
        // The fixture's certificates are trusted in the NSS database under HOME before the server
        // or any page is used; on failure the error text is printed with the check.
        QVERIFY2(AccountFixture::pki().trustInNssDatabase(qEnvironmentVariable("HOME"), &error), qPrintable(error));
        m_logger = std::make_unique<Logger>();
        m_server = std::make_unique<AccountServer>(AccountFixture::pki());
        QVERIFY(m_server->listen());
        // Every GET of /desktop/detail answers kPage with an explicit UTF-8 charset, so its
        // non-ASCII text is decoded as such.
        m_server->on("GET", "/desktop/detail", FixtureReply::raw(200, kPage, "text/html; charset=utf-8"));
        m_pageUrl = m_server->url("/desktop/detail");
        // Seeded before MainWindow is built, so the window starts signed in.
        TestEnv::freshStore(kSignedIn);
        m_main = std::make_unique<MainWindow>(m_logger.get());
        m_main->show();
        // Page 0 is the directory view, the numbering used by the page column of
        // dezuzoRequests_data.
        QCOMPARE(m_main->getCureMainPage(), 0);

        // A page of the default profile, as the detail pages have.
        m_view = std::make_unique<QWebEngineView>();
        m_view->setPage(new MyWebEnginePage(m_view.get()));
        // The page must use the default profile, and that profile must already hold a handler for
        // the dezuzo scheme, or the navigations below would reach nothing.
        QCOMPARE(m_view->page()->profile(), QWebEngineProfile::defaultProfile());
        QVERIFY(QWebEngineProfile::defaultProfile()->urlSchemeHandler("dezuzo"));
        m_view->resize(400, 600);
        m_view->show();
        // The spy exists before load() so loadFinished cannot be missed; its first argument is the
        // success flag.
        QSignalSpy loaded(m_view.get(), &QWebEngineView::loadFinished);
        m_view->load(QUrl(m_pageUrl));
        QVERIFY(loaded.wait(20000));
        QCOMPARE(loaded.first().first().toBool(), true);
        // window.mark reads "kept" only in the context of the page's first load, the baseline
        // every row compares with.
        QCOMPARE(js("window.mark").toString(), QString("kept"));
    }

    void cleanupTestCase()
    {
        // Torn down in reverse order of creation: view, window, server; the MainWindow logger is
        // then cleared before m_logger is destroyed with this object.
        m_view.reset();
        m_main.reset();
        m_server.reset();
        MainWindow::setLogger(nullptr);
    }

    // Each command the page navigates to gives its broadcast; the page stays.
    void dezuzoRequests_data()
    {
        QTest::addColumn<QString>("url");
        QTest::addColumn<int>("page"); // main-frame page: 0 directory, 1 history, 2 settings
        QTest::addColumn<int>("history");
        QTest::addColumn<QVariantList>("contacts"); // id, isStaff; empty when none
        QTest::newRow("reload_history") << "dezuzo://reload_history" << 0 << 1 << QVariantList();
        // With a numeric id the broadcast carries it and false; with no id, a non-numeric one or
        // -1 it carries -1 and true.
        QTest::newRow("reload_contacts with an id") << "dezuzo://reload_contacts?id=42" << 0 << 0
                                                    << QVariantList{42, false};
        QTest::newRow("reload_contacts without id") << "dezuzo://reload_contacts" << 0 << 0
                                                    << QVariantList{-1, true};
        QTest::newRow("id not a number") << "dezuzo://reload_contacts?id=abc" << 0 << 0 << QVariantList{-1, true};
        QTest::newRow("id -1") << "dezuzo://reload_contacts?id=-1" << 0 << 0 << QVariantList{-1, true};
        // The command name matches regardless of case.
        QTest::newRow("command in capitals") << "dezuzo://RELOAD_CONTACTS?id=7" << 0 << 0 << QVariantList{7, false};
        // reload_all broadcasts contacts only on the directory page and history only on the
        // history page; on the settings page it broadcasts neither.
        QTest::newRow("reload_all on the directory") << "dezuzo://reload_all?id=7" << 0 << 0
                                                     << QVariantList{7, false};
        QTest::newRow("reload_all on the history") << "dezuzo://reload_all?id=7" << 1 << 1 << QVariantList();
        QTest::newRow("reload_all on the settings") << "dezuzo://reload_all?id=7" << 2 << 0 << QVariantList();
        // An unknown command still writes the handler's log line, which the wait below needs, but
        // broadcasts nothing.
        QTest::newRow("unknown command") << "dezuzo://format_disk" << 0 << 0 << QVariantList();
    }

    void dezuzoRequests()
    {
        QFETCH(QString, url);
        QFETCH(int, page);
        QFETCH(int, history);
        QFETCH(QVariantList, contacts);
        // The main-frame page is switched first, since what reload_all broadcasts depends on it.
        if (page == 1)
            m_main->change_to_historyView();
        else if (page == 2)
            m_main->change_to_settingView();
        else
            m_main->change_to_addressView();
        QCOMPARE(m_main->getCureMainPage(), page);

        // Spies are created right before the navigation, so only this row's broadcasts are
        // counted.
        QSignalSpy historySpy(m_main.get(), &MainWindow::signal_reload_history);
        QSignalSpy contactsSpy(m_main.get(), &MainWindow::signal_reload_contacts);
        // Each request the client serves is logged.
        const int served = TestEnv::readLog().count("[DezuzoSchemeHandler] dezuzo:");
        // go() puts the URL in the link's href and clicks it, so the command arrives as a
        // navigation started inside the page.
        js("go('" + url + "')");
        QVERIFY(TestEnv::waitFor([&] { return TestEnv::readLog().count("[DezuzoSchemeHandler] dezuzo:") > served; },
                                 15000));

        QCOMPARE(historySpy.size(), history);
        QCOMPARE(contactsSpy.size(), contacts.isEmpty() ? 0 : 1);
        if (!contacts.isEmpty())
            QCOMPARE(contactsSpy.first(), contacts);
        // The page is the one that was loaded, with its script's state.
        QCOMPARE(m_view->url().toString(), m_pageUrl);
        QCOMPARE(js("window.mark").toString(), QString("kept"));
        QCOMPARE(js("document.title").toString(), QString("detail"));
    }

    // The reload links of the "vaveziz" scheme give the same broadcasts, and
    // nothing while signed out.
    void reloadLinks()
    {
        QSignalSpy historySpy(m_main.get(), &MainWindow::signal_reload_history);
        QSignalSpy contactsSpy(m_main.get(), &MainWindow::signal_reload_contacts);
        // The vaveziz form reaches the same broadcasts; the mixed-case Reload_Contacts still
        // matches and, having no id, carries -1 and true.
        m_main->vavezIZClineProtocol("vaveziz://reload_history");
        m_main->vavezIZClineProtocol("vaveziz://Reload_Contacts");
        QCOMPARE(historySpy.size(), 1);
        QCOMPARE(contactsSpy.size(), 1);
        QCOMPARE(contactsSpy.first(), QVariantList({-1, true}));

        QMap<QString, QString> accounts = m_main->getSettingData()->get_accounts();
        // Signing out is a saved ai_account_login of "false"; the next link must then broadcast
        // nothing and be logged as ignored.
        accounts["ai_account_login"] = "false";
        m_main->getSettingData()->save_accounts(accounts);
        m_main->vavezIZClineProtocol("vaveziz://reload_history");
        QCOMPARE(historySpy.size(), 1);
        QVERIFY(TestEnv::readLog().contains("no account is signed in, link ignored: vaveziz:reload_history"));
        // The signed-in flag is saved back so the store is left as initTestCase set it.
        accounts["ai_account_login"] = "true";
        m_main->getSettingData()->save_accounts(accounts);
    }
};

VAVEZIZ_TEST_MAIN(TestOutsideCommands)
#include "tst_outsidecommands.moc"
