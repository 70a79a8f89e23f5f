/*
 * Holds call-history rows for a QML list and exposes each HistoryInfo field under a named role.
 * Rows only grow by appends and all leave at once by clear. Beside the rows it keeps the set of
 * distinct start dates, so getTotalCount can count rows plus date headers without scanning.
 */
#include "views/directory/historylistmodel.h"

HistoryListModel::HistoryListModel(QObject* parent) : QAbstractListModel(parent) {}

int HistoryListModel::rowCount(const QModelIndex& parent) const
{
    // A flat list: only the invisible root has children.
    return parent.isValid() ? 0 : int(m_rows.size());
}

QVariant HistoryListModel::data(const QModelIndex& index, int role) const
{
    if (!index.isValid() || index.row() < 0 || index.row() >= m_rows.size())
        return QVariant();
    const HistoryInfo& r = m_rows.at(index.row());
    switch (role) {
    case IdRole:
        return r.id;
    case AnsweredRole:
        return r.answered;
    case DialoutRole:
        return r.dialout;
    case MainRole:
        return r.main;
    case SecondaryRole:
        return r.secondary;
    case StartAtDateRole:
        return r.startAtDate;
    case StartAtTimeRole:
        return r.startAtTime;
    case LastActionRole:
        return r.lastAction;
    case IsNewContactRole:
        return r.isNewContact;
    default:
        return QVariant();
    }
}

QHash<int, QByteArray> HistoryListModel::roleNames() const
{
    return {{IdRole, "id"},
            {AnsweredRole, "answered"},
            {DialoutRole, "dialout"},
            {MainRole, "main"},
            {SecondaryRole, "secondary"},
            {StartAtDateRole, "startAtDate"},
            {StartAtTimeRole, "startAtTime"},
            {LastActionRole, "lastAction"},
            {IsNewContactRole, "isNewContact"}};
}

void HistoryListModel::appendData(const HistoryInfo& info)
{
    appendRows({info});
}

void HistoryListModel::appendRows(const QList<HistoryInfo>& rows)
{
    if (rows.isEmpty())
        return;
    // With 3 rows shown and 2 new ones, rows 3 to 4 are announced; the early return above keeps an
    // empty append from announcing the inverted range 3 to 2.
    const int n = int(m_rows.size());
    beginInsertRows(QModelIndex(), n, n + int(rows.size()) - 1);
    m_rows.append(rows);
    // The dates are added before endInsertRows, so a view that calls getTotalCount on the
    // insertion already counts them; a repeated date collapses in the set.
    for (const HistoryInfo& r : rows)
        m_dates.insert(r.startAtDate);
    endInsertRows();
}

void HistoryListModel::clear()
{
    // An empty model returns here, so beginRemoveRows never gets the last row -1.
    if (m_rows.isEmpty())
        return;
    beginRemoveRows(QModelIndex(), 0, int(m_rows.size()) - 1);
    m_rows.clear();
    m_dates.clear();
    endRemoveRows();
}

int HistoryListModel::getTotalCount() const
{
    // Five rows over two dates give 7.
    return int(m_rows.size() + m_dates.size());
}
