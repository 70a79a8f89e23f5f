#include "app/logger.h"
#include "app/mainwindow.h"
#include "app/platform.h"
#include "app/stringlistmodel.h"
#include "screentest.h"
#include "settings/settingdata.h"
#include "sip/sipphone.h"
#include "views/presence/audiosettingview.h"

#include <QFile>
#include <QSignalSpy>

using namespace ScreenTest;
using Settings = QMap<QString, QString>;

namespace {
// What is plugged in, as the engine and the system would report it.
struct Machine
{
    QStringList playback{"Built-in Speaker", "USB Headset"};
    QStringList capture{"Built-in Mic", "USB Headset Mic"};
    QString defaultOutput = QStringLiteral("Built-in Speaker");
    QString defaultInput = QStringLiteral("Built-in Mic");

    AudioDevicePolicy::Source source()
    {
        AudioDevicePolicy::Source s;
        s.devices = [this] { return QMap<QString, QStringList>{{"playback", playback}, {"capture", capture}}; };
        s.defaultInput = [this] { return defaultInput; };
        s.defaultOutput = [this] { return defaultOutput; };
        return s;
    }
};

int engineReinitialisations()
{
    return TestEnv::readLog().count("[SipPhone] init_sound_devices");
}
} // namespace

// The main window's device policy with its engine: a first start stores the
// system's devices, plugging and unplugging is followed and applied once per
// burst, and the media settings page follows; the page as drawn.
class TestAudioDevices : public QObject
{
    Q_OBJECT

    std::unique_ptr<Logger> m_logger;

    void changed(MainWindow& w, const char* which)
    {
        QVERIFY(QMetaObject::invokeMethod(&w, which));
    }

private Q_SLOTS:
    void initTestCase()
    {
        QVERIFY(Platform::ensureDataDirs());
        m_logger = std::make_unique<Logger>();
    }

    void cleanup() { qunsetenv("VAVEZIZ_APPEARANCE"); }
    void cleanupTestCase() { MainWindow::setLogger(nullptr); }

    // A first start stores the system's devices once the engine, whose core
    // is made after the window shows, can list them, and applies them; a
    // later start keeps the stored ones.
    void firstStartStoresTheSystemDevices()
    {
        TestEnv::freshStore();
        const Settings stored{{"playback", "Built-in Speaker"}, {"ringback", "Built-in Speaker"}};
        Machine machine;
        {
            MainWindow w(m_logger.get());
            machine.defaultInput = "Nothing matches";
            w.setAudioDeviceSource(machine.source());
            QCOMPARE(w.getSettingData()->get_devices(), Settings());
            // No matching microphone: only the outputs are stored.
            QTRY_COMPARE_WITH_TIMEOUT(w.getSettingData()->get_devices(), stored, 10000);
            QTRY_COMPARE_WITH_TIMEOUT(engineReinitialisations(), 1, 5000);
            QVERIFY(TestEnv::readLog().contains(
                "[MainWindow] useDefaultDevices  playback/ringbackBuilt-in Speakercapture"));
        }
        machine.defaultOutput = "USB Headset";
        MainWindow w(m_logger.get());
        w.setAudioDeviceSource(machine.source());
        // Queued after the window's own handling of the same signal.
        int coreReady = 0;
        connect(SipPhone::existingInstance(), &SipPhone::signal_core_ready, &w, [&coreReady] { ++coreReady; });
        QTRY_COMPARE_WITH_TIMEOUT(coreReady, 1, 10000);
        QCOMPARE(w.getSettingData()->get_devices(), stored);
    }

    // A headset preferred, unplugged and plugged in again; the page follows
    // every change, the engine applies a burst of changes once.
    void pluggingIsFollowed()
    {
        TestEnv::freshStore();
        MainWindow w(m_logger.get());
        Machine machine;
        w.setAudioDeviceSource(machine.source());
        w.getSettingData()->save_devices({{"prefer_playback", "USB Headset"},
                                          {"playback", "USB Headset"},
                                          {"prefer_ringback", ""},
                                          {"ringback", "Built-in Speaker"},
                                          {"prefer_capture", "USB Headset Mic"},
                                          {"capture", "USB Headset Mic"}});
        AudioSettingView page;
        page.setDeviceSource(machine.source());
        page.viewWillAppear();
        QCOMPARE(prop(&page, "curPlaybackIdx").toInt(), 2);
        QSignalSpy announced(&w, &MainWindow::signal_audio_devices_changed);

        // Unplugged: the system's devices, three reports in a row.
        machine.playback = {"Built-in Speaker"};
        machine.capture = {"Built-in Mic"};
        const int before = engineReinitialisations();
        changed(w, "slot_audio_output_changed");
        changed(w, "slot_audio_input_changed");
        changed(w, "slot_audio_output_changed");
        QCOMPARE(announced.count(), 3);
        Settings d = w.getSettingData()->get_devices();
        QCOMPARE(d.value("playback"), QStringLiteral("Built-in Speaker"));
        QCOMPARE(d.value("capture"), QStringLiteral("Built-in Mic"));
        QCOMPARE(d.value("prefer_playback"), QStringLiteral("USB Headset")); // the choice is kept
        QVERIFY(TestEnv::readLog().contains(
            "[MainWindow] slot_audio_output_changed playback:Built-in Speaker ringback:Built-in Speaker"));
        QCOMPARE(listRows(page.playbackModel()), (QStringList{"システム設定を使用する", "Built-in Speaker"}));
        QCOMPARE(prop(&page, "curPlaybackIdx").toInt(), 1); // the preferred one is gone: the default's row
        QCOMPARE(engineReinitialisations(), before); // not yet: 100 ms after the last change
        QTRY_COMPARE_WITH_TIMEOUT(engineReinitialisations(), before + 1, 2000);
        QTest::qWait(300);
        QCOMPARE(engineReinitialisations(), before + 1);

        // Plugged in again: the preferred devices by their exact names.
        machine.playback = {"Built-in Speaker", "USB Headset 2", "USB Headset"};
        machine.capture = {"Built-in Mic", "USB Headset Mic"};
        changed(w, "slot_audio_output_changed");
        changed(w, "slot_audio_input_changed");
        d = w.getSettingData()->get_devices();
        QCOMPARE(d.value("playback"), QStringLiteral("USB Headset"));
        QCOMPARE(d.value("ringback"), QStringLiteral("Built-in Speaker"));
        QCOMPARE(d.value("capture"), QStringLiteral("USB Headset Mic"));
        QCOMPARE(prop(&page, "curPlaybackIdx").toInt(), 3);
        QTRY_COMPARE_WITH_TIMEOUT(engineReinitialisations(), before + 2, 2000);

        // Nothing changed: announced, not stored, not applied.
        changed(w, "slot_audio_output_changed");
        QCOMPARE(announced.count(), 6);
        QTest::qWait(300);
        QCOMPARE(engineReinitialisations(), before + 2);
    }

    // A stored gain that is not a number never reaches the library; one out
    // of range is clamped: at start-up as at every re-initialisation.
    void micGainChecked_data()
    {
        QTest::addColumn<QString>("stored");
        QTest::addColumn<float>("applied");
        QTest::addColumn<bool>("refused");
        QTest::newRow("in range") << "7" << 7.0f << false;
        QTest::newRow("too high") << "1e9" << 10.0f << false;
        QTest::newRow("too low") << "-40" << 1.0f << false;
        QTest::newRow("not a number") << "nan" << 0.0f << true;
        QTest::newRow("infinite") << "inf" << 0.0f << true;
        QTest::newRow("text") << "loud" << 0.0f << true;
    }

    void micGainChecked()
    {
        QFETCH(QString, stored);
        QFETCH(float, applied);
        QFETCH(bool, refused);
        TestEnv::freshStore();
        const Settings devices{{"playback", "x"}, {"captureGain", stored}};
        SettingData().save_devices(devices);
        MainWindow w(m_logger.get());
        SipPhone* phone = SipPhone::existingInstance();
        QVERIFY(phone);
        QTRY_VERIFY_WITH_TIMEOUT(phone->isCoreReady(), 10000);
        QCOMPARE(phone->get_mic_gain_db(), applied);
        QCOMPARE(TestEnv::readLog().contains("[SipPhone] start-up captureGain is not a number: " + stored), refused);

        w.getSettingData()->save_devices({{"playback", "x"}, {"captureGain", "5"}});
        w.reinitializeAudioDevices();
        QCOMPARE(phone->get_mic_gain_db(), 5.0f);
        w.getSettingData()->save_devices(devices);
        w.reinitializeAudioDevices();
        QCOMPARE(phone->get_mic_gain_db(), applied);
        QCOMPARE(TestEnv::readLog().contains("[SipPhone] init_sound_devices captureGain is not a number: " + stored),
                 refused);
    }

    // A device is stored and applied however the user chooses it: Down on
    // the closed box, arrows and Return in the open pop-up, or a click on a
    // row of the pop-up. The box shows it.
    void deviceChosenAsAUserDoes_data()
    {
        QTest::addColumn<QString>("box");
        QTest::addColumn<QString>("way");
        QTest::addColumn<QString>("key");
        QTest::addColumn<int>("row");
        QTest::addColumn<QString>("device");
        QTest::newRow("speaker, Down on the box") << "playback_comboBox" << "down" << "playback" << 1
                                                  << "Built-in Speaker";
        QTest::newRow("ring device, arrows and Return in the pop-up")
            << "ring_comboBox" << "keys" << "ringback" << 2 << "USB Headset";
        QTest::newRow("microphone, a row of the pop-up clicked")
            << "capture_comboBox" << "click" << "capture" << 2 << "USB Headset Mic";
    }

    void deviceChosenAsAUserDoes()
    {
        QFETCH(QString, box);
        QFETCH(QString, way);
        QFETCH(QString, key);
        QFETCH(int, row);
        QFETCH(QString, device);
        TestEnv::freshStore();
        MainWindow w(m_logger.get());
        Machine machine;
        AudioSettingView page;
        page.setDeviceSource(machine.source());
        page.viewWillAppear();
        page.show();
        page.activateWindow();
        QVERIFY(QTest::qWaitForWindowActive(&page));
        QSignalSpy announced(&w, &MainWindow::signal_update_audio_device);
        const int applied = engineReinitialisations();
        QQuickItem* combo = item(&page, box);
        QCOMPARE(combo->property("currentIndex").toInt(), 0);
        auto* popup = combo->property("popup").value<QObject*>();

        if (way == "down") {
            combo->forceActiveFocus();
            QTest::keyClick(&page, Qt::Key_Down);
        } else {
            click(&page, combo);
            QVERIFY(TestEnv::waitFor([popup] { return popup->property("opened").toBool(); }, 5000));
            if (way == "keys") {
                for (int i = 0; i < row; ++i)
                    QTest::keyClick(&page, Qt::Key_Down);
                QTest::keyClick(&page, Qt::Key_Return);
            } else {
                QTRY_VERIFY(item(&page, box + "Row" + QString::number(row)));
                click(&page, item(&page, box + "Row" + QString::number(row)));
            }
            QVERIFY(TestEnv::waitFor([popup] { return !popup->property("visible").toBool(); }, 5000));
        }

        const Settings d = w.getSettingData()->get_devices();
        QCOMPARE(d.value("prefer_" + key), device);
        QCOMPARE(d.value(key), device);
        QCOMPARE(announced.count(), 1);
        // Applied now, or by the engine's thread once its core runs.
        QTRY_VERIFY_WITH_TIMEOUT(engineReinitialisations() > applied, 10000);
        QCOMPARE(combo->property("currentIndex").toInt(), row);
        QCOMPARE(combo->property("contentItem").value<QQuickItem*>()->property("text").toString(), device);
        // Shown again, the page picks the stored device.
        page.viewWillAppear();
        QCOMPARE(combo->property("contentItem").value<QQuickItem*>()->property("text").toString(), device);
    }

    void pageAsDrawn_data()
    {
        QTest::addColumn<bool>("dark");
        QTest::addColumn<QColor>("background");
        QTest::addColumn<QColor>("topbar");
        QTest::addColumn<QColor>("field");
        QTest::addColumn<QColor>("track");
        QTest::addColumn<QColor>("handle");
        QTest::newRow("light") << false << QColor("#fbfbfb") << QColor("#655CD0") << QColor("#ebebeb")
                               << QColor("#e1e1e1") << QColor("#999999");
        QTest::newRow("dark") << true << QColor("#283046") << QColor("#7367f0") << QColor("#3F4860")
                              << QColor("#3F4860") << QColor("#B4B7BD");
    }

    void pageAsDrawn()
    {
        QFETCH(bool, dark);
        QFETCH(QColor, background);
        QFETCH(QColor, topbar);
        QFETCH(QColor, field);
        QFETCH(QColor, track);
        QFETCH(QColor, handle);
        qputenv("VAVEZIZ_APPEARANCE", dark ? "dark" : "light");
        TestEnv::freshStore();
        MainWindow w(m_logger.get());
        w.getSettingData()->save_devices({{"captureGain", "1"}});
        Machine machine;
        AudioSettingView page;
        page.setDeviceSource(machine.source());
        page.viewWillAppear();
        QCOMPARE(prop(&page, "isMacOS").toBool(), true);
        page.show();
        QVERIFY(QTest::qWaitForWindowExposed(&page));
        const QImage shot = page.grabFramebuffer();
        keep(shot, QStringLiteral("audio-settings-") + (dark ? "dark" : "light"));
        expectAt(shot, {4, 40}, background, "page");
        expectAt(shot, {4, 4}, topbar, "title bar");
        // The speaker drop-down: a pill from x 12, 36 px into its section.
        const QRect combo = rectIn(item(&page, "playback_comboBox"));
        QCOMPARE(combo, QRect(12, 84, 246, 32));
        expectAt(shot, {combo.center().x(), combo.top() + 3}, field, "drop-down");
        // Gain 1: the handle sits at the start of the track.
        const QRect knob = rectIn(item(&page, "micgainHandle"));
        expectAt(shot, knob.center(), handle, "slider handle");
        const QRect bar = rectIn(item(&page, "micgainTrack"));
        expectAt(shot, {bar.right() - 4, bar.center().y()}, track, "slider track");
        QVERIFY2(japaneseTexts(page.rootObject()).size() >= 5, "the page's Japanese texts");
        for (QQuickItem* text : japaneseTexts(page.rootObject()))
            QCOMPARE(missingGlyphs(text), QString());
    }
};

VAVEZIZ_TEST_MAIN(TestAudioDevices)
#include "tst_audiodevices.moc"
