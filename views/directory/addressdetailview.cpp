/*
 * Opens a directory entry's web page in the right pane: it stores the chosen id and kind, then has
 * the base view load the address that pageAddress builds from them.
 */
#include "views/directory/addressdetailview.h"

#include <QDebug>

AddressDetailView::AddressDetailView(QWidget* parent, SettingData* settings)
    : DetailWebView(QStringLiteral("AddressDetailView"), settings, parent)
{
}

void AddressDetailView::viewWillAppear(int id, bool isStaff)
{
    m_currentId = id;
    m_currentIsStaff = isStaff;
    // The id and kind are stored first, because pageAddress reads them while the page opens.
    openPage(false);
}

QString AddressDetailView::pageAddress(const QString& server) const
{
    QString address;
    if (m_currentId == 0)
        address = QStringLiteral("https://%1/desktop/contact/post").arg(server);
    else if (m_currentIsStaff)
        address = QStringLiteral("https://%1/api/mobile/staff/%2").arg(server, QString::number(m_currentId));
    else
        address = QStringLiteral("https://%1/api/mobile/contact/%2").arg(server, QString::number(m_currentId));
    qDebug().noquote() << "Load url: " + address;
    return address;
}
