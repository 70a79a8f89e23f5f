/*
 * Exposes a flat list of OnlinStatusModelInfo rows to QML, with one role per field under the names
 * roleNames gives. Rows are only added at the end one at a time, or all removed at once, and each
 * change is wrapped in the matching begin/end calls so that attached views update.
 */
#include "views/presence/onlinestatuslistmodel.h"

namespace {
// Roles start above Qt::UserRole so they never collide with Qt's built-in roles.
enum Roles { LightImage = Qt::UserRole + 1, DarkImage, Name, Status, Section, IsCheck, IsBigImage };
}

OnlineStatusListModel::OnlineStatusListModel(QObject* parent) : QAbstractListModel(parent) {}

int OnlineStatusListModel::rowCount(const QModelIndex& parent) const
{
    // A flat list: a valid parent has no children.
    return parent.isValid() ? 0 : int(m_rows.size());
}

QVariant OnlineStatusListModel::data(const QModelIndex& index, int role) const
{
    if (!index.isValid() || index.row() < 0 || index.row() >= m_rows.size())
        return QVariant();
    const OnlinStatusModelInfo& r = m_rows.at(index.row());
    switch (role) {
    case LightImage:
        return r.light_Image;
    case DarkImage:
        return r.dark_Image;
    case Name:
        return r.name;
    case Status:
        return r.status;
    case Section:
        return r.section;
    case IsCheck:
        return r.ischeck;
    case IsBigImage:
        return r.isBigImage;
    default:
        return QVariant();
    }
}

QHash<int, QByteArray> OnlineStatusListModel::roleNames() const
{
    return {{LightImage, "light_Image"}, {DarkImage, "dark_Image"}, {Name, "name"},          {Status, "status"},
            {Section, "section"},        {IsCheck, "ischeck"},      {IsBigImage, "isBigImage"}};
}

void OnlineStatusListModel::appendData(const OnlinStatusModelInfo& info)
{
    const int n = int(m_rows.size());
    beginInsertRows(QModelIndex(), n, n);
    m_rows.append(info);
    endInsertRows();
}

void OnlineStatusListModel::clear()
{
    // With no rows, beginRemoveRows would get the range 0 to -1, so an empty model is left alone.
    if (m_rows.isEmpty())
        return;
    beginRemoveRows(QModelIndex(), 0, int(m_rows.size()) - 1);
    m_rows.clear();
    endRemoveRows();
}
