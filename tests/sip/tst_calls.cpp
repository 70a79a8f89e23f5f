#include "app/screenmessage.h"
#include "app/soundoutput.h"
#include "settings/settingdata.h"
#include "sip/peercore.h"
#include "sip/registrar.h"
#include "sip/sipbed.h"
#include "sip/sipp.h"
#include "sip/sipphone.h"
#include "support/boxtexts.h"
#include "support/testenv.h"
#include "views/call/oncallview.h"
#include "views/call/ontransferview.h"
#include "views/call/popupwindow.h"

#include <QDebug>
#include <QElapsedTimer>
#include <QFile>
#include <QFileInfo>
#include <QProcess>
#include <QQuickItem>
#include <QRegularExpression>
#include <QScopeGuard>

// Calls through kamailio with peer cores (and sipp where the bytes matter):
// the engine's call slots, records, call updates and sounds, the service's
// headers, hang-up and decline codes, hold, and both kinds of transfer.
class TestCalls : public QObject
{
    Q_OBJECT

    using Map = QMap<QString, QString>;
    // The transfer bound of the test that waits for it.
    static constexpr std::chrono::milliseconds kShortTransferTimeout{2500};
    // The bound for a far end that says nothing, in the test that outlives it.
    static constexpr std::chrono::milliseconds kSilentBound{1000};

    CallBed m_bed;
    // The call window's sound when each call update arrived.
    QStringList m_soundAtUpdate;

    bool waitFor(const std::function<bool()>& pred, int ms = 10000) { return m_bed.waitFor(pred, ms); }

    int waitForUpdate(const Map& match, int from = 0, int ms = 10000)
    {
        return m_bed.engine->waitForUpdate(match, ms, from, {m_bed.bob.get(), m_bed.carol.get()});
    }

    // How many updates from position `from` on have every given key and value.
    int countUpdates(const Map& match, int from = 0) const
    {
        int n = 0;
        for (int at = from; (at = m_bed.engine->findUpdate(match, at)) >= 0; ++at)
            ++n;
        return n;
    }

    QString soundNow() const
    {
        const SoundOutput* player = m_bed.window->player();
        if (!player || player->source().isEmpty())
            return QString();
        return QFileInfo(player->source()).fileName() + " " + QString::number(player->loops());
    }

    // Bob calls; the engine shows the call ringing.
    bool bobCalls(const QMap<QByteArray, QByteArray>& headers = {})
    {
        const int before = m_bed.engine->incomingSignals();
        return m_bed.bob->invite("sip:alice@127.0.0.1", headers) &&
               waitFor([&] { return m_bed.engine->incomingSignals() > before && m_bed.phone->is_incoming_ringing(); });
    }

    bool answerAndTalk()
    {
        m_bed.phone->set_answer_task();
        return waitFor([&] {
            return m_bed.phone->is_current_call_streams_running() && m_bed.bob->callIn(LinphoneCallStreamsRunning);
        });
    }

    // sipp calling the client's registered contact directly.
    bool startSipp(Sipp& sipp, const QString& scenario, const QStringList& keys)
    {
        return SipBed::callFromSipp(sipp, *m_bed.registrar, scenario, keys);
    }

private Q_SLOTS:
    void initTestCase() { QVERIFY2(m_bed.startRegistrar(), qPrintable(m_bed.registrar->output())); }

    void init()
    {
        m_soundAtUpdate.clear();
        const QByteArray test = QTest::currentTestFunction();
        // The caller without an outcome says it is trying: both bounds are short.
        std::chrono::milliseconds silent{0}, ringing{0};
        if (test == "transferWithoutOutcome")
            silent = ringing = kShortTransferTimeout;
        else if (test == "targetAnswersLate")
            silent = kSilentBound;
        QVERIFY(m_bed.start(
            [this](SipPhone* phone) {
                connect(phone, &SipPhone::signal_LinphoneCallUpdate, this, [this] { m_soundAtUpdate << soundNow(); });
            },
            silent, ringing));
    }

    void cleanup() { m_bed.stop(); }

    void cleanupTestCase() { m_bed.registrar.reset(); }

    // liblinphone binds with SO_REUSEADDR, and Linux then gives a port that a
    // live socket holds to a second one, which takes its datagrams: with the
    // kernel's choice narrowed to one port, two more peers still register
    // and no two sockets of the namespace share a port.
    void partiesHoldPortsOfTheirOwn()
    {
        if (!TestEnv::inOwnNetworkNamespace())
            QSKIP("narrows the network's ephemeral port range: only in a network namespace of its own "
                  "(tests/tools/in-netns.sh)");
        QFile range(QStringLiteral("/proc/sys/net/ipv4/ip_local_port_range"));
        QVERIFY(range.open(QIODevice::ReadOnly));
        const QByteArray ephemeral = range.readAll();
        range.close();
        const auto setRange = [&range](const QByteArray& ports) {
            return range.open(QIODevice::WriteOnly) && range.write(ports) == ports.size() && (range.close(), true);
        };
        auto restore = qScopeGuard([&] { setRange(ephemeral); });
        QVERIFY(setRange("40000 40000\n"));

        std::unique_ptr<PeerCore> second[] = {SipBed::registeredPeer("bob", "bob-pw"),
                                              SipBed::registeredPeer("carol", "carol-pw")};
        const bool registered = SipBed::waitFor(
            [&] {
                return second[0]->registrationState() == LinphoneRegistrationOk &&
                       second[1]->registrationState() == LinphoneRegistrationOk;
            },
            10000, {second[0].get(), second[1].get(), m_bed.bob.get(), m_bed.carol.get()});
        QVERIFY2(registered, qPrintable(SipBed::standing({second[0].get(), second[1].get()})));
        QVERIFY2(SipBed::sharedUdpPorts().isEmpty(),
                 qPrintable(SipBed::standing({second[0].get(), second[1].get(), m_bed.bob.get(), m_bed.carol.get()})));
    }

    // Another program on the same network (the demo, a test run outside its
    // namespace) numbers its peers' ports as this one does. A peer takes only
    // ports that nothing holds: the other program's peer registers, bob's
    // registration, made before it, is still answered, and a peer made here
    // after it registers too.
    void peersOfTwoProgramsRegister()
    {
        QProcess other;
        TestEnv::tieToThisProcess(other);
        other.setProcessChannelMode(QProcess::ForwardedErrorChannel);
        const QString registrar = QStringLiteral("%1:%2").arg(Registrar::Host).arg(Registrar::bedPort());
        other.start(VAVEZIZ_PEER_PROCESS, {"dave", "dave-pw", registrar, TestEnv::root() + "/peer-dave-other"});
        QVERIFY(other.waitForStarted(10000));
        auto end = qScopeGuard([&] {
            other.closeWriteChannel();
            if (!other.waitForFinished(10000))
                other.kill();
            other.waitForFinished(5000);
        });
        QByteArray said;
        const auto registrations = [&] {
            said += other.readAllStandardOutput();
            return said.count("\nregistration 2 ");
        };
        QVERIFY2(waitFor([&] { return registrations() == 1; }), said.constData());
        const int otherPort = QRegularExpression("^port (\\d+)$", QRegularExpression::MultilineOption)
                                  .match(QString::fromLatin1(said))
                                  .captured(1)
                                  .toInt();
        QVERIFY(otherPort > 0);

        const auto registeredTimes = [](const PeerCore& peer) {
            return peer.registrationTrail().filter(QRegularExpression("^2 ")).size();
        };
        const int bobBefore = registeredTimes(*m_bed.bob);
        m_bed.bob->refreshRegistration();
        std::unique_ptr<PeerCore> dave = SipBed::registeredPeer("dave", "dave-pw");
        other.write("refresh\n");
        const bool registered = SipBed::waitFor(
            [&] {
                return registeredTimes(*m_bed.bob) > bobBefore &&
                       dave->registrationState() == LinphoneRegistrationOk && registrations() == 2;
            },
            10000, {m_bed.bob.get(), m_bed.carol.get(), dave.get()});
        QVERIFY2(registered, qPrintable(SipBed::standing({m_bed.bob.get(), dave.get()}) + "; the other program: " +
                                        QString::fromLatin1(said)));
        const QList<int> ports = {m_bed.bob->sipPort(), m_bed.carol->sipPort(), dave->sipPort(), otherPort};
        QCOMPARE(QSet<int>(ports.begin(), ports.end()).size(), ports.size());
        for (int port : SipBed::sharedUdpPorts())
            QVERIFY2(!ports.contains(port), qPrintable(QString::number(port)));
    }

    // What an incoming INVITE tells the engine: the caller record of the
    // "caller" header, "alert-info" and "BB-Callid", and the address the
    // screens read.
    void incomingCallData_data()
    {
        QTest::addColumn<QByteArray>("caller");
        QTest::addColumn<QByteArray>("alertInfo");
        QTest::addColumn<QByteArray>("bbCallId");
        QTest::addColumn<QString>("callerName");
        QTest::addColumn<QString>("organization");
        QTest::addColumn<QString>("alertInfoId");
        QTest::addColumn<QString>("callId");
        QTest::addColumn<QStringList>("callerParams");

        QTest::newRow("caller record in Japanese")
            << QByteArray("{\"name\":\"山田 太郎\",\"organization\":\"株式会社ヤマダ\",\"number\":\"0312345678\","
                          "\"requests\":\"折り返し希望\",\"aiPhoneNumber\":\"0501112222\",\"scenarioName\":\"受付\"}")
            << QByteArray("<http://ring.example/r>;info=12345abc") << QByteArray("bb-77")
            << "山田 太郎" << "株式会社ヤマダ" << "12345" << "bb-77"
            << QStringList{"山田 太郎", "株式会社ヤマダ", "0312345678", "折り返し希望", "0501112222", "受付"};
        QTest::newRow("no headers") << QByteArray() << QByteArray() << QByteArray() << "不明" << QString()
                                    << QString() << "<library>"
                                    << QStringList{QString(), QString(), QString(), QString(), QString(), QString()};
        QTest::newRow("empty name, info without digits")
            << QByteArray("{\"name\":\"\",\"organization\":5}") << QByteArray("info=;x") << QByteArray() << "不明"
            << QString() << QString() << "<library>"
            << QStringList{"不明", QString(), QString(), QString(), QString(), QString()};
    }

    void incomingCallData()
    {
        QFETCH(QByteArray, caller);
        QFETCH(QByteArray, alertInfo);
        QFETCH(QByteArray, bbCallId);
        QMap<QByteArray, QByteArray> headers;
        if (!caller.isEmpty())
            headers["caller"] = caller;
        if (!alertInfo.isEmpty())
            headers["alert-info"] = alertInfo;
        if (!bbCallId.isEmpty())
            headers["BB-Callid"] = bbCallId;
        QVERIFY(bobCalls(headers));

        const QString key = m_bed.phone->current_call_key();
        QVERIFY(!key.isEmpty());
        const CallInfo info = m_bed.phone->call_info(key);
        QTEST(info.callerName, "callerName");
        QCOMPARE(info.callerNumber, QStringLiteral("bob"));
        QCOMPARE(info.number, QStringLiteral("bob"));
        QTEST(info.alertInfoId, "alertInfoId");
        QFETCH(QString, callId);
        if (callId == "<library>")
            QVERIFY(!info.callId.isEmpty());
        else
            QCOMPARE(info.callId, callId);
        QCOMPARE(m_bed.phone->get_last_phone_number(), QStringLiteral("bob"));

        const CallParty party = m_bed.phone->current_call_party();
        QCOMPARE(party.key, key);
        QVERIFY(party.incoming);
        QFETCH(QStringList, callerParams);
        const CallerParamsData& p = party.caller;
        QCOMPARE((QStringList{p.name, p.organization, p.number, p.requests, p.aiPhoneNumber, p.scenarioName}),
                 callerParams);
        // The caller's name and organization are written into the address.
        if (!callerParams.first().isEmpty() && callerParams.first() != "不明")
            QCOMPARE(party.displayName, callerParams.first());
        QTEST(party.organization, "organization");

        const int at = waitForUpdate({{"call", key}, {"state", "1"}});
        QVERIFY(at >= 0);
        QCOMPARE(m_bed.engine->updates()[at].value("phonestatus"), QString());
        QCOMPARE(m_bed.engine->updates()[at].value("special_message"), QString());
        QCOMPARE(m_bed.engine->outgoingSignals(), 0);
    }

    // One call's life in updates and sounds: talking, held by us (the hold
    // sound repeats), resumed, held by the far side, hung up there (the
    // hang-up sound, once). Each sound is in place when the update of its
    // state arrives. A second call gets a key of its own.
    void callLifeUpdatesAndSounds()
    {
        QVERIFY(bobCalls());
        const QString key = m_bed.phone->current_call_key();
        QVERIFY(answerAndTalk());
        int at = waitForUpdate({{"call", key}, {"state", "8"}, {"phonestatus", "通話中"}});
        QVERIFY(at >= 0);

        QVERIFY(m_bed.holdCurrentCall());
        at = waitForUpdate({{"call", key}, {"state", "10"}, {"phonestatus", "保留中"}}, at);
        QVERIFY(at >= 0);
        QCOMPARE(m_soundAtUpdate[at], QStringLiteral("hold.wav -1"));
        QVERIFY(waitFor([&] { return m_bed.bob->callIn(LinphoneCallPausedByRemote) != nullptr; }));

        m_bed.phone->set_pause_task();
        at = waitForUpdate({{"call", key}, {"state", "8"}, {"phonestatus", "通話中"}}, at);
        QVERIFY(at >= 0);

        LinphoneCall* bobCall = m_bed.bob->callIn(LinphoneCallStreamsRunning);
        QVERIFY(bobCall);
        linphone_call_pause(bobCall);
        at = waitForUpdate({{"call", key}, {"state", "15"}, {"phonestatus", "相手保留中"}}, at);
        QVERIFY(at >= 0);
        // Bob can resume only once his side has the hold's answer too.
        QVERIFY(waitFor([&] { return linphone_call_get_state(bobCall) == LinphoneCallPaused; }));
        QCOMPARE(linphone_call_resume(bobCall), 0);
        QVERIFY(waitFor([&] { return linphone_call_get_state(bobCall) == LinphoneCallStreamsRunning; }));

        linphone_call_terminate(bobCall);
        at = waitForUpdate({{"call", key}, {"state", "14"}, {"special_message", "current_call_released"}}, at);
        QVERIFY(at >= 0);
        QCOMPARE(m_soundAtUpdate[at], QStringLiteral("hangup.wav 1"));
        QVERIFY(waitFor([&] { return m_bed.phone->current_call_key().isEmpty() && m_bed.phone->check_curcall_is_end(); }));
        QVERIFY(waitForUpdate({{"call", key}, {"state", "19"}}, at) >= 0);

        QVERIFY(bobCalls());
        const QString second = m_bed.phone->current_call_key();
        QVERIFY(!second.isEmpty());
        QVERIFY(second != key);
    }

    // A call while another one rings is refused busy (486 at its caller) and
    // leaves the first call as it was; its updates still arrive, under a key
    // of its own.
    void secondIncomingCallIsBusy()
    {
        QVERIFY(bobCalls());
        const QString first = m_bed.phone->current_call_key();
        QVERIFY(m_bed.carol->invite("sip:alice@127.0.0.1"));
        QVERIFY(waitFor([&] { return m_bed.carol->lastStatusCode() != 0; }));
        QCOMPARE(m_bed.carol->lastStatusCode(), 486);
        QCOMPARE(m_bed.carol->lastReason(), LinphoneReasonBusy);

        const int incoming = m_bed.engine->findUpdate({{"state", "1"}}, m_bed.engine->findUpdate({{"call", first}}) + 1);
        QVERIFY(incoming >= 0);
        const QString second = m_bed.engine->updates()[incoming].value("call");
        QVERIFY(second != first);
        QVERIFY(waitForUpdate({{"call", second}, {"state", "14"}, {"special_message", ""}}, incoming) > incoming);
        QCOMPARE(m_bed.engine->incomingSignals(), 1);
        QCOMPARE(m_bed.phone->current_call_key(), first);
        QVERIFY(m_bed.phone->is_incoming_ringing());
        QVERIFY(answerAndTalk());
    }

    // How the engine ends a call, as the far side sees it: a ringing
    // incoming call is declined with the reason's SIP status; a call in
    // progress ends with a BYE. The sound of the end follows the reason.
    void hangupAndDecline_data()
    {
        QTest::addColumn<bool>("answered");
        QTest::addColumn<int>("reason");
        QTest::addColumn<int>("status");
        QTest::addColumn<QString>("sound");
        QTest::newRow("declined (call screens)") << false << 3 << 603 << "failed.wav 1";
        QTest::newRow("reception busy") << false << 17 << 484 << QString();
        QTest::newRow("reception hang-up") << false << 18 << 501 << QString();
        QTest::newRow("talking") << true << 3 << 0 << "hangup.wav 1";
    }

    void hangupAndDecline()
    {
        QFETCH(bool, answered);
        QFETCH(int, reason);
        QVERIFY(bobCalls());
        const QString key = m_bed.phone->current_call_key();
        if (answered)
            QVERIFY(answerAndTalk());
        m_bed.phone->set_hangup_task(reason);
        // A refused call ends in Error at its caller, a finished one in End.
        QVERIFY(waitFor([&] {
            return m_bed.bob->callStates().contains(LinphoneCallEnd) || m_bed.bob->callStates().contains(LinphoneCallError);
        }));
        QTEST(m_bed.bob->lastStatusCode(), "status");
        if (answered)
            QCOMPARE(m_bed.bob->lastReason(), LinphoneReasonNone);
        const int at = waitForUpdate({{"call", key}, {"state", "14"}, {"special_message", "current_call_released"}});
        QVERIFY(at >= 0);
        QTEST(m_soundAtUpdate[at], "sound");
    }

    // A call that cannot go out is reported to the caller of startCall.
    void startCallFailures()
    {
        QVERIFY(!m_bed.phone->startCall(nullptr));
        QVERIFY(m_bed.callAndTalk("bob", m_bed.bob.get()));
        // A consultation call needs the current call on hold.
        LinphoneAddress* carol = m_bed.phone->normalizeSipOrPhoneAddress("carol");
        QVERIFY(!m_bed.phone->set_attend_transfer_invite_task(carol));
        QVERIFY(TestEnv::readLog().contains("[SipPhone] startCall: the current call is not on hold"));
        m_bed.phone->set_hangup_task(3);
        QVERIFY(waitFor([&] { return m_bed.phone->check_curcall_is_end(); }));

        m_bed.engine->signOut();
        QVERIFY(waitFor([&] { return !m_bed.phone->get_default_account(); }));
        QVERIFY(!m_bed.phone->startCall(carol));
        QVERIFY(TestEnv::readLog().contains("[SipPhone] startCall: no SIP account"));
        linphone_address_unref(carol);
        QVERIFY(m_bed.carol->calls().isEmpty());
    }

    // Text from the service that would end a header line (the outbound
    // number, the account name the call's id is made of, the held call's id
    // a consultation call carries) never reaches an INVITE: that call is
    // refused before anything goes out, the log shows the text escaped, and
    // the same call with clean text then goes out with the usual headers.
    void unsafeHeaderValue_data()
    {
        QTest::addColumn<QString>("callout");
        QTest::addColumn<QString>("accountName");
        QTest::addColumn<QString>("heldCallId");
        const QString injected = "\r\nX-Injected: 1";
        QTest::newRow("outbound number") << "0501112222" + injected << "alice" << QString();
        QTest::newRow("account name, line feed only") << "0501112222" << "alice\nX-Injected: 1" << QString();
        QTest::newRow("held call's id") << QString() << "alice" << "svc-1" + injected;
    }

    void unsafeHeaderValue()
    {
        QFETCH(QString, callout);
        QFETCH(QString, accountName);
        QFETCH(QString, heldCallId);
        PeerCore* peer = m_bed.bob.get();
        if (heldCallId.isEmpty()) {
            m_bed.engine->setAccountValue("ai_sip_account_name", accountName);
            QVERIFY(!SipBed::dial(m_bed.phone, "bob", callout));
            QVERIFY(m_bed.phone->check_curcall_is_end());
            m_bed.engine->setAccountValue("ai_sip_account_name", "alice");
            QVERIFY(SipBed::dial(m_bed.phone, "bob", "0501112222"));
        } else {
            peer = m_bed.carol.get();
            QVERIFY(m_bed.callAndTalk("bob", m_bed.bob.get()));
            const QString key = m_bed.phone->current_call_key();
            QVERIFY(m_bed.phone->set_call_display_info(key, "bob", heldCallId));
            QVERIFY(m_bed.holdCurrentCall());
            QVERIFY(!SipBed::consult(m_bed.phone, "carol"));
            QVERIFY(m_bed.phone->transfer_call_key().isEmpty());
            QVERIFY(m_bed.phone->set_call_display_info(key, "bob", "svc-1"));
            QVERIFY(SipBed::consult(m_bed.phone, "carol"));
        }
        QVERIFY(waitFor([&] { return peer->callStates().contains(LinphoneCallIncomingReceived); }));
        // Only the clean call reached the peer.
        QCOMPARE(peer->calls().size(), 1);
        const QMap<QString, QString> got = peer->lastIncoming();
        QVERIFY(!got.contains("X-Injected"));
        if (heldCallId.isEmpty()) {
            QCOMPARE(got.value("AiPhoneNumber"), QStringLiteral("0501112222"));
            QVERIFY(QRegularExpression("^alice\\d{17}$").match(got.value("x-unique-id")).hasMatch());
        } else {
            QCOMPARE(got.value("x-unique-id"), QStringLiteral("svc-1"));
        }
        const QString log = TestEnv::readLog();
        QVERIFY(log.contains("\\nX-Injected: 1"));
        QVERIFY(!log.contains(QRegularExpression("[\r\n]X-Injected")));
    }

    // A directory name with a line break in it still reaches the other side,
    // the break shown as a blank, instead of a request that never arrives.
    void displayNameWithLineBreak()
    {
        LinphoneAddress* address = m_bed.phone->normalizeSipOrPhoneAddress("bob");
        QVERIFY(address);
        linphone_address_set_display_name(address, "山田\r\n太郎");
        const bool placed = m_bed.phone->startCall(address);
        linphone_address_unref(address);
        QVERIFY(placed);
        QVERIFY(waitFor([&] { return m_bed.bob->callStates().contains(LinphoneCallIncomingReceived); }));
        QCOMPARE(m_bed.bob->lastIncoming().value("To-display"), QStringLiteral("山田  太郎"));
    }

    // Attended transfer: bob (held) is handed to carol after a consultation
    // call. Carol, taking bob's call in its place, ends the consultation
    // call, and bob says the transfer is done: both slots end free, the
    // transfer is reported done once, and bob talks with carol.
    // A bob who leaves us as he dials carol, before a word of the transfer,
    // cannot be told from a caller who hangs up: the held call's end says
    // the caller has gone, the transfer is reported failed once, and the
    // consultation call stays until carol ends it. (A liblinphone 5.1
    // transferee only speaks once carol's side answers or rings.)
    void attendedTransfer_data()
    {
        QTest::addColumn<bool>("bobLeavesFirst");
        QTest::newRow("bob says it is done") << false;
        QTest::newRow("bob leaves before a word of it") << true;
    }

    void attendedTransfer()
    {
        QFETCH(bool, bobLeavesFirst);
        QVERIFY(m_bed.callAndTalk("bob", m_bed.bob.get()));
        const QString held = m_bed.phone->current_call_key();
        const QString uniqueId = m_bed.phone->call_info(held).uniqueId;
        QVERIFY(QRegularExpression("^alice\\d{17}$").match(uniqueId).hasMatch());
        QVERIFY(m_bed.holdCurrentCall());

        m_bed.carol->setAutoAnswer(true);
        QVERIFY(SipBed::consult(m_bed.phone, "carol", "加藤 京子"));
        const QString consultation = m_bed.phone->transfer_call_key();
        QVERIFY(!consultation.isEmpty() && consultation != held);
        QVERIFY(waitForUpdate({{"call", consultation}, {"state", "3"}, {"phonestatus", "転送発信中"}}) >= 0);
        QVERIFY(waitForUpdate({{"call", consultation}, {"phonestatus", "転送先通話中"}}) >= 0);
        // The consultation INVITE carries the held call's id and no caller number.
        QCOMPARE(m_bed.carol->lastIncoming().value("x-unique-id"), uniqueId);
        QVERIFY(!m_bed.carol->lastIncoming().contains("AiPhoneNumber"));

        // The transfer page in the call window tells the user in a box.
        BoxTexts boxes;
        const int before = m_bed.engine->updates().size();
        LinphoneCall* bobFirst = m_bed.bob->lastCall();
        m_bed.phone->set_attend_transfer_task();
        if (bobLeavesFirst) {
            // Only bob works until our held call has ended: carol does not
            // take his call meanwhile.
            const auto bobDials = [&] {
                return m_bed.bob->calls().size() == 2 &&
                       linphone_call_get_state(m_bed.bob->lastCall()) == LinphoneCallOutgoingProgress;
            };
            QVERIFY(SipBed::waitFor(bobDials, 10000, {m_bed.bob.get()}));
            linphone_call_terminate(bobFirst);
            QVERIFY(SipBed::waitFor([&] { return m_bed.phone->current_call_key().isEmpty(); }, 10000, {m_bed.bob.get()}));
            QCOMPARE(m_bed.phone->transfer_call_key(), consultation);
        }
        QVERIFY(waitFor([&] {
            return m_bed.phone->current_call_key().isEmpty() && m_bed.phone->transfer_call_key().isEmpty();
        }));
        const int heldEnd = m_bed.engine->waitForUpdate({{"call", held}, {"state", "14"}}, 10000, before);
        const int consultationEnd = m_bed.engine->waitForUpdate({{"call", consultation}, {"state", "14"}}, 10000, before);
        QVERIFY(heldEnd >= 0 && consultationEnd >= 0);
        QCOMPARE(heldEnd < consultationEnd, bobLeavesFirst);
        const auto updates = m_bed.engine->updates();
        QCOMPARE(updates[heldEnd].value("special_message"),
                 bobLeavesFirst ? "intransfer_current_call_released" : "current_call_released");
        QCOMPARE(updates[consultationEnd].value("special_message"),
                 bobLeavesFirst ? "current_call_released" : "transferCall_released");

        const QString outcome = bobLeavesFirst ? "transfer failed" : "transfer end";
        const int reported = waitForUpdate({{"special_message", outcome}}, before);
        QVERIFY(reported >= 0);
        QCOMPARE(m_bed.engine->updates()[reported].value("message"), QStringLiteral("加藤 京子"));
        QVERIFY(waitFor([&] {
            return m_bed.bob->callIn(LinphoneCallStreamsRunning) && m_bed.carol->callIn(LinphoneCallStreamsRunning);
        }));
        QCOMPARE(countUpdates({{"special_message", "transfer end"}}, before) +
                     countUpdates({{"special_message", "transfer failed"}}, before),
                 1);
        QCOMPARE(boxes.texts.contains(QStringLiteral("通話先が切断されました、これから転送処理できません。")), bobLeavesFirst);
    }

    // Blind transfer that the caller carries out: the library reports it
    // done, the call ends, and bob talks with carol. A line break in the
    // directory name does not keep the REFER from going out; the name is
    // reported with blanks in its place.
    void blindTransfer_data()
    {
        QTest::addColumn<QString>("name");
        QTest::addColumn<QString>("shown");
        QTest::newRow("plain name") << "加藤 京子" << "加藤 京子";
        QTest::newRow("name with a line break") << "加藤\r\n京子" << "加藤  京子";
    }

    void blindTransfer()
    {
        QFETCH(QString, name);
        QFETCH(QString, shown);
        QVERIFY(bobCalls());
        QVERIFY(answerAndTalk());
        const QString key = m_bed.phone->current_call_key();
        m_bed.carol->setAutoAnswer(true);
        SipBed::blindTransfer(m_bed.phone, "carol", name);

        const int done = waitForUpdate({{"special_message", "transfer end"}});
        QVERIFY(done >= 0);
        QCOMPARE(m_bed.engine->updates()[done].value("message"), shown);
        QVERIFY(waitForUpdate({{"call", key}, {"state", "14"}, {"special_message", "current_call_released"}}) >= 0);
        QVERIFY(waitFor([&] {
            return m_bed.bob->callIn(LinphoneCallStreamsRunning) && m_bed.carol->callIn(LinphoneCallStreamsRunning);
        }));
    }

    // Mute is the core's switch: the engine reports it as set, a second
    // toggle restores it, and it outlives the call into the next one.
    // (With file audio the library sends the file whatever the switch says,
    // so the far side cannot tell here; a sound card's capture is muted.)
    void microphoneMute()
    {
        QVERIFY(bobCalls());
        QVERIFY(answerAndTalk());
        QVERIFY(!m_bed.phone->isMicMute());
        m_bed.phone->toggleMicrophone();
        QVERIFY(m_bed.phone->isMicMute());
        m_bed.bob->terminateAll();
        QVERIFY(waitFor([&] { return m_bed.phone->check_curcall_is_end(); }));
        QVERIFY(bobCalls());
        QVERIFY(answerAndTalk());
        QVERIFY(m_bed.phone->isMicMute());
        m_bed.phone->toggleMicrophone();
        QVERIFY(!m_bed.phone->isMicMute());
    }

    // A transfer request ends with its call: after a blind transfer, a
    // later consultation call whose held caller hangs up is reported as
    // such, with no hang-up sound, and the consultation call that is left
    // ends as the last call.
    void transferRequestEndsWithItsCall()
    {
        QVERIFY(bobCalls());
        QVERIFY(answerAndTalk());
        m_bed.carol->setAutoAnswer(true);
        SipBed::blindTransfer(m_bed.phone, "carol");
        QVERIFY(waitForUpdate({{"special_message", "transfer end"}}) >= 0);
        QVERIFY(waitFor([&] { return m_bed.phone->check_curcall_is_end() && m_bed.carol->callIn(LinphoneCallStreamsRunning); }));
        m_bed.bob->terminateAll();
        m_bed.carol->terminateAll();
        QVERIFY(waitFor([&] {
            return !m_bed.bob->callIn(LinphoneCallStreamsRunning) && !m_bed.carol->callIn(LinphoneCallStreamsRunning);
        }));

        QVERIFY(bobCalls());
        QVERIFY(answerAndTalk());
        const QString held = m_bed.phone->current_call_key();
        QVERIFY(m_bed.holdCurrentCall());
        QVERIFY(SipBed::consult(m_bed.phone, "carol"));
        const QString consultation = m_bed.phone->transfer_call_key();
        QVERIFY(waitForUpdate({{"call", consultation}, {"phonestatus", "転送先通話中"}}) >= 0);
        // The transfer page in the call window tells the user in a box.
        BoxTexts boxes;
        const int before = m_bed.engine->updates().size();
        m_bed.bob->terminateAll();
        const int heldEnd = waitForUpdate({{"call", held}, {"state", "14"}}, before);
        QVERIFY(heldEnd >= 0);
        QCOMPARE(m_bed.engine->updates()[heldEnd].value("special_message"), QStringLiteral("intransfer_current_call_released"));
        QCOMPARE(m_soundAtUpdate[heldEnd], QStringLiteral("hold.wav -1"));
        QVERIFY(waitFor([&] { return !boxes.texts.isEmpty(); }));
        QCOMPARE(boxes.texts, QStringList{QStringLiteral("通話先が切断されました、これから転送処理できません。")});

        m_bed.phone->set_hangup_task(3);
        const Map last{{"call", consultation}, {"state", "14"}, {"special_message", "current_call_released"}};
        QVERIFY(waitForUpdate(last, heldEnd) >= 0);
        QVERIFY(m_bed.phone->check_curcall_is_end());
    }

    // A caller that refuses the REFER (603) stays connected: the engine sends
    // no BYE, reports the transfer failed, and the call goes on until the
    // caller hangs up.
    void blindTransferRefused()
    {
        Sipp sipp;
        QVERIFY(startSipp(sipp, "refer_refused.xml", {}));
        QVERIFY(waitFor([&] { return m_bed.phone->is_incoming_ringing(); }));
        const QString key = m_bed.phone->current_call_key();
        m_bed.phone->set_answer_task();
        QVERIFY(waitFor([&] { return m_bed.phone->is_current_call_streams_running(); }));

        SipBed::blindTransfer(m_bed.phone, "carol", "加藤 京子");
        const int failed = waitForUpdate({{"special_message", "transfer failed"}});
        QVERIFY(failed >= 0);
        QCOMPARE(m_bed.engine->updates()[failed].value("message"), QStringLiteral("加藤 京子"));
        QCOMPARE(m_bed.phone->current_call_key(), key);
        QVERIFY(m_bed.phone->is_current_call_streams_running());

        QVERIFY(waitFor([&] { return !sipp.isRunning(); }, 20000));
        QVERIFY2(sipp.exitCode() == 0, qPrintable(sipp.output()));
        const Map released{{"call", key}, {"state", "14"}, {"special_message", "current_call_released"}};
        QVERIFY(waitForUpdate(released, failed) >= 0);
        QCOMPARE(m_bed.engine->findUpdate({{"special_message", "transfer end"}}), -1);
        QVERIFY(m_bed.carol->calls().isEmpty());
    }

    // A caller that accepts the REFER (202, "100 Trying") and never says how
    // it went. Meanwhile the in-call page shows the transfer waiting (controls
    // off, "転送中"), a second request for the call sends nothing, and
    // hang-up hangs up (this caller never holds: within the engine's wait
    // for that hold). Left alone, the transfer counts as failed
    // when the engine's bound has passed, and hold and hang-up work again.
    // The caller's script checks each request on the wire.
    void transferWithoutOutcome_data()
    {
        QTest::addColumn<bool>("hangUpWhilePending");
        QTest::newRow("the bound passes") << false;
        QTest::newRow("hung up while pending") << true;
    }

    void transferWithoutOutcome()
    {
        QFETCH(bool, hangUpWhilePending);
        Sipp sipp;
        QVERIFY(startSipp(sipp, "refer_no_outcome.xml", {}));
        QVERIFY(waitFor([&] { return m_bed.phone->is_incoming_ringing(); }));
        m_bed.window->changeToOnCallView();
        auto* page = qobject_cast<OnCallView*>(m_bed.window->currentPage());
        QVERIFY(page && page->rootObject());
        m_bed.phone->set_answer_task();
        QVERIFY(waitFor([&] { return page->rootObject()->property("enableButton").toBool(); }));
        const QString key = m_bed.phone->current_call_key();

        QElapsedTimer sent;
        sent.start();
        SipBed::blindTransfer(m_bed.phone, "carol", "加藤 京子");
        QVERIFY(m_bed.phone->transfer_state(key).pending);
        emit m_bed.window->signal_callStateUpdate("refresh");
        QVERIFY(!page->rootObject()->property("enableButton").toBool());
        QVERIFY(page->rootObject()->property("transferPending").toBool());
        // The caller's script fails on a second REFER.
        SipBed::blindTransfer(m_bed.phone, "carol");
        QVERIFY(TestEnv::readLog().contains("[SipPhone] transfer ignored: one is pending for this call"));

        if (hangUpWhilePending) {
            QVERIFY(!waitFor([&] { return !m_bed.phone->transfer_state(key).pending; }, 500));
            page->slot_hangupbutton_click();
        } else {
            const int failed = waitForUpdate({{"special_message", "transfer failed"}}, 0, 15000);
            QVERIFY(failed >= 0);
            QVERIFY2(sent.elapsed() >= kShortTransferTimeout.count(), qPrintable(QString::number(sent.elapsed())));
            QCOMPARE(m_bed.engine->updates()[failed].value("message"), QStringLiteral("加藤 京子"));
            QVERIFY(waitFor([&] {
                return page->rootObject()->property("enableButton").toBool() &&
                       !page->rootObject()->property("transferPending").toBool();
            }));
            page->slot_pausebutton_click();
            QVERIFY(waitFor([&] { return m_bed.phone->iscurrentCallPaused() == 1; }));
            page->slot_hangupbutton_click();
        }
        QVERIFY(waitFor([&] { return !sipp.isRunning(); }, 20000));
        QVERIFY2(sipp.exitCode() == 0, qPrintable(sipp.output()));
        QVERIFY(waitForUpdate({{"call", key}, {"state", "14"}, {"special_message", "current_call_released"}}) >= 0);
        QCOMPARE(m_bed.engine->findUpdate({{"special_message", "transfer end"}}), -1);
        if (hangUpWhilePending)
            QCOMPARE(m_bed.engine->findUpdate({{"special_message", "transfer failed"}}), -1);
    }

    // A held caller that refuses the attended transfer (603), twice: the
    // attended-transfer page stays, offers "転送" again once the failure is
    // known (a second REFER goes out), and "キャンセル" then hands the caller
    // back, resumed.
    void attendedTransferRefused()
    {
        Sipp sipp;
        QVERIFY(startSipp(sipp, "attended_refused_twice.xml", {}));
        QVERIFY(waitFor([&] { return m_bed.phone->is_incoming_ringing(); }));
        m_bed.phone->set_answer_task();
        QVERIFY(waitFor([&] { return m_bed.phone->is_current_call_streams_running(); }));
        QVERIFY(m_bed.holdCurrentCall());
        m_bed.carol->setAutoAnswer(true);
        QVERIFY(SipBed::consult(m_bed.phone, "carol", "加藤 京子"));
        OnTransferView* page = nullptr;
        QVERIFY(waitFor([&] {
            page = qobject_cast<OnTransferView*>(m_bed.window->currentPage());
            return page && page->rootObject() && m_bed.phone->is_transfer_talking();
        }));
        for (int attempt = 0; attempt < 2; ++attempt) {
            const int before = m_bed.engine->updates().size();
            page->slot_transfer_click();
            QVERIFY(page->rootObject()->property("transferPending").toBool());
            const int failed = waitForUpdate({{"special_message", "transfer failed"}}, before);
            QVERIFY(failed >= 0);
            QCOMPARE(m_bed.engine->updates()[failed].value("message"), QStringLiteral("加藤 京子"));
            QVERIFY(waitFor([&] { return !page->rootObject()->property("transferPending").toBool(); }));
            QCOMPARE(m_bed.window->currentPage(), page);
        }
        page->slot_cancel_click();
        QVERIFY(waitFor([&] {
            return qobject_cast<OnCallView*>(m_bed.window->currentPage()) && m_bed.phone->iscurrentCallPaused() == 0;
        }));
        QCOMPARE(m_bed.carol->liveCalls(), 0);
        m_bed.phone->set_hangup_task(3);
        QVERIFY(waitFor([&] { return !sipp.isRunning(); }, 20000));
        QVERIFY2(sipp.exitCode() == 0, qPrintable(sipp.output()));
        QCOMPARE(m_bed.engine->findUpdate({{"special_message", "transfer end"}}), -1);
    }

    // A hold that crosses the hang-up of the same call, three calls in a
    // row each: the caller's re-INVITE reaching a call the client has just
    // ended, the client's own hold and hang-up in one pass, and a BYE that
    // leaves while the caller's re-INVITE is not acknowledged. The client
    // neither crashes nor keeps a call.
    void holdCrossingHangUp_data()
    {
        QTest::addColumn<QString>("scenario");
        QTest::addColumn<QString>("how");
        QTest::newRow("re-INVITE after our BYE") << "reinvite_across_bye.xml" << "hang up";
        QTest::newRow("hold and hang-up in one pass") << "hold_then_bye.xml" << "hold and hang up";
        QTest::newRow("BYE before the hold is done") << "reinvite_unacked_bye.xml" << "hang up when held";
    }

    void holdCrossingHangUp()
    {
        QFETCH(QString, scenario);
        QFETCH(QString, how);
        Sipp sipp;
        QVERIFY(startSipp(sipp, scenario, {"-m", "3", "-l", "1"}));
        for (int call = 0; call < 3; ++call) {
            QVERIFY(waitFor([&] { return m_bed.phone->is_incoming_ringing(); }));
            m_bed.phone->set_answer_task();
            QVERIFY(waitFor([&] { return m_bed.phone->is_current_call_streams_running(); }));
            if (how == "hang up when held")
                QVERIFY(waitFor([&] { return m_bed.phone->current_call_party().state == LinphoneCallPausedByRemote; }));
            if (how == "hold and hang up")
                m_bed.phone->set_pause_task();
            m_bed.phone->set_hangup_task(3);
            QVERIFY(waitFor([&] { return m_bed.phone->check_curcall_is_end(); }));
        }
        QVERIFY(waitFor([&] { return !sipp.isRunning(); }, 20000));
        QVERIFY2(sipp.exitCode() == 0, qPrintable(sipp.output()));
        QVERIFY(m_bed.phone->current_call_key().isEmpty());
    }

    // Hanging up right after a blind transfer went out, talking and with
    // the caller held, ten calls each. The caller (a liblinphone phone)
    // holds the call as it takes the REFER; here it takes the REFER only
    // once the hang-up has reached the engine, so without care its hold
    // would cross the BYE. The hang-up waits for that hold (each time, and
    // the caller's hold is through before the BYE reaches it): the client
    // neither crashes nor keeps the call, the BYE reaches the caller, and
    // the transfer is given up without an outcome box.
    void hangUpRightAfterTransfer_data()
    {
        QTest::addColumn<bool>("held");
        QTest::newRow("talking") << false;
        QTest::newRow("held") << true;
    }

    void hangUpRightAfterTransfer()
    {
        QFETCH(bool, held);
        const auto transferState = [this] {
            auto lock = m_bed.phone->lockCore();
            LinphoneCall* call = m_bed.phone->currentCall;
            return call ? linphone_call_get_transfer_state(call) : LinphoneCallIdle;
        };
        const char* waits = "[SipPhone] hang-up waits for the far end's hold";
        const int waitsBefore = TestEnv::readLog().count(waits);
        for (int call = 0; call < 10; ++call) {
            QVERIFY(bobCalls());
            QVERIFY(answerAndTalk());
            if (held)
                QVERIFY(m_bed.holdCurrentCall());
            const QString key = m_bed.phone->current_call_key();
            LinphoneCall* bobsCall = m_bed.bob->lastCall();
            const int before = m_bed.engine->updates().size();
            // The peers stay idle until the REFER is out and the hang-up
            // has been taken.
            SipBed::blindTransfer(m_bed.phone, "carol");
            QVERIFY(TestEnv::waitFor([&] { return transferState() != LinphoneCallIdle; }, 5000));
            {
                // bob answers the REFER (202) and holds (re-INVITE); the
                // hang-up is there before the engine reads either.
                auto idle = m_bed.phone->lockCore();
                m_bed.bob->iterate();
                m_bed.phone->set_hangup_call_task(key, 3);
            }
            QVERIFY(waitFor([&] { return PeerCore::isOver(bobsCall); }, 5000));
            QCOMPARE(linphone_call_get_state(bobsCall) == LinphoneCallError, false);
            const QList<LinphoneCallState> bobStates = m_bed.bob->statesOf(bobsCall);
            const int paused = bobStates.indexOf(LinphoneCallPaused);
            QVERIFY2(paused >= 0 && paused < bobStates.indexOf(LinphoneCallEnd),
                     qPrintable(QString("bob's call went through %1").arg(QDebug::toString(bobStates))));
            QVERIFY(waitForUpdate({{"call", key}, {"state", "14"}, {"special_message", "current_call_released"}}, before, 5000) >= 0);
            QVERIFY(m_bed.phone->check_curcall_is_end());
            QCOMPARE(m_bed.engine->findUpdate({{"special_message", "transfer failed"}}, before), -1);
            QCOMPARE(m_bed.engine->findUpdate({{"special_message", "transfer end"}}, before), -1);
            // bob's call to carol, as the REFER asked, is no business of the client's.
            m_bed.bob->terminateAll();
            QVERIFY(waitFor([&] { return m_bed.bob->liveCalls() == 0 && m_bed.carol->liveCalls() == 0; }));
        }
        const QString log = TestEnv::readLog();
        QCOMPARE(log.count(waits) - waitsBefore, 10);
        QVERIFY(log.count("[SipPhone] transfer given up: the call is hung up") >= 10);
        QVERIFY(!log.contains("[SipPhone] hang-up: no hold from the far end in time")); // the hold ended each wait
    }

    // The caller hangs up just as the user hands the call on: the engine
    // takes the BYE in the pass that would send the REFER. The transfer was
    // not carried out and is said so once; during a consultation call the
    // user is also told that the held caller has gone, and the consultation
    // call stays with the user.
    void callerHangsUpAsTransferIsPosted_data()
    {
        QTest::addColumn<bool>("attended");
        QTest::newRow("blind") << false;
        QTest::newRow("attended") << true;
    }

    void callerHangsUpAsTransferIsPosted()
    {
        QFETCH(bool, attended);
        QVERIFY(bobCalls());
        QVERIFY(answerAndTalk());
        const QString key = m_bed.phone->current_call_key();
        LinphoneCall* bobsCall = m_bed.bob->lastCall();
        QString consultation;
        if (attended) {
            QVERIFY(m_bed.holdCurrentCall());
            m_bed.carol->setAutoAnswer(true);
            QVERIFY(SipBed::consult(m_bed.phone, "carol", "加藤 京子"));
            consultation = m_bed.phone->transfer_call_key();
            QVERIFY(waitForUpdate({{"call", consultation}, {"phonestatus", "転送先通話中"}}) >= 0);
        }
        BoxTexts boxes;
        int port = 0;
        SipBed::engineContact(*m_bed.registrar, &port);
        QVERIFY(port != 0);
        const int before = m_bed.engine->updates().size();
        {
            // bob's BYE reaches the idle engine, whose next pass then finds
            // the transfer posted as well.
            auto idle = m_bed.phone->lockCore();
            linphone_call_terminate(bobsCall);
            m_bed.bob->iterate();
            QVERIFY(TestEnv::waitFor([&] { return SipBed::datagramWaiting(port); }, 5000));
            if (attended)
                m_bed.phone->set_attend_transfer_task();
            else
                SipBed::blindTransfer(m_bed.phone, "carol", "加藤 京子");
        }
        const int ended = waitForUpdate({{"call", key}, {"state", "14"}}, before);
        QVERIFY(ended >= 0);
        QCOMPARE(m_bed.engine->updates()[ended].value("special_message"),
                 attended ? QStringLiteral("intransfer_current_call_released") : QStringLiteral("current_call_released"));
        const int failed = waitForUpdate({{"special_message", "transfer failed"}}, before);
        QVERIFY(failed >= 0);
        QCOMPARE(m_bed.engine->updates()[failed].value("message"), QStringLiteral("加藤 京子"));
        if (attended) {
            // The transfer page tells the user; the consultation call is theirs.
            QVERIFY(waitFor([&] { return !boxes.texts.isEmpty(); }));
            QCOMPARE(boxes.texts, QStringList{QStringLiteral("通話先が切断されました、これから転送処理できません。")});
            QCOMPARE(m_bed.phone->transfer_call_key(), consultation);
            QVERIFY(m_bed.carol->callIn(LinphoneCallStreamsRunning));
            m_bed.phone->set_hangup_task(3);
            const Map last{{"call", consultation}, {"state", "14"}, {"special_message", "current_call_released"}};
            QVERIFY(waitForUpdate(last, before) >= 0);
        }
        QVERIFY(waitForUpdate({{"call", key}, {"state", "19"}}, before) >= 0);
        QVERIFY(m_bed.phone->check_curcall_is_end());
        QCOMPARE(countUpdates({{"special_message", "transfer failed"}}, before), 1);
        QCOMPARE(countUpdates({{"special_message", "transfer end"}}, before), 0);
        QCOMPARE(m_bed.carol->calls().size(), attended ? 1 : 0);
    }

    // A caller that takes the REFER (202) and hangs up: before it said
    // anything more, the transfer failed; once it has said it is trying,
    // the transfer was carried out (a transferee may leave before its last
    // word). Either is said once.
    void callerHangsUpAfterTakingTheRefer_data()
    {
        QTest::addColumn<QString>("scenario");
        QTest::addColumn<QString>("outcome");
        QTest::newRow("without a word") << "refer_then_bye.xml" << "transfer failed";
        QTest::newRow("after saying it is trying") << "refer_trying_then_bye.xml" << "transfer end";
    }

    void callerHangsUpAfterTakingTheRefer()
    {
        QFETCH(QString, scenario);
        QFETCH(QString, outcome);
        Sipp sipp;
        QVERIFY(startSipp(sipp, scenario, {}));
        QVERIFY(waitFor([&] { return m_bed.phone->is_incoming_ringing(); }));
        const QString key = m_bed.phone->current_call_key();
        m_bed.phone->set_answer_task();
        QVERIFY(waitFor([&] { return m_bed.phone->is_current_call_streams_running(); }));
        SipBed::blindTransfer(m_bed.phone, "carol", "加藤 京子");
        QVERIFY(waitFor([&] { return !sipp.isRunning(); }, 20000));
        QVERIFY2(sipp.exitCode() == 0, qPrintable(sipp.output()));
        QVERIFY(waitForUpdate({{"call", key}, {"state", "19"}}) >= 0);
        const int ended = m_bed.engine->findUpdate({{"call", key}, {"state", "14"}});
        QVERIFY(ended >= 0);
        QCOMPARE(m_bed.engine->updates()[ended].value("special_message"), QStringLiteral("current_call_released"));
        QCOMPARE(countUpdates({{"special_message", outcome}, {"message", "加藤 京子"}}), 1);
        QCOMPARE(countUpdates({{"special_message", "transfer end"}}) + countUpdates({{"special_message", "transfer failed"}}), 1);
    }

    // A blind transfer whose target answers well after the far end said it
    // is trying, later than a far end that says nothing is waited for: the
    // target's phone may ring as long as a colleague's does, and the
    // transfer is reported once, as done.
    void targetAnswersLate()
    {
        QVERIFY(bobCalls());
        QVERIFY(answerAndTalk());
        const QString key = m_bed.phone->current_call_key();
        QElapsedTimer posted;
        posted.start();
        SipBed::blindTransfer(m_bed.phone, "carol", "加藤 京子");
        QVERIFY(waitFor([&] { return m_bed.carol->callIn(LinphoneCallIncomingReceived) != nullptr; }));
        // Only the time passes here.
        waitFor([&] { return posted.elapsed() > kSilentBound.count() * 3 / 2; });
        QVERIFY(m_bed.phone->transfer_state(key).pending);
        linphone_call_accept(m_bed.carol->callIn(LinphoneCallIncomingReceived));
        const int done = waitForUpdate({{"special_message", "transfer end"}});
        QVERIFY(done >= 0);
        QCOMPARE(m_bed.engine->updates()[done].value("message"), QStringLiteral("加藤 京子"));
        QVERIFY(waitForUpdate({{"call", key}, {"state", "19"}}) >= 0);
        QCOMPARE(countUpdates({{"special_message", "transfer failed"}}), 0);
        QCOMPARE(countUpdates({{"special_message", "transfer end"}}), 1);
        QVERIFY(waitFor([&] {
            return m_bed.bob->callIn(LinphoneCallStreamsRunning) && m_bed.carol->callIn(LinphoneCallStreamsRunning);
        }));
    }

    // "caller" headers that are not a JSON object give empty fields (a parse
    // error leaves even the name empty) and no crash; the call can still be
    // declined.
    void malformedCallerHeader_data()
    {
        QTest::addColumn<QString>("caller");
        QTest::addColumn<QString>("name");
        QTest::addColumn<bool>("parseError");
        QTest::newRow("cut short") << "{\"name\":\"山田" << QString() << true;
        QTest::newRow("not JSON") << "<xml/>" << QString() << true;
        QTest::newRow("an array") << "[\"山田\",\"営業\"]" << "不明" << false;
        QTest::newRow("members not strings") << "{\"name\":7,\"organization\":null,\"number\":[1]}" << "不明" << false;
    }

    void malformedCallerHeader()
    {
        QFETCH(QString, caller);
        Sipp sipp;
        QVERIFY(startSipp(sipp, "caller_header.xml", {"-key", "caller", caller}));
        QVERIFY(waitFor([&] { return m_bed.phone->is_incoming_ringing(); }));
        const CallParty party = m_bed.phone->current_call_party();
        QTEST(party.caller.name, "name");
        QVERIFY(!party.key.isEmpty());
        for (const QString& field : {party.caller.organization, party.caller.number, party.caller.requests,
                                     party.caller.aiPhoneNumber, party.caller.scenarioName})
            QCOMPARE(field, QString());
        // A record that parsed names the caller, if only as "不明".
        QFETCH(QString, name);
        QCOMPARE(m_bed.phone->call_info(party.key).callerName, name.isEmpty() ? QStringLiteral("Sipp Caller") : name);
        QFETCH(bool, parseError);
        QCOMPARE(TestEnv::readLog().contains("[OnCallView::viewWillAppear] JSON parsing error"), parseError);

        m_bed.phone->set_hangup_task(3);
        QVERIFY(waitFor([&] { return !sipp.isRunning(); }, 20000));
        QVERIFY2(sipp.exitCode() == 0, qPrintable(sipp.output()));
    }
};

VAVEZIZ_TEST_MAIN(TestCalls)
#include "tst_calls.moc"
