#include "settings/settingdata.h"
#include "sip/peercore.h"
#include "sip/registrar.h"
#include "sip/sipbed.h"
#include "sip/sipphone.h"
#include "support/testenv.h"

#include <QElapsedTimer>
#include <QSemaphore>
#include <QThread>

#include <atomic>

// The engine when the SIP server misbehaves or the user is quicker than it:
// a slow registrar with a REGISTER in flight, a registrar that is down when
// the engine starts, and quitting while the engine is busy or stuck.
class TestSipFaults : public QObject
{
    Q_OBJECT

    std::unique_ptr<Registrar> m_registrar;
    std::unique_ptr<EngineHarness> m_engine;

    const QMap<QString, QString> m_users = {{"alice", "secret"}, {"bob", "bob-pw"}, {"carol", "carol-pw"}};

private Q_SLOTS:
    void initTestCase() { QVERIFY(TestEnv::useLogger()); }

    void init()
    {
        TestEnv::freshStore();
        // A full minute's grant: a stale contact would outlast every test.
        m_registrar = std::make_unique<Registrar>(m_users, 60);
        QVERIFY2(m_registrar->start(), qPrintable(m_registrar->output()));
        m_engine = std::make_unique<EngineHarness>();
    }

    void cleanup()
    {
        m_engine.reset();
        m_registrar.reset();
    }

    // A sign-out or a sign-in made while the REGISTER with credentials is
    // still on its way (a slow registrar holds it): the REGISTER that lands
    // afterwards is undone, and the registrar settles on the current account
    // alone, for good. The same user signing in again keeps one contact.
    void changeDuringInFlightRegister_data()
    {
        QTest::addColumn<QString>("next"); // "" signs out
        QTest::addRow("sign-out") << "";
        QTest::addRow("switch to another user") << "bob";
        QTest::addRow("the same user again") << "alice";
    }

    void changeDuringInFlightRegister()
    {
        QFETCH(QString, next);
        QVERIFY(m_registrar->setRegisterDelay(1000));
        m_engine->signIn("alice", "secret");
        m_engine->start();
        QVERIFY(SipBed::waitFor([&] { return m_registrar->authenticatedRegisters() > 0; }, 10000));
        QVERIFY(m_registrar->contacts("alice").isEmpty());
        const int before = m_engine->states().size();
        if (next.isEmpty()) {
            m_engine->signOut();
        } else {
            m_engine->signIn(next, m_users[next]);
            m_engine->phone()->set_redo_registration_task();
        }
        QMap<QString, int> expected{{"alice", next == "alice" ? 1 : 0}};
        if (next == "bob")
            expected["bob"] = 1;
        const int settled = next.isEmpty() ? LinphoneRegistrationCleared : LinphoneRegistrationOk;
        QVERIFY(SipBed::waitFor(
            [&] {
                return m_engine->states().size() > before && m_engine->states().last() == settled &&
                       m_registrar->hasContacts(expected);
            },
            15000));
        // Longer than a REGISTER takes at this registrar: nothing comes back.
        SipBed::waitFor([] { return false; }, 3500);
        QVERIFY(m_registrar->hasContacts(expected));
        QCOMPARE(m_engine->states().last(), settled);
        // The old account's states never reach the status.
        QVERIFY(!m_engine->states().mid(before).contains(LinphoneRegistrationFailed));
        if (!next.isEmpty())
            QVERIFY(!m_engine->states().mid(before).contains(LinphoneRegistrationCleared));
    }

    // The registrar is down when the engine starts: the status shows the
    // failure once the REGISTER has timed out (32 s, SIP's transaction
    // limit), and the account registers by itself once the registrar is up,
    // without a restart: liblinphone keeps sending the REGISTER at least
    // every 4 s.
    void registrarDownAtStart()
    {
        QVERIFY(m_registrar->stop());
        m_engine->signIn("alice", "secret");
        m_engine->start();
        QVERIFY(m_engine->waitForState(LinphoneRegistrationFailed, 45000));
        QCOMPARE(m_engine->states(), (QList<int>{LinphoneRegistrationProgress, LinphoneRegistrationFailed}));
        QVERIFY(m_registrar->start());
        QVERIFY(m_engine->waitForState(LinphoneRegistrationOk, 10000, 2));
        QCOMPARE(m_registrar->contacts("alice").size(), 1);
    }

    // Quitting while the engine's thread is stuck inside a library call (as
    // it makes its core, or once it is registered) ends within the bound:
    // the thread is left behind and logged, nothing is torn down under it,
    // no setting is lost; once the call comes back the thread ends by itself.
    // A thread that comes back after the quit command gave up on it but
    // before the main window goes is stopped as usual after all: its core
    // stopped, its account unregistered.
    void quitWhileStuckInTheLibrary_data()
    {
        QTest::addColumn<bool>("starting");
        QTest::addColumn<bool>("backBeforeRelease");
        QTest::newRow("starting its core") << true << false;
        QTest::newRow("registered") << false << false;
        QTest::newRow("registered, back before the release") << false << true;
    }

    void quitWhileStuckInTheLibrary()
    {
        QFETCH(bool, starting);
        QFETCH(bool, backBeforeRelease);
        struct Gate
        {
            QSemaphore entered, leave;
            std::atomic<bool> armed{false};
            void hold()
            {
                entered.release();
                leave.acquire();
            }
        } gate;
        const QMap<QString, QString> devices{{"playback", "speaker 2"}, {"captureGain", "4"}};
        m_engine->settings().save_devices(devices);
        m_engine->signIn("alice", "secret");
        if (starting) {
            // Held inside linphone_core_start, as the core comes on.
            m_engine->setCoreHook([&gate](LinphoneCore* core) {
                LinphoneCoreCbs* cbs = linphone_factory_create_core_cbs(linphone_factory_get());
                linphone_core_cbs_set_user_data(cbs, &gate);
                linphone_core_cbs_set_global_state_changed(cbs, [](LinphoneCore* lc, LinphoneGlobalState state,
                                                                   const char*) {
                    auto* g = static_cast<Gate*>(linphone_core_cbs_get_user_data(linphone_core_get_current_callbacks(lc)));
                    if (state == LinphoneGlobalOn)
                        g->hold();
                });
                linphone_core_add_callbacks(core, cbs);
                linphone_core_cbs_unref(cbs);
            });
        }
        SipPhone* phone = m_engine->start();
        if (!starting) {
            QVERIFY(m_engine->waitForState(LinphoneRegistrationOk, 10000));
            // Held inside the library call that reports the new registration.
            QObject::connect(
                phone, &SipPhone::signal_registration_state, phone,
                [&gate, phone](int, const QString&) {
                    if (QThread::currentThread() == phone && gate.armed.exchange(false))
                        gate.hold();
                },
                Qt::DirectConnection);
            gate.armed = true;
            phone->set_redo_registration_task();
        }
        QVERIFY(gate.entered.tryAcquire(1, 15000));

        if (backBeforeRelease) {
            QVERIFY(!phone->stopAndWait()); // the quit command's wait
            gate.leave.release();
            QVERIFY(phone->wait(15000));
            m_engine->release(); // the main window goes
            QVERIFY(!SipPhone::leftBehind());
            QVERIFY(TestEnv::readLog().contains("[SipPhone] the engine's thread has ended after all"));
            QVERIFY(m_registrar->contacts("alice").isEmpty());
            return;
        }
        QElapsedTimer took;
        took.start();
        m_engine->release();
        QVERIFY2(took.elapsed() < SipPhone::QuitWaitMs + 2000, qPrintable(QString::number(took.elapsed())));
        QVERIFY(SipPhone::leftBehind());
        QCOMPARE(SipPhone::existingInstance(), nullptr);
        QVERIFY(TestEnv::readLog().contains(
            QStringLiteral("[SipPhone] the engine's thread did not end within %1 ms; it is left behind")
                .arg(SipPhone::QuitWaitMs)));
        {
            SettingData reopened;
            QCOMPARE(reopened.get_devices(), devices);
            QCOMPARE(reopened.get_accounts(), m_engine->settings().get_accounts());
        }

        gate.leave.release();
        QVERIFY(phone->wait(15000));
        delete phone;
    }

    // Quitting while a REGISTER is in flight and a call rings: the engine is
    // gone within a bounded time, the caller hears the call end, and every
    // setting written before is still there.
    void quitWhileBusy()
    {
        QMap<QString, QString> devices{{"playback", "speaker 2"}, {"captureGain", "4"}};
        m_engine->settings().save_devices(devices);
        m_engine->signIn("alice", "secret");
        SipPhone* phone = m_engine->start();
        std::unique_ptr<PeerCore> carol = SipBed::registeredPeer("carol", m_users["carol"]);
        QVERIFY(m_engine->waitForState(LinphoneRegistrationOk, 10000, 0, {carol.get()}));
        QVERIFY(SipBed::waitFor([&] { return carol->registrationState() == LinphoneRegistrationOk; }, 10000,
                                {carol.get()}));
        QVERIFY(carol->invite("sip:alice@127.0.0.1"));
        QVERIFY(SipBed::waitFor([&] { return phone->is_incoming_ringing(); }, 10000, {carol.get()}));
        QVERIFY(m_registrar->setRegisterDelay(5000));
        const int sent = m_registrar->authenticatedRegisters();
        phone->refresh_registers();
        QVERIFY(SipBed::waitFor([&] { return m_registrar->authenticatedRegisters() > sent; }, 10000,
                                {carol.get()}));

        QElapsedTimer took;
        took.start();
        phone->stop();
        m_engine->release();
        QVERIFY2(took.elapsed() < 8000, qPrintable(QString::number(took.elapsed())));
        QVERIFY(SipBed::waitFor([&] { return carol->callStates().contains(LinphoneCallEnd); }, 10000,
                                {carol.get()}));
        const QMap<QString, QString> accounts = m_engine->settings().get_accounts();
        m_engine.reset();
        SettingData reopened;
        QCOMPARE(reopened.get_devices(), devices);
        QCOMPARE(reopened.get_accounts(), accounts);
    }
};

VAVEZIZ_TEST_MAIN(TestSipFaults)
#include "tst_sipfaults.moc"
