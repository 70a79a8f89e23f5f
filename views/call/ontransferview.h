#pragma once
#include "app/screencontroller.h"

#include <QMap>
#include <QString>

class PopupWindow;

// The page of an attended transfer's consultation call: the target, the
// consultation call's status, and the choice to complete the transfer or to
// cancel back to the held caller.
class OnTransferView : public ScreenController
{
    Q_OBJECT
public:
    explicit OnTransferView(PopupWindow* popup);

    void viewWillAppear() override;
    // The call window closes: the consultation call is hung up.
    void viewWillDisappear();

public Q_SLOTS:
    void slot_cancel_click();
    void slot_transfer_click();
    void slot_LinphoneCallUpdate(QMap<QString, QString> params);

private:
    PopupWindow* m_popupWindow = nullptr;
};
