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
#include <QSignalSpy>
#include <QStackedWidget>

#include <linphone/core.h>

using namespace ScreenTest;
using Settings = QMap<QString, QString>;

namespace {
const Settings kSignedIn{{"Terms_Alert", "true"},      {"ai_account_login", "true"},
                         {"ai_app_version", "1.1.8"},  {"ai_signin_type", "Manual"},
                         {"ai_account_email", "a@example.jp"}, {"ai_cookie", "session=abc;"}};

// A fresh settings database holding only `accounts` and `others`.
void resetStore(const Settings& accounts, const Settings& others = {})
{
    QFile::remove(SettingData::databasePath());
    Platform::ensureDataDirs();
    SettingData store;
    store.save_accounts(accounts);
    store.save_others(others);
}

QStringList rows(StringListModel* m)
{
    QStringList out;
    for (int i = 0; i < m->rowCount(); ++i)
        out << m->data(i);
    return out;
}

// Sound devices as a machine would list them.
AudioSettingView::DeviceSource devicesOfThisMachine(QStringList* playback)
{
    AudioSettingView::DeviceSource source;
    source.devices = [playback] {
        return QMap<QString, QStringList>{{"playback", *playback}, {"capture", {"Mic Built-in", "USB Headset Mic"}}};
    };
    source.defaultInput = [] { return QStringLiteral("Mic Built-in"); };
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
        QVERIFY(Platform::ensureDataDirs());
        m_logger = std::make_unique<Logger>();
    }
    void cleanupTestCase() { MainWindow::setLogger(nullptr); }

    void signInShown_data()
    {
        QTest::addColumn<Settings>("accounts");
        QTest::addColumn<QString>("type");
        QTest::addColumn<QString>("name");
        QTest::newRow("password") << Settings{{"ai_signin_type", "Manual"}, {"ai_account_email", "a@example.jp"}}
                                  << "メールアドレス" << "a@example.jp";
        QTest::newRow("Google without a name") << Settings{{"ai_signin_type", "Google"}} << "Google" << "";
        QTest::newRow("Apple") << Settings{{"ai_signin_type", "Apple"}, {"ai_apple_user_name", "りんご"}} << "Apple"
                               << "りんご";
        QTest::newRow("Microsoft") << Settings{{"ai_signin_type", "Microsoft"}, {"ai_microsoft_user_name", "ms"}}
                                   << "Microsoft" << "ms";
        QTest::newRow("unknown type keeps the name") << Settings{{"ai_signin_type", "google"}, {"ai_google_user_name", "g"}}
                                                     << "google" << "previous";
    }

    void signInShown()
    {
        QFETCH(Settings, accounts);
        QFETCH(QString, type);
        QFETCH(QString, name);
        resetStore(accounts);
        MainWindow w(m_logger.get());
        SettingView view;
        view.rootObject()->setProperty("loginName", "previous");
        view.viewWillAppear();
        QCOMPARE(prop(&view, "loginType").toString(), type);
        QCOMPARE(prop(&view, "loginName").toString(), name);
    }

    // The debug mode is stored when it changes, and leaving it empties the
    // log folder through the engine; the same choice again changes nothing.
    void debugModeStoredAndApplied_data()
    {
        QTest::addColumn<Settings>("others");
        QTest::addColumn<bool>("clicked");
        QTest::addColumn<QString>("stored");
        QTest::addColumn<bool>("logsEmptied");
        QTest::newRow("first choice, off") << Settings{} << false << "0" << true;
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
        resetStore(kSignedIn, others);
        MainWindow w(m_logger.get());
        SettingView view;
        const QString marker = Platform::logsDir() + "/marker.log";
        QFile f(marker);
        QVERIFY(f.open(QIODevice::WriteOnly));
        f.close();
        view.slot_debugbutton_click(clicked);
        QCOMPARE(w.getSettingData()->get_others().value("debugModel"), stored);
        QCOMPARE(!QFile::exists(marker), logsEmptied);
        view.viewWillAppear();
        QCOMPARE(prop(&view, "debugMode").toBool(), clicked);
        QFile::remove(marker);
    }

    // Sign-out from the settings list leads to the login screen at once.
    void signOutShowsLogin()
    {
        resetStore(kSignedIn);
        MainWindow w(m_logger.get());
        SettingView view;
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
        QTest::newRow("production") << Utility::productionServerHost() << false;
        QTest::newRow("another server") << "staging.example.jp" << true;
        QTest::newRow("no server") << "" << true;
    }

    void aboutShowsVersionsAndServer()
    {
        QFETCH(QString, server);
        QFETCH(bool, shown);
        resetStore(kSignedIn);
        MainWindow w(m_logger.get());
        Settings accounts = w.getSettingData()->get_accounts();
        accounts["ai_server_addr"] = server;
        w.getSettingData()->save_accounts(accounts);
        AboutView view;
        QCOMPARE(prop(&view, "str_version").toString(), QStringLiteral("アプリバージョン 1.1.8"));
        QCOMPARE(prop(&view, "linphone_version").toString(), QString::fromUtf8(linphone_core_get_version()));
        QCOMPARE(prop(&view, "showServerFlag").toBool(), shown);
        if (shown)
            QCOMPARE(prop(&view, "serveraddr").toString(), server);
    }

    void audioChoicesShown_data()
    {
        QTest::addColumn<Settings>("devices");
        QTest::addColumn<QList<int>>("chosen"); // speaker, ring device, microphone, gain
        QTest::newRow("first start: the system's") << Settings{} << QList<int>{0, 0, 0, 5};
        QTest::newRow("listed choices") << Settings{{"prefer_playback", "USB Headset"},
                                                    {"prefer_ringback", "Speaker A"},
                                                    {"prefer_capture", "USB Headset Mic"},
                                                    {"captureGain", "7"}}
                                        << QList<int>{3, 1, 2, 7};
        QTest::newRow("gone devices: the system default's row")
            << Settings{{"prefer_playback", "Old"}, {"prefer_capture", "Gone"}} << QList<int>{2, 0, 1, 5};
        QTest::newRow("negative gain") << Settings{{"captureGain", "-3"}} << QList<int>{0, 0, 0, 5};
        QTest::newRow("gain not a number") << Settings{{"captureGain", "abc"}} << QList<int>{0, 0, 0, 5};
        QTest::newRow("zero gain") << Settings{{"captureGain", "0"}} << QList<int>{0, 0, 0, 5};
    }

    void audioChoicesShown()
    {
        QFETCH(Settings, devices);
        QFETCH(QList<int>, chosen);
        resetStore(kSignedIn);
        MainWindow w(m_logger.get());
        w.getSettingData()->save_devices(devices);
        QStringList playback{"Speaker A", "HDMI Out (default)", "USB Headset"};
        AudioSettingView view;
        view.setDeviceSource(devicesOfThisMachine(&playback));
        view.viewWillAppear();
        QCOMPARE(rows(view.playbackModel()),
                 (QStringList{"システム設定を使用する", "Speaker A", "HDMI Out (default)", "USB Headset"}));
        QCOMPARE(rows(view.ringbackModel()), rows(view.playbackModel()));
        QCOMPARE(rows(view.captureModel()), (QStringList{"システム設定を使用する", "Mic Built-in", "USB Headset Mic"}));
        const QList<int> shown{prop(&view, "curPlaybackIdx").toInt(), prop(&view, "curRingbackIdx").toInt(),
                               prop(&view, "curCaptureIdx").toInt(), prop(&view, "micGain").toInt()};
        QCOMPARE(shown, chosen);
    }

    // A pick is stored and announced; "the system's" stores the device that
    // is the system default now; the gain is stored without an announcement.
    void audioChoicesStored()
    {
        resetStore(kSignedIn);
        MainWindow w(m_logger.get());
        QStringList playback{"Speaker A", "HDMI Out (default)", "USB Headset"};
        AudioSettingView view;
        view.setDeviceSource(devicesOfThisMachine(&playback));
        view.viewWillAppear();
        QSignalSpy announced(&w, &MainWindow::signal_update_audio_device);

        view.slot_playback_combox_changedValue(3);
        view.slot_ring_combox_changedValue(0);
        view.slot_capture_combox_changedValue(2);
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
        emit w.signal_audio_devices_changed();
        QCOMPARE(rows(view.playbackModel()), (QStringList{"システム設定を使用する", "Speaker A", "HDMI Out (default)"}));
        QCOMPARE(prop(&view, "curPlaybackIdx").toInt(), 2); // the chosen one is gone: the default's row
    }
};

VAVEZIZ_TEST_MAIN(TestSettingScreens)
#include "tst_settingscreens.moc"
