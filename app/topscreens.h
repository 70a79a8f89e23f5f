#pragma once
// The top-level screens of the main window's stack, with the entry points the
// main window calls on them. A screen that is not built yet is a stand-in page
// here; the real one replaces its class below by an include.

#include "app/standinview.h"
#include "views/signin/loginview.h"
#include "views/signin/termsview.h"
#include "views/signin/webview.h"

#include <QString>
#include <QUrl>

class MainFrame : public StandInView
{
    Q_OBJECT
public:
    using StandInView::StandInView;
    int MainPageIndex = 0; // 0 directory, 1 call history, 2 settings

    void change_to_addressView() { MainPageIndex = 0; }
    void change_to_historyView() { MainPageIndex = 1; }
    void change_to_settingView() { MainPageIndex = 2; }
    void change_2ndwindow_toEmpty() {}
    void change_2ndwindow_toEmpty_for_address() {}
    void change_2ndwindow_toAboutView() {}
    void change_2ndwindow_toTermsView() {}
    void change_2ndwindow_toAudioSettingView() {}
    void change_2ndwindow_toHistoryDetail(int) {}
    void change_2ndwindow_toAddressDetail(int, bool) {}
    void handleLogout() {}
};
