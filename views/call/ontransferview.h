#pragma once
#include "app/screencontroller.h"

#include <QDateTime>
#include <QMap>
#include <QString>

class PopupWindow;
class QTimer;

// The page of an attended transfer's consultation call: the target, the
// consultation call's status with its running time, and the choice to
// complete the transfer or to cancel back to the held caller.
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

    PopupWindow* m_popupWindow = nullptr;
    QTimer* m_callTimer = nullptr;
    QDateTime m_callStartTime;
    QString m_legKey;                // the consultation call this page belongs to
    bool m_left = false;             // handed back, or the window closed
    bool m_transferRequested = false; // "転送" sent, no failure reported
};
