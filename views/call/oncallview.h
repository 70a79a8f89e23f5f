#pragma once
#include "app/screencontroller.h"

#include <QMap>
#include <QString>

class PopupWindow;

// The in-call page every call passes through: who is calling or being
// called, the call's status, and the call controls. It follows the engine's
// call updates for the current call.
class OnCallView : public ScreenController
{
    Q_OBJECT
public:
    explicit OnCallView(PopupWindow* popup);

    void viewWillAppear() override;
    // The call window closes: the page empties and hangs its call up.
    void viewWillDisappear();
    // Builds the caller lines of the current call and tells the engine the
    // number shown and the "x-unique-id" the call arrived with.
    void setupCallInfo();

public Q_SLOTS:
    void slot_answerbutton_click();
    void slot_hangupbutton_click();
    void slot_pausebutton_click();
    void slot_padbutton_click();
    void slot_transferbutton_click();
    void slot_LinphoneCallUpdate(QMap<QString, QString> params);
    // "refresh": a transfer page handed the call back; the hold button
    // shows the engine's state again.
    void slot_callStateUpdate(QString message);

private:
    // `currentKey`: the engine's current call as the caller just read it.
    void callUpdate(const QString& call, int state, const QString& special, const QString& currentKey);
    void setCallStatusText(const QString& text);
    // The hold button: 保留解除 while the current call is on hold.
    void showHoldState();

    PopupWindow* m_popupWindow = nullptr;
    bool m_callInfoReady = false;
    QString m_callKey;
};
