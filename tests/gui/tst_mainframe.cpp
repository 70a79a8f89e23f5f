#include "app/controlview.h"
#include "app/logger.h"
#include "app/mainframe.h"
#include "app/mainwindow.h"
#include "app/platform.h"
#include "app/stringlistmodel.h"
#include "screentest.h"
#include "settings/settingdata.h"
#include "support/accountfixture.h"
#include "views/directory/addressdetailview.h"
#include "views/directory/addresslistmodel.h"
#include "views/directory/addressview.h"
#include "views/directory/historydetailview.h"
#include "views/directory/historylistmodel.h"
#include "views/directory/historyview.h"
#include "views/presence/aboutview.h"
#include "views/presence/audiosettingview.h"
#include "views/presence/onlinestatusview.h"
#include "views/presence/settingview.h"
#include "views/directory/transfereaddressview.h"
#include "views/presence/statusbar.h"
#include "views/signin/termsview.h"
#include "sip/sipphone.h"

#include <QPointer>
#include <QScreen>
#include <QSettings>
#include <QSignalSpy>
#include <QSplitter>
#include <QTimer>
#include <QWebEnginePage>
#include <QWebEngineView>

#include <memory>
#include <optional>

using namespace ScreenTest;

namespace {
// Declared before the application exists, as the client does.
const bool s_schemes = (MainWindow::declareUrlSchemes(), true);
// The web engine of the detail pages shares OpenGL with the Quick screens.
const bool s_shareContexts = (QCoreApplication::setAttribute(Qt::AA_ShareOpenGLContexts), true);

using Settings = QMap<QString, QString>;
const QString kHistory = AccountServer::api("callHistory");
const QString kDirectory = AccountServer::api("getDirectories");
const QString kPresence = AccountServer::api("staffOfflineStatus");

// A splitter's own state: `sizes` panes in `orientation`, as it saves them.
QByteArray splitterState(const QList<int>& sizes, Qt::Orientation orientation = Qt::Horizontal)
{
    QSplitter s(orientation);
    for (int i = 0; i < sizes.size(); ++i)
        s.addWidget(new QWidget);
    s.resize(600, 600);
    s.setSizes(sizes);
    return s.saveState();
}

// A page of the service with a field to type into.
FixtureReply formPage()
{
    return FixtureReply::raw(200, "<html><body><form><input id='name' type='text'></form></body></html>",
                             "text/html; charset=utf-8");
}

// Runs `script` in the page `page` shows and gives its result (invalid when
// no answer came).
QVariant inPage(DetailWebView* page, const QString& script)
{
    auto answer = std::make_shared<std::optional<QVariant>>();
    page->webView()->page()->runJavaScript(script, [answer](const QVariant& v) { *answer = v; });
    TestEnv::waitFor([answer] { return answer->has_value(); }, 10000);
    return answer->value_or(QVariant());
}

// What the user sees of the window, from the display.
QImage shotOf(QWidget* w)
{
    return w->screen()->grabWindow(w->winId()).toImage();
}
} // namespace

// The main frame in a signed-in main window against the account server: the
// page switches from the navigation bar, the right pane, the splitter sizes
// kept per list page, the two appearances, the bar's narrow form and press
// feedback, and sign-out.
class TestMainFrame : public QObject
{
    Q_OBJECT

    std::unique_ptr<Logger> m_logger;
    std::unique_ptr<AccountServer> m_server;
    std::unique_ptr<MainWindow> m_main;

    Settings signedIn() const
    {
        Settings a = AccountFixture::signedIn();
        a["Terms_Alert"] = "true";
        a["ai_app_version"] = "1.1.8";
        a["ai_server_addr"] = m_server->hostPort();
        return a;
    }

    void resetStore(const QVariantMap& ini = {}) { TestEnv::freshStore(signedIn(), {}, ini); }

    // A signed-in start, shown, with the directory fetched.
    MainFrame* start()
    {
        m_main = std::make_unique<MainWindow>(m_logger.get());
        m_main->show();
        if (!QTest::qWaitForWindowExposed(m_main.get()))
            return nullptr;
        MainFrame* f = m_main->findChild<MainFrame*>();
        if (f && !m_server->waitForRequests(kDirectory, 1, 10000))
            return nullptr;
        return TestEnv::waitFor([f] { return f->addressView()->contacts()->rowCount() == 2; }, 10000) ? f : nullptr;
    }

    static QList<int> panes(MainFrame* f)
    {
        QList<int> s;
        for (int i = 0; i < f->splitter()->count(); ++i)
            s << f->splitter()->widget(i)->width();
        return s;
    }

    static bool evenPanes(MainFrame* f)
    {
        const QList<int> s = panes(f);
        return s.size() == 2 && s[0] > 0 && s[1] > 0 && qAbs(s[0] - s[1]) <= 1;
    }

private Q_SLOTS:
    void initTestCase()
    {
        QVERIFY(Platform::ensureDataDirs());
        m_logger = std::make_unique<Logger>();
        QString error;
        QVERIFY2(AccountFixture::pki().trustInNssDatabase(qEnvironmentVariable("HOME"), &error), qPrintable(error));
        m_server = std::make_unique<AccountServer>(AccountFixture::pki());
        QVERIFY(m_server->listen());
        serveSignedInAccount(*m_server);
    }

    void cleanup()
    {
        m_main.reset();
        m_server->clearRoutes();
        serveSignedInAccount(*m_server);
        m_server->clearRequests();
        qunsetenv("VAVEZIZ_APPEARANCE");
    }

    void cleanupTestCase()
    {
        m_server.reset();
        MainWindow::setLogger(nullptr);
    }

    // A tab click shows its list page with the placeholder beside it (a
    // detail page shown before leaves), highlights the tab and runs the
    // page's entry: the call history is fetched from its first page on every
    // visit, also when it is the page already shown.
    void pageSwitch_data()
    {
        QTest::addColumn<int>("from");
        QTest::addColumn<int>("tab");
        QTest::addColumn<QString>("page");
        QTest::newRow("directory to call history") << 0 << 1 << "HistoryView";
        QTest::newRow("call history to settings") << 1 << 2 << "SettingView";
        QTest::newRow("settings to directory") << 2 << 0 << "AddressView";
        QTest::newRow("call history again") << 1 << 1 << "HistoryView";
        QTest::newRow("directory again") << 0 << 0 << "AddressView";
    }

    void pageSwitch()
    {
        QFETCH(int, from);
        QFETCH(int, tab);
        QFETCH(QString, page);
        resetStore();
        MainFrame* f = start();
        QVERIFY(f);
        QCOMPARE(m_main->getCureMainPage(), 0);
        ControlView* bar = f->controlView();
        click(bar, item(bar, QString("tab%1").arg(from)));
        QCOMPARE(m_main->getCureMainPage(), from);
        if (from == 1)
            QVERIFY(m_server->waitForRequests(kHistory, 1, 10000));
        m_main->change_2ndwindow_toAboutView();
        QCOMPARE(className(f->splitter()->widget(1)), QStringLiteral("AboutView"));
        const int historyFetches = int(m_server->requests(kHistory).size());

        click(bar, item(bar, QString("tab%1").arg(tab)));
        QCOMPARE(m_main->getCureMainPage(), tab);
        QCOMPARE(f->splitter()->count(), 2);
        QCOMPARE(className(f->splitter()->widget(0)), page);
        QCOMPARE(f->splitter()->widget(1), f->emptyView());
        QVERIFY(f->splitter()->widget(0)->isVisible() && f->emptyView()->isVisible());
        QVERIFY(f->aboutView()->parent() == nullptr && !f->aboutView()->isVisible());
        QCOMPARE(prop(bar, "selectIdx").toInt(), tab);
        for (int i = 0; i < 3; ++i) {
            QQuickItem* icon = item(bar, QString("tabIcon%1").arg(i));
            QQuickItem* label = item(bar, QString("tabLabel%1").arg(i));
            QCOMPARE(icon->property("source").toUrl().path().contains("_selected"), i == tab);
            QCOMPARE(label->property("color").value<QColor>(), QColor(i == tab ? "#655CD0" : "#959595"));
        }
        if (tab == 1) {
            QVERIFY(m_server->waitForRequests(kHistory, historyFetches + 1, 10000));
            QVERIFY(!m_server->requests(kHistory).last().query.hasQueryItem("page"));
        } else {
            QTest::qWait(200);
            QCOMPARE(int(m_server->requests(kHistory).size()), historyFetches);
        }
        if (tab == 2)
            QCOMPARE(prop(f->settingView(), "loginName").toString(), QStringLiteral("staff@example.jp"));
        if (tab == 0)
            QCOMPARE(f->addressView()->contacts()->rowCount(), 2);
        // Each list page was made once, and is kept.
        QCOMPARE(m_main->findChildren<MainFrame*>().size(), 1);
    }

    // Each right-pane request puts its page beside the list and runs its
    // entry; asked again it stays in place and the entry runs again with the
    // new arguments, the appearance broadcast each time.
    void rightPane_data()
    {
        QTest::addColumn<QString>("op");
        QTest::addColumn<QString>("page");
        QTest::newRow("about") << "about" << "AboutView";
        QTest::newRow("terms, read-only") << "terms" << "TermsView";
        QTest::newRow("media settings") << "audio" << "AudioSettingView";
        QTest::newRow("call history entry") << "history" << "HistoryDetailView";
        QTest::newRow("directory entry") << "address" << "AddressDetailView";
    }

    void rightPane()
    {
        QFETCH(QString, op);
        QFETCH(QString, page);
        resetStore();
        MainFrame* f = start();
        QVERIFY(f);
        QSignalSpy appearance(m_main.get(), &MainWindow::signal_update_ui_appearance);
        auto run = [&](int n) {
            if (op == "about")
                m_main->change_2ndwindow_toAboutView();
            else if (op == "terms")
                m_main->change_2ndwindow_toTermsView();
            else if (op == "audio")
                m_main->change_2ndwindow_toAudioSettingView();
            else if (op == "history")
                m_main->change_2ndwindow_toHistoryDetail(70 + n);
            else
                m_main->change_2ndwindow_toAddressDetail(20 + n, n == 0);
        };
        // What the entry call shows, after run(n).
        auto entered = [&](int n) -> bool {
            if (op == "about")
                return prop(f->aboutView(), "str_version").toString() == QStringLiteral("アプリバージョン 1.1.8");
            if (op == "terms")
                return prop(f->termsView(), "hasButtons").toBool() == false;
            if (op == "audio")
                return n == 0 || listRows(f->audioSettingView()->playbackModel()).contains("Test Speaker");
            const QString path = op == "history" ? QString("/api/mobile/callHistory/%1").arg(70 + n)
                                 : n == 0        ? QString("/api/mobile/staff/20")
                                                 : QString("/api/mobile/contact/21");
            return m_server->waitForRequests(path, 1, 15000);
        };

        run(0);
        QWidget* shown = f->splitter()->widget(1);
        QCOMPARE(className(shown), page);
        QCOMPARE(className(f->splitter()->widget(0)), QStringLiteral("AddressView"));
        QVERIFY(entered(0));
        QCOMPARE(appearance.size(), 1);

        // The marks the entry sets are undone, then asked again.
        if (op == "about")
            f->aboutView()->rootObject()->setProperty("str_version", QString());
        if (op == "terms")
            f->termsView()->rootObject()->setProperty("hasButtons", true);
        if (op == "audio")
            f->audioSettingView()->setDeviceSource({[] {
                                                        return QMap<QString, QStringList>{
                                                            {"playback", {"Test Speaker"}}, {"capture", {"Test Mic"}}};
                                                    },
                                                    [] { return QStringLiteral("Test Mic"); },
                                                    [] { return QStringLiteral("Test Speaker"); }});
        run(1);
        QCOMPARE(f->splitter()->widget(1), shown);
        QVERIFY(entered(1));
        QCOMPARE(appearance.size(), 2);

        m_main->change_2ndwindow_toEmpty();
        QCOMPARE(f->splitter()->widget(1), f->emptyView());
        QVERIFY(shown->parent() == nullptr && !shown->isVisible());
        QCOMPARE(appearance.size(), 3);
    }

    // A directory refresh whose rows lack the selected entry empties the
    // right pane only while the directory is the list page.
    void emptyForAddressOnlyOnDirectory()
    {
        resetStore();
        MainFrame* f = start();
        QVERIFY(f);
        m_main->change_to_historyView();
        m_main->change_2ndwindow_toHistoryDetail(3);
        m_main->listRefreshShows(f->addressView(), -1, true, false, false);
        QCOMPARE(f->splitter()->widget(1), f->historyDetailView());
        m_main->change_to_addressView();
        m_main->change_2ndwindow_toAddressDetail(11, true);
        m_main->listRefreshShows(f->addressView(), 11, true, false, false);
        QCOMPARE(f->splitter()->widget(1), f->emptyView());
    }

    // Each list page keeps its own splitter sizes, across a restart too; a
    // page visited the first time starts even.
    void splitterKeptAcrossRestart()
    {
        resetStore();
        MainFrame* f = start();
        QVERIFY(f);
        QTRY_VERIFY(evenPanes(f));
        f->splitter()->setSizes({350, 191});
        QTRY_COMPARE(panes(f), (QList<int>{350, 191}));
        m_main->change_to_historyView();
        QTRY_VERIFY(evenPanes(f));
        f->splitter()->setSizes({300, 241});
        QTRY_COMPARE(panes(f), (QList<int>{300, 241}));
        m_main.reset();
        QSettings ini(TestEnv::iniPath(), QSettings::IniFormat);
        QVERIFY(ini.contains("addressView_SplitterState"));
        QVERIFY(ini.contains("historyView_SplitterState"));
        QVERIFY(!ini.contains("settingView_SplitterState"));

        f = start();
        QVERIFY(f);
        QTRY_COMPARE(panes(f), (QList<int>{350, 191}));
        m_main->change_to_historyView();
        QTRY_COMPARE(panes(f), (QList<int>{300, 241}));
        m_main->change_to_settingView();
        QTRY_VERIFY(evenPanes(f));
        // No pane can be dragged shut.
        QVERIFY(!f->splitter()->childrenCollapsible());
        QCOMPARE(f->splitter()->handleWidth(), 1);
    }

    // A stored state that does not fit the frame leaves the panes even,
    // side by side and both open.
    void unusableSplitterStateIgnored_data()
    {
        QTest::addColumn<QByteArray>("state");
        QTest::newRow("not a state") << QByteArray("\x01\x02 not a splitter");
        QTest::newRow("cut short") << splitterState({350, 191}).left(14);
        QTest::newRow("stacked panes") << splitterState({100, 400}, Qt::Vertical);
        QTest::newRow("three panes") << splitterState({100, 200, 300});
        QTest::newRow("list pane shut") << splitterState({0, 541});
        QTest::newRow("right pane shut") << splitterState({541, 0});
        QTest::newRow("right pane a sliver") << splitterState({100000, 1});
    }

    void unusableSplitterStateIgnored()
    {
        QFETCH(QByteArray, state);
        QVERIFY(!MainFrame::isUsableSplitterState(state));
        resetStore({{"addressView_SplitterState", state}});
        MainFrame* f = start();
        QVERIFY(f);
        QCOMPARE(f->splitter()->orientation(), Qt::Horizontal);
        QCOMPARE(f->splitter()->count(), 2);
        QTRY_VERIFY(evenPanes(f));
    }

    // The frame as it shows in each appearance, and after the appearance
    // changes while it is shown: the bar, its border, the selected tab's
    // label, the splitter handle and the placeholder in their colours.
    void appearance_data()
    {
        QTest::addColumn<bool>("dark");
        QTest::newRow("light") << false;
        QTest::newRow("dark") << true;
    }

    void appearance()
    {
        QFETCH(bool, dark);
        qputenv("VAVEZIZ_APPEARANCE", dark ? "dark" : "light");
        resetStore();
        MainFrame* f = start();
        QVERIFY(f);
        for (bool look : {dark, !dark}) {
            if (look != dark)
                emit m_main->signal_update_ui_appearance(look);
            const QColor bar(look ? "#283046" : "#fbfbfb");
            const QColor border(look ? "#3B4253" : "#e1e1e1");
            const QColor handle(look ? "#3B4253" : "#e1e1e1");
            const QColor placeholder(look ? "#151D32" : "#fbfbfb");
            const QColor selected(look ? "#7367F0" : "#655CD0");
            QImage shot;
            const int handleX = f->mapTo(m_main.get(), f->splitter()->mapTo(f, QPoint(0, 0))).x() +
                                f->splitter()->widget(0)->width();
            const int midY = f->splitter()->mapTo(m_main.get(), QPoint(0, f->splitter()->height() / 2)).y();
            const QPoint placeholderAt =
                f->emptyView()->mapTo(m_main.get(), QPoint(f->emptyView()->width() / 2, f->emptyView()->height() / 2));
            // Each screen shows the new look on its next frame.
            QTRY_VERIFY((shot = shotOf(m_main.get()), sameColour(shot.pixelColor(placeholderAt), placeholder) &&
                                                          sameColour(shot.pixelColor(65, 300), bar)));
            keep(shot, QString("mainframe_%1%2").arg(dark ? "dark" : "light", look != dark ? "_switched" : ""));
            expectAt(shot, QPoint(65, 300), bar, "navigation bar");
            expectAt(shot, QPoint(129, 300), border, "navigation bar border");
            expectAt(shot, QPoint(handleX, midY), handle, "splitter handle");
            expectAt(shot, placeholderAt, placeholder, "placeholder");
            QQuickItem* label = item(f->controlView(), "tabLabel0");
            QVERIFY(inkedPixels(shot, rectIn(label), selected, 40) > 20);
            QVERIFY(!missingGlyphs(label).size());
        }
    }

    // The logo folds the bar to its icons and back; a press shows on the
    // control until the pointer moves, and the click still lands.
    void narrowBarAndPressFeedback()
    {
        resetStore();
        MainFrame* f = start();
        QVERIFY(f);
        ControlView* bar = f->controlView();
        QQuickItem* logo = item(bar, "logo");
        click(bar, logo);
        QCOMPARE(bar->width(), 60);
        QTRY_COMPARE(bar->rootObject()->width(), 60.0);
        QVERIFY(logo->property("source").toUrl().path().endsWith("login_onlyicon_logo.png"));
        for (int i = 0; i < 3; ++i) {
            QVERIFY(!item(bar, QString("tabLabel%1").arg(i))->isVisible());
            QVERIFY(item(bar, QString("tabIcon%1").arg(i))->isVisible());
        }
        QVERIFY(item(bar, "keypadButton")->isVisible());
        // The splitter takes the room the bar gave up.
        QTRY_COMPARE(f->splitter()->width(), m_main->width() - 60);
        QTest::qWait(100);
        keep(shotOf(m_main.get()), "mainframe_narrow");
        click(bar, logo);
        QCOMPARE(bar->width(), 130);
        QVERIFY(item(bar, "tabLabel1")->isVisible());

        QQuickItem* tab = item(bar, "tab1");
        const QPoint at = tab->mapToScene(QPointF(tab->width() / 2, tab->height() / 2)).toPoint();
        QTest::mousePress(bar, Qt::LeftButton, Qt::NoModifier, at);
        QCOMPARE(tab->opacity(), 0.7);
        QCOMPARE(tab->scale(), 0.9);
        QTest::mouseMove(bar, at + QPoint(3, 1));
        QCOMPARE(tab->opacity(), 1.0);
        QCOMPARE(tab->scale(), 1.0);
        QTest::mouseRelease(bar, Qt::LeftButton, Qt::NoModifier, at + QPoint(3, 1));
        QCOMPARE(m_main->getCureMainPage(), 1);
    }

    // The transfer picker fetches the directory again during a call: the
    // directory list is rebuilt, but its selected entry's page opens only
    // beside the directory list. The same for the call history reloaded by a
    // link while the directory is shown.
    void refreshLeavesAnotherTabsPane()
    {
        resetStore();
        MainFrame* f = start();
        QVERIFY(f);
        f->addressView()->slot_didselect_row_at(11, QStringLiteral("山田太郎"), true);
        QCOMPARE(f->splitter()->widget(1), f->addressDetailView());
        QVERIFY(m_server->waitForRequests("/api/mobile/staff/11", 1, 15000));
        m_main->change_to_historyView();
        QTRY_COMPARE(f->historyView()->history()->rowCount(), 1);
        f->historyView()->slot_didselect_row_at(0);
        QCOMPARE(f->splitter()->widget(1), f->historyDetailView());
        QVERIFY(m_server->waitForRequests("/api/mobile/callHistory/70", 1, 15000));

        SettingData* store = m_main->getSettingData();
        store->fetchAddressContact_status = 0;
        TransfereAddressView picker(nullptr, store);
        picker.viewWillAppear();
        QVERIFY(m_server->waitForRequests(kDirectory, 2, 10000));
        QVERIFY(TestEnv::waitFor([&] { return store->fetchAddressContact_status == 2; }, 10000));
        QCOMPARE(picker.contacts()->rowCount(), 2);
        QCOMPARE(f->addressView()->contacts()->rowCount(), 2);
        QCOMPARE(f->splitter()->widget(1), f->historyDetailView());
        QCOMPARE(m_server->requests("/api/mobile/staff/11").size(), 1);

        // Back on the directory its entry shows again; a history reload then
        // leaves it there.
        m_main->change_to_addressView();
        QCOMPARE(f->splitter()->widget(1), f->addressDetailView());
        // Its page is asked for again; awaited here, or that request could
        // reach the server after this test and count in the next one.
        QVERIFY(m_server->waitForRequests("/api/mobile/staff/11", 2, 15000));
        const qsizetype historyFetches = m_server->requests(kHistory).size();
        emit m_main->signal_reload_history();
        QVERIFY(m_server->waitForRequests(kHistory, int(historyFetches) + 1, 10000));
        QVERIFY(TestEnv::waitFor([&] { return store->fetchHistory_status == 2; }, 10000));
        QCOMPARE(f->historyView()->history()->rowCount(), 1);
        QCOMPARE(f->splitter()->widget(1), f->addressDetailView());
    }

    // A refresh nobody asked for in the right pane (the transfer picker's
    // fetch during a call, a reload link, a page's reload that names no
    // entry) leaves the page beside its list as it is: the page being read
    // is not loaded again, and what was typed into it, the new-contact
    // form's fields too, stays. A page that names its own entry in its
    // reload (after saving a change there) is loaded afresh.
    void refreshOfTheShownPage_data()
    {
        QTest::addColumn<bool>("history");
        QTest::addColumn<int>("id");
        QTest::addColumn<bool>("isStaff");
        // "picker", a link the client is handed, or a dezuzo request the
        // shown page makes itself.
        QTest::addColumn<QString>("refresh");
        QTest::addColumn<QString>("path");
        QTest::addColumn<bool>("reloaded");
        QTest::newRow("contact page, picker fetch")
            << false << 11 << true << "picker" << "/api/mobile/staff/11" << false;
        QTest::newRow("contact page, reload link")
            << false << 11 << true << "vaveziz://reload_contacts" << "/api/mobile/staff/11" << false;
        QTest::newRow("new-contact form, picker fetch")
            << false << 0 << false << "picker" << "/desktop/contact/post" << false;
        QTest::newRow("new-contact form, reload link")
            << false << 0 << false << "vaveziz://reload_contacts" << "/desktop/contact/post" << false;
        QTest::newRow("call page, reload link")
            << true << 0 << true << "vaveziz://reload_history" << "/api/mobile/callHistory/70" << false;
        QTest::newRow("contact page, its reload naming no entry")
            << false << 12 << false << "dezuzo://reload_contacts" << "/api/mobile/contact/12" << false;
        QTest::newRow("call page, its own reload")
            << true << 0 << true << "dezuzo://reload_history" << "/api/mobile/callHistory/70" << false;
        QTest::newRow("contact page, its reload naming it")
            << false << 12 << false << "dezuzo://reload_contacts?id=12" << "/api/mobile/contact/12" << true;
        QTest::newRow("contact page, its reload_all naming it")
            << false << 12 << false << "dezuzo://reload_all?id=12" << "/api/mobile/contact/12" << true;
    }

    void refreshOfTheShownPage()
    {
        QFETCH(bool, history);
        QFETCH(int, id);
        QFETCH(bool, isStaff);
        QFETCH(QString, refresh);
        QFETCH(QString, path);
        QFETCH(bool, reloaded);
        m_server->on("GET", path, formPage());
        resetStore();
        MainFrame* f = start();
        QVERIFY(f);
        SettingData* store = m_main->getSettingData();
        DetailWebView* page = nullptr;
        if (history) {
            m_main->change_to_historyView();
            QTRY_COMPARE(f->historyView()->history()->rowCount(), 1);
            f->historyView()->slot_didselect_row_at(id);
            page = f->historyDetailView();
        } else {
            f->addressView()->slot_didselect_row_at(id, QString(), isStaff);
            page = f->addressDetailView();
        }
        QCOMPARE(f->splitter()->widget(1), page);
        QVERIFY(m_server->waitForRequests(path, 1, 15000));
        const QString typed = QStringLiteral("山田 新規");
        QVERIFY(TestEnv::waitFor(
            [&] {
                return inPage(page, QStringLiteral("var e = document.getElementById('name');"
                                                   "e ? (e.value = '%1', true) : false")
                                        .arg(typed))
                    .toBool();
            },
            15000));

        // The page object the shown document lives in: a detail page that is
        // loaded again gets a new one.
        QPointer<QWebEnginePage> document = page->webView()->page();
        const QString list = history ? kHistory : kDirectory;
        int& status = history ? store->fetchHistory_status : store->fetchAddressContact_status;
        // The transfer picker's fetch during a call: it names no entry.
        const auto pickerFetch = [&](int fetches) {
            status = 0;
            TransfereAddressView transfer(nullptr, store);
            transfer.viewWillAppear();
            return m_server->waitForRequests(list, fetches, 10000) &&
                   TestEnv::waitFor([&] { return status == 2; }, 10000);
        };
        if (refresh == "picker") {
            QVERIFY(pickerFetch(2));
        } else if (refresh.startsWith("vaveziz:")) {
            m_main->vavezIZClineProtocol(refresh);
            QVERIFY(m_server->waitForRequests(list, 2, 10000));
            QVERIFY(TestEnv::waitFor([&] { return status == 2; }, 10000));
        } else {
            // As a page of the service does it: it follows a link of the
            // client's scheme.
            inPage(page, QStringLiteral("var a = document.createElement('a'); a.href = '%1';"
                                        "document.body.appendChild(a); a.click(); true")
                             .arg(refresh));
            QVERIFY(m_server->waitForRequests(list, 2, 15000));
            QVERIFY(TestEnv::waitFor([&] { return status == 2; }, 10000));
        }
        if (history)
            QCOMPARE(f->historyView()->history()->rowCount(), 1);
        QCOMPARE(f->splitter()->widget(1), page);
        if (reloaded) {
            QVERIFY(m_server->waitForRequests(path, 2, 15000));
            QVERIFY(TestEnv::waitFor(
                [&] { return inPage(page, "var e = document.getElementById('name'); e ? e.value : null") == ""; },
                15000));
            // The entry was named for that one reload: typed into again, the
            // page stays through a later refresh that names no entry.
            const QString typeAgain = QStringLiteral("document.getElementById('name').value = '%1'; true");
            QVERIFY(inPage(page, typeAgain.arg(typed)).toBool());
            document = page->webView()->page();
            QVERIFY(pickerFetch(int(m_server->requests(list).size()) + 1));
        }
        QVERIFY(document && page->webView()->page() == document);
        QCOMPARE(inPage(page, "document.getElementById('name').value").toString(), typed);
        QCOMPARE(m_server->requests(path).size(), reloaded ? 2 : 1);
        if (!history)
            QCOMPARE(prop(f->addressView(), "curID").toInt(), id == 0 ? -1 : id);
    }

    // A reload that names another entry selects it and opens its page,
    // unless the user chooses a row while it loads: that choice stays, and
    // its page is not loaded again.
    void reloadOpensTheNamedEntry_data()
    {
        QTest::addColumn<bool>("chosenMeanwhile");
        QTest::newRow("another entry named") << false;
        QTest::newRow("a row chosen while it loads") << true;
    }

    void reloadOpensTheNamedEntry()
    {
        QFETCH(bool, chosenMeanwhile);
        resetStore();
        MainFrame* f = start();
        QVERIFY(f);
        f->addressView()->slot_didselect_row_at(11, QStringLiteral("山田太郎"), true);
        QVERIFY(m_server->waitForRequests("/api/mobile/staff/11", 1, 15000));
        emit m_main->signal_reload_contacts(12, false);
        if (chosenMeanwhile) {
            f->addressView()->slot_didselect_row_at(11, QStringLiteral("山田太郎"), true);
            // Every page the right pane is given is followed by this broadcast.
            QSignalSpy paneEntries(m_main.get(), &MainWindow::signal_update_ui_appearance);
            QVERIFY(m_server->waitForRequests(kDirectory, 2, 10000));
            SettingData* store = m_main->getSettingData();
            QVERIFY(TestEnv::waitFor([&] { return store->fetchAddressContact_status == 2; }, 10000));
            QCOMPARE(paneEntries.size(), 0);
            QCOMPARE(prop(f->addressView(), "curID").toInt(), 11);
            QCOMPARE(prop(f->addressView(), "curIsStaff").toBool(), true);
            QVERIFY(m_server->requests("/api/mobile/contact/12").isEmpty());
            return;
        }
        QVERIFY(m_server->waitForRequests(kDirectory, 2, 10000));
        QVERIFY(m_server->waitForRequests("/api/mobile/contact/12", 1, 15000));
        QCOMPARE(f->splitter()->widget(1), f->addressDetailView());
        QCOMPARE(prop(f->addressView(), "curID").toInt(), 12);
        QCOMPARE(prop(f->addressView(), "curIsStaff").toBool(), false);
    }

    // A department chosen in the drop-down stays shown, and the list stays
    // filtered by it, when the rows are rebuilt: back from another tab, and
    // after the transfer picker's fetch.
    void departmentBoxKeepsItsChoice()
    {
        resetStore();
        MainFrame* f = start();
        QVERIFY(f);
        AddressView* v = f->addressView();
        QQuickItem* combo = item(v, "departCombo");
        click(v, combo);
        QObject* popup = combo->property("popup").value<QObject*>();
        QVERIFY(TestEnv::waitFor([popup] { return popup->property("opened").toBool(); }, 5000));
        QTRY_VERIFY(item(v, "departComboRow3") && item(v, "departComboRow3")->height() == 28);
        click(v, item(v, "departComboRow3")); // "  営業部"
        QVERIFY(TestEnv::waitFor([popup] { return !popup->property("visible").toBool(); }, 5000));
        const auto shown = [&] {
            return combo->property("currentIndex").toInt() == 3 &&
                   combo->property("contentItem").value<QQuickItem*>()->property("text").toString() ==
                       QStringLiteral("  営業部") &&
                   ids(v->contacts()) == QList<int>{11};
        };
        QVERIFY(shown());

        ControlView* bar = f->controlView();
        click(bar, item(bar, "tab1"));
        click(bar, item(bar, "tab0"));
        QCOMPARE(m_main->getCureMainPage(), 0);
        QVERIFY(shown());
        QTest::qWait(50);
        const QImage shot = v->grabFramebuffer();
        keep(shot, "directory-department-kept");
        QVERIFY(inkedPixels(shot, rectIn(combo), QColor("#333333"), 40) > 20);

        SettingData* store = m_main->getSettingData();
        store->fetchAddressContact_status = 0;
        TransfereAddressView picker(nullptr, store);
        picker.viewWillAppear();
        QVERIFY(m_server->waitForRequests(kDirectory, 2, 10000));
        QVERIFY(TestEnv::waitFor([&] { return store->fetchAddressContact_status == 2; }, 10000));
        QVERIFY(shown());
    }

    // The presence watch belongs to the account, however the account is
    // signed out: from the settings page, or by the service refusing the
    // silent re-login. The pill, the picker and the watch go with it, and an
    // ended status of the account that left is never cleared for the next
    // one, even when the next one's presence cannot be read.
    void expiryEndsWithTheAccount_data()
    {
        QTest::addColumn<bool>("refused");
        QTest::newRow("sign-out row") << false;
        QTest::newRow("re-login refused") << true;
    }

    void expiryEndsWithTheAccount()
    {
        QFETCH(bool, refused);
        m_server->on("GET", kPresence,
                     FixtureReply::envelope(true, "",
                                            QJsonObject{{"name", "会議中"},
                                                        {"start_at", "2024-05-01 10:00:00"},
                                                        {"end_at", QDateTime::currentDateTime().addSecs(-120).toString(
                                                                       "yyyy-MM-dd hh:mm:ss")}}));
        m_server->on("POST", AccountServer::api("login"), FixtureReply::envelope(false, "Forbidden Account"));
        resetStore();
        MainFrame* f = start();
        QVERIFY(f);
        StatusBar* bar = f->statusBar();
        QTRY_COMPARE(prop(bar, "statusString").toString(), QStringLiteral("会議中"));
        QVERIFY(bar->findChild<QTimer*>("expiryTimer"));
        bar->slot_onlinestatus_click();
        QVERIFY(bar->onlineStatusView() && bar->onlineStatusView()->isVisible());

        if (refused) {
            m_main->getSettingData()->update_account_token();
            QVERIFY(m_server->waitForRequests(AccountServer::api("login"), 1, 10000));
            QVERIFY(TestEnv::waitFor([&] { return currentScreenClass(*m_main) == QStringLiteral("LoginView"); },
                                     10000));
        } else {
            m_main->handleLogout();
            m_main->setupViews();
        }
        QCOMPARE(currentScreenClass(*m_main), QStringLiteral("LoginView"));
        QCOMPARE(m_main->getSettingData()->get_accounts().value("ai_account_login"), QStringLiteral("false"));
        QCOMPARE(prop(bar, "statusString").toString(), QStringLiteral("着信可"));
        QVERIFY(!bar->onlineStatusView()->isVisible());
        QTRY_VERIFY(!bar->findChild<QTimer*>("expiryTimer"));

        m_server->on("GET", kPresence, FixtureReply::raw(500, "busy"));
        Settings other = signedIn();
        other["ai_account_email"] = "other@example.jp";
        other["ai_cookie"] = "session=other;";
        m_main->getSettingData()->save_accounts(other);
        m_main->setupViews();
        QVERIFY(m_server->waitForRequests(kPresence, 2, 10000));
        QCOMPARE(prop(bar, "statusString").toString(), QStringLiteral("着信可"));
        // The first account's check, had it outlived it, would come now.
        bar->slot_ontimer_fired();
        if (QTimer* timer = bar->findChild<QTimer*>("expiryTimer"))
            timer->start(1);
        QTest::qWait(300);
        for (const FixtureRequest& r : m_server->requests(kPresence))
            QCOMPARE(r.method, QByteArray("GET"));
    }

    // A registration failure the engine reports before the main frame is
    // built (here at the first sign-in) shows once the frame is there.
    void registrationFailureBeforeTheFrame()
    {
        Settings a = signedIn();
        a["ai_account_login"] = "false";
        a["ai_account_name"] = "山田 太郎";
        a["ai_sip_server_addr"] = "127.0.0.1";
        a["ai_sip_port_number"] = "70000";
        a["ai_sip_account_name"] = "alice";
        a["ai_sip_account_pw"] = "secret";
        TestEnv::freshStore(a);
        m_main = std::make_unique<MainWindow>(m_logger.get());
        QCOMPARE(currentScreenClass(*m_main), QStringLiteral("LoginView"));
        QVERIFY(!m_main->findChild<MainFrame*>());
        SipPhone* phone = SipPhone::existingInstance();
        QVERIFY(phone);
        QSignalSpy reported(phone, &SipPhone::signal_registration_state);

        // Signed in as the login screen does it: the flag, the engine's task,
        // the frame; the engine has answered before the frame is built.
        QMap<QString, QString> accounts = m_main->getSettingData()->get_accounts();
        accounts["ai_account_login"] = "true";
        m_main->getSettingData()->save_accounts(accounts);
        phone->set_redo_registration_task();
        QVERIFY(TestEnv::waitFor([&] { return !reported.isEmpty(); }, 10000));
        QCOMPARE(reported.last().at(0).toInt(), 4);
        m_main->setupViews();
        MainFrame* f = m_main->findChild<MainFrame*>();
        QVERIFY(f);
        QCOMPARE(prop(f->statusBar(), "registerString").toString(), QStringLiteral("山田 太郎接続に失敗しました"));
        QCOMPARE(prop(f->statusBar(), "registerMode").toInt(), 4);
    }

    // Signing out from the settings page leaves nothing of the account in
    // the frame: the lists are empty, the detail page and the presence
    // picker are gone; the login screen shows.
    void signOutClearsTheFrame()
    {
        resetStore();
        MainFrame* f = start();
        QVERIFY(f);
        m_main->change_2ndwindow_toAddressDetail(11, true);
        f->statusBar()->slot_onlinestatus_click();
        QVERIFY(f->statusBar()->onlineStatusView() && f->statusBar()->onlineStatusView()->isVisible());
        m_main->change_to_historyView();
        QTRY_COMPARE(f->historyView()->history()->rowCount(), 1);
        m_main->change_to_settingView();
        m_main->change_2ndwindow_toAboutView();

        QQuickItem* logout = withText(f->settingView(), QStringLiteral("ログアウト"));
        QVERIFY(logout);
        click(f->settingView(), logout);
        QCOMPARE(currentScreenClass(*m_main), QStringLiteral("LoginView"));
        QCOMPARE(m_main->getSettingData()->get_accounts().value("ai_account_login"), QStringLiteral("false"));
        QCOMPARE(f->addressView()->contacts()->rowCount(), 0);
        QCOMPARE(f->historyView()->history()->rowCount(), 0);
        QVERIFY(!f->statusBar()->onlineStatusView()->isVisible());
        QCOMPARE(f->splitter()->widget(1), f->emptyView());
    }
};

VAVEZIZ_TEST_MAIN(TestMainFrame)
#include "tst_mainframe.moc"
