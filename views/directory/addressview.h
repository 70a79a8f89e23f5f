#pragma once
#include "app/screencontroller.h"
#include "views/directory/directoryentries.h"

#include <QList>
#include <QString>

#include <optional>
#include <utility>

class SettingData;
class StringListModel;

// The company directory in the main frame's list pane: staff and external
// contacts under kana sections, with a search field and a department filter.
// A chosen row opens its detail page in the right pane.
class AddressView : public ScreenController
{
    Q_OBJECT
public:
    // `settings` defaults to the main window's store.
    explicit AddressView(QQuickWidget* parent = nullptr, SettingData* settings = nullptr);

    // Fetches the directory when no fetch ran since the last reset, and then
    // selects (id, isStaff) (-1: nothing); otherwise shows what is held.
    void viewWillAppear(int id, bool isStaff);
    void clearTable();
    // Rebuilds the rows from the held directory by filter and search, marks
    // the selected entry when it is listed, and has the main frame show its
    // page beside the list (or the empty right pane when it is not listed).
    // `namedByReload`: the rows answer a reload that named the selected
    // entry, whose page is then loaded again even when it is shown.
    void updateListModel(bool namedByReload = false);

    AddressListModel* contacts() const { return m_contacts; }
    StringListModel* departs() const { return m_departs; }

public Q_SLOTS:
    void slot_update_searchtext(QString searchStr);
    void slot_combox_changedValue(int Index);
    void slot_didselect_row_at(int Index, QString name, bool isStaff);
    // The list's own reload: fetched anew, nothing selected.
    void slot_reload_click();
    void slot_get_address_result();
    // A reload asked for from outside the list: fetched anew, then (id,
    // isStaff) selected and its page loaded afresh; -1 keeps the entry
    // selected now, and its page as it is.
    void slot_reload_contacts(int id = -1, bool isStaff = true);

private:
    void setupMainSegment();

    SettingData* m_settingData = nullptr;
    AddressListModel* m_contacts = nullptr;
    StringListModel* m_departs = nullptr;
    // The store's list as last rendered; its rows carry no numbers.
    DirectoryEntries m_entries{DirectoryEntries::RowDetail::NamesOnly};
    QString m_searchText;
    QString m_departFilter;
    int m_comboIndex = -1;
    int m_selectedId = -1;
    bool m_selectedIsStaff = true;
    // The entry a reload named, until the next fetch result is shown.
    std::optional<std::pair<int, bool>> m_namedByReload;
};
