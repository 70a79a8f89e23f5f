#include "app/singleinstance.h"
#include "settings/settingdata.h"
#include "sip/peercore.h"
#include "sip/registrar.h"
#include "sip/sipbed.h"
#include "sip/sipphone.h"
#include "support/clientprocesses.h"
#include "support/testenv.h"

#include <QElapsedTimer>
#include <QFile>
#include <QProcess>

namespace {
// A signed-in account of the client at the test's registrar, with the
// company's outbound numbers; its account server does not answer.
QMap<QString, QString> signedInAccounts()
{
    return {{"Terms_Alert", "true"},
            {"ai_account_login", "true"},
            {"ai_app_version", "1.1.8"},
            {"ai_account_name", "alice"},
            {"ai_server_addr", QStringLiteral("127.0.0.1:%1").arg(1)},
            {"ai_sip_server_addr", Registrar::Host},
            {"ai_sip_port_number", QString::number(Registrar::bedPort())},
            {"ai_sip_account_name", "alice"},
            {"ai_sip_account_pw", "secret"},
            {"ai_outline_phone_number_count", "2"},
            {"ai_outline_phone_number_0_key", "0501112222"},
            {"ai_outline_phone_number_0_value", "受付"},
            {"ai_outline_phone_number_1_key", "0503334444"},
            {"ai_outline_phone_number_1_value", "営業"},
            {"last_used_ai_outline_phone_number", "0503334444"}};
}
} // namespace

// Links reaching a running client process on the SIP test bed: handed over
// by a second launch, or given to the first start; the peer they name rings.
class TestLinkCalls : public QObject
{
    Q_OBJECT

    std::unique_ptr<Registrar> m_registrar;
    std::unique_ptr<PeerCore> m_peer;
    // Reached by user name, not by number.
    std::unique_ptr<PeerCore> m_bob;
    // A client's launch and end are waited for with the peers kept running:
    // a peer that is not run misses its registration's refresh.
    ClientProcesses m_clients{[this](const std::function<bool()>& done, int ms) { return waitFor(done, ms); }};

    QProcess* launch(const QStringList& args) { return m_clients.start(args); }

    // A client whose engine makes its SIP core `delayMs` late, held inside
    // the library call that makes it.
    QProcess* launchWithLateCore(const QStringList& args, int delayMs)
    {
        QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
        if (delayMs > 0) {
            env.insert("LD_PRELOAD", VAVEZIZ_LATE_CORE);
            env.insert("VAVEZIZ_TEST_CORE_DELAY_MS", QString::number(delayMs));
        }
        return m_clients.start(args, env);
    }

    bool waitFor(const std::function<bool()>& pred, int ms)
    {
        return SipBed::waitFor(pred, ms, {m_peer.get(), m_bob.get()});
    }

    // The peer rings with a call from alice.
    bool peerRings(PeerCore* peer = nullptr)
    {
        peer = peer ? peer : m_peer.get();
        return waitFor([&] { return peer->callIn(LinphoneCallIncomingReceived) != nullptr; }, 20000);
    }

    // A client whose engine makes its SIP core only once the file `gate`
    // exists.
    QProcess* launchWithGatedCore(const QString& gate)
    {
        QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
        env.insert("LD_PRELOAD", VAVEZIZ_LATE_CORE);
        env.insert("VAVEZIZ_TEST_CORE_GATE", gate);
        return m_clients.start({}, env);
    }

private Q_SLOTS:
    void initTestCase()
    {
        m_registrar = std::make_unique<Registrar>(
            QMap<QString, QString>{{"alice", "secret"}, {"2002", "peer-pw"}, {"bob", "bob-pw"}});
        QVERIFY2(m_registrar->start(), qPrintable(m_registrar->output()));
        m_peer = SipBed::registeredPeer("2002", "peer-pw");
        m_bob = SipBed::registeredPeer("bob", "bob-pw");
        QVERIFY(waitFor([&] {
            return m_peer->registrationState() == LinphoneRegistrationOk &&
                   m_bob->registrationState() == LinphoneRegistrationOk;
        }, 10000));
    }

    void init() { TestEnv::freshStore(signedInAccounts()); }

    void cleanup()
    {
        m_peer->terminateAll();
        m_bob->terminateAll();
        waitFor([&] {
            return m_peer->callIn(LinphoneCallIncomingReceived) == nullptr &&
                   m_bob->callIn(LinphoneCallIncomingReceived) == nullptr;
        }, 5000);
        m_clients.endAll();
        // The next client registers afresh.
        QVERIFY(waitFor([&] { return m_registrar->hasContacts({{"alice", 0}}); }, 15000));
    }

    void cleanupTestCase()
    {
        m_peer.reset();
        m_bob.reset();
        m_registrar.reset();
    }

    // A tel link handed over by a second launch dials through the running
    // client; unlike a "call" command it presents no outbound number.
    void handedOverByASecondLaunch()
    {
        QProcess* running = launch({});
        QVERIFY(running);
        QVERIFY(waitFor([&] { return m_registrar->hasContacts({{"alice", 1}}); }, 20000));
        QVERIFY(waitFor([] { return QFile::exists(SingleInstance::serverName()); }, 10000));

        QProcess* second = launch({"tel:20-02"});
        QVERIFY(second);
        QVERIFY(m_clients.waitForEnd(second, 40000));
        QCOMPARE(second->exitCode(), 1);
        QVERIFY2(peerRings(), qPrintable(TestEnv::readLog().right(2000)));
        QCOMPARE(running->state(), QProcess::Running);
        QVERIFY(!m_peer->lastIncoming().contains("AiPhoneNumber"));
        const int calls = m_peer->calls().size();

        // While that call goes, a call link is refused with a log line...
        QCOMPARE(m_clients.runToEnd({"tel:2002"}), 1);
        QVERIFY(waitFor([] { return TestEnv::readLog().contains("[vavezIZClineProtocol] curcall is not end"); }, 10000));
        // ...and a command link places nothing either.
        QProcess* third = launch({"vaveziz://call:2002:Bob::0501112222"});
        QVERIFY(m_clients.waitForEnd(third, 40000));
        QCOMPARE(third->exitCode(), 1);
        QVERIFY(waitFor([] { return TestEnv::readLog().contains("vaveziz:call:2002:Bob::0501112222"); }, 10000));
        waitFor([] { return false; }, 1000);
        QCOMPARE(m_peer->calls().size(), calls);

        // Once it ended, a command link calls with the outbound number it names.
        m_peer->terminateAll();
        QVERIFY(waitFor([&] { return m_peer->callIn(LinphoneCallIncomingReceived) == nullptr; }, 5000));
        const int before = m_peer->calls().size();
        waitFor([] { return false; }, 1000); // the client hears the end of the call
        QProcess* fourth = launch({"vaveziz://call:2002:Bob::0501112222"});
        QVERIFY(m_clients.waitForEnd(fourth, 40000));
        QVERIFY(waitFor([&] { return m_peer->calls().size() > before; }, 20000));
        QVERIFY(peerRings());
        QCOMPARE(m_peer->lastIncoming().value("AiPhoneNumber"), QString("0501112222"));
    }

    // sip links as a browser hands them over: without a host, the fields of
    // a tel link and the extension or user name at the account's own domain;
    // a whole address (also after slashes, or with its "@" encoded) is
    // called as written, without the headers it names, with the name that
    // follows it. A call command's target is read the same way, whether or
    // not it names its scheme, and no link's own headers reach the call: with
    // no outbound number last used, none is presented. (The organization is
    // display data of the address, as on the dial pad, and not sent; the name
    // is the user when the link gives none.)
    void sipLinks()
    {
        QMap<QString, QString> accounts = signedInAccounts();
        accounts.remove("last_used_ai_outline_phone_number");
        TestEnv::freshStore(accounts);
        QProcess* running = launch({});
        QVERIFY(running);
        QVERIFY(waitFor([&] { return m_registrar->hasContacts({{"alice", 1}}); }, 20000));
        struct Case
        {
            QString link, name;
            PeerCore* peer;
        };
        const QList<Case> cases = {{"sip:2002:山田:営業", "山田", m_peer.get()},
                                   {"sip:2002", "2002", m_peer.get()},
                                   {"sip:2002@127.0.0.1?X-Injected=yes", "2002", m_peer.get()},
                                   {"sip:bob:%E5%B1%B1%E7%94%B0", "山田", m_bob.get()},
                                   {QString("sip:bob@127.0.0.1:%1:山田:営業").arg(Registrar::bedPort()), "山田", m_bob.get()},
                                   {"sip://bob@127.0.0.1", "bob", m_bob.get()},
                                   {"sip:2002%40127.0.0.1:%E5%B1%B1%E7%94%B0", "山田", m_peer.get()},
                                   {"sip:20-02@127.0.0.1", "2002", m_peer.get()},
                                   {"vaveziz://call:2002@127.0.0.1?callout_number=0120000000%26X-Injected=yes",
                                    "2002", m_peer.get()},
                                   {"vaveziz://call:2002@127.0.0.1:0312345678", "0312345678", m_peer.get()},
                                   {"vaveziz://call:2002%40127.0.0.1%3FX-Injected%3Dyes:Bob", "Bob", m_peer.get()},
                                   {"vaveziz://call:sip:bob@127.0.0.1:Bob", "Bob", m_bob.get()}};
        for (const Case& c : cases) {
            const int ended = TestEnv::readLog().count("[SipPhone] current call end");
            const int before = c.peer->calls().size();
            QCOMPARE(m_clients.runToEnd({c.link}), 1);
            QVERIFY2(waitFor([&] { return c.peer->calls().size() > before; }, 20000) && peerRings(c.peer),
                     qPrintable(c.link + "\n" + TestEnv::readLog().right(1500)));
            const QMap<QString, QString> invite = c.peer->lastIncoming();
            QCOMPARE(invite.value("To"), c.peer == m_bob.get() ? QStringLiteral("bob@127.0.0.1")
                                                               : QStringLiteral("2002@127.0.0.1"));
            QCOMPARE(invite.value("To-display"), c.name);
            QVERIFY(!invite.contains("X-Injected"));
            QVERIFY2(!invite.contains("AiPhoneNumber"), qPrintable(invite.value("AiPhoneNumber")));
            c.peer->terminateAll();
            QVERIFY(waitFor([&] { return TestEnv::readLog().count("[SipPhone] current call end") > ended; }, 10000));
        }
        QCOMPARE(running->state(), QProcess::Running);
    }

    // A link handed over while the running client is still making its SIP
    // core (a second click on a link, or one right after the login item
    // started the client) waits for the core and the account as the start-up
    // link does, then calls, once.
    void handedOverWhileTheCoreIsMade()
    {
        const QString gate = TestEnv::root() + "/core-gate";
        QFile::remove(gate);
        QProcess* running = launchWithGatedCore(gate);
        QVERIFY(running);
        QVERIFY(waitFor([] { return TestEnv::readLog().contains("before core new"); }, 20000));
        QVERIFY(waitFor([] { return QFile::exists(SingleInstance::serverName()); }, 10000));
        const int before = m_peer->calls().size();
        QCOMPARE(m_clients.runToEnd({"tel:2002"}), 1);
        QVERIFY(!TestEnv::readLog().contains("after core new"));

        QFile open(gate);
        QVERIFY(open.open(QIODevice::WriteOnly));
        open.close();
        QVERIFY2(peerRings(), qPrintable(TestEnv::readLog().right(2000)));
        QVERIFY(TestEnv::readLog().contains("[vavezIZClineProtocol] waiting for the telephony engine: tel:2002"));
        QCOMPARE(m_peer->calls().size(), before + 1);
        const int ended = TestEnv::readLog().count("[SipPhone] current call end");
        m_peer->terminateAll();
        QVERIFY(waitFor([&] { return TestEnv::readLog().count("[SipPhone] current call end") > ended; }, 10000));
        QCOMPARE(m_peer->calls().size(), before + 1);
        QVERIFY(!TestEnv::readLog().contains("curcall is not end"));
        QCOMPARE(running->state(), QProcess::Running);
    }

    // A call that comes in as soon as the client's first registration is in,
    // while it is still starting: its engine, whose SIP core was made after
    // the window showed (at once, or late on a busy machine), takes the call
    // and rings.
    void callArrivingDuringStartUp_data()
    {
        QTest::addColumn<int>("coreDelayMs");
        QTest::newRow("core made at once") << 0;
        QTest::newRow("core made late") << 2000;
    }

    void callArrivingDuringStartUp()
    {
        QFETCH(int, coreDelayMs);
        QProcess* client = launchWithLateCore({}, coreDelayMs);
        QVERIFY(client);
        QVERIFY(waitFor([&] { return m_registrar->hasContacts({{"alice", 1}}); }, 20000));
        QVERIFY(m_peer->invite("sip:alice@127.0.0.1"));
        QVERIFY2(waitFor([&] { return m_peer->callIn(LinphoneCallOutgoingRinging) != nullptr; }, 20000),
                 qPrintable(TestEnv::readLog().right(2000)));
        QCOMPARE(client->state(), QProcess::Running);
    }

    // A link the client is started with runs once it is up and registered,
    // also when its SIP core is made later than the link's wait for the
    // registration lasts.
    void givenToTheFirstStart_data()
    {
        QTest::addColumn<int>("coreDelayMs");
        QTest::newRow("core made at once") << 0;
        QTest::newRow("core made late") << 11000;
    }

    void givenToTheFirstStart()
    {
        QFETCH(int, coreDelayMs);
        const int before = m_peer->calls().size();
        QProcess* first = launchWithLateCore({"tel:2002"}, coreDelayMs);
        QVERIFY(first);
        QVERIFY2(waitFor([&] { return m_peer->callIn(LinphoneCallIncomingReceived) != nullptr; }, coreDelayMs + 20000),
                 qPrintable(TestEnv::readLog().right(2000)));
        QCOMPARE(first->state(), QProcess::Running);
        QCOMPARE(m_peer->calls().size(), before + 1);
    }

    // Quitting while the engine's thread is still inside the library call
    // that makes the core: the client ends cleanly within the engine's quit
    // bound (the thread is left behind, logged), leaving no socket behind,
    // and the next start finds the store as it was.
    void quitWhileTheCoreIsMade()
    {
        QProcess* client = launchWithLateCore({}, 30000);
        QVERIFY(client);
        QVERIFY(waitFor([] { return TestEnv::readLog().contains("before core new"); }, 20000));
        QVERIFY(waitFor([] { return QFile::exists(SingleInstance::serverName()); }, 10000));
        QElapsedTimer took;
        took.start();
        client->terminate();
        QVERIFY(m_clients.waitForEnd(client, SipPhone::QuitWaitMs + 5000));
        QVERIFY2(took.elapsed() < SipPhone::QuitWaitMs + 3000, qPrintable(QString::number(took.elapsed())));
        QCOMPARE(client->exitStatus(), QProcess::NormalExit);
        QCOMPARE(client->exitCode(), 0);
        QVERIFY(TestEnv::readLog().contains(
            QStringLiteral("[SipPhone] the engine's thread did not end within %1 ms; it is left behind")
                .arg(SipPhone::QuitWaitMs)));
        QVERIFY(!QFile::exists(SingleInstance::serverName()));
        QCOMPARE(SettingData().get_accounts().value("ai_sip_account_name"), QString("alice"));
        QVERIFY(!m_registrar->hasContacts({{"alice", 1}}));
    }
};

VAVEZIZ_TEST_MAIN(TestLinkCalls)
#include "tst_linkcalls.moc"
