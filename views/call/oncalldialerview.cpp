/*
 * Drives the keypad shown during a call. The constructor hands the pad keys to QML before loading
 * the screen. The in-call page pushes its caller lines and running status in through setLabels and
 * setCallStatus. Key presses go to PadKey::press with the call window. Hang-up posts a hang-up
 * task for the call the window shows, and the hide button hands control to the main window's
 * in-call switch.
 */
#include "views/call/oncalldialerview.h"

#include "app/mainwindow.h"
#include "sip/sipphone.h"
#include "views/call/padkey.h"
#include "views/call/popupwindow.h"

#include <QDebug>

OnCallDialerView::OnCallDialerView(PopupWindow* popup) : ScreenController(nullptr), m_popupWindow(popup)
{
    PadKey::publish(rootContext(), this);
    loadScreen("oncalldialerView.qml");
}

void OnCallDialerView::viewWillAppear()
{
    qDebug() << "[OnCallDialerView] viewWillAppear";
    ScreenController::viewWillAppear();
    setRootProperty("numberString", QString());
}

void OnCallDialerView::setLabels(const QString& mainLabel, const QString& sub1Label, const QString& sub2Label,
                                 const QString& sub3Label)
{
    setRootProperty("mainLabel", mainLabel);
    setRootProperty("sub1Label", sub1Label);
    setRootProperty("sub2Label", sub2Label);
    setRootProperty("sub3Label", sub3Label);
}

void OnCallDialerView::setCallStatus(const QString& status)
{
    setRootProperty("callStatus", status);
}

void OnCallDialerView::slot_playPadButtonSound(int Index)
{
    PadKey::press(m_popupWindow, Index);
}

void OnCallDialerView::slot_hangupbutton_click()
{
    if (SipPhone* phone = SipPhone::existingInstance())
        phone->set_hangup_call_task(m_popupWindow ? m_popupWindow->shownCallKey() : QString(), 3);
}

void OnCallDialerView::slot_nondisplaybutton_click()
{
    if (MainWindow* main = MainWindow::g_pMainWindow)
        main->change_to_onCallView(false);
}
