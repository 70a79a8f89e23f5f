#pragma once
#include "app/screencontroller.h"

class SettingData;

// The terms of use. On a first start it carries an agree and a disagree
// button and leads on to the login screen; the main frame shows a second,
// read-only instance without buttons.
class TermsView : public ScreenController
{
    Q_OBJECT
public:
    explicit TermsView(QWidget* parent = nullptr);

    // Shows or hides the button bar.
    void SetButtons(bool hasButtons);

public Q_SLOTS:
    void slot_agressbutton_click();
    void slot_disagressbutton_click();

private:
    SettingData* settings = nullptr; // the main window's; none in a bare test
};
