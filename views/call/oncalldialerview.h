#pragma once
#include "app/screencontroller.h"

class PopupWindow;

// The keypad shown during a call; it closes back to the in-call page.
class OnCallDialerView : public ScreenController
{
    Q_OBJECT
public:
    explicit OnCallDialerView(PopupWindow* popup);

public Q_SLOTS:
    void slot_nondisplaybutton_click();

private:
    PopupWindow* m_popupWindow = nullptr;
};
