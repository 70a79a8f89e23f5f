#pragma once
#include "app/screencontroller.h"

// The navigation bar down the left edge of the main frame: the logo (a click
// folds the bar to its narrow form and back), the directory, call history
// and settings tabs, and the keypad button, which opens the dial pad, or the
// running call's window while a call goes on.
class ControlView : public ScreenController
{
    Q_OBJECT
public:
    static constexpr int WideWidth = 130;
    static constexpr int NarrowWidth = 60;

    explicit ControlView(QQuickWidget* parent = nullptr);

    // Highlights tab `index` (0 directory, 1 call history, 2 settings).
    void setButtonIndex(int index);

public Q_SLOTS:
    void slot_minsize_click(bool bMinSize);
    void slot_address_click();
    void slot_history_click();
    void slot_setting_click();
    void slot_keypad_click();
};
