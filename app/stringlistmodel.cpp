/*
 * A flat list model of name and subname pairs. Views reach each row through the roles, or through
 * get(), which returns the same two keys. appendData and clear emit the insert and remove
 * notifications that keep attached views in step.
 */
#include "app/stringlistmodel.h"

StringListModel::StringListModel(QObject* parent) : QAbstractListModel(parent) {}

int StringListModel::rowCount(const QModelIndex& parent) const
{
    // The list is flat: any valid parent has no children.
    return parent.isValid() ? 0 : int(m_rows.size());
}

QVariant StringListModel::data(const QModelIndex& index, int role) const
{
    if (!index.isValid() || index.row() < 0 || index.row() >= m_rows.size())
        return QVariant();
    const StringModelInfo& row = m_rows.at(index.row());
    if (role == NameRole)
        return row.name;
    if (role == SubnameRole)
        return row.subname;
    return QVariant();
}

QHash<int, QByteArray> StringListModel::roleNames() const
{
    return {{NameRole, "name"}, {SubnameRole, "subname"}};
}

void StringListModel::appendData(QString name, QString subname)
{
    // New rows always go at the end; with 3 rows the insert announces row 3 only.
    const int n = rowCount(QModelIndex());
    beginInsertRows(QModelIndex(), n, n);
    m_rows.append({name, subname});
    endInsertRows();
}

void StringListModel::clear()
{
    // An empty model emits nothing, since the removal range would be 0 to -1.
    if (m_rows.isEmpty())
        return;
    beginRemoveRows(QModelIndex(), 0, int(m_rows.size()) - 1);
    m_rows.clear();
    endRemoveRows();
}

QString StringListModel::data(int index)
{
    // An out-of-range index gives "", so the caller cannot tell a missing row from an empty name.
    if (index < 0 || index >= m_rows.size())
        return QString();
    return m_rows.at(index).name;
}

bool StringListModel::contain(QString text)
{
    for (const StringModelInfo& row : std::as_const(m_rows)) {
        // Only the stored texts are trimmed; text is compared as given, so " 営業部" never matches.
        if (row.name.trimmed() == text || row.subname.trimmed() == text)
            return true;
    }
    return false;
}

QVariantMap StringListModel::get(int index) const
{
    if (index < 0 || index >= m_rows.size())
        return QVariantMap();
    const StringModelInfo& row = m_rows.at(index);
    // Keys match roleNames, so QML reads the same names from either path.
    return {{"name", row.name}, {"subname", row.subname}};
}
