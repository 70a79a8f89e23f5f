#pragma once
#include "app/screencontroller.h"

class SettingData;

// The version information: the application's and the SIP library's versions,
// and the account server in use when it is not the production one.
class AboutView : public ScreenController
{
    Q_OBJECT
public:
    // `settings` defaults to the main window's store.
    explicit AboutView(QQuickWidget* parent = nullptr, SettingData* settings = nullptr);

    void viewWillAppear() override;

private:
    SettingData* m_settingData = nullptr;
};
