#include "app/platform.h"
#include "accountserver.h"
#include "app/utility.h"
#include "settings/settingdata.h"
#include "sip/peercore.h"
#include "sip/registrar.h"
#include "sip/sipbed.h"
#include "sip/sipp.h"
#include "sip/sipphone.h"
#include "support/testenv.h"
#include "testpki.h"

#include <QFile>

// Registration of the signed-in account against kamailio with digest
// authentication, in a private network namespace.
class TestRegistration : public QObject
{
    Q_OBJECT

    std::unique_ptr<Registrar> m_registrar;
    std::unique_ptr<EngineHarness> m_engine;

    const QMap<QString, QString> m_users = {
        {"alice", "secret"}, {"bob", "パスワード"}, {"carol", "carol-pw"}};

    static QString identityParam() { return ";Identifier:" + Utility::generateMachineIdentifier(); }

private Q_SLOTS:
    void initTestCase() { QVERIFY(TestEnv::useLogger()); }

    void init()
    {
        TestEnv::freshStore();
        // A short grant makes the engine refresh every few seconds.
        m_registrar = std::make_unique<Registrar>(m_users, 10);
        QVERIFY2(m_registrar->start(), qPrintable(m_registrar->output()));
        m_engine = std::make_unique<EngineHarness>();
    }

    void cleanup()
    {
        m_engine.reset();
        m_registrar.reset();
    }

    void rightPassword_data()
    {
        QTest::addColumn<QString>("user");
        QTest::addRow("ascii password") << "alice";
        QTest::addRow("UTF-8 password") << "bob";
    }

    void rightPassword()
    {
        QFETCH(QString, user);
        m_engine->signIn(user, m_users[user]);
        m_engine->start();
        QVERIFY(m_engine->waitForState(LinphoneRegistrationOk, 10000));
        QCOMPARE(m_engine->states().mid(0, 2), (QList<int>{LinphoneRegistrationProgress, LinphoneRegistrationOk}));
        QCOMPARE(m_engine->userIds().first(), QString(EngineHarness::AccountName));
        const QStringList contacts = m_registrar->contacts(user);
        QCOMPARE(contacts.size(), 1);
        QVERIFY2(contacts.first().contains(identityParam()), qPrintable(contacts.first()));
        QCOMPARE(m_engine->phone()->get_registration_state(), int(LinphoneRegistrationOk));
    }

    // The REGISTER itself, checked by a sipp registrar on another port: the
    // identity carries the machine identifier, the server address is only
    // host and port, the expiry is 60 s and SIP runs over UDP.
    void registerOnTheWire()
    {
        Sipp sipp;
        QVERIFY(sipp.start("register_check.xml", SipBed::sippPort()));
        m_engine->signIn("alice", "secret", "127.0.0.1", QString::number(SipBed::sippPort()));
        m_engine->start();
        QVERIFY2(m_engine->waitForState(LinphoneRegistrationOk, 15000), qPrintable(sipp.output()));
        QVERIFY(SipBed::waitFor([&] { return !sipp.isRunning(); }, 15000));
        QVERIFY2(sipp.exitCode() == 0, qPrintable(sipp.output()));
    }

    void wrongPassword()
    {
        m_engine->signIn("alice", "not-the-password");
        m_engine->start();
        QVERIFY(m_engine->waitForState(LinphoneRegistrationFailed, 10000));
        QVERIFY(!m_engine->states().contains(LinphoneRegistrationOk));
        QVERIFY(m_registrar->contacts("alice").isEmpty());
        QVERIFY(TestEnv::readLog().contains("[registration_state_changed] Unauthorized"));
    }

    // With debug mode on the library writes every SIP message to core.log;
    // neither that log nor the client's own may hold the password.
    void noPasswordInLogs()
    {
        QMap<QString, QString> others;
        others["debugModel"] = "1";
        m_engine->settings().save_others(others);
        m_engine->signIn("bob", m_users["bob"]);
        m_engine->start();
        QVERIFY(m_engine->waitForState(LinphoneRegistrationOk, 10000));
        m_engine->release();
        QFile coreLog(Platform::logsDir() + "/core.log");
        QVERIFY(coreLog.open(QIODevice::ReadOnly));
        const QByteArray core = coreLog.readAll();
        QVERIFY(core.contains("REGISTER sip:127.0.0.1"));
        QVERIFY(!core.contains(m_users["bob"].toUtf8()));
        QVERIFY(!TestEnv::readLog().contains(m_users["bob"]));
    }

    void signOut()
    {
        m_engine->signIn("alice", "secret");
        m_engine->start();
        QVERIFY(m_engine->waitForState(LinphoneRegistrationOk, 10000));
        const int before = m_engine->states().size();
        m_engine->signOut();
        QVERIFY(m_engine->waitForState(LinphoneRegistrationCleared, 10000, before));
        QVERIFY(m_registrar->contacts("alice").isEmpty());
        QCOMPARE(m_engine->phone()->get_default_account(), nullptr);
        QCOMPARE(m_engine->states().last(), int(LinphoneRegistrationCleared));
    }

    // A silent re-login the account server refuses signs the client out;
    // the engine unregisters with it, so a signed-out client never rings.
    void refusedRenewalUnregisters()
    {
        TestPki pki;
        QVERIFY(pki.create(TestEnv::root() + "/pki"));
        pki.trustInThisProcess();
        AccountServer server(pki);
        QVERIFY(server.listen());
        server.on("POST", AccountServer::api("login"), FixtureReply::envelope(false, "Forbidden Account"));
        m_engine->signIn("alice", "secret");
        m_engine->setAccountValue("ai_server_addr", server.hostPort());
        m_engine->start();
        QVERIFY(m_engine->waitForState(LinphoneRegistrationOk, 10000));
        const int before = m_engine->states().size();
        m_engine->settings().update_account_token();
        QVERIFY(m_engine->waitForState(LinphoneRegistrationCleared, 10000, before));
        QCOMPARE(server.requests(AccountServer::api("login")).size(), 1);
        QCOMPARE(m_engine->settings().get_accounts().value("ai_account_login"), QString("false"));
        QVERIFY(m_registrar->contacts("alice").isEmpty());
    }

    // Signing in as another user replaces the registration: the registrar
    // routes calls for the new user to the engine and knows the old one no more.
    void accountSwitch()
    {
        m_engine->signIn("alice", "secret");
        m_engine->start();
        QVERIFY(m_engine->waitForState(LinphoneRegistrationOk, 10000));
        const int before = m_engine->states().size();
        m_engine->signIn("bob", m_users["bob"]);
        m_engine->phone()->set_redo_registration_task();
        QVERIFY(m_engine->waitForState(LinphoneRegistrationOk, 10000, before));
        QVERIFY(SipBed::waitFor([&] { return m_registrar->hasContacts({{"alice", 0}}); }, 10000));
        QCOMPARE(m_registrar->contacts("bob").size(), 1);
        // The status follows the new account only: the old account's
        // unregistration is not reported as "not connected".
        QVERIFY(SipBed::waitFor([] { return TestEnv::readLog().contains("] Unregistration done"); }, 10000));
        QCOMPARE(m_engine->states().mid(before), (QList<int>{LinphoneRegistrationProgress, LinphoneRegistrationOk}));

        PeerCore carol("carol", m_users["carol"], TestEnv::root() + "/peers/carol");
        QVERIFY(carol.started());
        carol.registerAt(QString("127.0.0.1:%1").arg(Registrar::bedPort()));
        QVERIFY(carol.invite("sip:alice@127.0.0.1"));
        QVERIFY(SipBed::waitFor([&] { return carol.callStates().contains(LinphoneCallReleased); }, 10000, {&carol}));
        QCOMPARE(carol.lastReason(), LinphoneReasonNotFound);
        QVERIFY(carol.invite("sip:bob@127.0.0.1"));
        QVERIFY(SipBed::waitFor([&] { return carol.callStates().contains(LinphoneCallOutgoingRinging); }, 10000,
                                {&carol}));
        carol.terminateAll();
        QVERIFY(SipBed::waitFor([&] { return carol.callStates().count(LinphoneCallReleased) == 2; }, 10000, {&carol}));
    }

    // From an account change until the new account reports, the engine
    // holds no registration state: the old account's "registered" must not
    // let a waiting link dial before the new account is set up.
    void accountSwitchForgetsTheOldState()
    {
        m_engine->signIn("alice", "secret");
        m_engine->start();
        QVERIFY(m_engine->waitForState(LinphoneRegistrationOk, 10000));
        const int before = m_engine->states().size();
        // The old account's unregistration stays in flight a while.
        QVERIFY(m_registrar->setRegisterDelay(3000));
        const int sent = m_registrar->authenticatedRegisters();
        m_engine->signIn("bob", m_users["bob"]);
        m_engine->phone()->set_redo_registration_task();
        QVERIFY(SipBed::waitFor([&] { return m_registrar->authenticatedRegisters() > sent; }, 10000));
        QCOMPARE(m_engine->phone()->get_registration_state(), int(LinphoneRegistrationNone));
        QCOMPARE(m_engine->states().size(), before);
        QVERIFY(m_registrar->setRegisterDelay(0));
        QVERIFY(m_engine->waitForState(LinphoneRegistrationOk, 20000, before));
        QCOMPARE(m_engine->phone()->get_registration_state(), int(LinphoneRegistrationOk));
        QCOMPARE(m_registrar->contacts("bob").size(), 1);
    }

    // Registration that cannot even be attempted is reported as failed.
    void cannotRegister_data()
    {
        QTest::addColumn<QString>("key");
        QTest::addColumn<QString>("value");
        QTest::addColumn<QString>("logged");
        QTest::addRow("no server") << "ai_sip_server_addr" << "" << "missing ai_sip_server_addr";
        QTest::addRow("no port") << "ai_sip_port_number" << "" << "missing ai_sip_port_number";
        QTest::addRow("no user") << "ai_sip_account_name" << "" << "missing ai_sip_account_name";
        QTest::addRow("no password") << "ai_sip_account_pw" << "" << "missing ai_sip_account_pw";
        QTest::addRow("port not a number") << "ai_sip_port_number" << "50a60" << "invalid port 50a60";
        QTest::addRow("port out of range") << "ai_sip_port_number" << "70000" << "invalid port 70000";
        QTest::addRow("blank in host") << "ai_sip_server_addr" << "127.0.0.1 x" << "no SIP address";
        QTest::addRow("port in host") << "ai_sip_server_addr" << "127.0.0.1:5060" << "no SIP address";
    }

    void cannotRegister()
    {
        QFETCH(QString, key);
        QFETCH(QString, value);
        QFETCH(QString, logged);
        m_engine->signIn("alice", "secret");
        m_engine->setAccountValue(key, value);
        m_engine->start();
        QVERIFY(m_engine->waitForState(LinphoneRegistrationFailed, 10000));
        QVERIFY(TestEnv::readLog().contains("[SipPhone] registration: " + logged));
        QCOMPARE(m_engine->phone()->get_default_account(), nullptr);
        QVERIFY(m_registrar->contacts("alice").isEmpty());
    }

    // Only the exact flag "true" means signed in; otherwise nothing is
    // registered and nothing reported.
    void notSignedIn_data()
    {
        QTest::addColumn<QString>("flag");
        QTest::addRow("upper case") << "TRUE";
        QTest::addRow("one") << "1";
        QTest::addRow("false") << "false";
        QTest::addRow("empty") << "";
    }

    void notSignedIn()
    {
        QFETCH(QString, flag);
        m_engine->signIn("alice", "secret");
        m_engine->setAccountValue("ai_account_login", flag);
        SipPhone* phone = m_engine->start();
        // The thread registers before its first pass; once it has ended,
        // registration has had its chance.
        phone->stop();
        QVERIFY(phone->wait(10000));
        QCoreApplication::processEvents();
        QVERIFY(m_engine->states().isEmpty());
        QCOMPARE(phone->get_default_account(), nullptr);
    }

    // kamailio forgets every registration when it restarts; the engine's
    // next refresh registers it again, and calls reach it again.
    void registrarRestart()
    {
        m_engine->signIn("alice", "secret");
        m_engine->start();
        QVERIFY(m_engine->waitForState(LinphoneRegistrationOk, 10000));
        QVERIFY(m_registrar->stop());
        QVERIFY(m_registrar->start());
        QVERIFY(m_registrar->contacts("alice").isEmpty());
        QVERIFY(SipBed::waitFor([&] { return m_registrar->hasContacts({{"alice", 1}}); }, 20000));
        // Calls reach the client again.
        std::unique_ptr<PeerCore> carol = SipBed::registeredPeer("carol", m_users["carol"]);
        QVERIFY(SipBed::waitFor([&] { return carol->registrationState() == LinphoneRegistrationOk; }, 10000,
                                {carol.get()}));
        QVERIFY(carol->invite("sip:alice@127.0.0.1"));
        QVERIFY(SipBed::waitFor([&] { return m_engine->incomingSignals() == 1; }, 10000, {carol.get()}));
        carol->terminateAll();
        QVERIFY(SipBed::waitFor([&] { return m_engine->phone()->check_curcall_is_end(); }, 10000, {carol.get()}));
    }

    // A registrar that stays away long enough makes the refresh fail (the
    // status shows it); once it is back the engine is registered again.
    void registrarOutage()
    {
        m_engine->signIn("alice", "secret");
        m_engine->start();
        QVERIFY(m_engine->waitForState(LinphoneRegistrationOk, 10000));
        const int before = m_engine->states().size();
        QVERIFY(m_registrar->stop());
        QVERIFY(m_engine->waitForState(LinphoneRegistrationFailed, 60000, before));
        const int failed = m_engine->states().size();
        QVERIFY(m_registrar->start());
        QVERIFY(m_engine->waitForState(LinphoneRegistrationOk, 60000, failed));
        QCOMPARE(m_registrar->contacts("alice").size(), 1);
    }
};

VAVEZIZ_TEST_MAIN(TestRegistration)
#include "tst_registration.moc"
