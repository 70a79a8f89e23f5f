#include "views/call/onreceptioncallview.h"

#include "app/mainwindow.h"
#include "sip/sipphone.h"

OnReceptionCallView::OnReceptionCallView(PopupWindow* popup) : ScreenController(nullptr), m_popupWindow(popup)
{
    loadScreen("onreceptioncallview.qml");
    if (SipPhone* phone = SipPhone::existingInstance())
        connect(phone, &SipPhone::signal_LinphoneCallUpdate, this, &OnReceptionCallView::slot_LinphoneCallUpdate);
}

void OnReceptionCallView::viewWillAppear()
{
    ScreenController::viewWillAppear();
    SipPhone* phone = SipPhone::existingInstance();
    const CallParty party = phone ? phone->current_call_party() : CallParty();
    setRootProperty("mainLabel", party.caller.name.isEmpty() ? party.displayName : party.caller.name);
    setRootProperty("sub1Label", party.caller.organization);
    setRootProperty("sub2Label", party.caller.requests);
}

void OnReceptionCallView::viewWillDisappear()
{
    if (SipPhone* phone = SipPhone::existingInstance())
        phone->set_hangup_task(18);
}

void OnReceptionCallView::slot_answerbutton_click()
{
    if (MainWindow* main = MainWindow::g_pMainWindow) {
        main->setPopupWindowStayTop(false);
        main->change_to_onCallView(true);
    }
    SipPhone* phone = SipPhone::existingInstance();
    if (phone && phone->is_incoming_ringing())
        phone->set_answer_task();
}

void OnReceptionCallView::slot_busybutton_click()
{
    if (MainWindow* main = MainWindow::g_pMainWindow)
        main->setPopupWindowStayTop(false);
    if (SipPhone* phone = SipPhone::existingInstance())
        phone->set_hangup_task(17);
}

void OnReceptionCallView::slot_hangupbutton_click()
{
    if (MainWindow* main = MainWindow::g_pMainWindow)
        main->setPopupWindowStayTop(false);
    if (SipPhone* phone = SipPhone::existingInstance())
        phone->set_hangup_task(18);
}

void OnReceptionCallView::slot_LinphoneCallUpdate(QMap<QString, QString> params)
{
    const int state = params.value("state").toInt();
    const bool ended = state == LinphoneCallError || state == LinphoneCallEnd || state == LinphoneCallReleased;
    if (ended && params.value("special_message") == QLatin1String("current_call_released")) {
        if (MainWindow* main = MainWindow::g_pMainWindow)
            main->hidePopupWindow();
    }
}
