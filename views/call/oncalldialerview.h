#pragma once
#include "app/screencontroller.h"

#include <QString>

class PopupWindow;

// The keypad shown during a call: the in-call screen's caller lines and
// status, the keys pressed so far, twelve keys that sound and send their DTMF
// digit, hang-up, and "非表示" back to the in-call page.
class OnCallDialerView : public ScreenController
{
    Q_OBJECT
public:
    explicit OnCallDialerView(PopupWindow* popup);

    // Every later showing starts with an empty digit line.
    void viewWillAppear() override;
    // The in-call screen's caller lines: main line and sub lines 1 to 3.
    Q_INVOKABLE void setLabels(const QString& mainLabel, const QString& sub1Label, const QString& sub2Label,
                   const QString& sub3Label);
    // The in-call screen's status line (status word and call time).
    Q_INVOKABLE void setCallStatus(const QString& status);

public Q_SLOTS:
    // A key (0-8: 1 to 9, 9: *, 10: 0, 11: #): its tone, then its digit on
    // the call.
    void slot_playPadButtonSound(int Index);
    void slot_hangupbutton_click();
    void slot_nondisplaybutton_click();

private:
    PopupWindow* m_popupWindow = nullptr;
};
