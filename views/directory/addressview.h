#pragma once
#include "app/screencontroller.h"
#include "settings/addresscontact.h"
#include "views/directory/addresslistmodel.h"

#include <QList>
#include <QString>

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
    // Rebuilds the rows from the held directory by filter and search, then
    // shows the selected entry, or the empty right pane when it is not listed.
    void updateListModel();

    AddressListModel* contacts() const { return m_contacts; }
    StringListModel* departs() const { return m_departs; }

public Q_SLOTS:
    void slot_update_searchtext(QString searchStr);
    void slot_combox_changedValue(int Index);
    void slot_didselect_row_at(int Index, QString name, bool isStaff);
    void slot_reload_click();
    void slot_get_address_result();
    void slot_reload_contacts(int id = -1, bool isStaff = true);

private:
    // What a row needs of an entry, worked out once per fetch.
    struct Entry
    {
        QString category;
        QString displayName;
        // The seven texts a search looks in, case-folded, one after another
        // with a NUL between them.
        QString searchText;
        AddressListItem row; // its row while no search marks it
    };

    void setupMainSegment();
    void takeDirectory(const QList<AddressContact>& list);
    QString highlighted(const Entry& e, const QString& fontTag) const;
    static bool matches(const Entry& e, const QString& query);

    SettingData* m_settingData = nullptr;
    AddressListModel* m_contacts = nullptr;
    StringListModel* m_departs = nullptr;
    QList<AddressContact> m_directory; // the store's list as last rendered
    QList<Entry> m_entries;            // m_directory in list order
    QList<int> m_shown;                // the entries the rows show, by row
    QString m_searchText;
    QString m_departFilter;
    int m_comboIndex = -1;
    int m_selectedId = -1;
    bool m_selectedIsStaff = true;
};
