#include "views/call/ontransferview.h"

#include "app/mainwindow.h"
#include "app/screenmessage.h"
#include "sip/sipphone.h"
#include "views/call/calltime.h"
#include "views/call/partylines.h"
#include "views/call/popupwindow.h"

#include <QDebug>
#include <QTimer>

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
    callUpdate(party.key, party.state, QString());

    const PartyLines lines = partyLines(withCallerRecord(party));
    setRootProperty("mainLabel", lines.main);
    setRootProperty("sub1Label", lines.sub1);
    setRootProperty("sub2Label", lines.sub2);
    setRootProperty("callStatus", phone->phoneStatusTexts[SipPhone::StatusTransferCalling]);
}

void OnTransferView::viewWillDisappear()
{
    stop_call_timer();
    SipPhone* phone = SipPhone::existingInstance();
    if (m_left || !phone)
        return;
    m_left = true;
    phone->transferMode = false;
    // Closing ends the consultation call and the held caller's call alike:
    // a caller must never stay on hold behind a closed window.
    phone->set_hangup_call_task(m_legKey, 3);
    phone->set_hangup_call_task(phone->current_call_key(), 3);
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
    if (m_left)
        return;
    SipPhone* phone = SipPhone::existingInstance();
    if (special == QLatin1String("intransfer_current_call_released")) {
        // The box waits for the user; it opens once this update is done.
        QTimer::singleShot(0, this, [] {
            ScreenMessage::show(QMessageBox::Warning, QStringLiteral("エラー"),
                                QStringLiteral("通話先が切断されました、これから転送処理できません。"));
        });
        return;
    }
    if (special == QLatin1String("transfer failed") && m_transferRequested) {
        // Both calls are as they were; the user may try again or cancel.
        m_transferRequested = false;
        if (phone && phone->transfer_call_key() != m_legKey)
            returnToHeldCall();
        return;
    }
    if (isEndState(state) && special == QLatin1String("transferCall_released") && call == m_legKey) {
        stop_call_timer();
        // After "転送" the held call is being handed over and leaves by
        // itself; it is neither resumed nor shown again.
        if (m_transferRequested)
            return;
        returnToHeldCall();
    }
}

void OnTransferView::returnToHeldCall()
{
    if (m_left)
        return;
    m_left = true;
    stop_call_timer();
    SipPhone* phone = SipPhone::existingInstance();
    if (!phone)
        return;
    phone->transferMode = false;
    // The consultation call is gone: the hold toggle now resumes the held
    // caller, and only a held call is toggled.
    if (phone->iscurrentCallPaused() == 1)
        phone->set_pause_task();
    if (m_popupWindow)
        m_popupWindow->returnToOnCallView();
}

void OnTransferView::setCallStatusText(const QString& text)
{
    MainWindow::log(QStringLiteral("[OnTransferView] setPhoneStatusText Status %1").arg(text), 1);
    if (!m_callTimer)
        setRootProperty("callStatus", text);
}

void OnTransferView::start_call_timer()
{
    if (m_callTimer)
        return;
    m_callTimer = new QTimer(this);
    connect(m_callTimer, SIGNAL(timeout()), this, SLOT(slot_call_timer()));
    m_callTimer->start(100);
    setRootProperty("callStatus", QStringLiteral("転送先通話中 00:00:00"));
    m_callStartTime = QDateTime::currentDateTime();
}

void OnTransferView::stop_call_timer()
{
    if (!m_callTimer)
        return;
    m_callTimer->stop();
    delete m_callTimer;
    m_callTimer = nullptr;
}

void OnTransferView::slot_call_timer()
{
    SipPhone* phone = SipPhone::existingInstance();
    const bool held = phone && phone->istransferCallPaused() == 1;
    setRootProperty("callStatus",
                    callTimeText(held ? QStringLiteral("転送先保留中") : QStringLiteral("転送先通話中"), m_callStartTime));
}

void OnTransferView::slot_cancel_click()
{
    qDebug() << "[OnTransferCall] cancel_clicked";
    SipPhone* phone = SipPhone::existingInstance();
    if (!phone || m_left)
        return;
    // Only the consultation call ends; once it has ended already, cancel
    // means back to the held caller, never hanging them up.
    if (!m_legKey.isEmpty() && phone->transfer_call_key() == m_legKey)
        phone->set_hangup_call_task(m_legKey, 3);
    else
        returnToHeldCall();
}

void OnTransferView::slot_transfer_click()
{
    qDebug() << "[OnTransferCall] 転送 clicked";
    // The engine reports the outcome itself once the library knows it.
    SipPhone* phone = SipPhone::existingInstance();
    if (!phone || m_left)
        return;
    m_transferRequested = true;
    phone->set_attend_transfer_task();
}
