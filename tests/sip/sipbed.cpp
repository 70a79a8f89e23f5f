/*
 * Helpers that build SIP tests around the client's engine. They provide a polling wait that also
 * drives peer cores and the Qt event loop, peers and an engine registered at the Registrar's port,
 * calls and transfers built from engine addresses, sipp aimed at the engine's registered contact,
 * and a look at UDP sockets through /proc/net. EngineHarness owns a settings store, writes the
 * account the engine reads, and puts an environment on SipPhone before instance() creates the
 * engine. It records the registration states and call updates the engine signals, so waits can
 * search them from a position onward. CallBed joins these for a call test, and its stop() releases
 * the engine before the peers and the window.
 */
#include "sip/sipbed.h"

#include "app/platform.h"
#include "settings/settingdata.h"
#include "sip/peercore.h"
#include "sip/sipp.h"
#include "sip/sipphone.h"
#include "support/testenv.h"
#include "views/call/popupwindow.h"

#include <QCoreApplication>
#include <QFile>
#include <QRegularExpression>

#include <cstdio>

namespace SipBed {
bool waitFor(const std::function<bool()>& pred, int ms, std::initializer_list<PeerCore*> peers)
{
    // On each poll, every peer is iterated, then events are processed for up to 10 ms, then pred
    // is checked. How often polls run is up to TestEnv::waitFor.
    return TestEnv::waitFor(
        [&] {
            for (PeerCore* peer : peers)
                peer->iterate();
            // What the peers' traffic set off in the engine reaches this
            // thread before pred looks.
            QCoreApplication::processEvents(QEventLoop::AllEvents, 10);
            return pred();
        },
        ms);
}

std::unique_ptr<PeerCore> registeredPeer(const QString& user, const QString& password)
{
    // The folder is named after the user, so peers with different names never share one.
    auto peer = std::make_unique<PeerCore>(user, password, TestEnv::root() + "/peer-" + user);
    // Host and bedPort() are what a Registrar uses by default; a registrar on another port would
    // not see this peer.
    peer->registerAt(QString::fromLatin1(Registrar::Host) + ":" + QString::number(Registrar::bedPort()));
    return peer;
}

bool startBenchBed(Registrar& registrar)
{
    // The data folders are made whether or not kamailio then starts.
    Platform::ensureDataDirs();
    if (registrar.start())
        return true;
    std::fprintf(stderr, "kamailio did not start (run inside tests/tools/in-netns.sh)\n");
    return false;
}

SipPhone* registeredEngine(std::initializer_list<PeerCore*> peers, int ms)
{
    SipPhone* phone = SipPhone::existingInstance();
    // Checked on each poll: every peer must be registered, and so must the engine's current state.
    const auto registered = [&] {
        for (PeerCore* peer : peers)
            if (peer->registrationState() != LinphoneRegistrationOk)
                return false;
        return phone->get_registration_state() == LinphoneRegistrationOk;
    };
    // With no engine, the wait is skipped and the warning shows engine -1.
    if (phone && waitFor(registered, ms, peers))
        return phone;
    qWarning("not registered in time: %s, engine %d", qPrintable(standing(peers)),
             phone ? int(phone->get_registration_state()) : -1);
    return nullptr;
}

QString standing(std::initializer_list<PeerCore*> peers)
{
    QStringList states;
    // Example: "bob 2 (…; run 40 times, last 15 ms ago)", with ", core not started" after the
    // state when the core failed.
    for (PeerCore* peer : peers)
        states << QStringLiteral("%1 %2%3 (%4; run %5 times, last %6 ms ago)")
                      .arg(peer->user())
                      .arg(peer->registrationState())
                      .arg(peer->started() ? QString() : QStringLiteral(", core not started"))
                      .arg(peer->registrationTrail().join(QStringLiteral("; ")))
                      .arg(peer->iterations())
                      .arg(peer->msSinceIterated());
    QStringList shared;
    for (int port : sharedUdpPorts())
        shared << QString::number(port);
    // Added only when some port has more than one socket.
    if (!shared.isEmpty())
        states << QStringLiteral("UDP ports held by two sockets: ") + shared.join(u' ');
    return states.join(QStringLiteral(", "));
}

QMap<QString, QString> callUsers()
{
    // These passwords match the ones CallBed::start gives registeredPeer and signIn.
    return {{"alice", "secret"}, {"bob", "bob-pw"}, {"carol", "carol-pw"}, {"dave", "dave-pw"}};
}

QMap<QString, QString> clientAccounts()
{
    return {{"Terms_Alert", "true"},
            {"ai_account_login", "true"},
            {"ai_app_version", "1.1.8"},
            {"ai_sip_server_addr", Registrar::Host},
            {"ai_sip_port_number", QString::number(Registrar::bedPort())},
            {"ai_sip_account_name", "alice"},
            {"ai_sip_account_pw", "secret"},
            {"ai_outline_phone_number_count", "1"},
            {"ai_outline_phone_number_0_key", "0501112222"},
            {"ai_outline_phone_number_0_value", "受付"}};
}

namespace {
// The address the engine makes of `user`, shown as `displayName` when given
// (null when it makes none); the caller unrefs it.
LinphoneAddress* addressOf(SipPhone* phone, const QString& user, const QString& displayName)
{
    // The display name is set only when an address came back and a name is given.
    LinphoneAddress* address = phone->normalizeSipOrPhoneAddress(user);
    if (address && !displayName.isEmpty())
        linphone_address_set_display_name(address, displayName.toUtf8().constData());
    return address;
}
} // namespace

bool dial(SipPhone* phone, const QString& user, const QString& callout)
{
    LinphoneAddress* address = addressOf(phone, user, QString());
    if (!address)
        return false;
    if (!callout.isEmpty())
        linphone_address_set_header(address, "callout_number", callout.toUtf8().constData());
    const bool placed = phone->startCall(address);
    // The address is released after startCall whatever it answered.
    linphone_address_unref(address);
    return placed;
}

bool consult(SipPhone* phone, const QString& user, const QString& displayName)
{
    LinphoneAddress* address = addressOf(phone, user, displayName);
    if (!address)
        return false;
    const bool placed = phone->set_attend_transfer_invite_task(address);
    linphone_address_unref(address);
    return placed;
}

QString engineContact(const Registrar& registrar, int* port)
{
    const QStringList contacts = registrar.contacts("alice");
    const QString contact =
        contacts.size() == 1 ? QString(contacts.first()).remove(QRegularExpression("^<|>$")) : QString();
    const QRegularExpressionMatch m = QRegularExpression(":(\\d+)").match(contact.section('@', 1));
    if (port)
        *port = m.hasMatch() ? m.captured(1).toInt() : 0;
    return contact;
}

int sippPort()
{
    // Worked out once per process, like bedPort().
    static const int port = TestEnv::listenPort(5070);
    return port;
}

bool callFromSipp(Sipp& sipp, const Registrar& registrar, const QString& scenario, const QStringList& args,
                  int timeLimitS)
{
    int port = 0;
    const QString contact = engineContact(registrar, &port);
    // Port 0 covers both no single contact and a contact without a port.
    if (port == 0)
        return false;
    // The ruri key carries the contact, the caller's args follow, and the engine's address comes
    // last as sipp's remote host.
    return sipp.start(scenario, sippPort(),
                      QStringList{"-key", "ruri", contact} + args + QStringList{"127.0.0.1:" + QString::number(port)},
                      timeLimitS);
}

namespace {
// One row of a /proc/net UDP table.
struct UdpSocket
{
    int port = 0;
    qint64 queued = 0; // bytes waiting to be read
};

// The UDP sockets of this host (the test's network namespace), IPv4 and IPv6.
QList<UdpSocket> udpSockets()
{
    QList<UdpSocket> sockets;
    // Lines of "sl local_address rem_address st tx_queue:rx_queue ...", the
    // port and the queues in hexadecimal.
    for (const char* table : {"/proc/net/udp", "/proc/net/udp6"}) {
        QFile file(QString::fromLatin1(table));
        if (!file.open(QIODevice::ReadOnly))
            continue;
        const QList<QByteArray> lines = file.readAll().split('\n');
        // Starts at 1 to skip the header line. The empty line after the last newline has fewer
        // than 5 fields and is skipped.
        for (qsizetype i = 1; i < lines.size(); ++i) {
            const QList<QByteArray> fields = lines[i].simplified().split(' ');
            if (fields.size() < 5)
                continue;
            // fields[1] is the local address, and its hexadecimal port after the colon, 13C4, is
            // 5060. fields[4] is "tx_queue:rx_queue", and the receive queue is read.
            sockets.append({fields[1].split(':').value(1).toInt(nullptr, 16),
                            fields[4].split(':').value(1).toLongLong(nullptr, 16)});
        }
    }
    return sockets;
}
} // namespace

bool datagramWaiting(int port)
{
    for (const UdpSocket& socket : udpSockets()) {
        // Any socket on that port counts, in either table.
        if (socket.port == port && socket.queued > 0)
            return true;
    }
    return false;
}

QList<int> sharedUdpPorts()
{
    QMap<int, int> holders;
    // Sockets are counted per port, IPv4 and IPv6 together.
    for (const UdpSocket& socket : udpSockets())
        ++holders[socket.port];
    QList<int> shared;
    for (auto it = holders.cbegin(); it != holders.cend(); ++it) {
        if (it.value() > 1)
            shared << it.key();
    }
    return shared;
}

void blindTransfer(SipPhone* phone, const QString& user, const QString& displayName)
{
    LinphoneAddress* address = addressOf(phone, user, displayName);
    // The address is passed even when it is null; it is released only when it exists.
    phone->set_blind_transfer_invite_task(address);
    if (address)
        linphone_address_unref(address); // the engine holds its own reference
}
} // namespace SipBed

CallBed::CallBed() = default;

CallBed::~CallBed()
{
    stop();
}

bool CallBed::startRegistrar()
{
    // Made before the logger check, so when that check fails the registrar exists but is not
    // started. Expiry stays at the default 3600 s.
    registrar = std::make_unique<Registrar>(SipBed::callUsers());
    if (!TestEnv::useLogger()) {
        qWarning("the client's data folders cannot be made");
        return false;
    }
    return registrar->start();
}

bool CallBed::start(const std::function<void(SipPhone*)>& started, std::chrono::milliseconds transferTimeout,
                    std::chrono::milliseconds ringTimeout)
{
    // What a start that failed left (its test's cleanup does not run).
    stop();
    // The store is reset before EngineHarness makes its SettingData.
    TestEnv::freshStore();
    window = std::make_unique<PopupWindow>();
    // Made before the engine, but they only register while waits iterate them.
    bob = SipBed::registeredPeer("bob", "bob-pw");
    carol = SipBed::registeredPeer("carol", "carol-pw");
    engine = std::make_unique<EngineHarness>();
    engine->signIn("alice", "secret");
    // Both must come before engine->start(), which reads them into the environment.
    engine->setCallWindow(window.get());
    engine->setTransferTimeout(transferTimeout, ringTimeout);
    phone = engine->start();
    // Runs before any wait, so slots connected here see every registration state.
    if (started)
        started(phone);
    // First waits up to 10 s for the engine to report registered while iterating the peers. Only
    // then does it wait, 10 s by default, for both peers.
    const bool ready =
        engine->waitForState(LinphoneRegistrationOk, 10000, 0, {bob.get(), carol.get()}) && waitFor([this] {
            return bob->registrationState() == LinphoneRegistrationOk &&
                   carol->registrationState() == LinphoneRegistrationOk;
        });
    if (!ready)
        qWarning("not registered: engine states %s, %s",
                 qPrintable(QString::number(engine->states().value(0, -1)) + ".." +
                            QString::number(engine->states().value(engine->states().size() - 1, -1))),
                 qPrintable(SipBed::standing({bob.get(), carol.get()})));
    return ready;
}

void CallBed::stop()
{
    // The phone pointer belongs to the released engine, so it is cleared right after. The window
    // goes last because the engine's environment returns it.
    engine.reset();
    phone = nullptr;
    bob.reset();
    carol.reset();
    window.reset();
}

bool CallBed::waitFor(const std::function<bool()>& pred, int ms)
{
    return SipBed::waitFor(pred, ms, {bob.get(), carol.get()});
}

bool CallBed::callAndTalk(const QString& user, PeerCore* peer)
{
    // Set before dialing, so the peer answers as soon as the INVITE arrives.
    peer->setAutoAnswer(true);
    return SipBed::dial(phone, user) && waitFor([&] {
               // Both ends must reach streams running; a call held on one side alone does not
               // count.
               return phone->is_current_call_streams_running() && peer->callIn(LinphoneCallStreamsRunning);
           });
}

bool CallBed::holdCurrentCall()
{
    phone->set_pause_task();
    return waitFor([this] { return phone->iscurrentCallPaused() == 1; });
}

EngineHarness::EngineHarness(const QString& dataDir) : m_settings(std::make_unique<SettingData>()), m_dataDir(dataDir)
{
}

EngineHarness::~EngineHarness()
{
    release();
}

void EngineHarness::signIn(const QString& user, const QString& password, const QString& host, const QString& port)
{
    // Only the sign-in keys are overwritten; other keys already in the store, such as those from
    // setAccountValue, stay.
    QMap<QString, QString> accounts = m_settings->get_accounts();
    accounts["ai_account_login"] = "true";
    accounts["ai_account_name"] = AccountName;
    accounts["ai_sip_server_addr"] = host;
    accounts["ai_sip_port_number"] = port;
    accounts["ai_sip_account_name"] = user;
    accounts["ai_sip_account_pw"] = password;
    m_settings->save_accounts(accounts);
}

void EngineHarness::signOut()
{
    setAccountValue("ai_account_login", "false");
    // Without an engine only the flag is stored.
    if (m_phone)
        m_phone->set_redo_registration_task();
}

void EngineHarness::setAccountValue(const QString& key, const QString& value)
{
    QMap<QString, QString> accounts = m_settings->get_accounts();
    accounts[key] = value;
    m_settings->save_accounts(accounts);
}

SipPhone* EngineHarness::start()
{
    SipPhone::Environment env;
    env.settings = m_settings.get();
    env.dataDir = m_dataDir;
    env.beforeStart = [this](SipPhone* phone) {
        // Connected before the engine starts, so even its first registration state is recorded.
        // With this as the context object, the slots go with the harness.
        connect(phone, &SipPhone::signal_registration_state, this, [this](int state, const QString& userId) {
            m_states << state;
            m_userIds << userId;
        });
        connect(phone, &SipPhone::signal_LinphoneCallUpdate, this,
                [this](const QMap<QString, QString>& map) { m_updates << map; });
        connect(phone, &SipPhone::signal_call_incoming, this, [this] { ++m_incoming; });
        connect(phone, &SipPhone::signal_call_outcoming, this, [this] { ++m_outgoing; });
    };
    if (m_callWindow) {
        PopupWindow* window = m_callWindow;
        env.callWindow = [window] { return window; };
    }
    // The hook is copied now, so a later setCoreHook does not reach this engine.
    env.configureCore = [hook = m_coreHook](LinphoneCore* core) {
        linphone_core_set_use_files(core, true);
        if (hook)
            hook(core);
    };
    // Only non-zero timeouts go into the environment; otherwise it keeps the engine's own.
    if (m_transferTimeout.count() > 0)
        env.transferTimeout = m_transferTimeout;
    if (m_transferRingTimeout.count() > 0)
        env.transferRingTimeout = m_transferRingTimeout;
    // The environment has to be in place before instance() creates the engine.
    SipPhone::setEnvironment(env);
    m_phone = SipPhone::instance();
    return m_phone;
}

void EngineHarness::release()
{
    // Releasing twice, or before start(), does nothing.
    if (!m_phone)
        return;
    SipPhone::release_instance();
    m_phone = nullptr;
}

bool EngineHarness::waitForCore(int ms)
{
    return m_phone && SipBed::waitFor([this] { return m_phone->isCoreReady(); }, ms);
}

bool EngineHarness::waitForState(int state, int ms, int from, std::initializer_list<PeerCore*> peers)
{
    // Searching from a position skips older reports: with from = states().size() taken before an
    // action, only states reported after it count.
    return SipBed::waitFor([&] { return m_states.indexOf(state, from) >= 0; }, ms, peers);
}

int EngineHarness::findUpdate(const QMap<QString, QString>& match, int from) const
{
    // An empty match gives `from` itself when an update exists there, otherwise -1.
    for (int i = from; i < m_updates.size(); ++i) {
        bool all = true;
        for (auto it = match.cbegin(); it != match.cend() && all; ++it)
            all = m_updates[i].contains(it.key()) && m_updates[i].value(it.key()) == it.value();
        if (all)
            return i;
    }
    return -1;
}

int EngineHarness::waitForUpdate(const QMap<QString, QString>& match, int ms, int from,
                                 std::initializer_list<PeerCore*> peers)
{
    int at = -1;
    // What waitFor returns is not needed: `at` stays -1 unless a match was found.
    SipBed::waitFor([&] { return (at = findUpdate(match, from)) >= 0; }, ms, peers);
    return at;
}
