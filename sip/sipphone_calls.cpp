#include "sip/sipphone.h"

#include <QDebug>

void SipPhone::hangup(int reason)
{
    Guard guard(m_coreLock);
    qDebug() << "[SipPhone]hangup";
    // During a consultation call only that call ends.
    if (LinphoneCall* transfer = transferCall) {
        qDebug() << "[SipPhone] linphone_call_terminate transferCall";
        linphone_call_terminate(transfer);
        return;
    }
    LinphoneCall* call = currentCall;
    if (!call)
        return;
    if (linphone_call_get_dir(call) == LinphoneCallIncoming &&
        linphone_call_get_state(call) == LinphoneCallIncomingReceived) {
        qDebug() << "[SipPhone] linphone_call_decline currentCall";
        linphone_call_decline(call, LinphoneReason(reason));
        return;
    }
    qDebug() << "[SipPhone] linphone_call_terminate currentCall";
    linphone_call_terminate(call);
}

void SipPhone::transfer(bool attended)
{
    Guard guard(m_coreLock);
    LinphoneCall* call = currentCall;
    LinphoneCall* consultation = transferCall;
    if (attended) {
        if (call && consultation) {
            qDebug() << "current:" << call;
            qDebug() << "transfer:" << consultation;
            linphone_call_transfer_to_another(call, consultation);
        }
    } else if (call && !consultation && blindTransferTarget) {
        const LinphoneCallState state = linphone_call_get_state(call);
        if (state == LinphoneCallStreamsRunning || state == LinphoneCallPaused) {
            linphone_call_transfer_to(call, blindTransferTarget);
            qDebug() << "[SipPhone] ブランド転送 -> linphone_call_terminate currentCall";
            linphone_call_terminate(call);
        }
    }
    transferRequested = true;
}

void SipPhone::sip_call_state_changed(LinphoneCore*, LinphoneCall*, LinphoneCallState, const char*)
{
    // Calls are taken into the slots and reported by the call handling; until
    // a call is taken the tasks above find no call and do nothing.
}
