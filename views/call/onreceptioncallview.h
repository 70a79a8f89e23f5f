#pragma once
#include "app/screencontroller.h"

#include <QMap>
#include <QString>

class PopupWindow;

// The reception page of an incoming call: put it through, or decline it with
// one of two instructions for the service.
class OnReceptionCallView : public ScreenController
{
    Q_OBJECT
public:
    explicit OnReceptionCallView(PopupWindow* popup);

    void viewWillAppear() override;
    // The call window closes: the call is declined (reason 18).
    void viewWillDisappear();

public Q_SLOTS:
    void slot_answerbutton_click();
    void slot_busybutton_click();
    void slot_hangupbutton_click();
    void slot_LinphoneCallUpdate(QMap<QString, QString> params);

private:
    PopupWindow* m_popupWindow = nullptr;
};
