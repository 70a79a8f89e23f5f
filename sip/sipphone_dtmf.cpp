// DTMF from the dial pads. liblinphone sends one RFC 2833 event at a time and
// silently drops a digit handed to it while the previous one is still going
// out, so digits are queued here and the engine thread sends them one per
// slot, in order.
#include "sip/sipphone.h"
#include "sip/sipphone_p.h"

#include "app/mainwindow.h"

#include <QDebug>

namespace {
// Long enough for one event (its tone and end packets) to leave before the
// next one starts: measured on loopback, 120 ms is the least that loses no
// digit; this leaves room for a busy machine.
constexpr auto kDtmfSpacing = std::chrono::milliseconds(200);
// A held-down key repeats; beyond this the oldest digits would not be worth
// hearing any more.
constexpr size_t kDtmfQueueLimit = 64;

bool isDtmfDigit(char digit)
{
    return (digit >= '0' && digit <= '9') || digit == '*' || digit == '#';
}

// A call on hold, or on its way there, hears no digits.
bool takesDigits(LinphoneCall* call)
{
    if (!call)
        return false;
    const LinphoneCallState state = linphone_call_get_state(call);
    return state != LinphoneCallPaused && state != LinphoneCallPausing && state != LinphoneCallEnd &&
           state != LinphoneCallError && state != LinphoneCallReleased;
}
} // namespace

void SipPhone::send_dtmf(char digit)
{
    if (!isDtmfDigit(digit)) {
        MainWindow::log(QStringLiteral("[SipPhone] send_dtmf: not a key: %1").arg(int(static_cast<unsigned char>(digit))), 2);
        return;
    }
    if (!coreReady("send_dtmf"))
        return;
    Guard guard(m_coreLock);
    // The consultation call of an attended transfer first, then the current
    // call; the call is chosen now, so a digit never drifts to another call.
    LinphoneCall* target = nullptr;
    if (takesDigits(transferCall))
        target = transferCall;
    else if (takesDigits(currentCall))
        target = currentCall;
    const QString key = keyOf(target);
    if (key.isEmpty())
        return;
    if (m_dtmfQueue.size() >= kDtmfQueueLimit) {
        qDebug() << "[SipPhone] send_dtmf: queue full, digit dropped";
        return;
    }
    m_dtmfQueue.push_back({digit, key});
    wake();
}

void SipPhone::sendQueuedDtmf()
{
    Guard guard(m_coreLock);
    const auto now = std::chrono::steady_clock::now();
    while (!m_dtmfQueue.empty() && now >= m_dtmfNextAt) {
        const DtmfDigit next = m_dtmfQueue.front();
        m_dtmfQueue.pop_front();
        LinphoneCall* target = callOfKey(next.callKey);
        // Its call ended or went on hold meanwhile: the digit is dropped
        // without costing the next one its turn.
        if (!takesDigits(target))
            continue;
        if (linphone_call_send_dtmf(target, next.digit) != 0)
            MainWindow::log(QStringLiteral("[SipPhone] send_dtmf: the call took no digit"), 2);
        m_dtmfNextAt = now + kDtmfSpacing;
    }
}
