/*
 * Drives the paged call-history list. slot_update_history_data empties the model and asks the
 * settings store for the first page, and the store's signal_get_history_result brings
 * slot_get_history_result, which reads the fetch status and the store's rows. updateListModel
 * treats the store's list as every row fetched so far: m_appendFrom counts the rows the model
 * already shows, and only the rest are appended. slot_get_nextpage_data asks for the next page by
 * the URL the last result gave, and m_isLoading keeps two requests from overlapping.
 */
#include "views/directory/historyview.h"
#include "views/directory/emptyerrorview.h"

#include "app/mainwindow.h"
#include "settings/settingdata.h"
#include "views/directory/historylistmodel.h"

#include <QDebug>
#include <QQmlContext>
#include <QQuickItem>

#include <cstdio>

namespace {
const QString kNoHistory = QStringLiteral("通話履歴がありません。");
} // namespace

HistoryView::HistoryView(QQuickWidget* parent, SettingData* settings) : ScreenController(parent)
{
    m_settingData = settings ? settings : MainWindow::settingStore();
    m_model = new HistoryListModel(this);
    // The model is published before loadScreen, so the QML can bind myHistory as it loads.
    if (rootContext())
        rootContext()->setContextProperty("myHistory", m_model);
    setMinimumSize(270, 480);
    resize(270, 480);
    loadScreen("historyView.qml");
    if (MainWindow::g_pMainWindow)
        connect(MainWindow::g_pMainWindow, SIGNAL(signal_reload_history()), this, SLOT(slot_reload_history()));
    if (m_settingData)
        connect(m_settingData, SIGNAL(signal_get_history_result(QString)), this,
                SLOT(slot_get_history_result(QString)));
}

void HistoryView::viewWillAppear(int id)
{
    m_selectedId = id;
    slot_update_history_data();
}

void HistoryView::clearTable()
{
    m_model->clear();
}

void HistoryView::slot_update_history_data()
{
    // Any status but 0 leaves the list as it is, so a revisit does not fetch again.
    if (!m_settingData || m_settingData->fetchHistory_status != 0)
        return;
    setRootProperty("err_string", QString());
    // A zero here makes the coming result a first page, shown from its start.
    m_appendFrom = 0;
    m_model->clear();
    // The row chosen on an earlier visit is not this list's; a reload
    // selects it again when the first page has it.
    setRootProperty("curIndex", -1);
    setRootProperty("showprogressBar", true);
    setRootProperty("darkMode", MainWindow::IsInDarkTheme());
    m_isLoading = true;
    m_settingData->getHistoryDataList(QString());
}

void HistoryView::slot_get_history_result(QString next_page_url)
{
    if (!m_settingData)
        return;
    const int status = m_settingData->fetchHistory_status;
    qDebug() << "<HistoryView> fetchHistory_status :" << status;
    setRootProperty("showprogressBar", false);
    setRootProperty("darkMode", MainWindow::IsInDarkTheme());
    setRootProperty("err_title", QString());
    setRootProperty("retry_button_enabled", true);
    m_isLoading = false;
    // Status 3 shows the load error; any status but 2 then leaves the list as it was.
    if (status == 3) {
        setRootProperty("err_string", EmptyErrorView::loadErrorText());
        return;
    }
    if (status != 2)
        return;
    m_nextPageUrl = next_page_url;
    if (!m_settingData->m_historyList.isEmpty()) {
        m_historyRows = m_settingData->m_historyList;
    } else {
        m_historyRows.clear();
        setRootProperty("err_title", kNoHistory);
        setRootProperty("retry_button_enabled", false);
        setRootProperty("err_string", QStringLiteral(" "));
    }
    // This also runs for an empty result, so rows from an earlier list are cleared.
    updateListModel();
}

void HistoryView::updateListModel()
{
    // A first page (or a list that shrank since) is shown from its start.
    if (m_appendFrom == 0 || m_appendFrom > m_historyRows.size()) {
        m_appendFrom = 0;
        m_model->clear();
    }
    int found = -1;
    // The last match wins, and only the new rows are searched, so the remembered entry is selected
    // by the page that brings it.
    for (int i = m_appendFrom; i < m_historyRows.size(); ++i) {
        if (m_historyRows.at(i).id == m_selectedId)
            found = i;
    }
    m_model->appendRows(m_historyRows.mid(m_appendFrom));
    if (found < 0 || !rootObject())
        return;
    setRootProperty("curIndex", found);
    if (QObject* list = rootObject()->findChild<QObject*>("listView"))
        QMetaObject::invokeMethod(list, "scrollToIndex", Q_ARG(QVariant, QVariant(found)));
    // A reload may come from a link, also while another tab is shown: the
    // main frame decides what the right pane shows. A history reload never
    // names an entry, not even from the history's own page.
    if (MainWindow::g_pMainWindow)
        MainWindow::g_pMainWindow->listRefreshShows(this, m_selectedId, true, true, false);
}

void HistoryView::slot_get_nextpage_data()
{
    // With no next URL left or a fetch still running, a scroll to the end asks for nothing.
    if (!m_settingData || m_nextPageUrl.isEmpty() || m_isLoading)
        return;
    setRootProperty("showprogressBar", true);
    setRootProperty("darkMode", MainWindow::IsInDarkTheme());
    m_appendFrom = int(m_historyRows.size());
    m_isLoading = true;
    const QString url = m_nextPageUrl;
    m_nextPageUrl.clear();
    m_settingData->getHistoryDataList(url);
}

void HistoryView::slot_didselect_row_at(int Index)
{
    if (Index < 0 || Index >= m_historyRows.size())
        return;
    const HistoryInfo& row = m_historyRows.at(Index);
    qDebug() << "<HistoryView> didselect_row_at :" << Index << "Id:" << row.id << "Name" << row.main;
    m_selectedId = row.id;
    if (MainWindow::g_pMainWindow)
        MainWindow::g_pMainWindow->change_2ndwindow_toHistoryDetail(row.id);
}

void HistoryView::slot_reload_click()
{
    if (!m_settingData)
        return;
    // Without this reset slot_update_history_data would return at once.
    m_settingData->fetchHistory_status = 0;
    slot_update_history_data();
}

void HistoryView::slot_reload_history()
{
    std::puts("reload history");
    std::fflush(stdout);
    slot_reload_click();
}
