#include "views/call/ontransferview.h"

#include "app/mainwindow.h"
#include "app/screenmessage.h"
#include "sip/sipphone.h"
#include "views/call/partylines.h"
#include "views/call/popupwindow.h"

#include <QDebug>
#include <QTimer>

#include <utility>

namespace {
bool isEndState(int state)
{
    return state == LinphoneCallError || state == LinphoneCallEnd || state == LinphoneCallReleased;
}
} // namespace

OnTransferView::OnTransferView(PopupWindow* popup) : ScreenController(nullptr), m_popupWindow(popup)
{
    loadScreen("ontransferView.qml");
    if (SipPhone* phone = SipPhone::existingInstance())
        connect(phone, &SipPhone::signal_LinphoneCallUpdate, this, &OnTransferView::slot_LinphoneCallUpdate);
    connect(&m_callTimer, &CallTimer::tick, this, &OnTransferView::slot_call_timer);
}

OnTransferView::~OnTransferView()
{
    stop_call_timer();
}

void OnTransferView::viewWillAppear()
{
    ScreenController::viewWillAppear();
    SipPhone* phone = SipPhone::existingInstance();
    const CallParty party = phone ? phone->transfer_call_party() : CallParty();
    if (party.key.isEmpty())
        return;
    m_legKey = party.key;
    m_heldKey = phone->current_call_key();
    callUpdate(party.key, party.state, QString());

    const PartyLines lines = partyLines(withCallerRecord(party));
    setRootProperty("mainLabel", lines.main);
    setRootProperty("sub1Label", lines.sub1);
    setRootProperty("sub2Label", lines.sub2);
    setRootProperty("callStatus", phone->phoneStatusTexts[SipPhone::StatusTransferCalling]);
    // The transfer is reported under the name this page shows.
    phone->set_call_display_info(m_legKey, QString(), QString(), lines.main);
    showTransferState();
}

void OnTransferView::viewWillDisappear()
{
    stop_call_timer();
    SipPhone* phone = SipPhone::existingInstance();
    const QString leg = std::exchange(m_legKey, QString());
    const QString held = std::exchange(m_heldKey, QString());
    if (!phone || leg.isEmpty())
        return;
    // Closing ends the consultation call and the held caller's call alike:
    // a caller must never stay on hold behind a closed window. Only these
    // two calls: one offered since is left ringing.
    phone->set_hangup_call_task(leg, 3);
    phone->set_hangup_call_task(held, 3);
}

void OnTransferView::slot_LinphoneCallUpdate(QMap<QString, QString> params)
{
    MainWindow::log("[OnTransferView] slot_LinphoneCallUpdate", 1);
    SipPhone* phone = SipPhone::existingInstance();
    if (!phone)
        return;
    const QString call = params.value("call");
    const int state = params.value("state").toInt();
    const QString phonestatus = params.value("phonestatus");
    const QString special = params.value("special_message");
    qDebug() << "[OnTransferView] slot_LinphoneCallUpdate state :" << state << " message:" << params.value("message");
    const QString* texts = phone->phoneStatusTexts;
    if ((!call.isEmpty() && call == m_legKey && !phonestatus.isEmpty()) ||
        phonestatus == texts[SipPhone::StatusTransferCalling]) {
        setCallStatusText(phonestatus);
        if (phonestatus == texts[SipPhone::StatusTransferTalking])
            start_call_timer();
    }
    callUpdate(call, state, special);
    qDebug() << "[OnTransferView] callUpdateEvent end";
}

void OnTransferView::callUpdate(const QString& call, int state, const QString& special)
{
    MainWindow::log(QStringLiteral("[OnTransferView] callUpdate state %1 special_message %2").arg(state).arg(special),
                    1);
    SipPhone* phone = SipPhone::existingInstance();
    if (m_legKey.isEmpty() || !phone)
        return;
    if (special == QLatin1String("intransfer_current_call_released")) {
        // The box waits for the user; it opens once this update is done.
        QTimer::singleShot(0, this, [] {
            ScreenMessage::show(QMessageBox::Warning, QStringLiteral("エラー"),
                                QStringLiteral("通話先が切断されました、これから転送処理できません。"), QMessageBox::Ok);
        });
        return;
    }
    if (special == QLatin1String("transfer failed") || special == QLatin1String("transfer end")) {
        showTransferState();
        // A transfer that failed after the consultation call had ended
        // leaves only the held caller: back to them.
        if (special == QLatin1String("transfer failed") && phone->transfer_call_key() != m_legKey)
            returnToHeldCall();
        return;
    }
    if (isEndState(state) && special == QLatin1String("transferCall_released") && call == m_legKey) {
        stop_call_timer();
        // After "転送" the held call is being handed over and leaves by
        // itself (or has left): it is neither resumed nor shown again.
        const TransferState transfer = phone->transfer_state(m_heldKey);
        if (phone->current_call_key() != m_heldKey || transfer.pending || transfer.outcome == TransferState::Done)
            return;
        returnToHeldCall();
    }
}

void OnTransferView::returnToHeldCall()
{
    if (m_legKey.isEmpty())
        return;
    m_legKey.clear();
    m_heldKey.clear();
    stop_call_timer();
    SipPhone* phone = SipPhone::existingInstance();
    if (!phone)
        return;
    phone->set_transfer_mode(false);
    // The consultation call is gone: the hold toggle now resumes the held
    // caller, and only a held call is toggled.
    if (phone->iscurrentCallPaused() == 1)
        phone->set_pause_task();
    if (m_popupWindow)
        m_popupWindow->returnToOnCallView();
}

bool OnTransferView::transferPending() const
{
    SipPhone* phone = SipPhone::existingInstance();
    return phone && !m_heldKey.isEmpty() && phone->transfer_state(m_heldKey).pending;
}

void OnTransferView::showTransferState()
{
    setRootProperty("transferPending", transferPending());
}

void OnTransferView::setCallStatusText(const QString& text)
{
    MainWindow::log(QStringLiteral("[OnTransferView] setPhoneStatusText Status %1").arg(text), 1);
    if (!m_callTimer.isRunning())
        setRootProperty("callStatus", text);
}

void OnTransferView::start_call_timer()
{
    if (m_callTimer.start())
        setRootProperty("callStatus", CallTimer::firstText(QStringLiteral("転送先通話中")));
}

void OnTransferView::stop_call_timer()
{
    m_callTimer.stop();
}

void OnTransferView::slot_call_timer()
{
    SipPhone* phone = SipPhone::existingInstance();
    const bool held = phone && phone->istransferCallPaused() == 1;
    setRootProperty("callStatus", m_callTimer.text(held ? QStringLiteral("転送先保留中") : QStringLiteral("転送先通話中")));
}

void OnTransferView::slot_cancel_click()
{
    qDebug() << "[OnTransferCall] cancel_clicked";
    SipPhone* phone = SipPhone::existingInstance();
    if (!phone || m_legKey.isEmpty())
        return;
    // Only the consultation call ends; once it has ended already, cancel
    // means back to the held caller, never hanging them up.
    if (phone->transfer_call_key() == m_legKey)
        phone->set_hangup_call_task(m_legKey, 3);
    else
        returnToHeldCall();
}

void OnTransferView::slot_transfer_click()
{
    qDebug() << "[OnTransferCall] 転送 clicked";
    SipPhone* phone = SipPhone::existingInstance();
    if (!phone || m_legKey.isEmpty())
        return;
    // One transfer at a time: the engine reports its outcome once the
    // library knows it.
    if (transferPending()) {
        MainWindow::log("[OnTransferView] transfer ignored: one is pending", 1);
        return;
    }
    phone->set_attend_transfer_task();
    showTransferState();
}
