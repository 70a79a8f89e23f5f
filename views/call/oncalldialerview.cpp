#include "views/call/oncalldialerview.h"

#include "app/mainwindow.h"

OnCallDialerView::OnCallDialerView(PopupWindow* popup) : ScreenController(nullptr), m_popupWindow(popup)
{
    loadScreen("oncalldialerView.qml");
}

void OnCallDialerView::slot_nondisplaybutton_click()
{
    if (MainWindow* main = MainWindow::g_pMainWindow)
        main->change_to_onCallView(false);
}
