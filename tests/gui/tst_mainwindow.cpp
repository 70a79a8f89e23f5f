/*
 * Qt Test suite that builds MainWindow on a freshly written settings store for each case and
 * checks its visible behaviour: which screen it opens on and at what size, per-screen sizes kept
 * in the ini file, sign-out after a version change, the appearance broadcast, the update dialog,
 * the quit paths, the context menu, desktop URL-open events, quitting during start-up and logging
 * from several threads. Most cases pair a _data table with a slot that fetches one row and runs on
 * a new window. Dialogs are answered by BoxAnswerer, and links the client tries to open are caught
 * by LinkCatcher. runInEventLoop tells a client that quit by itself (exit code 0) from one still
 * running (7). One Logger, made in initTestCase, is handed to every window, and the appearance
 * variable is cleared after each case.
 */
#include "app/logger.h"
#include "app/mainwindow.h"
#include "app/myapplication.h"
#include "app/platform.h"
#include "app/screencontroller.h"
#include "settings/settingdata.h"
#include "sip/sipphone.h"
#include "app/utility.h"
#include "screentest.h"
#include "support/boxanswerer.h"
#include "support/linkcatcher.h"
#include "support/testenv.h"

#include <QDesktopServices>
#include <QFileOpenEvent>
#include <QScopeGuard>
#include <QMessageBox>
#include <QPushButton>
#include <QQuickItem>
#include <QSettings>
#include <QSignalSpy>
#include <QStackedWidget>

using ScreenTest::currentScreen;
using ScreenTest::currentScreenClass;

namespace {
using Settings = QMap<QString, QString>;

// Reads the accounts through a separate SettingData rather than a window's, so callers can inspect
// what a destroyed window left in the store.
Settings storedAccounts()
{
    SettingData store;
    return store.get_accounts();
}

// Terms accepted, logged in, and the version equal to the 1.1.8 that versionSignOut expects the
// client to write, so windows built on this store open the main frame without a version sign-out.
const Settings kSignedIn{{"Terms_Alert", "true"}, {"ai_account_login", "true"}, {"ai_app_version", "1.1.8"}};

} // namespace


// The main window: which screen it shows, the sizes it keeps, the version
// sign-out, the appearance broadcast, the update question and quitting.
class TestMainWindow : public QObject
{
    Q_OBJECT

    std::unique_ptr<Logger> m_logger;

    // Runs `action` inside the application's event loop and returns the
    // loop's exit code: 0 when the client quit by itself, 7 when `action`
    // returned and the client was still running.
    int runInEventLoop(const std::function<void()>& action)
    {
        QTimer start, stillRunning, deadline;
        for (QTimer* t : {&start, &stillRunning, &deadline})
            t->setSingleShot(true);
        // The action runs from the first timer tick, that is, only once exec has started the loop.
        connect(&start, &QTimer::timeout, [&] {
            action();
            stillRunning.start(0); // never fires once the loop was told to end
        });
        connect(&stillRunning, &QTimer::timeout, [] { QCoreApplication::exit(7); });
        // The 10 s deadline ends a loop stuck in an unanswered dialog. Its code 99 fails every
        // comparison against 0 or 7.
        connect(&deadline, &QTimer::timeout, [] { QCoreApplication::exit(99); });
        start.start(0);
        deadline.start(10000);
        // exec returns whatever code was passed to QCoreApplication::exit, either by the client or
        // by the timers above.
        return QCoreApplication::exec();
    }

private Q_SLOTS:
    void initTestCase()
    {
        // The data directories have to exist before anything runs. The Logger made next is the one
        // every window in the suite shares.
        QVERIFY(Platform::ensureDataDirs());
        m_logger = std::make_unique<Logger>();
    }
    // MainWindow's static logger is cleared before m_logger is destroyed with the test object.
    void cleanupTestCase() { MainWindow::setLogger(nullptr); }
    // Undoes appearanceBroadcast's override so a later case starts with the default appearance.
    void cleanup() { qunsetenv("VAVEZIZ_APPEARANCE"); }

    void firstScreen_data()
    {
        QTest::addColumn<Settings>("accounts");
        QTest::addColumn<QString>("screen");
        QTest::addColumn<QSize>("size");
        QTest::addColumn<int>("page");
        // An empty store opens the terms screen at 270x480. Page -1 means no main-frame page
        // exists.
        QTest::newRow("first start") << Settings{} << "TermsView" << QSize(270, 480) << -1;
        // The terms flag must be exactly "true": "True" counts as not accepted.
        QTest::newRow("terms flag differs in case only")
            << Settings{{"Terms_Alert", "True"}, {"ai_account_login", "true"}} << "TermsView" << QSize(270, 480) << -1;
        QTest::newRow("signed in but terms not accepted")
            << Settings{{"Terms_Alert", "false"}, {"ai_account_login", "true"}} << "TermsView" << QSize(270, 480) << -1;
        QTest::newRow("terms accepted") << Settings{{"Terms_Alert", "true"}} << "LoginView" << QSize(270, 480) << -1;
        // The login flag is compared just as strictly, so "TRUE" leaves the client on the login
        // screen.
        QTest::newRow("login flag differs in case only")
            << Settings{{"Terms_Alert", "true"}, {"ai_account_login", "TRUE"}} << "LoginView" << QSize(270, 480) << -1;
        // Only a signed-in store reaches the main frame, at 672x520 and on page 0.
        QTest::newRow("signed in") << kSignedIn << "MainFrame" << QSize(672, 520) << 0;
    }

    void firstScreen()
    {
        QFETCH(Settings, accounts);
        QFETCH(QString, screen);
        QFETCH(QSize, size);
        QFETCH(int, page);
        TestEnv::freshStore(accounts);
        MainWindow w(m_logger.get());
        QCOMPARE(currentScreenClass(w), screen);
        QCOMPARE(w.size(), size);
        // The starting size is also the window's minimum, so the user cannot shrink it below the
        // default.
        QCOMPARE(w.minimumSize(), size);
        QCOMPARE(w.getCureMainPage(), page);
        // Forwarders are safe before the main frame exists.
        w.change_to_historyView();
        w.change_2ndwindow_toAddressDetail(3, true);
        // Without a main frame the page stays -1. With one, the address-detail forwarder leaves it
        // on page 1 (row "signed in": 0 becomes 1).
        QCOMPARE(w.getCureMainPage(), page < 0 ? -1 : 1);
        // A start without a chosen server uses the production one.
        QCOMPARE(w.getSettingData()->get_accounts().value("ai_server_addr"), Utility::productionServerHost());
    }

    void windowTitleAndIcon()
    {
        TestEnv::freshStore();
        MainWindow w(m_logger.get());
        QCOMPARE(w.windowTitle(), QStringLiteral("VavezIZ"));
        // The icon resource itself must load at 32x32 before the window's icon is worth checking.
        QVERIFY(!QIcon(":/images/zavoraduvevav.ico").pixmap(32, 32).isNull());
        QVERIFY(!w.windowIcon().isNull());
        // No bare menu strip above the screens.
        w.show();
        QVERIFY(QTest::qWaitForWindowExposed(&w));
        QCOMPARE(w.centralWidget()->geometry(), w.rect());
    }

    // Stored sizes are used only when both are positive.
    void storedSize_data()
    {
        QTest::addColumn<Settings>("accounts");
        QTest::addColumn<QStringList>("keys");
        QTest::addColumn<QList<int>>("values");
        QTest::addColumn<QSize>("size");
        // Keys are per-screen groups in the ini file; W and H are read as a pair.
        QTest::newRow("terms screen") << Settings{} << QStringList{"termsview/W", "termsview/H"} << QList<int>{300, 500}
                                      << QSize(300, 500);
        // A height of 0 rejects the whole stored size, so the default 270x480 is used.
        QTest::newRow("width without height") << Settings{} << QStringList{"termsview/W", "termsview/H"}
                                              << QList<int>{300, 0} << QSize(270, 480);
        QTest::newRow("damaged width") << Settings{} << QStringList{"termsview/W", "termsview/H"}
                                       << QList<int>{-300, 500} << QSize(270, 480);
        // Sizes stored for the login screen are not applied while the terms screen is shown.
        QTest::newRow("another screen's size") << Settings{} << QStringList{"loginview/W", "loginview/H"}
                                               << QList<int>{300, 500} << QSize(270, 480);
        QTest::newRow("main frame") << kSignedIn << QStringList{"MainFram/W", "MainFram/H"} << QList<int>{900, 700}
                                    << QSize(900, 700);
    }

    void storedSize()
    {
        QFETCH(Settings, accounts);
        QFETCH(QStringList, keys);
        QFETCH(QList<int>, values);
        QFETCH(QSize, size);
        QVariantMap sizes;
        // Keys and values are paired by index into the size map that freshStore writes, with an
        // empty second argument.
        for (int i = 0; i < keys.size(); ++i)
            sizes.insert(keys[i], values[i]);
        TestEnv::freshStore(accounts, {}, sizes);
        MainWindow w(m_logger.get());
        QCOMPARE(w.size(), size);
    }

    void sizeKeptAcrossRestart()
    {
        TestEnv::freshStore({{"Terms_Alert", "true"}});
        {
            MainWindow w(m_logger.get());
            w.show();
            QVERIFY(QTest::qWaitForWindowExposed(&w));
            w.resize(320, 560);
            QTRY_COMPARE(w.size(), QSize(320, 560));
        }
        MainWindow again(m_logger.get());
        // With terms accepted but not signed in, the restart opens the login screen and takes the
        // stored size from that screen's group.
        QCOMPARE(currentScreenClass(again), QStringLiteral("LoginView"));
        QCOMPARE(again.size(), QSize(320, 560));
    }

    // The login screen's size is stored before the main frame's is applied.
    void switchStoresTheLeavingScreensSize()
    {
        TestEnv::freshStore({{"Terms_Alert", "true"}});
        MainWindow w(m_logger.get());
        w.resize(300, 520);
        Settings accounts = w.getSettingData()->get_accounts();
        accounts["ai_account_login"] = "true";
        // Saving the login flag alone does not switch screens; setupViews re-reads the store and
        // picks the main frame.
        w.getSettingData()->save_accounts(accounts);
        w.setupViews();
        QCOMPARE(currentScreenClass(w), QStringLiteral("MainFrame"));
        // No MainFram size is stored yet, so the main frame opens at its default 672x520.
        QCOMPARE(w.size(), QSize(672, 520));
        QSettings ini(TestEnv::iniPath(), QSettings::IniFormat);
        QCOMPARE(ini.value("loginview/W").toInt(), 300);
        QCOMPARE(ini.value("loginview/H").toInt(), 520);
        // Only the screen being left has its size written; the main frame's is written later.
        QVERIFY(!ini.contains("MainFram/W"));
    }

    // The first activation after a version change signs a signed-in account out.
    void versionSignOut_data()
    {
        QTest::addColumn<QString>("stored");
        QTest::addColumn<QString>("login");
        QTest::addColumn<bool>("signedOut");
        QTest::newRow("older version") << "1.1.7" << "true" << true;
        QTest::newRow("newer version") << "1.2.0" << "true" << true;
        QTest::newRow("no version stored") << "" << "true" << true;
        QTest::newRow("same version") << "1.1.8" << "true" << false;
        QTest::newRow("older version, signed out already") << "1.1.7" << "false" << false;
    }

    void versionSignOut()
    {
        QFETCH(QString, stored);
        QFETCH(QString, login);
        QFETCH(bool, signedOut);
        // Besides the login flag, the store holds a session cookie, tokens and one outline number.
        // The test checks which of these the sign-out clears.
        const Settings before{{"Terms_Alert", "true"},
                              {"ai_account_login", login},
                              {"ai_cookie", "app_session=s3cr3t;"},
                              {"ai_accesstoken", "at"},
                              {"ai_refreshtoken", "rt"},
                              {"ai_outline_phone_number_count", "1"},
                              {"ai_outline_phone_number_0_key", "0312345678"},
                              {"last_used_ai_outline_phone_number", "0312345678"},
                              {"ai_sip_account_name", "1001"}};
        Settings accounts = before;
        // An empty row value leaves the version key out of the store altogether rather than
        // storing an empty string.
        if (!stored.isEmpty())
            accounts["ai_app_version"] = stored;
        TestEnv::freshStore(accounts);
        {
            MainWindow w(m_logger.get());
            w.show();
            w.activateWindow();
            // Activation triggers the version check, and QTRY_COMPARE waits until the current
            // version has been written back.
            QVERIFY(QTest::qWaitForWindowActive(&w));
            QTRY_COMPARE(w.getSettingData()->get_accounts().value("ai_app_version"), QStringLiteral("1.1.8"));
            const QString expected = signedOut || login != "true" ? "LoginView" : "MainFrame";
            QCOMPARE(currentScreenClass(w), expected);
        }
        // Read after the window is destroyed, so this is what was persisted.
        const Settings after = storedAccounts();
        Settings expected = before;
        // The sign-out clears the login, cookie, tokens, number count and last-used number. It
        // keeps the number entry itself and the SIP account name, which stay as in `before`.
        if (signedOut) {
            expected["ai_account_login"] = "false";
            expected["ai_cookie"] = "";
            expected["ai_accesstoken"] = "";
            expected["ai_refreshtoken"] = "";
            expected["ai_outline_phone_number_count"] = "0";
            expected["last_used_ai_outline_phone_number"] = "";
        }
        for (auto it = expected.constBegin(); it != expected.constEnd(); ++it)
            QCOMPARE(after.value(it.key()), it.value());
        // The change is logged whenever the stored version differs, even without a sign-out. Row
        // "older version, signed out already" logs "AppVersionChanged:1.1.7 to:1.1.8" and keeps
        // its data, and the empty row logs ":" followed by " to:1.1.8".
        QCOMPARE(TestEnv::readLog().contains("[MainWindow] AppVersionChanged:" + stored + " to:1.1.8"),
                 stored != "1.1.8");
    }

    // A palette change reaches every screen as its root "darkMode", once.
    void appearanceBroadcast_data()
    {
        QTest::addColumn<QByteArray>("appearance");
        QTest::addColumn<bool>("dark");
        QTest::newRow("dark") << QByteArray("dark") << true;
        QTest::newRow("light") << QByteArray("light") << false;
    }

    void appearanceBroadcast()
    {
        QFETCH(QByteArray, appearance);
        QFETCH(bool, dark);
        TestEnv::freshStore();
        // The window starts in the opposite appearance so that the later change can be seen on the
        // screen root.
        qputenv("VAVEZIZ_APPEARANCE", dark ? "light" : "dark");
        MainWindow w(m_logger.get());
        auto* screen = qobject_cast<ScreenController*>(currentScreen(w));
        QVERIFY(screen && screen->rootObject());
        QCOMPARE(screen->rootObject()->property("darkMode").toBool(), !dark);

        // The spy is made after construction, so only the emission caused by the palette change
        // below is counted.
        QSignalSpy spy(&w, &MainWindow::signal_update_ui_appearance);
        // The new appearance is in place before setPalette triggers the broadcast.
        qputenv("VAVEZIZ_APPEARANCE", appearance);
        QPalette p = w.palette();
        p.setColor(QPalette::Window, dark ? QColor("#2d2d2d") : QColor("#efefef"));
        w.setPalette(p);
        // Exactly one emission per palette change, carrying the new dark state.
        QCOMPARE(spy.count(), 1);
        QCOMPARE(spy.first().first().toBool(), dark);
        QCOMPARE(screen->rootObject()->property("darkMode").toBool(), dark);
        QCOMPARE(screen->isDarkModeEnabled(), dark);
    }

    void versionAlert_data()
    {
        QTest::addColumn<bool>("forced");
        QTest::addColumn<QString>("button");
        QTest::addColumn<QString>("link");
        QTest::addColumn<bool>("opened");
        QTest::newRow("update") << false << "更新" << "https://example.jp/dl/VavezIZ.dmg" << true;
        // Cancel on an optional update opens nothing and leaves the client running.
        QTest::newRow("cancel") << false << "キャンセル" << "https://example.jp/dl/VavezIZ.dmg" << false;
        QTest::newRow("forced") << true << "更新" << "https://example.jp/dl/VavezIZ.dmg" << true;
        // A forced update with a non-web link still quits (exit code 0) but opens nothing.
        QTest::newRow("forced, not a web link") << true << "更新" << "file:///etc/passwd" << false;
        // The client's own scheme is not opened from the update dialog either.
        QTest::newRow("not a web link") << false << "更新" << "vaveziz:call?number=110" << false;
    }

    // The update question opens only a web link; a forced update then quits
    // through the normal way out.
    void versionAlert()
    {
        QFETCH(bool, forced);
        QFETCH(QString, button);
        QFETCH(QString, link);
        QFETCH(bool, opened);
        TestEnv::freshStore();
        LinkCatcher catcher;
        // Every scheme the rows use is routed to the catcher, so each attempt to open a link is
        // recorded instead of reaching the desktop.
        for (const char* scheme : {"http", "https", "file", "vaveziz"})
            QDesktopServices::setUrlHandler(scheme, &catcher, "open");
        BoxAnswerer boxes(button);
        int exitCode = -1;
        {
            MainWindow w(m_logger.get());
            w.show();
            QVERIFY(QTest::qWaitForWindowExposed(&w));
            // Runs inside the event loop so that a forced update's quit shows up as exit code 0.
            exitCode = runInEventLoop([&] { w.showVersionAlert("新しいバージョンがあります", link, forced); });
            QCOMPARE(w.isVisible(), !forced);
        }
        // The handlers are removed only after the window is gone, so any opening during its
        // destruction is still caught.
        for (const char* scheme : {"http", "https", "file", "vaveziz"})
            QDesktopServices::unsetUrlHandler(scheme);
        QCOMPARE(boxes.seen.size(), 1);
        QCOMPARE(boxes.seen[0].text, QStringLiteral("新しいバージョンがあります"));
        QCOMPARE(boxes.seen[0].format, Qt::PlainText); // the server's words, never markup
        // Row "forced, not a web link": exit 0 and an empty catcher list. Row "update": exit 7 and
        // exactly the one link.
        QCOMPARE(exitCode, forced ? 0 : 7);
        QCOMPARE(catcher.opened, opened ? QList<QUrl>{QUrl(link)} : QList<QUrl>{});
    }

    // Closing only hides the window; the menu's quit asks first.
    void quitting_data()
    {
        QTest::addColumn<QString>("answer");
        QTest::addColumn<int>("exitCode");
        QTest::addColumn<bool>("visible");
        // An empty answer stands for the close button: no dialog, the window hidden and the loop
        // still running.
        QTest::newRow("close button hides") << "" << 7 << false;
        QTest::newRow("quit, no") << "いいえ" << 7 << true;
        // Return answers with the dialog's default, いいえ, so the client keeps running.
        QTest::newRow("quit, Return takes いいえ") << BoxAnswerer::kReturn << 7 << true;
        QTest::newRow("quit, yes") << "はい" << 0 << false;
    }

    void quitting()
    {
        QFETCH(QString, answer);
        QFETCH(int, exitCode);
        QFETCH(bool, visible);
        TestEnv::freshStore();
        MainWindow w(m_logger.get());
        w.show();
        QVERIFY(QTest::qWaitForWindowExposed(&w));
        w.resize(280, 490);
        BoxAnswerer boxes(answer);
        const int code = runInEventLoop([&] {
            if (answer.isEmpty())
                w.close();
            else
                QMetaObject::invokeMethod(&w, "slot_right_menu_exit_clicked", Qt::DirectConnection);
        });
        QCOMPARE(code, exitCode);
        QCOMPARE(w.isVisible(), visible);
        // The close button asks nothing; only the menu's quit shows the one question.
        QCOMPARE(boxes.seen.size(), answer.isEmpty() ? 0 : 1);
        if (!answer.isEmpty())
            QCOMPARE(boxes.seen[0].text.trimmed(), QStringLiteral("終了しますか？"));
    }

    // The context menu offers one entry, "終了", however often it opens.
    void contextMenuHasOneEntry()
    {
        TestEnv::freshStore();
        MainWindow w(m_logger.get());
        w.show();
        QVERIFY(QTest::qWaitForWindowExposed(&w));
        // Opening the menu three times checks that entries are not added again on each opening.
        for (int i = 0; i < 3; ++i)
            QCOMPARE(ScreenTest::menuEntriesOf(&w, QPoint(20, 20)), QStringList{QStringLiteral("終了")});
    }

    // A URL-open event from the desktop: before the main window is set it
    // is taken and dropped; after, its link runs, logged as every link is
    // (a line separator in it cannot start a line of its own); one without
    // a URL goes on to the application.
    void urlOpenEvents()
    {
        // The application object is a MyApplication because the suite's main is built with it
        // below.
        auto* app = static_cast<MyApplication*>(QCoreApplication::instance());
        TestEnv::freshStore();
        QFileOpenEvent early(QUrl("tel:0311"));
        // Without a main window the event is still accepted, but its link is neither run nor
        // logged, as the check for tel:0311 below shows.
        QVERIFY(QCoreApplication::sendEvent(app, &early));

        MainWindow w(m_logger.get());
        app->setMainWindow(&w);
        // The guard is declared after w, so it runs first and the application never holds a
        // pointer to a destroyed window, even if a check fails.
        auto unset = qScopeGuard([app] { app->setMainWindow(nullptr); });
        QFileOpenEvent link(QUrl("tel:0322%E2%80%A8x"));
        QVERIFY(QCoreApplication::sendEvent(app, &link));
        const QString log = TestEnv::readLog();
        QVERIFY2(log.contains("[MyApplication]tel:0322\\u2028x\n"), qPrintable(log.right(500)));
        // The log also records the tel link as ignored.
        QVERIFY(log.contains("link ignored: tel:0322"));
        QVERIFY(!log.contains("tel:0311"));

        QFileOpenEvent empty{QUrl()};
        // An event with no URL is not accepted, so it goes on to the application.
        QVERIFY(!QCoreApplication::sendEvent(app, &empty));
    }

    // Quitting as the client starts, before the event loop has started the
    // engine's thread: no SIP core is ever made, the window closes at once
    // and its size is saved as on every quit.
    void quitDuringStartUp()
    {
        // A signed-in store makes the constructor build the main frame and the SIP phone.
        TestEnv::freshStore(kSignedIn);
        {
            MainWindow w(m_logger.get());
            w.show();
            SipPhone* phone = SipPhone::existingInstance();
            QVERIFY(phone);
            w.resize(700, 560);
            // Called before any event has been processed, so the engine's queued start has not run
            // yet.
            w.quitInOrder();
            QVERIFY(!w.isVisible());
            // The engine's start, queued for the event loop, finds it stopped.
            QCoreApplication::processEvents();
            QVERIFY(!phone->isRunning());
            QVERIFY(!phone->isCoreReady());
        }
        // Destroying the window also removes the phone's single instance.
        QCOMPARE(SipPhone::existingInstance(), nullptr);
        // The engine's run was never logged, so it never started.
        QVERIFY(!TestEnv::readLog().contains("[SipPhone]  run"));
        QSettings ini(TestEnv::iniPath(), QSettings::IniFormat);
        // The size is saved under the main frame's group as on any quit.
        QCOMPARE(ini.value("MainFram/W").toInt(), 700);
        QCOMPARE(ini.value("MainFram/H").toInt(), 560);
    }

    // Lines logged by two threads at once stay whole and in each thread's order.
    void logFromTwoThreads()
    {
        // An old log file is removed so that only this test's lines are parsed.
        QFile::remove(Logger::logFilePath());
        auto logger = std::make_unique<Logger>();
        MainWindow::setLogger(logger.get());
        const int lines = 300;
        auto writer = [](QChar tag) {
            for (int i = 0; i < lines; ++i)
                MainWindow::log(QString("[T%1] %2 ").arg(tag).arg(i) + QString(200, tag), 1);
        };
        std::unique_ptr<QThread> a(QThread::create(writer, QChar('a'))), b(QThread::create(writer, QChar('b')));
        a->start();
        b->start();
        QVERIFY(a->wait(20000) && b->wait(20000));
        // Every line must be a whole record: a bracketed timestamp, then the tag, the index and
        // exactly 200 characters of one tag.
        const QRegularExpression line(R"(^\[\d{4}-\d\d-\d\d \d\d:\d\d:\d\d\] \[T([ab])\] (\d+) ([ab]{200})$)");
        QMap<QString, int> next{{"a", 0}, {"b", 0}};
        for (const QString& l : TestEnv::readLog().split('\n', Qt::SkipEmptyParts)) {
            const QRegularExpressionMatch m = line.match(l);
            QVERIFY2(m.hasMatch(), qPrintable(l));
            QCOMPARE(m.captured(3), QString(200, m.captured(1).at(0)));
            // A counter per tag requires each thread's indices to appear as 0, 1, 2… with none
            // missing or reordered.
            QCOMPARE(m.captured(2).toInt(), next[m.captured(1)]++);
        }
        // Both threads must have written all 300 lines.
        QCOMPARE(next, (QMap<QString, int>{{"a", lines}, {"b", lines}}));

        // The logger can go away while another thread is still logging.
        std::unique_ptr<QThread> late(QThread::create(writer, QChar('c')));
        late->start();
        // MainWindow's pointer is cleared before the Logger is destroyed, while thread c may still
        // be logging. The check is only that the thread finishes.
        MainWindow::setLogger(nullptr);
        logger.reset();
        QVERIFY(late->wait(20000));
    }
};

// The suite runs under a MyApplication instance, which urlOpenEvents casts to.
VAVEZIZ_TEST_MAIN_APP(TestMainWindow, MyApplication, (void)0)
#include "tst_mainwindow.moc"
