#pragma once
#include "app/screencontroller.h"
#include "settings/historyinfo.h"

#include <QList>
#include <QString>

class HistoryListModel;
class SettingData;

// The call history in the main frame's list pane, under date headers, loaded
// a page at a time as the user scrolls. A chosen row opens its detail page.
class HistoryView : public ScreenController
{
    Q_OBJECT
public:
    // `settings` defaults to the main window's store.
    explicit HistoryView(QQuickWidget* parent = nullptr, SettingData* settings = nullptr);

    // Remembers the entry to select (-1 none) and fetches the first page
    // when no fetch ran since the last reset.
    void viewWillAppear(int id);
    void clearTable();
    // Appends the rows not yet shown and selects the remembered entry.
    void updateListModel();

    HistoryListModel* history() const { return m_model; }

public Q_SLOTS:
    void slot_update_history_data();
    void slot_get_history_result(QString next_page_url);
    void slot_get_nextpage_data();
    void slot_didselect_row_at(int Index);
    void slot_reload_click();
    void slot_reload_history();

private:
    SettingData* m_settingData = nullptr;
    HistoryListModel* m_model = nullptr;
    QList<HistoryInfo> m_historyRows;
    QString m_nextPageUrl;
    int m_appendFrom = 0;
    bool m_isLoading = false;
    int m_selectedId = -1;
};
