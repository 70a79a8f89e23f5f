/*
 * Keeps the directory's rows for QML as a flat list model with one role per field. Rows are
 * ordered by section, then by collated reading, then by name. An optional NameMaker supplies a
 * row's shown name by row index. Because such names depend on indexes, they are written into the
 * rows and the maker is dropped before any append or sort moves rows; setRows installs a maker
 * that matches its new rows.
 */
#include "views/directory/addresslistmodel.h"

#include <QCollator>
#include <QLocale>

QCollator directoryCollator()
{
    // Collates with Japanese rules, case-sensitive, ignoring punctuation.
    QCollator collator(QLocale(QLocale::Japanese, QLocale::Japan));
    collator.setCaseSensitivity(Qt::CaseSensitive);
    collator.setIgnorePunctuation(true);
    return collator;
}

DirectoryOrderKey::DirectoryOrderKey(const QCollator& collator, const QString& sec, const QString& kana,
                                     const QString& kana2, const QString& name)
    : sec(sec), kana(collator.sortKey(kana)), kana2(collator.sortKey(kana2)), name(name)
{
}

// Readings that collate alike fall through to the next key, so the order is
// a strict weak order that sorting may rely on.
bool DirectoryOrderKey::operator<(const DirectoryOrderKey& other) const
{
    // The section is compared by plain string order, not collated.
    if (sec != other.sec)
        return sec < other.sec;
    if (const int c = kana.compare(other.kana))
        return c < 0;
    if (const int c = kana2.compare(other.kana2))
        return c < 0;
    // The final tie is reversed: other.name < name puts later names first, and equal names compare
    // equal.
    return other.name < name;
}

void sortInDirectoryOrder(QList<AddressListItem>& rows)
{
    sortInDirectoryOrder(rows, [](const QCollator& collator, const AddressListItem& r) {
        return DirectoryOrderKey(collator, r.sec, r.name_kana, r.name_kana2, r.name);
    });
}

AddressListModel::AddressListModel(QObject* parent) : QAbstractListModel(parent) {}

int AddressListModel::rowCount(const QModelIndex& parent) const
{
    // The list is flat: any valid parent has no children.
    return parent.isValid() ? 0 : int(m_rows.size());
}

QVariant AddressListModel::data(const QModelIndex& index, int role) const
{
    if (!index.isValid() || index.row() < 0 || index.row() >= m_rows.size())
        return QVariant();
    const AddressListItem& r = m_rows.at(index.row());
    switch (role) {
    case SecRole:
        return r.sec;
    case NameRole:
        // The styled name is asked for by row index, so it must match the current row order.
        return m_styledName ? m_styledName(index.row()) : r.name;
    case NameKanaRole:
        return r.name_kana;
    case NameKana2Role:
        return r.name_kana2;
    case DepartRole:
        return r.depart;
    case IdRole:
        return r.Id;
    case StatusRole:
        return r.status;
    case PhoneNumberRole:
        return r.phonenumber;
    case IsStaffRole:
        return r.isStaff;
    default:
        return QVariant();
    }
}

QHash<int, QByteArray> AddressListModel::roleNames() const
{
    return {{SecRole, "sec"},       {NameRole, "name"},     {NameKanaRole, "name_kana"},
            {NameKana2Role, "name_kana2"}, {DepartRole, "depart"}, {IdRole, "Id"},
            {StatusRole, "status"}, {PhoneNumberRole, "phonenumber"}, {IsStaffRole, "isStaff"}};
}

void AddressListModel::appendData(QString sec, QString name, QString name_kana, QString name_kana2, QString depart,
                                  int Id, QString status, QStringList phonenumber, bool isStaff)
{
    // Styled names are frozen before the append, so the maker never sees an index it was not built
    // for.
    keepNames();
    const int n = int(m_rows.size());
    // For example, with 3 rows the new row is inserted at 3, as first and last.
    beginInsertRows(QModelIndex(), n, n);
    m_rows.append({sec, name, name_kana, name_kana2, depart, Id, status, phonenumber, isStaff});
    endInsertRows();
}

void AddressListModel::clear()
{
    // An empty list returns before beginRemoveRows, whose last row would otherwise be -1.
    if (m_rows.isEmpty())
        return;
    beginRemoveRows(QModelIndex(), 0, int(m_rows.size()) - 1);
    m_rows.clear();
    // The maker belongs to the rows it styled, so it goes with them.
    m_styledName = nullptr;
    endRemoveRows();
}

void AddressListModel::sortBySection()
{
    // Sorting moves rows, so styled names are frozen into them first.
    keepNames();
    beginResetModel();
    sortInDirectoryOrder(m_rows);
    endResetModel();
}

void AddressListModel::setRows(QList<AddressListItem> rows, NameMaker styledName)
{
    beginResetModel();
    m_rows = std::move(rows);
    m_styledName = std::move(styledName);
    endResetModel();
}

void AddressListModel::keepNames()
{
    if (!m_styledName)
        return;
    // Each row's name is replaced once by its styled name; after that, data returns the stored
    // name.
    for (int i = 0; i < m_rows.size(); ++i)
        m_rows[i].name = m_styledName(i);
    m_styledName = nullptr;
}

int AddressListModel::indexOf(int id, bool isStaff) const
{
    for (int i = 0; i < m_rows.size(); ++i) {
        // An id alone does not identify a row: a member of staff and a contact may share one. The
        // first match is returned.
        if (m_rows.at(i).Id == id && m_rows.at(i).isStaff == isStaff)
            return i;
    }
    return -1;
}
