/*
 * Tests the settings list, the about page and the audio settings against a real MainWindow whose
 * store TestEnv::freshStore seeds anew in each test. Each test seeds the store, builds a
 * MainWindow, then the view, and reads the view's writes back through w.getSettingData(), so view
 * and window share one store. Most tests are data-driven: a *_data function adds columns and rows,
 * and the test QFETCHes them. The drawing tests pin the appearance, show the view, wait until it
 * is exposed, grab its framebuffer and check item geometry and the colours of chosen pixels.
 */
#include "app/logger.h"
#include "app/mainwindow.h"
#include "app/platform.h"
#include "app/stringlistmodel.h"
#include "app/utility.h"
#include "screentest.h"
#include "settings/settingdata.h"
#include "views/presence/aboutview.h"
#include "views/presence/audiosettingview.h"
#include "views/presence/settingview.h"

#include <QDir>
#include <QFile>
#include <QScopeGuard>
#include <QSignalSpy>
#include <QStackedWidget>

#include <linphone/core.h>

using namespace ScreenTest;
using Settings = QMap<QString, QString>;

namespace {
// A signed-in manual account; the about test expects its "1.1.8" in the version text, and the
// sign-out test expects its login flag and cookie cleared.
const Settings kSignedIn{{"Terms_Alert", "true"},      {"ai_account_login", "true"},
                         {"ai_app_version", "1.1.8"},  {"ai_signin_type", "Manual"},
                         {"ai_account_email", "a@example.jp"}, {"ai_cookie", "session=abc;"}};

// The dark or the light appearance for the rest of the test function. It
// must hold the whole time, not only while a screen is built: the main window
// re-broadcasts the appearance it reads at every palette change, and showing
// a window may bring one.
auto pinAppearance(bool dark)
{
    // Set before the MainWindow is built, so the window reads this appearance from the start.
    qputenv("VAVEZIZ_APPEARANCE", dark ? "dark" : "light");
    // The guard unsets the variable when destroyed, so the caller must keep it in a named
    // variable; a discarded result would unset it at the end of the statement.
    return qScopeGuard([] { qunsetenv("VAVEZIZ_APPEARANCE"); });
}

// A screen built and shown.
template <class Screen> std::unique_ptr<Screen> shown()
{
    auto screen = std::make_unique<Screen>();
    // Shown before it is returned, so the caller can wait for the window to be exposed.
    screen->show();
    return screen;
}

// Sound devices as a machine would list them.
AudioSettingView::DeviceSource devicesOfThisMachine(QStringList* playback)
{
    // Only the device lists, the default input and the default output are set; this source is
    // handed to AudioSettingView::setDeviceSource.
    AudioSettingView::DeviceSource source;
    source.devices = [playback] {
        // Dereferenced on every call, so changes to the caller's list show in the next query; the
        // list must outlive the view's use of this source.
        return QMap<QString, QStringList>{{"playback", *playback}, {"capture", {"Mic Built-in", "USB Headset Mic"}}};
    };
    source.defaultInput = [] { return QStringLiteral("Mic Built-in"); };
    // The playback list names this device "HDMI Out (default)", and that entry is what choosing
    // the system's row is expected to store.
    source.defaultOutput = [] { return QStringLiteral("HDMI Out"); };
    return source;
}
} // namespace

// The settings list, the about page and the media settings, in the real
// main window with its settings store and telephony engine.
class TestSettingScreens : public QObject
{
    Q_OBJECT

    std::unique_ptr<Logger> m_logger;

private Q_SLOTS:
    void initTestCase()
    {
        // The data directories must exist before the logger is made and before any log is written.
        QVERIFY(Platform::ensureDataDirs());
        m_logger = std::make_unique<Logger>();
    }
    // Runs before the test object, and with it m_logger, is destroyed, so MainWindow keeps no
    // pointer to a freed logger.
    void cleanupTestCase() { MainWindow::setLogger(nullptr); }

    void signInShown_data()
    {
        QTest::addColumn<Settings>("accounts");
        QTest::addColumn<QString>("type");
        QTest::addColumn<QString>("name");
        // A password sign-in shows a fixed type label and the stored email as the name.
        QTest::newRow("password") << Settings{{"ai_signin_type", "Manual"}, {"ai_account_email", "a@example.jp"}}
                                  << "メールアドレス" << "a@example.jp";
        // A known type with no stored name still overwrites the preset name, with an empty one.
        QTest::newRow("Google without a name") << Settings{{"ai_signin_type", "Google"}} << "Google" << "";
        QTest::newRow("Apple") << Settings{{"ai_signin_type", "Apple"}, {"ai_apple_user_name", "りんご"}} << "Apple"
                               << "りんご";
        QTest::newRow("Microsoft") << Settings{{"ai_signin_type", "Microsoft"}, {"ai_microsoft_user_name", "ms"}}
                                   << "Microsoft" << "ms";
        // "google" in lower case is not matched as a known type, so the view shows it as the type
        // and keeps the name preset at the start of the test.
        QTest::newRow("unknown type keeps the name") << Settings{{"ai_signin_type", "google"}, {"ai_google_user_name", "g"}}
                                                     << "google" << "previous";
    }

    void signInShown()
    {
        QFETCH(Settings, accounts);
        QFETCH(QString, type);
        QFETCH(QString, name);
        TestEnv::freshStore(accounts);
        MainWindow w(m_logger.get());
        SettingView view;
        // A preset name lets a row show whether viewWillAppear wrote the name or left it alone.
        view.rootObject()->setProperty("loginName", "previous");
        view.viewWillAppear();
        QCOMPARE(prop(&view, "loginType").toString(), type);
        QCOMPARE(prop(&view, "loginName").toString(), name);
    }

    // The debug mode is stored when it changes, and leaving it removes the
    // detailed logs through the engine, never the client's own log; a choice
    // that leaves the mode as it was removes nothing.
    void debugModeStoredAndApplied_data()
    {
        QTest::addColumn<Settings>("others");
        QTest::addColumn<bool>("clicked");
        QTest::addColumn<QString>("stored");
        QTest::addColumn<bool>("logsEmptied");
        // Only "off after on" changes the mode from on to off, so only that row expects the
        // detailed logs removed.
        QTest::newRow("first choice, off") << Settings{} << false << "0" << false;
        QTest::newRow("off again") << Settings{{"debugModel", "0"}} << false << "0" << false;
        QTest::newRow("on") << Settings{{"debugModel", "0"}} << true << "1" << false;
        QTest::newRow("off after on") << Settings{{"debugModel", "1"}} << false << "0" << true;
    }

    void debugModeStoredAndApplied()
    {
        QFETCH(Settings, others);
        QFETCH(bool, clicked);
        QFETCH(QString, stored);
        QFETCH(bool, logsEmptied);
        TestEnv::freshStore(kSignedIn, others);
        MainWindow w(m_logger.get());
        SettingView view;
        // An empty file in the logs directory stands for the detailed logs; its removal is how the
        // test sees them emptied.
        const QString marker = Platform::logsDir() + "/marker.log";
        QFile f(marker);
        QVERIFY(f.open(QIODevice::WriteOnly));
        f.close();
        // Writes to the client's own log so its file exists; it is checked again after the choice
        // to show it survived.
        MainWindow::log("before the debug choice");
        QVERIFY(QFile::exists(Logger::logFilePath()));
        view.slot_debugbutton_click(clicked);
        QCOMPARE(w.getSettingData()->get_others().value("debugModel"), stored);
        QCOMPARE(!QFile::exists(marker), logsEmptied);
        QVERIFY(QFile::exists(Logger::logFilePath()));
        // Re-reading the settings must give back the stored mode, so the switch matches the
        // choice.
        view.viewWillAppear();
        QCOMPARE(prop(&view, "debugMode").toBool(), clicked);
        QFile::remove(marker);
    }

    // Sign-out from the settings list leads to the login screen at once.
    void signOutShowsLogin()
    {
        TestEnv::freshStore(kSignedIn);
        MainWindow w(m_logger.get());
        SettingView view;
        // Sign-out must clear the login flag and the cookie and switch the main window's stacked
        // widget to the login screen right away.
        view.slot_logoutbutton_click();
        const Settings accounts = w.getSettingData()->get_accounts();
        QCOMPARE(accounts.value("ai_account_login"), QStringLiteral("false"));
        QCOMPARE(accounts.value("ai_cookie"), QString());
        auto* stack = qobject_cast<QStackedWidget*>(w.centralWidget());
        QCOMPARE(QString(stack->currentWidget()->metaObject()->className()), QStringLiteral("LoginView"));
    }

    void aboutShowsVersionsAndServer_data()
    {
        QTest::addColumn<QString>("server");
        QTest::addColumn<bool>("shown");
        // The server is hidden only for the production host; another host, or an empty address, is
        // shown.
        QTest::newRow("production") << Utility::productionServerHost() << false;
        QTest::newRow("another server") << "staging.example.jp" << true;
        QTest::newRow("no server") << "" << true;
    }

    void aboutShowsVersionsAndServer()
    {
        QFETCH(QString, server);
        QFETCH(bool, shown);
        TestEnv::freshStore(kSignedIn);
        MainWindow w(m_logger.get());
        Settings accounts = w.getSettingData()->get_accounts();
        // Saved after the window is built but before AboutView, which the test reads without
        // calling viewWillAppear.
        accounts["ai_server_addr"] = server;
        w.getSettingData()->save_accounts(accounts);
        AboutView view;
        QCOMPARE(prop(&view, "str_version").toString(), QStringLiteral("アプリバージョン 1.1.8"));
        // Compared with the engine's own version text.
        QCOMPARE(prop(&view, "linphone_version").toString(), QString::fromUtf8(linphone_core_get_version()));
        QCOMPARE(prop(&view, "showServerFlag").toBool(), shown);
        if (shown)
            QCOMPARE(prop(&view, "serveraddr").toString(), server);
    }

    void audioChoicesShown_data()
    {
        QTest::addColumn<Settings>("devices");
        QTest::addColumn<QList<int>>("chosen"); // speaker, ring device, microphone, gain
        // Row 0 is the fixed first row, so device rows start at 1; missing settings pick row 0 and
        // a gain of 5.
        QTest::newRow("first start: the system's") << Settings{} << QList<int>{0, 0, 0, 5};
        // Traced: "USB Headset" is entry 2 of the playback list, so row 3; "Speaker A" row 1; "USB
        // Headset Mic" entry 1 of the capture list, so row 2; the gain 7 is kept.
        QTest::newRow("listed choices") << Settings{{"prefer_playback", "USB Headset"},
                                                    {"prefer_ringback", "Speaker A"},
                                                    {"prefer_capture", "USB Headset Mic"},
                                                    {"captureGain", "7"}}
                                        << QList<int>{3, 1, 2, 7};
        // Unlisted names fall to the default's row: playback "HDMI Out (default)" is row 2,
        // capture "Mic Built-in" row 1; the ring device, unset, stays at 0.
        QTest::newRow("gone devices: the system default's row")
            << Settings{{"prefer_playback", "Old"}, {"prefer_capture", "Gone"}} << QList<int>{2, 0, 1, 5};
        // A negative, non-numeric or zero gain is shown as 5.
        QTest::newRow("negative gain") << Settings{{"captureGain", "-3"}} << QList<int>{0, 0, 0, 5};
        QTest::newRow("gain not a number") << Settings{{"captureGain", "abc"}} << QList<int>{0, 0, 0, 5};
        QTest::newRow("zero gain") << Settings{{"captureGain", "0"}} << QList<int>{0, 0, 0, 5};
    }

    void audioChoicesShown()
    {
        QFETCH(Settings, devices);
        QFETCH(QList<int>, chosen);
        TestEnv::freshStore(kSignedIn);
        MainWindow w(m_logger.get());
        w.getSettingData()->save_devices(devices);
        // Owned here and passed by pointer, so it lives as long as the view in this scope.
        QStringList playback{"Speaker A", "HDMI Out (default)", "USB Headset"};
        AudioSettingView view;
        view.setDeviceSource(devicesOfThisMachine(&playback));
        view.viewWillAppear();
        QCOMPARE(listRows(view.playbackModel()),
                 (QStringList{"システム設定を使用する", "Speaker A", "HDMI Out (default)", "USB Headset"}));
        // The ring device is chosen from the same playback list.
        QCOMPARE(listRows(view.ringbackModel()), listRows(view.playbackModel()));
        QCOMPARE(listRows(view.captureModel()), (QStringList{"システム設定を使用する", "Mic Built-in", "USB Headset Mic"}));
        const QList<int> shown{prop(&view, "curPlaybackIdx").toInt(), prop(&view, "curRingbackIdx").toInt(),
                               prop(&view, "curCaptureIdx").toInt(), prop(&view, "micGain").toInt()};
        QCOMPARE(shown, chosen);
    }

    // A pick is stored and announced; "the system's" stores the device that
    // is the system default now; the gain is stored without an announcement.
    void audioChoicesStored()
    {
        TestEnv::freshStore(kSignedIn);
        MainWindow w(m_logger.get());
        QStringList playback{"Speaker A", "HDMI Out (default)", "USB Headset"};
        AudioSettingView view;
        view.setDeviceSource(devicesOfThisMachine(&playback));
        view.viewWillAppear();
        // Made after viewWillAppear, so only the picks below are counted.
        QSignalSpy announced(&w, &MainWindow::signal_update_audio_device);

        view.slot_playback_combox_changedValue(3);
        // Row 0 stores no preferred ring device, yet the device in use is stored as the current
        // default output.
        view.slot_ring_combox_changedValue(0);
        view.slot_capture_combox_changedValue(2);
        // The gain is stored but not announced, so three picks give three announcements.
        view.slot_micgain_changedValue(8);
        const Settings d = w.getSettingData()->get_devices();
        QCOMPARE(d.value("prefer_playback"), QStringLiteral("USB Headset"));
        QCOMPARE(d.value("playback"), QStringLiteral("USB Headset"));
        QCOMPARE(d.value("prefer_ringback"), QString());
        QCOMPARE(d.value("ringback"), QStringLiteral("HDMI Out (default)"));
        QCOMPARE(d.value("prefer_capture"), QStringLiteral("USB Headset Mic"));
        QCOMPARE(d.value("capture"), QStringLiteral("USB Headset Mic"));
        QCOMPARE(d.value("captureGain"), QStringLiteral("8"));
        QCOMPARE(announced.count(), 3);

        // The system's device lists change: the page lists them again.
        playback.removeLast();
        // Emitting the window's signal makes the page query the device source again.
        emit w.signal_audio_devices_changed();
        QCOMPARE(listRows(view.playbackModel()), (QStringList{"システム設定を使用する", "Speaker A", "HDMI Out (default)"}));
        // "USB Headset" was removed with the last entry, so the chosen row falls back to the
        // default's row 2.
        QCOMPARE(prop(&view, "curPlaybackIdx").toInt(), 2); // the chosen one is gone: the default's row
    }
    // The settings list as drawn, in both appearances: three fixed sections,
    // their separators, the row images, the highlight of the chosen row and
    // the debug switch.
    void settingsPageDrawn_data()
    {
        QTest::addColumn<bool>("dark");
        QTest::addColumn<QColor>("page");
        QTest::addColumn<QColor>("row");
        QTest::addColumn<QColor>("selected");
        QTest::addColumn<QColor>("line");
        QTest::addColumn<QColor>("signOut");
        QTest::addColumn<QColor>("arrow");
        QTest::addColumn<QColor>("trackOff");
        QTest::addColumn<QColor>("knob");
        // One colour per checked part: page, row, chosen row, separator, sign-out text, arrow,
        // switch track when off, and knob.
        QTest::newRow("light") << false << QColor("#fbfbfb") << QColor("#FFFFFF") << QColor("#ebebeb")
                               << QColor("#e1e1e1") << QColor("#655cd0") << QColor("#909090") << QColor("#ffffff")
                               << QColor("#ffffff");
        QTest::newRow("dark") << true << QColor("#151D32") << QColor("#283046") << QColor("#343D55")
                              << QColor("#3B4253") << QColor("#7367F0") << QColor("#B4B7BD") << QColor("#676d7d")
                              << QColor("#d0d2d6");
    }

    void settingsPageDrawn()
    {
        QFETCH(bool, dark);
        QFETCH(QColor, page);
        QFETCH(QColor, row);
        QFETCH(QColor, selected);
        QFETCH(QColor, line);
        QFETCH(QColor, signOut);
        QFETCH(QColor, arrow);
        QFETCH(QColor, trackOff);
        QFETCH(QColor, knob);
        TestEnv::freshStore(kSignedIn);
        // Held for the whole function, since the window may re-broadcast the appearance at any
        // palette change while shown.
        const auto appearance = pinAppearance(dark);
        MainWindow w(m_logger.get());
        const auto screen = shown<SettingView>();
        SettingView& view = *screen;
        // The window must be exposed before layout and framebuffer checks mean anything.
        QVERIFY(QTest::qWaitForWindowExposed(&view));
        view.viewWillAppear();
        // The view has a fixed 270 by 480 size; rectIn gives each item's rectangle in view
        // coordinates.
        QCOMPARE(view.size(), QSize(270, 480));
        const auto at = [&](const char* name) { return rectIn(item(&view, name)); };
        QCOMPARE(at("accountSec"), QRect(0, 2, 270, 140));
        QCOMPARE(at("aboutSec"), QRect(0, 148, 270, 140));
        QCOMPARE(at("mediaSec"), QRect(0, 296, 270, 140));
        QCOMPARE(at("account_separator"), QRect(0, 44, 270, 1));
        // The middle account separator starts at x 8, which the pixel at x 4 in page colour checks
        // below.
        QCOMPARE(at("account_separator2"), QRect(8, 85, 262, 1));
        QCOMPARE(at("account_separator3"), QRect(0, 126, 270, 1));
        QCOMPARE(at("about_separator"), QRect(0, 180, 270, 1));
        QCOMPARE(at("about_separator3"), QRect(0, 262, 270, 1));
        QCOMPARE(at("media_content2"), QRect(0, 370, 270, 40));
        QCOMPARE(at("media_separator3"), QRect(0, 450, 270, 1));
        QCOMPARE(at("control"), QRect(222, 380, 40, 20));

        QImage shot = view.grabFramebuffer();
        // Keeps the shot under its name for inspection.
        keep(shot, QString("settings-") + (dark ? "dark" : "light"));
        expectAt(shot, {260, 4}, page, "page");
        expectAt(shot, {260, 144}, page, "gap between sections");
        expectAt(shot, {100, 44}, line, "header separator");
        expectAt(shot, {100, 126}, line, "section end");
        expectAt(shot, {4, 85}, page, "row separator starts at 8");
        expectAt(shot, {100, 85}, line, "row separator");
        expectAt(shot, {135, 47}, row, "account row");
        // More than 30 pixels in the button's rectangle must be inked near the sign-out colour,
        // within tolerance 40.
        QVERIFY(inkedPixels(shot, at("logout_button"), signOut, 40) > 30);
        QCOMPARE(item(&view, "logout_button")->height(), 26.0);
        QQuickItem* aboutRow = item(&view, "about_content");
        QQuickItem* aboutArrow = itemIn(aboutRow, "arrow");
        QVERIFY(qAbs(aboutArrow->height() - 80.0 / 3) < 0.01); // two thirds of the row
        QVERIFY(inkedPixels(shot, rectIn(aboutArrow), arrow, 40) > 15);
        expectAt(shot, {150, rectIn(aboutRow).top() + 3}, row, "detail row");

        // A detail row keeps the highlight; the debug switch takes it off.
        click(&view, aboutRow, {150, 20});
        // Clicking the about row makes section 1 the chosen one and draws its highlight.
        QCOMPARE(prop(&view, "secIndex").toInt(), 1);
        shot = view.grabFramebuffer();
        expectAt(shot, {150, rectIn(aboutRow).top() + 3}, selected, "chosen row");

        const QRect track = at("control");
        // Off: the track colour shows near the right end and the knob near the left; on, they swap
        // sides.
        expectAt(shot, {track.right() - 6, track.center().y()}, trackOff, "switch off");
        expectAt(shot, {track.left() + 10, track.center().y()}, knob, "knob off");
        click(&view, item(&view, "control"));
        // The switch click makes section 4 the chosen one, which drops the about row's highlight,
        // and stores the debug mode as on.
        QCOMPARE(prop(&view, "secIndex").toInt(), 4);
        QCOMPARE(w.getSettingData()->get_others().value("debugModel"), QStringLiteral("1"));
        shot = view.grabFramebuffer();
        keep(shot, QString("settings-debug-") + (dark ? "dark" : "light"));
        expectAt(shot, {track.left() + 6, track.center().y()}, QColor("#18bf5a"), "switch on");
        expectAt(shot, {track.right() - 10, track.center().y()}, knob, "knob on");
        expectAt(shot, {150, rectIn(aboutRow).top() + 3}, row, "highlight gone");
        QCOMPARE(item(&view, "labelMode")->property("text").toString(), QStringLiteral("詳細"));

        // Every image with a source must come from the folder of the current appearance and be
        // loaded.
        for (QQuickItem* i : view.rootObject()->findChildren<QQuickItem*>()) {
            const QString source = i->property("source").toString();
            if (source.isEmpty() || !i->inherits("QQuickImage"))
                continue;
            QVERIFY2(source.contains(dark ? "setting_dark/" : "setting_light/"), qPrintable(source));
            QCOMPARE(i->property("status").toInt(), 1); // Image.Ready
        }
    }

    // The about page shows the product logo of its appearance.
    void aboutLogoDrawn_data()
    {
        QTest::addColumn<bool>("dark");
        QTest::addColumn<QColor>("logo");
        QTest::newRow("light") << false << QColor("#655CD0");
        QTest::newRow("dark") << true << QColor("#7367F0");
    }

    void aboutLogoDrawn()
    {
        QFETCH(bool, dark);
        QFETCH(QColor, logo);
        TestEnv::freshStore(kSignedIn);
        const auto appearance = pinAppearance(dark);
        MainWindow w(m_logger.get());
        const auto screen = shown<AboutView>();
        AboutView& view = *screen;
        QVERIFY(QTest::qWaitForWindowExposed(&view));
        QQuickItem* image = item(&view, "image");
        // The logo sits at a fixed place on the about page, 8 pixels in from each side of the 270
        // wide view.
        QCOMPARE(rectIn(image), QRect(8, 60, 254, 50));
        QCOMPARE(image->property("status").toInt(), 1);
        const QImage shot = view.grabFramebuffer();
        keep(shot, QString("about-") + (dark ? "dark" : "light"));
        // More than 200 pixels of the logo's rectangle must be inked in the appearance's logo
        // colour.
        QVERIFY(inkedPixels(shot, rectIn(image), logo, 30) > 200);
    }
};

// Builds the test's main function for this class.
VAVEZIZ_TEST_MAIN(TestSettingScreens)
#include "tst_settingscreens.moc"
