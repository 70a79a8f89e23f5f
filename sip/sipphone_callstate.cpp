// Call states as the library reports them: the two call slots, the record of
// each call, the caller's data of an incoming INVITE, the busy decline of a
// second call, the call sounds, and one call update per change.
#include "sip/sipphone.h"
#include "sip/sipphone_p.h"

#include "app/mainwindow.h"
#include "app/platform.h"
#include "app/utility.h"
#include "views/call/popupwindow.h"

#include <QDebug>
#include <QJsonDocument>
#include <QJsonObject>
#include <QRegularExpression>

using namespace SipPhonePrivate;

namespace {
// A slot counts as free when it holds no call or its call is idle, ended or released, so a call
// still on its way out does not block a new one.
bool isSlotEnded(LinphoneCall* call)
{
    if (!call)
        return true;
    const LinphoneCallState state = linphone_call_get_state(call);
    return state == LinphoneCallIdle || state == LinphoneCallEnd || state == LinphoneCallReleased;
}
} // namespace

// The record rides on the call as its user data. The first lookup with `create` gives it the next
// key from m_nextCallKey and adds it to m_records, so two new calls looked up in turn get
// consecutive keys. Without `create`, a call never seen yields null.
SipPhone::CallRecord* SipPhone::recordOf(LinphoneCall* call, bool create)
{
    if (!call)
        return nullptr;
    auto* record = static_cast<CallRecord*>(linphone_call_get_user_data(call));
    if (!record && create) {
        record = new CallRecord;
        record->key = m_nextCallKey++;
        linphone_call_set_user_data(call, record);
        m_records.insert(record);
    }
    return record;
}

// An empty key stands for "no call": a null call, or one whose record was never made or already
// freed.
QString SipPhone::keyOf(LinphoneCall* call)
{
    const CallRecord* record = recordOf(call, false);
    return record ? record->keyText() : QString();
}

// Only the two slots are searched, so the key of a call that has left them maps to null.
// sendQueuedDtmf then drops that call's digit.
LinphoneCall* SipPhone::callOfKey(const QString& key)
{
    for (LinphoneCall* call : {currentCall.load(), transferCall.load()}) {
        if (call && keyOf(call) == key)
            return call;
    }
    return nullptr;
}

// Clearing the user data makes a later recordOf with `create` build a fresh record and key rather
// than reach the deleted one.
void SipPhone::freeRecord(LinphoneCall* call)
{
    if (CallRecord* record = recordOf(call, false)) {
        m_records.remove(record);
        delete record;
        linphone_call_set_user_data(call, nullptr);
    }
}

// Takes the core lock like the state callback does, so a record is never freed while that callback
// reads it.
void SipPhone::releaseCall(LinphoneCall* call)
{
    if (!coreReady())
        return;
    Guard guard(m_coreLock);
    freeRecord(call);
}

// Answers "both slots free" when the core is not ready. sip_call_state_changed calls it while
// already holding m_coreLock, which works because that lock is a recursive mutex.
bool SipPhone::check_curcall_is_end()
{
    if (!coreReady())
        return true;
    Guard guard(m_coreLock);
    return isSlotEnded(currentCall) && isSlotEnded(transferCall);
}

void SipPhone::toGui(std::function<void()> f)
{
    // Queued even from the object's own thread, so the functor runs after the current callback
    // returns and the lock is released.
    QMetaObject::invokeMethod(this, std::move(f), Qt::QueuedConnection);
}

void SipPhone::emitCallUpdate(const QMap<QString, QString>& map)
{
    // The map is captured by value, so the queued signal carries its own copy.
    toGui([this, map] { emit signal_LinphoneCallUpdate(map); });
}

PopupWindow* SipPhone::callWindow() const
{
    // A window provider set on the engine wins; otherwise the main window's popup is used. With
    // neither, no window is found.
    if (m_callWindow)
        return m_callWindow();
    return MainWindow::g_pMainWindow ? MainWindow::g_pMainWindow->getPopupWindow() : nullptr;
}

void SipPhone::playSound(const QString& name, int loops)
{
    // The path is resolved at once; a missing file is logged and nothing is queued.
    const QString path = Platform::resourceFile("share/sounds/" + name);
    if (path.isEmpty()) {
        MainWindow::log("[SipPhone] sound file missing: " + name, 2);
        return;
    }
    // The window is looked up only when the functor runs. `loops` passes through unchanged, and
    // the hold sound uses -1.
    toGui([this, path, loops] {
        if (PopupWindow* window = callWindow())
            window->play_audio_file(path, loops);
    });
}

void SipPhone::stopRepeatSound()
{
    toGui([this] {
        if (PopupWindow* window = callWindow())
            window->stop_repeat_audio();
    });
}

CallerParamsData SipPhone::get_caller_params_data(const LinphoneCallParams* params)
{
    CallerParamsData data;
    // The caller's data comes from the custom header "caller" as JSON. Null params or no header
    // give default, empty data.
    const char* header = params ? linphone_call_params_get_custom_header(params, "caller") : nullptr;
    if (!header)
        return data;
    QJsonParseError error;
    const QJsonDocument doc = QJsonDocument::fromJson(QByteArray(header), &error);
    if (error.error != QJsonParseError::NoError) {
        MainWindow::log("[OnCallView::viewWillAppear] JSON parsing error: " + error.errorString(), 2);
        return data;
    }
    // A document that is not an object (an array, say) reads as an empty object, so every field is
    // empty.
    const QJsonObject object = doc.object();
    // A member that is not a string reads as empty.
    data.name = object.value("name").toString();
    data.organization = object.value("organization").toString();
    data.number = object.value("number").toString();
    data.aiPhoneNumber = object.value("aiPhoneNumber").toString();
    data.scenarioName = object.value("scenarioName").toString();
    data.requests = object.value("requests").toString();
    if (data.name.isEmpty())
        data.name = QStringLiteral("不明");
    return data;
}

void SipPhone::takeIncomingCall(LinphoneCall* call)
{
    static const QRegularExpression alertInfo(QStringLiteral("info=([0-9]*)"));
    // The new call replaces whatever sat in the current slot, and the slot gives up its reference
    // to the old one.
    if (LinphoneCall* old = currentCall.exchange(call))
        linphone_call_unref(old); // a slot call that had ended
    // The slot's own reference, released in releaseStep when the call leaves the slot.
    linphone_call_ref(call);

    // The screens read the caller's name and organization from the address.
    auto* remote = const_cast<LinphoneAddress*>(linphone_call_get_remote_address(call));
    QString displayName = Utility::displayNameForAddress(remote);
    // Made here if the state callback has not made it already.
    CallRecord* record = recordOf(call, true);
    const LinphoneCallParams* params = linphone_call_get_remote_params(call);
    if (params) {
        record->caller = get_caller_params_data(params);
        const CallerParamsData& caller = record->caller;
        if (!caller.name.isEmpty()) {
            displayName = caller.name;
            // Written back into the remote address so the screens, which read the address, show
            // the name from the header.
            linphone_address_set_display_name(remote, caller.name.toUtf8().constData());
        }
        if (!caller.organization.isEmpty())
            linphone_address_set_header(remote, "organization", caller.organization.toUtf8().constData());
    }
    const QString alert = fromLibrary(params ? linphone_call_params_get_custom_header(params, "alert-info") : nullptr);
    const QString bbCallId =
        fromLibrary(params ? linphone_call_params_get_custom_header(params, "BB-Callid") : nullptr);
    const QString userText = Utility::OnlyNumberForAddress(remote);

    CallInfo& info = record->info;
    info.isMonitor = displayName == QLatin1String("MONITOR");
    // Example: a display name "0312345678" with user part "0312345678" becomes 不明, as does an
    // empty name.
    info.callerName = displayName.isEmpty() || displayName == userText ? QStringLiteral("不明") : displayName;
    // An alert of "<x>;info=12" gives alertInfoId "12". Without a match, alertInfoId keeps its
    // earlier value.
    const QRegularExpressionMatch m = alertInfo.match(alert);
    if (m.hasMatch())
        info.alertInfoId = m.captured(1);
    if (isRedialable(userText))
        lastPhoneNumber = userText;
    info.callerNumber = userText;
    // The BB-Callid header, when present, wins over the library's own call id.
    info.callId =
        bbCallId.isEmpty() ? fromLibrary(linphone_call_log_get_call_id(linphone_call_get_call_log(call))) : bbCallId;
    info.number = userText;
    MainWindow::log("[SipPhone] IncomingReceived callId: " + Utility::logSafe(info.callId), 1);
    MainWindow::log("callerNumber " + Utility::logSafe(info.callerNumber), 1);
    toGui([this] { emit signal_call_incoming(); });
}

// Returns the special message of the update: empty for a call in neither slot.
QString SipPhone::releaseStep(LinphoneCall* call, LinphoneCallState state)
{
    QString special;
    // The end of a call in neither slot (a second call refused busy) leaves
    // the sound of the calls in the slots alone.
    if (call == currentCall || call == transferCall)
        stopRepeatSound();
    // A call that ends while its transfer waits for the outcome.
    if (CallRecord* record = recordOf(call, false); record && state != LinphoneCallReleased)
        onCallEnded(record, state);
    // If transferCall is set and the current call was not asked to transfer, the held caller hung
    // up during the consultation.
    if (call == currentCall) {
        MainWindow::log("[SipPhone] current call end", 1);
        if (transferCall && !isTransferAsked(call)) {
            // The held caller hung up during the consultation call.
            MainWindow::log("[SipPhone] 保留転送中に発信元から切断", 1);
            special = QStringLiteral("intransfer_current_call_released");
        } else {
            // A plain hangup (no reason) plays hangup.wav, a busy or declined end plays
            // failed.wav, and any other reason plays nothing.
            switch (linphone_call_get_reason(call)) {
            case LinphoneReasonNone:
                playSound("hangup.wav", 1);
                break;
            case LinphoneReasonBusy:
            case LinphoneReasonDeclined:
                playSound("failed.wav", 1);
                break;
            default:
                break;
            }
            if (!transferCall)
                special = QStringLiteral("current_call_released");
        }
        // The slot is cleared before the unref. So when Released follows End for the same call, it
        // no longer matches a slot and is neither unreferenced nor reported twice.
        currentCall = nullptr;
        linphone_call_unref(call);
    } else if (call == transferCall) {
        // With the current call already gone, the end of the consultation call reads to the
        // screens as the end of the current one.
        special = currentCall ? QStringLiteral("transferCall_released") : QStringLiteral("current_call_released");
        transferCall = nullptr;
        linphone_call_unref(call);
    }
    return special;
}

void SipPhone::sip_call_state_changed(LinphoneCore*, LinphoneCall* call, LinphoneCallState state, const char* message)
{
    Guard guard(m_coreLock);
    // Every call gets a record here, even one about to be declined busy, so each update carries a
    // key.
    const QString key = recordOf(call, true)->keyText();
    QString phonestatus;
    QString special;
    bool declineBusy = false;
    // The status texts are indexed by the Status values.
    const QString* texts = phoneStatusTexts;
    switch (state) {
    case LinphoneCallIncomingReceived:
        qDebug() << "[SipPhone] sip_call_state_changed: LinphoneCallIncomingReceived";
        // Taken only when both slots are free; otherwise the call is marked for a busy decline
        // after the update goes out.
        if (check_curcall_is_end()) {
            takeIncomingCall(call);
        } else {
            qDebug() << "busy decline call";
            declineBusy = true;
        }
        break;
    case LinphoneCallOutgoingInit:
        qDebug() << "[SipPhone] sip_call_state_changed: LinphoneCallOutgoingInit";
        // An outgoing call takes the current slot only if it is empty, with a reference of its
        // own.
        if (!currentCall) {
            currentCall = call;
            linphone_call_ref(call);
            toGui([this] { emit signal_call_outcoming(); });
            phonestatus = texts[StatusCalling];
        } else if (!transferCall) {
            // The consultation call of an attended transfer: startCall takes it.
            phonestatus = texts[StatusTransferCalling];
        }
        break;
    case LinphoneCallStreamsRunning:
        qDebug() << "[SipPhone] sip_call_state_changed: LinphoneCallStreamsRunning";
        // Media flowing on any call ends the looping sound, such as the hold sound from the Paused
        // branch.
        stopRepeatSound();
        if (call == currentCall)
            phonestatus = texts[StatusTalking];
        else if (call == transferCall)
            phonestatus = texts[StatusTransferTalking];
        else
            qDebug() << "[CallManager] not match call";
        break;
    case LinphoneCallPaused:
        qDebug() << "[SipPhone] sip_call_state_changed: LinphoneCallPaused";
        if (call == currentCall) {
            qDebug() << "transferProcessing:" << (transferProcessing ? "true" : "false");
            // -1 loops the hold sound until stopRepeatSound stops it.
            playSound("hold.wav", -1);
            phonestatus = texts[StatusHolding];
        } else if (call == transferCall) {
            phonestatus = texts[StatusTransferHolding];
        }
        break;
    case LinphoneCallPausedByRemote:
        qDebug() << "[SipPhone] sip_call_state_changed: LinphoneCallPausedByRemote";
        if (call == currentCall)
            phonestatus = texts[StatusHeldByRemote];
        else if (call == transferCall)
            phonestatus = texts[StatusTransferHeldByRemote];
        break;
    case LinphoneCallError:
    case LinphoneCallReleased:
        qDebug() << "[SipPhone] sip_call_state_changed: LinphoneCallReleased";
        special = releaseStep(call, state);
        break;
    case LinphoneCallEnd:
        qDebug() << "[SipPhone] sip_call_state_changed: LinphoneCallEnd";
        special = releaseStep(call, state);
        break;
    default:
        qDebug() << "[SipPhone] sip_call_state_changed: " << int(state);
        break;
    }
    // A far-end update counts for the transfer only once the REFER has gone out.
    if (state == LinphoneCallUpdatedByRemote || state == LinphoneCallPausedByRemote) {
        if (CallRecord* record = recordOf(call, false); record && record->transfer.referSent)
            record->transfer.farEndUpdated = true;
    }
    // The record lives until the library lets the call go, so the call keeps
    // its key in every update, the last one included.
    if (state == LinphoneCallReleased)
        freeRecord(call);

    // The key was read before freeRecord, so the Released update still names its call.
    QMap<QString, QString> map;
    map["call"] = key;
    map["state"] = QString::number(int(state));
    map["message"] = fromLibrary(message);
    map["phonestatus"] = phonestatus;
    map["special_message"] = special;
    emitCallUpdate(map);
    // Declined only now: the library reports the end of the call from inside
    // the decline, and that update must follow this one.
    if (declineBusy)
        linphone_call_decline(call, LinphoneReasonBusy);
}
