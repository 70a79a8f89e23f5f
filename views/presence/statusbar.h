#pragma once
#include "app/screencontroller.h"

#include <QDateTime>
#include <QString>

class OnlineStatusView;
class QTimer;
class SettingData;

// The strip above the main frame's panes: the SIP registration state on the
// left (a click refreshes the registration), the presence status as a pill
// on the right (a click opens the presence picker). A busy status is cleared
// on the server once its end time has passed; the watch on it belongs to the
// account and ends at sign-out.
class StatusBar : public ScreenController
{
    Q_OBJECT
public:
    // `settings` defaults to the main window's store.
    explicit StatusBar(QQuickWidget* parent = nullptr, SettingData* settings = nullptr);
    ~StatusBar() override;

    // Hides the presence picker, when it was ever opened.
    void hideOnlineStatusView();
    // Sign-out: the account's presence goes with it. No end time is watched
    // any more (it would clear the next account's status) and the pill shows
    // what it shows before any presence is known.
    void forgetPresence();
    OnlineStatusView* onlineStatusView() const { return m_onlineStatusView; }

public Q_SLOTS:
    void slot_refresh_rigister_click();
    void slot_onlinestatus_click();
    void slot_onlinestatus_update();
    void slot_ontimer_fired();
    // The engine's registration state (1 to 4) of the account `userId`.
    void slot_registration_state(int state, QString userId);

private:
    void refreshRegistration();
    void stopExpiryTimer();

    SettingData* m_settingData = nullptr;
    OnlineStatusView* m_onlineStatusView = nullptr;
    QTimer* m_expiryTimer = nullptr; // only while a busy status with a known end is shown
    QDateTime m_endTime;
};
