#include "sip/peercore.h"

#include "sip/linphonesetup.h"
#include "sip/sipphone.h"
#include "support/testenv.h"

#include <QTime>

#include <mutex>

namespace {
// While a peer's core handles SIP traffic, the engine's core (on its own
// thread) must not: both would parse SDP with belle-sip's one parser object
// for the process, which is not safe on two threads at once.
std::unique_lock<std::recursive_mutex> engineIdle()
{
    SipPhone* engine = SipPhone::existingInstance();
    return engine ? engine->lockCore() : std::unique_lock<std::recursive_mutex>();
}

// liblinphone binds every UDP socket with SO_REUSEADDR, and Linux then hands
// out a port that another such socket holds, whether the kernel picks it
// (SIP, port 0) or the library does (media, at random): the two sockets share
// it and one of them never sees its datagrams, so a peer's REGISTER stays "in
// progress" for good. Each peer therefore takes ports no other party uses:
// below the ephemeral range, where the kernel picks for the engine, and clear
// of the engine's media ports (7078 on). A slot is one SIP port and a block of
// media ports (a core takes the first free even port of its block for each
// call). Another program on the same network (the demo, a test run outside
// its namespace) numbers its slots the same way, so a slot is taken only when
// nothing holds its ports and no other program has reserved it.
constexpr int kPortSlots = 40;
constexpr int kFirstSipPort = 20000;
constexpr int kFirstMediaPort = 22000;
constexpr int kMediaPortsPerSlot = 200;

// The lowest slot that nothing on the network holds and no program of the
// bed, this one included, has reserved; reserved for this process, or -1 when
// there is none.
int takePortSlot()
{
    for (int slot = 0; slot < kPortSlots; ++slot) {
        const int sip = kFirstSipPort + slot;
        const int media = kFirstMediaPort + slot * kMediaPortsPerSlot;
        if (!TestEnv::reservePort(sip))
            continue;
        if (TestEnv::udpPortFree(sip) && TestEnv::udpPortFree(media) && TestEnv::udpPortFree(media + 1))
            return slot;
        TestEnv::releasePort(sip);
    }
    return -1;
}

void releasePortSlot(int slot)
{
    if (slot >= 0)
        TestEnv::releasePort(kFirstSipPort + slot);
}

PeerCore* peerOf(LinphoneCore* lc)
{
    LinphoneCoreCbs* cbs = linphone_core_get_current_callbacks(lc);
    return cbs ? static_cast<PeerCore*>(linphone_core_cbs_get_user_data(cbs)) : nullptr;
}
} // namespace

PeerCore::PeerCore(const QString& user, const QString& password, const QString& dataDir)
    : m_user(user), m_password(password)
{
    // The engine makes its core on its own thread: the factory's folders and
    // the library's set-up of a new core are process-wide.
    const auto idle = engineIdle();
    LinphoneFactory* factory = linphone_factory_get();
    LinphoneSetup::prepareFactory(dataDir);
    m_core = linphone_factory_create_core_3(factory, nullptr, nullptr, nullptr);
    m_cbs = linphone_factory_create_core_cbs(factory);
    linphone_core_cbs_set_user_data(m_cbs, this);
    linphone_core_cbs_set_call_state_changed(m_cbs, &PeerCore::onCallState);
    linphone_core_cbs_set_registration_state_changed(m_cbs, &PeerCore::onRegistrationState);
    linphone_core_add_callbacks(m_core, m_cbs);

    m_slot = takePortSlot();
    if (m_slot < 0) {
        qWarning("PeerCore %s: every port slot is held; the peer is not started", qPrintable(user));
        return;
    }
    const int slot = m_slot;
    m_sipPort = kFirstSipPort + slot;
    LinphoneTransports* transports = linphone_factory_create_transports(factory);
    linphone_transports_set_udp_port(transports, m_sipPort);
    linphone_core_set_transports(m_core, transports);
    linphone_transports_unref(transports);
    linphone_core_set_audio_port(m_core, kFirstMediaPort + slot * kMediaPortsPerSlot);
    linphone_core_set_use_files(m_core, true);
    linphone_core_enable_video_capture(m_core, false);
    linphone_core_enable_video_display(m_core, false);
    m_started = linphone_core_start(m_core) == 0;
}

PeerCore::~PeerCore()
{
    linphone_core_remove_callbacks(m_core, m_cbs);
    for (LinphoneCall* call : m_calls)
        linphone_call_unref(call);
    {
        // Stopping waits for the answers to what the core still has in
        // flight, and handles them.
        const auto idle = engineIdle();
        linphone_core_stop(m_core);
    }
    if (m_proxy)
        linphone_proxy_config_unref(m_proxy);
    linphone_core_cbs_unref(m_cbs);
    linphone_core_unref(m_core);
    releasePortSlot(m_slot);
}

void PeerCore::iterate()
{
    const auto idle = engineIdle();
    linphone_core_iterate(m_core);
    ++m_iterations;
    m_lastIterated.start();
}

void PeerCore::registerAt(const QString& server)
{
    const QString host = server.section(':', 0, 0);
    LinphoneAddress* identity =
        linphone_factory_create_address(linphone_factory_get(), ("sip:" + m_user + "@" + host).toUtf8().constData());
    LinphoneAuthInfo* auth = linphone_auth_info_new(m_user.toUtf8().constData(), nullptr,
                                                    m_password.toUtf8().constData(), nullptr, nullptr, nullptr);
    linphone_core_add_auth_info(m_core, auth);
    linphone_auth_info_unref(auth);
    m_proxy = linphone_core_create_proxy_config(m_core);
    linphone_proxy_config_set_identity_address(m_proxy, identity);
    linphone_address_unref(identity);
    linphone_proxy_config_set_server_addr(m_proxy, server.toUtf8().constData());
    linphone_proxy_config_enable_register(m_proxy, true);
    // Longer than any test runs (the registrar grants it unless a test asks
    // for less): a peer that a test does not iterate for a while (a launch
    // of the client, a sipp script) must not lose its registration.
    linphone_proxy_config_set_expires(m_proxy, 3600);
    linphone_core_add_proxy_config(m_core, m_proxy);
    linphone_core_set_default_proxy_config(m_core, m_proxy);
}

void PeerCore::refreshRegistration()
{
    const auto idle = engineIdle();
    linphone_core_refresh_registers(m_core);
}

LinphoneRegistrationState PeerCore::registrationState() const
{
    return m_proxy ? linphone_proxy_config_get_state(m_proxy) : LinphoneRegistrationNone;
}

LinphoneCall* PeerCore::invite(const QString& uri, const QMap<QByteArray, QByteArray>& headers)
{
    LinphoneCallParams* params = linphone_core_create_call_params(m_core, nullptr);
    for (auto it = headers.cbegin(); it != headers.cend(); ++it)
        linphone_call_params_add_custom_header(params, it.key().constData(), it.value().constData());
    LinphoneAddress* to = linphone_factory_create_address(linphone_factory_get(), uri.toUtf8().constData());
    LinphoneCall* call = to ? linphone_core_invite_address_with_params(m_core, to, params) : nullptr;
    if (to)
        linphone_address_unref(to);
    linphone_call_params_unref(params);
    return call;
}

bool PeerCore::isOver(LinphoneCall* call)
{
    const LinphoneCallState s = linphone_call_get_state(call);
    return s == LinphoneCallEnd || s == LinphoneCallError || s == LinphoneCallReleased;
}

int PeerCore::liveCalls() const
{
    int live = 0;
    for (LinphoneCall* call : m_calls)
        live += !isOver(call);
    return live;
}

LinphoneCall* PeerCore::callIn(LinphoneCallState state) const
{
    for (LinphoneCall* call : m_calls) {
        if (linphone_call_get_state(call) == state)
            return call;
    }
    return nullptr;
}

void PeerCore::terminateAll()
{
    linphone_core_terminate_all_calls(m_core);
}

void PeerCore::onRegistrationState(LinphoneCore* lc, LinphoneProxyConfig*, LinphoneRegistrationState state,
                                   const char* message)
{
    if (PeerCore* peer = peerOf(lc))
        peer->m_registrationTrail << QStringLiteral("%1 %2 @%3")
                                         .arg(int(state))
                                         .arg(QString::fromUtf8(message ? message : ""))
                                         .arg(QTime::currentTime().toString(QStringLiteral("hh:mm:ss.zzz")));
}

void PeerCore::onCallState(LinphoneCore* lc, LinphoneCall* call, LinphoneCallState state, const char*)
{
    PeerCore* peer = peerOf(lc);
    if (!peer)
        return;
    peer->m_callStates << state;
    if (!peer->m_calls.contains(call)) {
        linphone_call_ref(call);
        peer->m_calls << call;
    }
    peer->m_statesOf[call] << state;
    if (state == LinphoneCallIncomingReceived) {
        peer->m_lastIncoming.clear();
        const LinphoneCallParams* params = linphone_call_get_remote_params(call);
        for (const QString& name : InspectedHeaders) {
            const QByteArray header = name.toUtf8();
            const char* value = params ? linphone_call_params_get_custom_header(params, header.constData()) : nullptr;
            if (value)
                peer->m_lastIncoming[name] = QString::fromUtf8(value);
        }
        const LinphoneAddress* to = linphone_call_get_to_address(call);
        const char* display = linphone_address_get_display_name(to);
        peer->m_lastIncoming["To-display"] = display ? QString::fromUtf8(display) : QString();
        peer->m_lastIncoming["To"] = QString::fromUtf8(linphone_address_get_username(to)) + u'@' +
                                     QString::fromUtf8(linphone_address_get_domain(to));
        if (peer->m_autoAnswer)
            linphone_call_accept(call);
    }
    if (state == LinphoneCallEnd || state == LinphoneCallError) {
        peer->m_lastReason = linphone_call_get_reason(call);
        peer->m_lastStatusCode = linphone_error_info_get_protocol_code(linphone_call_get_error_info(call));
    }
}
