#pragma once
#include "app/screencontroller.h"

#include <QString>

class AddressListModel;
class PopupWindow;
class SettingData;
struct _LinphoneAddress;

// The transfer-target picker of the call window: the company directory and a
// typed number, and the two ways to hand the call over: talk to the target
// first (attended) or at once (blind).
class TransfereAddressView : public ScreenController
{
    Q_OBJECT
public:
    // `settings` defaults to the main window's store.
    explicit TransfereAddressView(PopupWindow* popup, SettingData* settings = nullptr);

    // Fetches the directory anew when nothing is loading, else shows it.
    void viewWillAppear() override;

    // The directory in list order; names are plain text.
    AddressListModel* contacts() const { return m_contacts; }

public Q_SLOTS:
    void slot_get_address_result();
    void slot_return_click();
    void slot_reload_click();
    void slot_attend_transfer_invite(int curID, QString curName, QString curPhoneNumber, QString curOrganization);
    void slot_transfer(int curID, QString curName, QString curPhoneNumber, QString curOrganization);

private:
    // The target as a SIP address with its name and organization; null when
    // the number makes none.
    _LinphoneAddress* targetAddress(const QString& name, const QString& number, const QString& organization);

    PopupWindow* m_popupWindow = nullptr;
    SettingData* m_settingData = nullptr;
    AddressListModel* m_contacts = nullptr;
};
