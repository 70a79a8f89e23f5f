#pragma once
#include "app/screencontroller.h"

#include <QString>

class PopupWindow;
class QAction;
class QContextMenuEvent;
class QMenu;
class SettingData;
class StringListModel;

// The dial pad: a number, the outbound caller number (one of the company's
// AI phone numbers) it goes out with, and the dial button.
class DialerView : public ScreenController
{
    Q_OBJECT
public:
    explicit DialerView(PopupWindow* popup);
    ~DialerView() override;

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
    // A pad key (0-8: 1 to 9, 9: *, 10: 0, 11: #): its tone, and its DTMF
    // digit on a call in progress.
    void slot_playPadButtonSound(int Index);
    // The number to the clipboard; an empty number leaves the clipboard alone.
    void slot_right_menu_copy_clicked();
    // The clipboard's text, as the digits it dials, appended to the number.
    void slot_right_menu_paste_clicked();

protected:
    // "コピー"/"ペースト" over the number band at the top.
    void contextMenuEvent(QContextMenuEvent* event) override;

private:
    void create_pop_menu();
    void showError(const QString& text);

    PopupWindow* m_popupWindow = nullptr;
    SettingData* m_settingData = nullptr;
    QString m_outlinePhoneNumber;
    StringListModel* m_outPhoneNumbersModel = nullptr;
    QMenu* m_menu = nullptr;
    QAction* m_copyAction = nullptr;
    QAction* m_pasteAction = nullptr;
};
