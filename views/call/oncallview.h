#pragma once
#include "app/screencontroller.h"
#include "views/call/calltimer.h"

#include <QMap>
#include <QString>

class PopupWindow;
class SettingData;

// The in-call page every call passes through: who is calling or being
// called, the call's status with its running time, and the call controls
// (mute, keypad, hold, transfer, hang-up, answer). It follows the engine's
// call updates for the current call.
class OnCallView : public ScreenController
{
    Q_OBJECT
public:
    explicit OnCallView(PopupWindow* popup);
    ~OnCallView() override;

    // The window switched to this page; viewWillAppear follows shortly.
    void willAppear();
    void viewWillAppear() override;
    // The call window closes: the page empties and hangs up the call it
    // shows (nothing when there is none).
    void viewWillDisappear();
    // Builds the caller lines of the current call and tells the engine the
    // number shown and the "x-unique-id" the call arrived with.
    void setupCallInfo();

    void start_call_timer();
    void stop_call_timer();
    QString callTimeText() const { return m_callTimeText; }
    // The call this page shows, which its hang-ups are aimed at.
    QString shownCallKey() const;

public Q_SLOTS:
    void slot_micbutton_click();
    void slot_padbutton_click();
    void slot_pausebutton_click();
    void slot_transferbutton_click();
    void slot_hangupbutton_click();
    void slot_answerbutton_click();
    void slot_call_timer();
    void slot_LinphoneCallUpdate(QMap<QString, QString> params);
    // "refresh": a transfer page handed the call back; mute and hold show
    // the engine's state again.
    void slot_callStateUpdate(QString message);

private:
    // `currentKey`: the engine's current call as the caller just read it.
    void callUpdate(const QString& call, int state, const QString& special, const QString& currentKey);
    void setCallStatusText(const QString& text);
    // The four controls as the call's state wants them; while a transfer of
    // the call waits for its outcome they stay off, and the page says so.
    void enableButton(bool on);
    bool transferPending() const;
    void pushToKeypad();

    PopupWindow* m_popupWindow = nullptr;
    SettingData* m_settingData = nullptr;
    CallTimer m_callTimer;
    bool m_callInfoReady = false;
    QString m_mainLabel;
    QString m_sub1Label;
    QString m_sub2Label;
    QString m_sub3Label;
    QString m_callTimeText;
    QString m_callKey;
    bool m_buttonsWanted = false;
    bool m_appearPending = false; // switched to, viewWillAppear still to come
};
