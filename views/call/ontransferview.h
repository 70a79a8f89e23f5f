#pragma once
#include "app/screencontroller.h"
#include "views/call/calltimer.h"

#include <QMap>
#include <QString>

class PopupWindow;

// The page of an attended transfer's consultation call: the target, the
// consultation call's status with its running time, and the choice to
// complete the transfer or to cancel back to the held caller. The page acts
// for the two calls it was shown for (their keys taken when it appeared)
// until it hands the held caller back; where the transfer stands is asked of
// the engine.
class OnTransferView : public ScreenController
{
    Q_OBJECT
public:
    explicit OnTransferView(PopupWindow* popup);
    ~OnTransferView() override;

    void viewWillAppear() override;
    // The call window closes: the consultation call and the held caller
    // both end, so nobody is left on hold without a window.
    void viewWillDisappear();

    void start_call_timer();
    void setCallStatusText(const QString& text);

public Q_SLOTS:
    void slot_cancel_click();
    void slot_transfer_click();
    void slot_call_timer();
    void slot_LinphoneCallUpdate(QMap<QString, QString> params);

private:
    void callUpdate(const QString& call, int state, const QString& special);
    void stop_call_timer();
    // Back to the held caller: resumed, and the in-call page refreshed.
    void returnToHeldCall();
    // "転送" is offered again once the engine no longer waits for an outcome.
    void showTransferState();
    bool transferPending() const;

    PopupWindow* m_popupWindow = nullptr;
    CallTimer m_callTimer;
    // The consultation call and the held call this page acts for; both empty
    // once it handed the held caller back or the window closed.
    QString m_legKey;
    QString m_heldKey;
};
