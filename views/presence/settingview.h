#pragma once
#include "app/screencontroller.h"

class SettingData;

// The settings list: how the account signed in and the sign-out, the version
// information and the terms, the media settings and the debug mode. Rows
// open their page in the main frame's right pane.
class SettingView : public ScreenController
{
    Q_OBJECT
public:
    // `settings` defaults to the main window's store.
    explicit SettingView(QQuickWidget* parent = nullptr, SettingData* settings = nullptr);
    ~SettingView() override;

    // Shows the sign-in type and name, and the stored debug mode.
    void viewWillAppear() override;

public Q_SLOTS:
    void slot_account_click();
    void slot_logoutbutton_click();
    void slot_aboutbutton_click();
    void slot_termsbutton_click();
    void slot_mediasetting_click();
    // Stores the debug mode when it changed and applies it to the engine's log.
    void slot_debugbutton_click(bool cehcked);

private:
    SettingData* m_settingData = nullptr;
};
