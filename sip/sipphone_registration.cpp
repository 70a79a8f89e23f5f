#include "sip/sipphone.h"
#include "sip/sipphone_p.h"

#include "app/mainwindow.h"
#include "app/utility.h"

#include <algorithm>
#include <utility>

using namespace SipPhonePrivate;

namespace {
// How long an old account may take to be unregistered before it is dropped
// all the same (a registrar that no longer answers).
constexpr int kRetireWaitMs = 10000;

bool isInCore(LinphoneCore* core, LinphoneProxyConfig* cfg)
{
    for (const bctbx_list_t* it = linphone_core_get_proxy_config_list(core); it; it = bctbx_list_next(it)) {
        if (bctbx_list_get_data(it) == cfg)
            return true;
    }
    return false;
}

// sip:<user>@<host>:<port>;Identifier:<machine id>, made with the address
// setters so that no stored value can change the shape of the URI. Null when
// the parts do not survive a round trip through text (a host with blanks or
// a port of its own, for instance).
LinphoneAddress* makeIdentity(const QString& user, const QString& host, int port)
{
    LinphoneAddress* address = linphone_factory_create_address(linphone_factory_get(), "sip:user@localhost");
    if (!address)
        return nullptr;
    const QByteArray userBytes = user.toUtf8();
    const QByteArray hostBytes = host.toUtf8();
    linphone_address_set_username(address, userBytes.constData());
    linphone_address_set_domain(address, hostBytes.constData());
    linphone_address_set_port(address, port);
    const QByteArray param = "Identifier:" + Utility::generateMachineIdentifier().toLatin1();
    linphone_address_set_uri_param(address, param.constData(), nullptr);

    char* text = linphone_address_as_string(address);
    LinphoneAddress* parsed = text ? linphone_address_new(text) : nullptr;
    bctbx_free(text);
    const bool same = parsed && fromLibrary(linphone_address_get_username(parsed)) == user &&
                      fromLibrary(linphone_address_get_domain(parsed)) == host &&
                      linphone_address_get_port(parsed) == port &&
                      linphone_address_has_uri_param(parsed, param.constData());
    if (parsed)
        linphone_address_unref(parsed);
    if (!same) {
        linphone_address_unref(address);
        return nullptr;
    }
    return address;
}
} // namespace

void SipPhone::registration()
{
    Guard guard(m_coreLock);
    const QMap<QString, QString> acc = accounts();
    if (!m_coreStarted) {
        reportRegistration(LinphoneRegistrationFailed, "the SIP core is not running");
        return;
    }
    if (acc.value("ai_account_login") != QLatin1String("true"))
        return; // signed out: nothing to register
    QStringList missing;
    for (const char* key : {"ai_sip_server_addr", "ai_sip_port_number", "ai_sip_account_name", "ai_sip_account_pw"}) {
        if (acc.value(key).isEmpty())
            missing << key;
    }
    if (!missing.isEmpty()) {
        reportRegistration(LinphoneRegistrationFailed, "missing " + missing.join(", "));
        return;
    }
    const QString host = acc.value("ai_sip_server_addr");
    const QString portText = acc.value("ai_sip_port_number");
    const QString user = acc.value("ai_sip_account_name");
    bool portOk = false;
    const int port = portText.toInt(&portOk);
    if (!portOk || port < 1 || port > 65535) {
        reportRegistration(LinphoneRegistrationFailed, "invalid port " + portText);
        return;
    }

    if (proxyConfig)
        linphone_proxy_config_unref(proxyConfig);
    proxyConfig = linphone_core_create_proxy_config(core);
    LinphoneAddress* identity = makeIdentity(user, host, port);
    if (!identity) {
        reportRegistration(LinphoneRegistrationFailed, "no SIP address for " + user + " at " + host + ":" + portText);
        return;
    }
    const QByteArray server = (host + ":" + portText).toUtf8();
    linphone_proxy_config_set_identity_address(proxyConfig, identity);
    if (linphone_proxy_config_set_server_addr(proxyConfig, server.constData()) != 0) {
        linphone_address_unref(identity);
        reportRegistration(LinphoneRegistrationFailed, "invalid server address " + QString::fromUtf8(server));
        return;
    }
    const QByteArray password = acc.value("ai_sip_account_pw").toUtf8();
    LinphoneAuthInfo* auth = linphone_auth_info_new(linphone_address_get_username(identity), nullptr,
                                                    password.constData(), nullptr, nullptr, nullptr);
    linphone_address_unref(identity);
    // Only this account's credentials and proxy remain.
    linphone_core_clear_all_auth_info(core);
    linphone_core_clear_proxy_config(core);
    linphone_core_add_auth_info(core, auth);
    linphone_auth_info_unref(auth);
    linphone_proxy_config_set_expires(proxyConfig, 60);
    linphone_proxy_config_enable_register(proxyConfig, true);
    if (linphone_core_add_proxy_config(core, proxyConfig) != 0) {
        reportRegistration(LinphoneRegistrationFailed, "the SIP core refused the proxy configuration");
        return;
    }
    linphone_core_set_default_proxy_config(core, proxyConfig);
    init_sound_devices();
    // Sends the REGISTER now rather than at the next pass.
    linphone_core_iterate(core);
}

void SipPhone::redo_registration()
{
    const bool posted = redoRegistrationTask.exchange(false);
    if (!posted && !m_registrationPending)
        return;
    Guard guard(m_coreLock);
    if (posted) {
        retireAccounts();
        m_registrationPending = true;
    }
    settleRetiring();
    // The old account must be gone from the registrar first: the same user
    // signing in again registers the same contact, which its late
    // unregistration would otherwise remove.
    if (!m_retiring.isEmpty())
        return;
    m_registrationPending = false;
    const bool cleared = std::exchange(m_retiredAny, false);
    if (!m_coreStarted || accounts().value("ai_account_login") == QLatin1String("true"))
        registration();
    else if (cleared)
        emitRegistrationState(LinphoneRegistrationCleared);
}

// Every account of the core starts on its way out; from now on the status
// follows only the account that registers next.
void SipPhone::retireAccounts()
{
    // Nothing is registered for the account now signed in until it reports.
    m_registrationState = LinphoneRegistrationNone;
    if (proxyConfig) {
        // Its reference moves to the list; one never added needs no more.
        if (core && isInCore(core, proxyConfig))
            m_retiring.append({proxyConfig, QDeadlineTimer(kRetireWaitMs), false});
        else
            linphone_proxy_config_unref(proxyConfig);
        proxyConfig = nullptr;
    }
    if (!core || !m_coreStarted)
        return;
    for (const bctbx_list_t* it = linphone_core_get_proxy_config_list(core); it; it = bctbx_list_next(it)) {
        auto* cfg = static_cast<LinphoneProxyConfig*>(bctbx_list_get_data(it));
        const bool known = std::any_of(m_retiring.cbegin(), m_retiring.cend(),
                                       [cfg](const Retiring& r) { return r.cfg == cfg; });
        if (!known)
            m_retiring.append({linphone_proxy_config_ref(cfg), QDeadlineTimer(kRetireWaitMs), false});
    }
    m_retiredAny = m_retiredAny || !m_retiring.isEmpty();
    linphone_core_set_default_proxy_config(core, nullptr);
}

// One look at each account on its way out. A REGISTER in flight cannot be
// called back: it is let finish; a registered account is unregistered; one
// that is no longer registered is removed. A registrar that stops answering
// holds the next account back only for a bounded time.
void SipPhone::settleRetiring()
{
    for (int i = 0; i < m_retiring.size();) {
        Retiring& r = m_retiring[i];
        const LinphoneRegistrationState state = linphone_proxy_config_get_state(r.cfg);
        bool gone = state == LinphoneRegistrationNone || state == LinphoneRegistrationCleared ||
                    state == LinphoneRegistrationFailed;
        if (state == LinphoneRegistrationOk && !r.unregistering) {
            linphone_proxy_config_edit(r.cfg);
            linphone_proxy_config_enable_register(r.cfg, false);
            linphone_proxy_config_done(r.cfg);
            r.unregistering = true;
        }
        if (!gone && r.deadline.hasExpired()) {
            MainWindow::log(QString("[SipPhone] registration: the old account was not unregistered within %1 s")
                                .arg(kRetireWaitMs / 1000),
                            2);
            gone = true;
        }
        if (!gone) {
            ++i;
            continue;
        }
        if (isInCore(core, r.cfg))
            linphone_core_remove_proxy_config(core, r.cfg);
        linphone_proxy_config_unref(r.cfg);
        m_retiring.removeAt(i);
    }
}

void SipPhone::reportRegistration(int state, const QString& why)
{
    // `why` may quote the account values the service sent.
    MainWindow::log("[SipPhone] registration: " + Utility::logSafe(why), 2);
    emitRegistrationState(state);
}

void SipPhone::emitRegistrationState(int state)
{
    // Kept before it is sent: a receiver that connects and then reads the
    // state misses no report.
    m_registrationState = state;
    emit signal_registration_state(state, accounts().value("ai_account_name"));
}

void SipPhone::refresh_registers()
{
    if (!coreReady("refresh_registers"))
        return;
    Guard guard(m_coreLock);
    if (core && m_coreStarted)
        linphone_core_refresh_registers(core);
}

LinphoneAccount* SipPhone::get_default_account()
{
    if (!coreReady())
        return nullptr;
    Guard guard(m_coreLock);
    return core ? linphone_core_get_default_account(core) : nullptr;
}

int SipPhone::get_registration_state()
{
    return m_registrationState;
}

QString SipPhone::get_user_id()
{
    const QMap<QString, QString> acc = accounts();
    return acc.isEmpty() ? QString() : acc.value("ai_sip_account_name");
}

void SipPhone::registration_state_changed(LinphoneCore* lc, LinphoneProxyConfig* cfg, LinphoneRegistrationState state,
                                          const char* message)
{
    if (SipPhone* phone = engineOf(lc))
        phone->onRegistrationState(cfg, state, message);
}

void SipPhone::onRegistrationState(LinphoneProxyConfig* cfg, LinphoneRegistrationState state, const char* message)
{
    // Only the account registered now speaks for the status: the late answer
    // to a replaced account's unregistration must not overwrite it.
    if (state >= LinphoneRegistrationProgress && state <= LinphoneRegistrationFailed && cfg == proxyConfig)
        emitRegistrationState(int(state));
    MainWindow::log("[registration_state_changed] " + Utility::logSafe(fromLibrary(message)), 1);
}

void SipPhone::call_state_changed(LinphoneCore* lc, LinphoneCall* call, LinphoneCallState state, const char* message)
{
    if (SipPhone* phone = engineOf(lc))
        phone->sip_call_state_changed(lc, call, state, message);
}
