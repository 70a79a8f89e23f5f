// Transfers of the current call, attended and blind, and the rules that hold
// for both. The record of the transferred call keeps where its transfer
// stands; nothing else does.
// - A transfer is pending from the moment a screen posts it until liblinphone
//   says how it went, the call ends, or its bound passes.
// - While it is pending, a further request for the call is ignored (logged,
//   nothing sent, nothing reported), the call is neither held nor resumed
//   and no consultation call is placed; hanging up gives it up, and nothing
//   is reported for it.
// - It is carried out once the far end has acted on the REFER: liblinphone
//   reports it done (the far end's last NOTIFY), or the call ends after the
//   far end has said it is trying (a transferee may leave before that last
//   NOTIFY). A call that ends before then, with the REFER not out yet or not
//   taken up, was ended by the caller: the transfer failed.
// - Each transfer has one outcome, reported once as a call update naming the
//   target: "transfer end" when it was carried out, "transfer failed" when
//   the far end refused it, when it could not be sent, when the call ended
//   first, or when no outcome came in time. In time means: the far end says
//   it is trying within transferTimeout, and then has the answer within
//   transferRingTimeout (as long as a colleague's phone rings). A success
//   that the library reports after that is reported after all: the call then
//   ends.
#include "sip/sipphone.h"
#include "sip/sipphone_p.h"

#include "app/mainwindow.h"
#include "app/utility.h"

#include <QDebug>

#include <utility>

using namespace SipPhonePrivate;

bool SipPhone::postTransfer(PostedTransfer& posted, const QString& target)
{
    LinphoneCall* call = currentCall;
    CallRecord* record = recordOf(call, false);
    if (record && record->transfer.pending) {
        MainWindow::log("[SipPhone] transfer ignored: one is pending for this call", 1);
        return false;
    }
    posted.key = keyOf(call);
    posted.target = target;
    posted.address.reset();
    posted.settled = false;
    if (record) {
        Transfer& t = record->transfer;
        t = Transfer();
        t.pending = true;
        t.target = target;
        t.deadline = QDeadlineTimer(m_transferTimeout);
    }
    return true;
}

void SipPhone::settlePostedTransfer(const CallRecord* record)
{
    if (record->transfer.referSent)
        return;
    const QString key = record->keyText();
    for (PostedTransfer* posted : {&m_attendTransfer, &m_blindTransfer}) {
        if (posted->key == key)
            posted->settled = true;
    }
}

void SipPhone::set_attend_transfer_task()
{
    // Before the core runs there is no call to hand on.
    if (!coreReady("set_attend_transfer_task"))
        return;
    {
        Guard guard(m_coreLock);
        if (!postTransfer(m_attendTransfer, targetName(transferCall)))
            return;
    }
    attendTransferTask = true;
    wake();
}

void SipPhone::set_blind_transfer_invite_task(LinphoneAddress* target)
{
    if (!coreReady("set_blind_transfer_invite_task"))
        return;
    {
        // The engine keeps a copy of its own: the caller goes on using and
        // releasing its address on its thread, and the reference count of
        // one address is never shared between the two threads.
        Guard guard(m_coreLock);
        AddressRef copy(target ? linphone_address_clone(target) : nullptr);
        // A directory name reaches the REFER cleaned as an INVITE's does.
        const QString name = copy ? cleanDisplayName(copy.get()) : QString();
        if (!postTransfer(m_blindTransfer, name))
            return;
        m_blindTransfer.address = std::move(copy);
    }
    blindTransferTask = true;
    wake();
}

QString SipPhone::targetName(LinphoneCall* consultation)
{
    if (!consultation)
        return QString();
    if (const CallRecord* record = recordOf(consultation, false); record && !record->info.displayName.isEmpty())
        return record->info.displayName;
    return Utility::displayNameForAddress(const_cast<LinphoneAddress*>(linphone_call_get_remote_address(consultation)));
}

void SipPhone::transfer(bool attended)
{
    Guard guard(m_coreLock);
    // Taken whole, its address with it (released under the lock, on return).
    const PostedTransfer posted = std::exchange(attended ? m_attendTransfer : m_blindTransfer, PostedTransfer());
    // Its call ended first, and that settled it.
    if (posted.settled)
        return;
    LinphoneCall* call = currentCall;
    LinphoneCall* consultation = transferCall;
    // The call it was asked for, unless that one has gone meanwhile.
    CallRecord* record = call && keyOf(call) == posted.key ? recordOf(call, false) : nullptr;
    bool sent = false;
    if (record && attended && consultation) {
        qDebug() << "current:" << call;
        qDebug() << "transfer:" << consultation;
        sent = linphone_call_transfer_to_another(call, consultation) == 0;
    } else if (record && !attended && posted.address && !consultation) {
        const LinphoneCallState state = linphone_call_get_state(call);
        // The call ends once the other side reports the transfer done; a
        // refused transfer keeps the caller.
        if (state == LinphoneCallStreamsRunning || state == LinphoneCallPaused) {
            sent = linphone_call_transfer_to(call, posted.address.get()) == 0;
            if (sent)
                qDebug() << "[SipPhone] ブランド転送";
        }
    }
    if (sent) {
        record->transfer.referSent = true;
        return;
    }
    if (record && record->transfer.pending)
        finishTransfer(record, false);
    else
        reportTransfer(false, posted.target);
}

void SipPhone::transfer_state_changed(LinphoneCore* lc, LinphoneCall* transferred, LinphoneCallState state)
{
    if (SipPhone* phone = engineOf(lc))
        phone->onTransferState(transferred, state);
}

void SipPhone::onTransferState(LinphoneCall* transferred, LinphoneCallState state)
{
    Guard guard(m_coreLock);
    CallRecord* record = recordOf(transferred, false);
    if (!record)
        return;
    qDebug() << "[SipPhone] transfer state:" << linphone_call_state_to_string(state);
    Transfer& t = record->transfer;
    if (state == LinphoneCallConnected && !t.pending && t.timedOut) {
        // Too late to wait for, but done: the library ends the call now.
        MainWindow::log("[SipPhone] transfer done after its time", 1);
        t.pending = true;
    }
    if (!t.pending)
        return;
    switch (state) {
    case LinphoneCallOutgoingProgress:
    case LinphoneCallOutgoingRinging:
    case LinphoneCallOutgoingEarlyMedia:
        // The far end is calling the target, whose phone may ring as long
        // as a colleague's does.
        if (!t.farEndActed) {
            t.farEndActed = true;
            t.deadline = QDeadlineTimer(m_transferRingTimeout);
            MainWindow::log("[SipPhone] transfer taken up: the far end calls " + Utility::logSafe(t.target), 1);
        }
        break;
    case LinphoneCallConnected:
        finishTransfer(record, true); // the library ends the transferred call itself
        break;
    case LinphoneCallError:
        finishTransfer(record, false);
        break;
    default:
        break;
    }
}

void SipPhone::onCallEnded(CallRecord* record, LinphoneCallState state)
{
    Transfer& t = record->transfer;
    if (!t.pending)
        return;
    const bool carriedOut = state == LinphoneCallEnd && t.referSent && t.farEndActed;
    // The user had hung up already (the BYE waits): given up, unless the
    // far end has carried it out meanwhile.
    if (!carriedOut && record->hangUpBy) {
        giveUpTransfer(record);
        return;
    }
    finishTransfer(record, carriedOut);
}

void SipPhone::giveUpTransfer(CallRecord* record)
{
    if (!record->transfer.pending)
        return;
    MainWindow::log("[SipPhone] transfer given up: the call is hung up", 1);
    record->transfer.pending = false;
    settlePostedTransfer(record);
}

void SipPhone::finishTransfer(CallRecord* record, bool done)
{
    Transfer& t = record->transfer;
    t.pending = false;
    t.timedOut = false;
    t.outcome = done ? TransferState::Done : TransferState::Failed;
    // A REFER still to go out in the next pass goes nowhere.
    settlePostedTransfer(record);
    reportTransfer(done, t.target);
}

void SipPhone::reportTransfer(bool done, const QString& target)
{
    MainWindow::log(QString("[SipPhone] transfer %1: %2").arg(done ? "done" : "failed", Utility::logSafe(target)),
                    done ? 1 : 2);
    QMap<QString, QString> map;
    map["message"] = target;
    map["special_message"] = done ? QStringLiteral("transfer end") : QStringLiteral("transfer failed");
    emitCallUpdate(map);
}

void SipPhone::expireTransfers()
{
    CallRecord* record = recordOf(currentCall, false);
    // A call being hung up gives its transfer up quietly once its BYE goes.
    if (!record || !record->transfer.pending || record->hangUpBy || !record->transfer.deadline.hasExpired())
        return;
    MainWindow::log("[SipPhone] transfer: no outcome in time", 2);
    finishTransfer(record, false);
    record->transfer.timedOut = true;
}

namespace {
// The far end holds the call, or has changed it (its hold of a call the
// client holds already leaves it Paused here) since the REFER went out.
bool farEndHasHeld(LinphoneCall* call, bool updatedSinceRefer)
{
    const LinphoneCallState state = linphone_call_get_state(call);
    return state == LinphoneCallPausedByRemote || (updatedSinceRefer && state != LinphoneCallUpdatedByRemote);
}
} // namespace

bool SipPhone::holdsOffHangUp(LinphoneCall* call, CallRecord* record)
{
    // The far end's hold, once sent, reaches a call that is still up; with
    // its outcome in, the far end is done with the REFER.
    const Transfer& t = record->transfer;
    if (!t.pending || !t.referSent || farEndHasHeld(call, t.farEndUpdated)) {
        record->hangUpBy.reset();
        return false;
    }
    if (!record->hangUpBy) {
        record->hangUpBy = QDeadlineTimer(HangUpHoldWait);
        // The user has hung up: neither side hears the other meanwhile.
        linphone_call_set_microphone_muted(call, true);
        linphone_call_set_speaker_muted(call, true);
        MainWindow::log("[SipPhone] hang-up waits for the far end's hold: the transfer is out", 1);
        return true;
    }
    if (!record->hangUpBy->hasExpired())
        return true;
    MainWindow::log("[SipPhone] hang-up: no hold from the far end in time", 1);
    record->hangUpBy.reset();
    return false;
}

bool SipPhone::isTransferPending(LinphoneCall* call)
{
    const CallRecord* record = recordOf(call, false);
    return record && record->transfer.pending;
}

bool SipPhone::isTransferAsked(LinphoneCall* call)
{
    const CallRecord* record = recordOf(call, false);
    if (!record)
        return false;
    const Transfer& t = record->transfer;
    return (t.pending && t.referSent) || t.outcome == TransferState::Done;
}

TransferState SipPhone::transfer_state(const QString& callKey)
{
    TransferState state;
    if (!coreReady())
        return state;
    Guard guard(m_coreLock);
    LinphoneCall* call = callKey.isEmpty() ? nullptr : callOfKey(callKey);
    const CallRecord* record = recordOf(call, false);
    if (!record)
        return state;
    state.pending = record->transfer.pending;
    state.outcome = record->transfer.outcome;
    if (call == currentCall)
        state.consultationKey = keyOf(transferCall);
    return state;
}

bool SipPhone::is_current_call_transfer_pending()
{
    if (!coreReady())
        return false;
    Guard guard(m_coreLock);
    return isTransferPending(currentCall);
}

bool SipPhone::transferMode()
{
    if (!coreReady())
        return false;
    Guard guard(m_coreLock);
    const CallRecord* record = recordOf(currentCall, false);
    return record && record->heldForPicker;
}

void SipPhone::set_transfer_mode(bool on)
{
    if (!coreReady())
        return;
    Guard guard(m_coreLock);
    if (CallRecord* record = recordOf(currentCall, false))
        record->heldForPicker = on;
}
