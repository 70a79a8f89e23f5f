/*
 * Opens the detail web page of one call-history entry: viewWillAppear stores the entry's id, and
 * pageAddress builds the address from the server host and that id.
 */
#include "views/directory/historydetailview.h"

HistoryDetailView::HistoryDetailView(QWidget* parent, SettingData* settings)
    : DetailWebView(QStringLiteral("HistoryDetailView"), settings, parent)
{
}

void HistoryDetailView::viewWillAppear(int id)
{
    m_currentId = id;
    openPage(false);
}

QString HistoryDetailView::pageAddress(const QString& server) const
{
    return QStringLiteral("https://%1/api/mobile/callHistory/%2").arg(server, QString::number(m_currentId));
}
