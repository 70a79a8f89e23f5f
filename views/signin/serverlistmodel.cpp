/*
 * Keeps the picker's rows in one list and gives them to views through the name and address roles.
 * appendData and clear wrap each change in the begin/end row notifications, so attached views
 * update row by row rather than through a full reset.
 */
#include "views/signin/serverlistmodel.h"

ServerListModel::ServerListModel(QObject* parent) : QAbstractListModel(parent) {}

int ServerListModel::rowCount(const QModelIndex&) const
{
    return int(m_rows.size());
}

QVariant ServerListModel::data(const QModelIndex& index, int role) const
{
    // An invalid index or a row outside the list yields an empty QVariant instead of an
    // out-of-range read.
    if (!index.isValid() || index.row() < 0 || index.row() >= m_rows.size())
        return {};
    const ServerModelInfo& row = m_rows.at(index.row());
    if (role == NameRole)
        return row.name;
    if (role == AddressRole)
        return row.address;
    return {};
}

QHash<int, QByteArray> ServerListModel::roleNames() const
{
    return {{NameRole, "name"}, {AddressRole, "address"}};
}

void ServerListModel::appendData(const ServerModelInfo& info)
{
    const int n = rowCount();
    beginInsertRows(QModelIndex(), n, n);
    m_rows.append(info);
    endInsertRows();
}

void ServerListModel::clear()
{
    const int n = rowCount();
    // An empty model returns early because beginRemoveRows(0, -1) would describe an invalid range.
    if (n == 0)
        return;
    beginRemoveRows(QModelIndex(), 0, n - 1);
    m_rows.clear();
    endRemoveRows();
}
