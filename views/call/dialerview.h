#pragma once
#include "app/screencontroller.h"

#include <QString>

class PopupWindow;
class SettingData;
class StringListModel;

// The dial pad: a number, the outbound caller number (one of the company's
// AI phone numbers) it goes out with, and the dial button.
class DialerView : public ScreenController
{
    Q_OBJECT
public:
    explicit DialerView(PopupWindow* popup);

    void viewWillAppear() override;
    // Fills the outbound-number picker from the settings, or asks the server
    // for the numbers when none are stored.
    void initOutlinePhoneNumber();
    void updateOutLineNumberInfo();
    QString outlinePhoneNumber() const { return m_outlinePhoneNumber; }

public Q_SLOTS:
    void slot_getOutlinePhoneNumber_result();
    void slot_combox_changedValue(int Index);
    void slot_dialerbutton_click();
    void slot_right_menu_paste_clicked();

private:
    void showError(const QString& text);

    PopupWindow* m_popupWindow = nullptr;
    SettingData* m_settingData = nullptr;
    QString m_outlinePhoneNumber;
    StringListModel* m_outPhoneNumbersModel = nullptr;
};
