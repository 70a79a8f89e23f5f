#include "app/logger.h"
#include "app/platform.h"
#include "settings/settingdata.h"
#include "sip/peercore.h"
#include "sip/registrar.h"
#include "sip/sipbed.h"
#include "sip/sipphone.h"
#include "support/testenv.h"

#include <QDeadlineTimer>
#include <QDir>
#include <QFile>
#include <QScopeGuard>
#include <QSemaphore>

#include <thread>
#include <utility>

// The engine's life: start-up failures, stopping and releasing, the library's
// log, and the GUI-thread entry points hammered while the loop runs.
class TestEngine : public QObject
{
    Q_OBJECT

    std::unique_ptr<Registrar> m_registrar;
    std::unique_ptr<EngineHarness> m_engine;

    static void writeFile(const QString& path, const QByteArray& data)
    {
        QDir().mkpath(QFileInfo(path).absolutePath());
        QFile f(path);
        QVERIFY(f.open(QIODevice::WriteOnly));
        f.write(data);
    }

    void setOthers(const QString& debugModel)
    {
        QMap<QString, QString> others;
        others["debugModel"] = debugModel;
        m_engine->settings().save_others(others);
    }

private Q_SLOTS:
    void initTestCase()
    {
        QVERIFY(TestEnv::useLogger());
        m_registrar = std::make_unique<Registrar>(QMap<QString, QString>{{"alice", "secret"}, {"bob", "bob-pw"}, {"carol", "carol-pw"}});
        QVERIFY2(m_registrar->start(), qPrintable(m_registrar->output()));
    }

    void init() { TestEnv::freshStore(); }

    void cleanup()
    {
        m_engine.reset();
        QVERIFY(m_registrar->setRegisterDelay(0));
    }

    // A core that does not start is reported, at start and at every later
    // attempt to register, never left as a silent dead engine.
    void coreThatDoesNotStart()
    {
        // Its data folder cannot be made: a file stands where a folder should.
        writeFile(TestEnv::root() + "/blocker", "x");
        m_engine = std::make_unique<EngineHarness>(TestEnv::root() + "/blocker/data");
        m_engine->signIn("alice", "secret");
        m_engine->start();
        QVERIFY(m_engine->waitForState(LinphoneRegistrationFailed, 10000));
        const QString log = TestEnv::readLog();
        QVERIFY(log.contains("[SipPhone] linphone_core_start failed"));
        QVERIFY(log.contains("[SipPhone] registration: the SIP core is not running"));
        m_engine->phone()->set_redo_registration_task();
        QVERIFY(m_engine->waitForState(LinphoneRegistrationFailed, 10000, 1));
        m_engine->phone()->refresh_registers();
        QCOMPARE(m_engine->phone()->get_default_account(), nullptr);
        QVERIFY(m_registrar->contacts("alice").isEmpty());
    }

    void stopAndRelease()
    {
        m_engine = std::make_unique<EngineHarness>();
        SipPhone* phone = m_engine->start();
        QCOMPARE(SipPhone::instance(), phone);
        phone->stop();
        phone->stop();
        QVERIFY(phone->wait(10000));
        phone->stop(); // after the loop has ended: nothing happens
        m_engine->release();
        // Late callers at shutdown get no new engine...
        QCOMPARE(SipPhone::instance(), nullptr);
        // ...until a new environment is set (tests run engines in turn).
        m_engine->signIn("alice", "secret");
        QVERIFY(m_engine->start());
        QVERIFY(m_engine->waitForState(LinphoneRegistrationOk, 10000));
    }

    // Debug mode writes the library's log to core.log; leaving it from the
    // settings screen deletes that log but never the client's own (written
    // in every mode, and what support reads), while the engine's own start
    // with debug mode off deletes nothing.
    void coreLogFollowsDebugMode()
    {
        const QString logs = Platform::logsDir();
        writeFile(logs + "/core.log", "old\n");
        writeFile(logs + "/logger3", "old\n");
        writeFile(logs + "/kept/inner.txt", "old\n");
        m_engine = std::make_unique<EngineHarness>();
        setOthers("0");
        SipPhone* phone = m_engine->start();
        QVERIFY(m_engine->waitForCore());
        QVERIFY(QFile::exists(logs + "/core.log"));
        QVERIFY(QFile::exists(logs + "/logger3"));

        setOthers("1");
        phone->set_core_log(false);
        phone->get_sound_devices(); // the library logs its sound cards
        QVERIFY(QFileInfo(logs + "/core.log").size() > 4);

        setOthers("0");
        phone->set_core_log(false);
        QVERIFY(!QFile::exists(logs + "/core.log"));
        QVERIFY(QFile::exists(logs + "/logger3")); // the client's own log stays
        QVERIFY(QFile::exists(Logger::logFilePath()));
        QVERIFY(QFile::exists(logs + "/kept/inner.txt"));
    }

    // The GUI-thread entry points of every kind (tasks, transfers, placing
    // calls, DTMF, the microphone, the calls' records and queries, devices,
    // the core log, registration), over and over while the loop runs, a
    // caller keeps calling (so the call tasks meet real calls) and the
    // account switches back and forth while REGISTERs are in flight (a slow
    // registrar keeps them there). Afterwards the engine settles on the last
    // account, registered once, the other one gone from the registrar, and no
    // call left. Run under AddressSanitizer as well.
    void guiEntryPointsWhileLoopRuns()
    {
        QVERIFY(m_registrar->setRegisterDelay(30));
        m_engine = std::make_unique<EngineHarness>();
        QMap<QString, QString> devices;
        devices["playback"] = "no such speaker";
        devices["captureGain"] = "3";
        m_engine->settings().save_devices(devices);
        m_engine->signIn("alice", "secret");
        SipPhone* phone = m_engine->start();
        std::unique_ptr<PeerCore> carol = SipBed::registeredPeer("carol", "carol-pw");
        QVERIFY(m_engine->waitForState(LinphoneRegistrationOk, 10000, 0, {carol.get()}));
        QVERIFY(SipBed::waitFor([&] { return carol->registrationState() == LinphoneRegistrationOk; }, 10000,
                                {carol.get()}));

        LinphoneAddress* target = linphone_factory_create_address(linphone_factory_get(), "sip:carol@127.0.0.1");
        QDeadlineTimer storm(3000);
        int calls = 0;
        for (int round = 0; !storm.hasExpired(); ++round) {
            carol->iterate();
            if (carol->liveCalls() == 0 && carol->invite(calls % 2 ? "sip:bob@127.0.0.1" : "sip:alice@127.0.0.1"))
                ++calls;
            phone->set_answer_task();
            // Hold only once the caller's side is up: liblinphone 5.1 (here
            // the caller, a peer) crashes on a re-INVITE that reaches a call
            // whose media never started, as when its CANCEL crossed our answer.
            if (carol->callIn(LinphoneCallStreamsRunning) || carol->callIn(LinphoneCallPausedByRemote))
                phone->set_pause_task();
            if (round % 3 == 0)
                phone->set_hangup_task(3);
            // Transfers meet live calls too: a REFER makes the caller hold
            // the call while hang-ups and holds keep coming.
            phone->set_attend_transfer_task();
            LinphoneAddress* copy = linphone_address_clone(target);
            phone->set_blind_transfer_invite_task(copy);
            linphone_address_unref(copy); // the caller lets go at once
            const QString key = phone->current_call_key();
            phone->transfer_state(key);
            phone->is_current_call_transfer_pending();
            phone->set_call_display_info(key, "0312345678", "svc-1");
            phone->call_info(key);
            phone->iscurrentCallPaused();
            phone->send_dtmf('5');
            if (round % 5 == 1)
                phone->set_hangup_call_task(key, 3);
            if (round % 10 == 0) {
                phone->toggleMicrophone();
                phone->isMicMute();
            }
            if (round % 25 == 0 && phone->check_curcall_is_end()) {
                // Nobody is registered as dave: the registrar refuses the call.
                if (LinphoneAddress* dave = phone->normalizeSipOrPhoneAddress("dave")) {
                    phone->startCall(dave);
                    linphone_address_unref(dave);
                }
            }
            phone->refresh_registers();
            phone->get_default_account();
            phone->get_registration_state();
            phone->get_user_id();
            phone->check_curcall_is_end();
            phone->current_call_party();
            if (round % 20 == 0) {
                const bool bob = (round / 20) % 2 == 0;
                m_engine->signIn(bob ? "bob" : "alice", bob ? "bob-pw" : "secret");
                phone->set_redo_registration_task();
                phone->set_core_log(true);
                phone->get_sound_devices();
                phone->init_sound_devices();
            }
            QCoreApplication::processEvents();
        }
        linphone_address_unref(target);
        QVERIFY2(calls > 1, qPrintable(QString::number(calls)));
        carol->terminateAll();
        phone->set_hangup_task(3);
        QVERIFY(SipBed::waitFor([&] { return carol->liveCalls() == 0 && phone->check_curcall_is_end(); }, 15000,
                                {carol.get()}));

        const QString last = m_engine->settings().get_accounts().value("ai_sip_account_name");
        const QString other = last == "bob" ? "alice" : "bob";
        QVERIFY(SipBed::waitFor(
            [&] {
                return phone->get_registration_state() == LinphoneRegistrationOk &&
                       m_engine->states().last() == LinphoneRegistrationOk &&
                       m_registrar->hasContacts({{last, 1}, {other, 0}});
            },
            15000, {carol.get()}));
    }

    // The engine's thread makes the core. While it does (held here), every
    // GUI-thread entry point answers at once as an engine that is not
    // running: nothing placed, a log line, no wait for the lock the making
    // holds. What must not be lost is done once the core runs: the devices
    // stored meanwhile are applied, debug mode switched off meanwhile
    // (from the settings page) quiets the library and deletes its log, and
    // the account registers.
    void entryPointsBeforeTheCoreRuns()
    {
        QSemaphore making, goOn;
        const QString coreLog = Platform::logsDir() + "/core.log";
        QFile::remove(coreLog);
        m_engine = std::make_unique<EngineHarness>();
        m_engine->signIn("alice", "secret");
        setOthers("1");
        m_engine->setCoreHook([&](LinphoneCore*) {
            making.release();
            goOn.acquire();
        });
        SipPhone* phone = m_engine->start();
        QVERIFY(making.tryAcquire(1, 10000));
        // A caller that waited for the lock would hang here; this lets the
        // making go on after a while, and the last check below tells.
        std::thread watchdog([&] {
            if (!making.tryAcquire(1, 20000))
                goOn.release();
        });
        bool letGo = false;
        const auto letTheMakingGoOn = [&] {
            if (std::exchange(letGo, true))
                return;
            making.release(); // the watchdog ends
            watchdog.join();
            goOn.release();
        };
        const auto onFailure = qScopeGuard(letTheMakingGoOn);

        LinphoneAddress* target = linphone_factory_create_address(linphone_factory_get(), "sip:carol@127.0.0.1");
        QCOMPARE(phone->startCall(target), false);
        QCOMPARE(phone->set_attend_transfer_invite_task(target), false);
        QCOMPARE(phone->normalizeSipOrPhoneAddress("carol"), nullptr);
        phone->set_blind_transfer_invite_task(target);
        linphone_address_unref(target);
        phone->set_hangup_call_task("1", 3);
        phone->set_attend_transfer_task();
        QCOMPARE(phone->transfer_state("1").pending, false);
        QCOMPARE(phone->is_current_call_transfer_pending(), false);
        phone->set_transfer_mode(true);
        QCOMPARE(phone->transferMode(), false);
        QCOMPARE(phone->set_call_display_info("1", "0312345678", "svc-1"), false);
        QCOMPARE(phone->call_info("1").uniqueId, QString());
        QCOMPARE(phone->iscurrentCallPaused(), -1);
        phone->send_dtmf('5');
        phone->toggleMicrophone();
        QCOMPARE(phone->isMicMute(), false);
        phone->refresh_registers();
        QCOMPARE(phone->get_default_account(), nullptr);
        QVERIFY(phone->check_curcall_is_end());
        QVERIFY(!phone->is_incoming_ringing());
        QCOMPARE(phone->current_call_key(), QString());
        QCOMPARE(phone->current_call_party().key, QString());
        QVERIFY(phone->get_sound_devices().value("playback").isEmpty());
        m_engine->settings().save_devices({{"playback", "none such"}, {"captureGain", "6"}});
        phone->init_sound_devices();
        QCOMPARE(phone->get_mic_gain_db(), 0.0f);
        // The making has written the library's log so far.
        QVERIFY(QFile::exists(coreLog));
        setOthers("0");
        phone->set_core_log(false);
        QVERIFY2(!phone->isCoreReady(), "an entry point waited for the core to be made");
        letTheMakingGoOn();

        const QString log = TestEnv::readLog();
        for (const char* what : {"startCall", "normalizeSipOrPhoneAddress", "set_blind_transfer_invite_task",
                                 "set_hangup_call_task", "set_attend_transfer_task", "send_dtmf", "toggleMicrophone",
                                 "refresh_registers", "get_sound_devices", "the devices are applied once the core runs",
                                 "the core log is set once the core runs"})
            QVERIFY2(log.contains(QStringLiteral("[SipPhone] %1: the SIP core is not running yet").arg(what)), what);
        QVERIFY(m_engine->waitForState(LinphoneRegistrationOk, 10000));
        QCOMPARE(phone->get_mic_gain_db(), 6.0f);
        QVERIFY(!QFile::exists(coreLog));
        QCOMPARE(linphone_logging_service_get_log_level_mask(linphone_logging_service_get()) & LinphoneLogLevelDebug, 0u);
        QVERIFY(m_engine->updates().isEmpty());
        QVERIFY(m_registrar->hasContacts({{"alice", 1}}));
    }

    // What the dial pad and the transfer picker make of typed text: an
    // address at the account's server, a phone number with its separators
    // dropped; nothing for empty text.
    void typedAddress_data()
    {
        QTest::addColumn<QString>("typed");
        QTest::addColumn<QString>("address"); // empty: none
        QTest::newRow("empty") << "" << "";
        QTest::newRow("blank") << " " << "";
        const QString at = QString("@127.0.0.1:%1").arg(Registrar::bedPort());
        QTest::newRow("user name") << "bob" << "sip:bob" + at;
        QTest::newRow("SIP address") << "sip:carol@127.0.0.1" << "sip:carol@127.0.0.1";
        QTest::newRow("phone number with separators") << "03-1234 5678" << "sip:0312345678" + at;
        QTest::newRow("international number") << "+81 3 1234 5678" << "sip:+81312345678" + at;
    }

    void typedAddress()
    {
        QFETCH(QString, typed);
        QFETCH(QString, address);
        m_engine = std::make_unique<EngineHarness>();
        m_engine->signIn("alice", "secret");
        SipPhone* phone = m_engine->start();
        QVERIFY(SipBed::waitFor([&] { return phone->get_default_account() != nullptr; }, 10000));
        LinphoneAddress* made = phone->normalizeSipOrPhoneAddress(typed);
        QString text;
        if (made) {
            char* uri = linphone_address_as_string_uri_only(made);
            text = QString::fromUtf8(uri);
            bctbx_free(uri);
            linphone_address_unref(made);
        }
        QCOMPARE(text, address);
    }

    // Releasing the engine while it is busy registering and taking tasks.
    void releaseWhileBusy()
    {
        for (int i = 0; i < 5; ++i) {
            m_engine = std::make_unique<EngineHarness>();
            m_engine->signIn("alice", "secret");
            SipPhone* phone = m_engine->start();
            phone->set_redo_registration_task();
            phone->set_pause_task();
            phone->refresh_registers();
            m_engine.reset();
            QCOMPARE(SipPhone::instance(), nullptr);
        }
    }

    void cleanupTestCase()
    {
        m_registrar.reset();
    }
};

VAVEZIZ_TEST_MAIN(TestEngine)
#include "tst_engine.moc"
