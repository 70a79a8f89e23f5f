#include "views/call/ontransferview.h"

#include "app/mainwindow.h"
#include "sip/sipphone.h"
#include "views/call/popupwindow.h"

#include <QDebug>
#include <QTimer>

OnTransferView::OnTransferView(PopupWindow* popup) : ScreenController(nullptr), m_popupWindow(popup)
{
    loadScreen("ontransferView.qml");
    if (SipPhone* phone = SipPhone::existingInstance())
        connect(phone, &SipPhone::signal_LinphoneCallUpdate, this, &OnTransferView::slot_LinphoneCallUpdate);
}

void OnTransferView::viewWillAppear()
{
    ScreenController::viewWillAppear();
    SipPhone* phone = SipPhone::existingInstance();
    const CallParty party = phone ? phone->transfer_call_party() : CallParty();
    if (party.key.isEmpty())
        return;
    const QString name = party.displayName;
    setRootProperty("mainLabel", name.isEmpty() ? party.number : name);
    setRootProperty("sub1Label", name.isEmpty() ? QString() : party.number);
    setRootProperty("callStatus", phone->phoneStatusTexts[SipPhone::StatusTransferCalling]);
}

void OnTransferView::viewWillDisappear()
{
    if (SipPhone* phone = SipPhone::existingInstance())
        phone->set_hangup_task(3);
}

void OnTransferView::slot_cancel_click()
{
    qDebug() << "[OnTransferCall] cancel_clicked";
    if (SipPhone* phone = SipPhone::existingInstance())
        phone->set_hangup_task(3);
}

void OnTransferView::slot_transfer_click()
{
    qDebug() << "[OnTransferCall] 転送 clicked";
    // The engine reports the outcome itself once the library knows it.
    if (SipPhone* phone = SipPhone::existingInstance())
        phone->set_attend_transfer_task();
}

void OnTransferView::slot_LinphoneCallUpdate(QMap<QString, QString> params)
{
    SipPhone* phone = SipPhone::existingInstance();
    if (!phone)
        return;
    const QString call = params.value("call");
    const QString phonestatus = params.value("phonestatus");
    const QString* texts = phone->phoneStatusTexts;
    if ((!call.isEmpty() && call == phone->transfer_call_key() && !phonestatus.isEmpty()) ||
        phonestatus == texts[SipPhone::StatusTransferCalling])
        setRootProperty("callStatus", phonestatus);

    const int state = params.value("state").toInt();
    const bool ended = state == LinphoneCallError || state == LinphoneCallEnd || state == LinphoneCallReleased;
    if (!ended || params.value("special_message") != QLatin1String("transferCall_released"))
        return;
    // The consultation call is over while the first call is still there:
    // back to the held caller (the engine leaves a call it is handing over).
    phone->transferMode = false;
    phone->set_pause_task();
    if (m_popupWindow)
        m_popupWindow->returnToOnCallView();
}
