#pragma once
#include "app/screencontroller.h"
#include "views/directory/directoryentries.h"

#include <QMap>
#include <QString>

class AddressListModel;
class PopupWindow;
class SettingData;
class StringListModel;
struct _LinphoneAddress;

// The transfer-target picker of the call window: the company directory under
// kana sections with a search field and a category/department filter, a
// typed number, and the two ways to hand the call over: talk to the target
// first (attended) or at once (blind). The call window builds a new page at
// every opening.
class TransfereAddressView : public ScreenController
{
    Q_OBJECT
public:
    // `settings` defaults to the main window's store.
    explicit TransfereAddressView(PopupWindow* popup, SettingData* settings = nullptr);

    // Fetches the directory anew when nothing was fetched since the last
    // reset, else shows what the store holds.
    void viewWillAppear() override;
    // The combo rows: "全部署", "社外", "社内", then each staff department.
    void setupMainSegment();
    // The rows that pass the department filter and the search.
    void updateListModel();

    AddressListModel* contacts() const { return m_contacts; }
    StringListModel* departs() const { return m_departs; }

public Q_SLOTS:
    void slot_get_address_result();
    void slot_update_searchtext(QString searchStr);
    void slot_combox_changedValue(int Index);
    void slot_didselect_row_at(int Index, QString name);
    void slot_return_click();
    void slot_reload_click();
    // curName is the name as the row shows it; only its text goes on.
    void slot_attend_transfer_invite(int curID, QString curName, QString curPhoneNumber, QString curOrganization);
    void slot_transfer(int curID, QString curName, QString curPhoneNumber, QString curOrganization);
    // The outcome of a transfer lets the sheet's choices work again.
    void slot_LinphoneCallUpdate(QMap<QString, QString> params);

private:
    // The target as a SIP address with its name and organization; null when
    // the number makes none.
    _LinphoneAddress* targetAddress(const QString& name, const QString& number, const QString& organization);
    // Whether the engine still waits for the outcome of a transfer of the
    // call this page was opened for; the sheet shows it.
    bool transferPending() const;
    void showTransferState();

    PopupWindow* m_popupWindow = nullptr;
    SettingData* m_settingData = nullptr;
    AddressListModel* m_contacts = nullptr;
    StringListModel* m_departs = nullptr;
    DirectoryEntries m_entries; // the store's list as last shown
    QString m_searchText;
    QString m_departFilter;
    int m_comboIndex = -1;
    QString m_callKey; // the call the picker was opened for
    // The sheet's row and number of the last blind transfer posted.
    int m_postedID = -1;
    QString m_postedNumber;
};
