/*
 * Loads the QML navigation bar at its wide width and sends its clicks to the main window's view
 * switches, doing nothing while no main window exists. The keypad click checks the engine for a
 * running call first.
 */
#include "app/controlview.h"

#include "app/mainwindow.h"
#include "sip/sipphone.h"

ControlView::ControlView(QQuickWidget* parent) : ScreenController(parent)
{
    setFixedWidth(WideWidth);
    loadScreen("controlview.qml");
}

void ControlView::setButtonIndex(int index)
{
    setRootProperty("selectIdx", index);
}

void ControlView::slot_minsize_click(bool bMinSize)
{
    setFixedWidth(bMinSize ? NarrowWidth : WideWidth);
}

void ControlView::slot_address_click()
{
    if (MainWindow::g_pMainWindow)
        MainWindow::g_pMainWindow->change_to_addressView();
}

void ControlView::slot_history_click()
{
    if (MainWindow::g_pMainWindow)
        MainWindow::g_pMainWindow->change_to_historyView();
}

void ControlView::slot_setting_click()
{
    if (MainWindow::g_pMainWindow)
        MainWindow::g_pMainWindow->change_to_settingView();
}

void ControlView::slot_keypad_click()
{
    MainWindow* window = MainWindow::g_pMainWindow;
    if (!window)
        return;
    // Without an engine (at shutdown) no call can be running.
    SipPhone* phone = SipPhone::existingInstance();
    // If there is no engine or the call has ended, the dial pad opens; otherwise the running
    // call's window is raised.
    if (!phone || phone->check_curcall_is_end())
        window->change_to_dialerView();
    else
        window->bring_PopupWindow_toTop();
}
