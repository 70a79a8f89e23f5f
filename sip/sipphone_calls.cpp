// Placing calls (a new call and the consultation call of an attended
// transfer), hanging up, typed numbers as SIP addresses, and what the call
// screens may ask about the calls.
#include "sip/sipphone.h"
#include "sip/sipphone_p.h"

#include "app/mainwindow.h"
#include "app/utility.h"
#include "settings/settingdata.h"
#include "views/call/popupwindow.h"

#include <QDateTime>
#include <QDebug>

#include <memory>
#include <utility>

using namespace SipPhonePrivate;

namespace {
// Maps a call's state to the code the call screens use: 1 when paused (on hold), 0 when streams
// are running (talking), and -1 for no call or any other state, such as ringing or being set up.
int pausedValue(LinphoneCall* call)
{
    if (!call)
        return -1;
    switch (linphone_call_get_state(call)) {
    case LinphoneCallPaused:
        return 1;
    case LinphoneCallStreamsRunning:
        return 0;
    default:
        return -1;
    }
}

// False for a null call, so callers need no null check of their own.
bool inState(LinphoneCall* call, LinphoneCallState state)
{
    return call && linphone_call_get_state(call) == state;
}

// True when no character of the value breaks a line; an empty value is therefore fit.
bool isFitForHeader(const QString& value)
{
    return std::none_of(value.begin(), value.end(), Utility::isLineBreaking);
}

// Every header of our own that an INVITE carries goes through here. Its
// values come from the service; a line break in one would start headers of
// its own in the request, so such a value is left out and false returned.
bool addCustomHeader(LinphoneCallParams* params, const char* name, const QString& value)
{
    if (!isFitForHeader(value)) {
        MainWindow::log(QStringLiteral("[SipPhone] header %1 left out: %2").arg(name, Utility::logSafe(value)), 2);
        return false;
    }
    linphone_call_params_add_custom_header(params, name, value.toUtf8().constData());
    return true;
}

// Deleter that drops our reference to the call params, so every early return in startCall releases
// them.
struct ParamsRelease
{
    void operator()(LinphoneCallParams* params) const { linphone_call_params_unref(params); }
};
using CallParams = std::unique_ptr<LinphoneCallParams, ParamsRelease>;
} // namespace

// Returns false without placing anything unless the core runs, an account exists, no transfer is
// underway, and any current call is already on hold. With no current call it places a new call;
// with a held one it places the consultation call of an attended transfer.
bool SipPhone::startCall(LinphoneAddress* address)
{
    if (!address) {
        MainWindow::log("[SipPhone] startCall: no address", 2);
        return false;
    }
    // coreReady is asked before the lock is taken; the core and its started flag are checked again
    // under the lock.
    if (!coreReady("startCall"))
        return false;
    Guard guard(m_coreLock);
    if (!core || !m_coreStarted) {
        MainWindow::log("[SipPhone] startCall: the SIP core is not running", 2);
        return false;
    }
    if (!linphone_core_get_default_account(core)) {
        MainWindow::log("[SipPhone] startCall: no SIP account", 2);
        return false;
    }
    // Both calls present means the transfer is in progress; transferCall alone is a consultation
    // call that outlived the held caller. Each case is logged apart.
    if (currentCall && transferCall) {
        MainWindow::log("[SipPhone] startCall: a transfer is in progress", 2);
        return false;
    }
    if (transferCall) {
        // The held caller has gone; only the consultation call is left.
        MainWindow::log("[SipPhone] startCall: a consultation call is still running", 2);
        return false;
    }
    // A consultation call may only be placed while the caller waits on hold, so a talking or
    // ringing current call blocks it.
    if (currentCall && !inState(currentCall, LinphoneCallPaused)) {
        MainWindow::log("[SipPhone] startCall: the current call is not on hold", 2);
        return false;
    }
    if (isTransferPending(currentCall)) {
        MainWindow::log("[SipPhone] startCall: the current call is being transferred", 2);
        return false;
    }
    const QString displayName = cleanDisplayName(address);
    const QString number = Utility::OnlyNumberForAddress(address);
    const CallParams params(linphone_core_create_call_params(core, nullptr));

    if (!currentCall) {
        // An empty callout number adds no AiPhoneNumber header, but the call still goes out.
        const QString callout = fromLibrary(linphone_address_get_header(address, "callout_number"));
        QString uniqueId = accounts().value("ai_sip_account_name");
        if (uniqueId.isEmpty())
            uniqueId = QStringLiteral("app");
        // The id is the account name, or "app" when that is empty, followed by a 17-digit time
        // stamp of year down to milliseconds, e.g. "app" plus 17 digits.
        uniqueId += QDateTime::currentDateTime().toString(QStringLiteral("yyyyMMddHHmmsszzz"));
        // The outbound number also rides in the address: a call that cannot
        // carry it or its id safely does not go out at all.
        if ((!callout.isEmpty() && !addCustomHeader(params.get(), "AiPhoneNumber", callout)) ||
            !addCustomHeader(params.get(), "x-unique-id", uniqueId)) {
            MainWindow::log("[SipPhone] startCall: the call's headers cannot be sent", 2);
            return false;
        }
        MainWindow::log("[CallManager] Invite " + Utility::logSafe(displayName), 1);
        // The call's first states are handled inside this, on this thread.
        LinphoneCall* call = linphone_core_invite_address_with_params(core, address, params.get());
        if (!call) {
            MainWindow::log("[SipPhone] startCall: the call could not be placed", 2);
            return false;
        }
        // The record is created here, after the invite has run the call's first states, and then
        // given the number and id typed for it.
        CallInfo& info = recordOf(call, true)->info;
        MainWindow::log("[SipPhone] inviteAddressWithParams", 1);
        info.number = number;
        info.uniqueId = uniqueId;
        // Only numbers that isRedialable accepts become the number offered for redial.
        if (isRedialable(number))
            lastPhoneNumber = number;
        return true;
    }

    // The consultation call of an attended transfer, to the held caller's target.
    MainWindow::log("[CallManager] transfer " + Utility::logSafe(displayName), 1);
    // The consultation call reuses the held call's x-unique-id. With no record for the held call
    // no id header is added and the call still goes out.
    const CallRecord* held = recordOf(currentCall, false);
    if (held && !addCustomHeader(params.get(), "x-unique-id", held->info.uniqueId)) {
        MainWindow::log("[SipPhone] startCall: the consultation call's headers cannot be sent", 2);
        return false;
    }
    LinphoneCall* call = linphone_core_invite_address_with_params(core, address, params.get());
    if (!call) {
        MainWindow::log("[SipPhone] startCall: the consultation call could not be placed", 2);
        return false;
    }
    recordOf(call, true);
    transferCall = call;
    // Takes a reference of its own on the call kept in transferCall.
    linphone_call_ref(call);
    // The window switch is handed to toGui rather than done here, under the core lock.
    toGui([this] {
        if (PopupWindow* window = callWindow())
            window->changeToOnTransferView();
    });
    return true;
}

bool SipPhone::set_attend_transfer_invite_task(LinphoneAddress* address)
{
    return address && startCall(address);
}

LinphoneAddress* SipPhone::normalizeSipOrPhoneAddress(const QString& input)
{
    // Returns null for empty input, a core not ready, or no core; otherwise the caller receives
    // the address returned by the account's normalization.
    if (input.isEmpty() || !coreReady("normalizeSipOrPhoneAddress"))
        return nullptr;
    Guard guard(m_coreLock);
    if (!core)
        return nullptr;
    const QByteArray bytes = input.toUtf8();
    LinphoneAccount* account = linphone_core_get_default_account(core);
    QByteArray norm = bytes;
    // Input that the account treats as a phone number is first rewritten to its normalized form
    // before being made into a SIP address.
    if (linphone_account_is_phone_number(account, bytes.constData())) {
        if (char* n = linphone_account_normalize_phone_number(account, bytes.constData())) {
            norm = n;
            bctbx_free(n);
        }
    }
    LinphoneAddress* address = linphone_account_normalize_sip_uri(account, norm.constData());
    if (account && address) {
        // With account params the normalized form is checked again; without them, the raw input is
        // checked, and the username of the address is set from that phone normalization.
        const QByteArray s = linphone_account_get_params(account) ? norm : bytes;
        if (linphone_account_is_phone_number(account, s.constData())) {
            if (char* n = linphone_account_normalize_phone_number(account, s.constData())) {
                linphone_address_set_username(address, n);
                bctbx_free(n);
            }
        }
    }
    return address;
}

void SipPhone::hangup(int reason)
{
    Guard guard(m_coreLock);
    qDebug() << "[SipPhone]hangup";
    // During a consultation call only that call ends.
    endCall(transferCall ? transferCall.load() : currentCall.load(), reason);
}

void SipPhone::hangupCalls()
{
    Guard guard(m_coreLock);
    // The queue is emptied before any call is ended, so requests queued while ending calls wait
    // for the next run. A key whose call is gone yields null, which endCall ignores.
    const QList<QPair<QString, int>> requests = std::exchange(m_hangupCalls, {});
    for (const auto& [key, reason] : requests)
        endCall(callOfKey(key), reason);
}

// Does nothing for a null call, one already ended, released or failed, or one whose hang-up
// holdsOffHangUp defers. A ringing call is declined with the given reason; any other is
// terminated, and the reason is not used.
void SipPhone::endCall(LinphoneCall* call, int reason)
{
    if (!call)
        return;
    const LinphoneCallState state = linphone_call_get_state(call);
    if (state == LinphoneCallEnd || state == LinphoneCallReleased || state == LinphoneCallError)
        return;
    CallRecord* record = recordOf(call, false);
    if (record && holdsOffHangUp(call, record))
        return;
    // Hanging up always hangs up: a transfer still waiting for its outcome
    // is given up with the call, and nothing is reported for it.
    if (record)
        giveUpTransfer(record);
    // Declining sends the reason to the other side; terminate takes none.
    if (isRinging(call)) {
        qDebug() << "[SipPhone] linphone_call_decline" << (call == currentCall ? "currentCall" : "call");
        linphone_call_decline(call, LinphoneReason(reason));
        return;
    }
    qDebug() << "[SipPhone] linphone_call_terminate" << (call == transferCall ? "transferCall" : "currentCall");
    linphone_call_terminate(call);
}

// Retries the hang-ups that were held off: each of the two calls whose record has hangUpBy set
// goes through endCall again.
void SipPhone::endWaitingHangUps()
{
    for (LinphoneCall* call : {currentCall.load(), transferCall.load()}) {
        if (const CallRecord* record = recordOf(call, false); record && record->hangUpBy)
            endCall(call, LinphoneReasonNone); // not ringing: the reason is not used
    }
}

bool SipPhone::isMicMute()
{
    if (!coreReady())
        return false;
    Guard guard(m_coreLock);
    // Reports muted only when a core exists and its microphone is off; with no core, false.
    return core && !linphone_core_mic_enabled(core);
}

void SipPhone::toggleMicrophone()
{
    if (!coreReady("toggleMicrophone"))
        return;
    Guard guard(m_coreLock);
    // Flips the core's microphone setting, which applies to every call of the core.
    if (core)
        linphone_core_enable_mic(core, !linphone_core_mic_enabled(core));
}

bool SipPhone::is_incoming_ringing()
{
    if (!coreReady())
        return false;
    Guard guard(m_coreLock);
    return isRinging(currentCall);
}

QString SipPhone::get_last_phone_number()
{
    if (!coreReady())
        return QString();
    Guard guard(m_coreLock);
    return lastPhoneNumber;
}

int SipPhone::iscurrentCallPaused()
{
    if (!coreReady())
        return -1;
    Guard guard(m_coreLock);
    // Same codes as pausedValue: 1 on hold, 0 talking, -1 otherwise.
    return pausedValue(currentCall);
}

int SipPhone::istransferCallPaused()
{
    if (!coreReady())
        return -1;
    Guard guard(m_coreLock);
    return pausedValue(transferCall);
}

bool SipPhone::is_transfer_talking()
{
    if (!coreReady())
        return false;
    Guard guard(m_coreLock);
    return inState(transferCall, LinphoneCallStreamsRunning);
}

bool SipPhone::is_transfer_paused()
{
    if (!coreReady())
        return false;
    Guard guard(m_coreLock);
    return inState(transferCall, LinphoneCallPaused);
}

// Reads the atomic pointer without coreReady or the lock, so it answers even before the core is
// ready.
bool SipPhone::has_active_transfer_call()
{
    return transferCall.load() != nullptr;
}

bool SipPhone::has_active_current_call()
{
    return currentCall.load() != nullptr;
}

bool SipPhone::is_current_call_streams_running()
{
    if (!coreReady())
        return false;
    Guard guard(m_coreLock);
    return inState(currentCall, LinphoneCallStreamsRunning);
}

int SipPhone::check_currentcall_direction()
{
    if (!coreReady())
        return -1;
    Guard guard(m_coreLock);
    LinphoneCall* call = currentCall;
    if (!call)
        return -1;
    // 0 for an incoming call, 1 for an outgoing one, -1 when there is no current call or the core
    // is not ready.
    return linphone_call_get_dir(call) == LinphoneCallIncoming ? 0 : 1;
}

QString SipPhone::current_call_key()
{
    if (!coreReady())
        return QString();
    Guard guard(m_coreLock);
    return keyOf(currentCall);
}

QString SipPhone::transfer_call_key()
{
    if (!coreReady())
        return QString();
    Guard guard(m_coreLock);
    return keyOf(transferCall);
}

// Builds a snapshot for the call screens. A null call gives a default party. Name, number and
// service headers come from the remote address; the caller first comes from our record.
CallParty SipPhone::partyOf(LinphoneCall* call)
{
    CallParty party;
    if (!call)
        return party;
    party.key = keyOf(call);
    party.state = linphone_call_get_state(call);
    party.incoming = linphone_call_get_dir(call) == LinphoneCallIncoming;
    // The cast only lets the address be passed to Utility::OnlyNumberForAddress, which takes a
    // non-const address.
    auto* remote = const_cast<LinphoneAddress*>(linphone_call_get_remote_address(call));
    if (remote) {
        party.number = Utility::OnlyNumberForAddress(remote);
        party.displayName = fromLibrary(linphone_address_get_display_name(remote));
        party.organization = fromLibrary(linphone_address_get_header(remote, "organization"));
        party.aiPhoneNumber = fromLibrary(linphone_address_get_header(remote, "aiPhoneNumber"));
        party.scenarioName = fromLibrary(linphone_address_get_header(remote, "scenarioName"));
    }
    if (const CallRecord* record = recordOf(call, false))
        party.caller = record->caller;
    if (const LinphoneCallParams* params = linphone_call_get_remote_params(call)) {
        party.uniqueId = fromLibrary(linphone_call_params_get_custom_header(params, "x-unique-id"));
        // A call we placed may still be answered with a caller record.
        if (!party.incoming && linphone_call_params_get_custom_header(params, "caller"))
            party.caller = get_caller_params_data(params);
    }
    return party;
}

CallParty SipPhone::current_call_party()
{
    if (!coreReady())
        return CallParty();
    Guard guard(m_coreLock);
    return partyOf(currentCall);
}

CallParty SipPhone::transfer_call_party()
{
    if (!coreReady())
        return CallParty();
    Guard guard(m_coreLock);
    return partyOf(transferCall);
}

CallInfo SipPhone::call_info(const QString& key)
{
    if (!coreReady())
        return CallInfo();
    Guard guard(m_coreLock);
    // An empty key is never looked up and yields a default CallInfo, as does a key with no call.
    LinphoneCall* call = key.isEmpty() ? nullptr : callOfKey(key);
    return call ? recordOf(call, false)->info : CallInfo();
}

bool SipPhone::set_call_display_info(const QString& key, const QString& displayNumber, const QString& uniqueId,
                                     const QString& displayName)
{
    if (!coreReady())
        return false;
    Guard guard(m_coreLock);
    // Empty key or unknown call returns false with nothing changed.
    LinphoneCall* call = key.isEmpty() ? nullptr : callOfKey(key);
    if (!call)
        return false;
    CallInfo& info = recordOf(call, false)->info;
    // Each empty argument leaves its field as it was, so a caller can update one field alone.
    if (!displayNumber.isEmpty())
        info.displayNumber = displayNumber;
    if (!uniqueId.isEmpty())
        info.uniqueId = uniqueId;
    if (!displayName.isEmpty())
        info.displayName = displayName;
    return true;
}
