#pragma once
#include <QAbstractListModel>
#include <QCollator>
#include <QList>
#include <QString>
#include <QStringList>

#include <algorithm>
#include <functional>
#include <numeric>
#include <utility>
#include <vector>

// One directory row as a list shows it.
struct AddressListItem
{
    QString sec;        // section heading: a kana row head, a letter, ...
    QString name;       // display name as styled text: escaped, plus the search
                        // highlight (both the directory list and the transfer picker)
    QString name_kana;  // family-name reading
    QString name_kana2; // given-name reading
    QString depart;     // department (plain text)
    int Id = 0;
    QString status;
    QStringList phonenumber;
    bool isStaff = true; // a member of staff; false for an external contact
};

// Where a directory row stands in a list: by section (code units), then the
// family and given readings in Japanese collation, then the display name,
// descending. The collation keys are made once per row, not per comparison.
struct DirectoryOrderKey
{
    DirectoryOrderKey(const QCollator& collator, const QString& sec, const QString& kana, const QString& kana2,
                      const QString& name);
    bool operator<(const DirectoryOrderKey& other) const;

    QString sec;
    QCollatorSortKey kana;
    QCollatorSortKey kana2;
    QString name;
};
// The collator of the directory order: Japanese, case-sensitive, punctuation ignored.
QCollator directoryCollator();

// Puts `items` in directory order; `keyOf(collator, item)` makes an item's
// DirectoryOrderKey. Items that compare alike keep their order.
template <typename T, typename KeyOf>
void sortInDirectoryOrder(QList<T>& items, KeyOf keyOf)
{
    const QCollator collator = directoryCollator();
    std::vector<DirectoryOrderKey> keys;
    keys.reserve(items.size());
    for (const T& item : std::as_const(items))
        keys.push_back(keyOf(collator, item));
    std::vector<int> order(items.size());
    std::iota(order.begin(), order.end(), 0);
    std::stable_sort(order.begin(), order.end(), [&keys](int a, int b) { return keys[a] < keys[b]; });
    QList<T> sorted;
    sorted.reserve(items.size());
    for (int i : order)
        sorted.append(std::move(items[i]));
    items = std::move(sorted);
}

// Rows by their own section, readings and name.
void sortInDirectoryOrder(QList<AddressListItem>& rows);

// Rows of a directory list, in section order. An entry is found again by
// (Id, isStaff): staff and external contacts number their ids separately.
class AddressListModel : public QAbstractListModel
{
    Q_OBJECT
public:
    enum Roles {
        SecRole = Qt::UserRole + 1,
        NameRole,
        NameKanaRole,
        NameKana2Role,
        DepartRole,
        IdRole,
        StatusRole,
        PhoneNumberRole,
        IsStaffRole
    };

    explicit AddressListModel(QObject* parent = nullptr);

    int rowCount(const QModelIndex& parent = QModelIndex()) const override;
    QVariant data(const QModelIndex& index, int role) const override;
    QHash<int, QByteArray> roleNames() const override;

    void appendData(QString sec, QString name, QString name_kana, QString name_kana2, QString depart, int Id,
                    QString status, QStringList phonenumber, bool isStaff);
    void clear();
    // Section, then the readings in Japanese collation, then the name.
    void sortBySection();
    // Replaces every row at once (one reset), for rows already in order.
    // `styledName`, when given, makes the name of a row when it is asked for
    // (a search highlight costs nothing for rows nobody looks at).
    using NameMaker = std::function<QString(int row)>;
    void setRows(QList<AddressListItem> rows, NameMaker styledName = {});
    // First row of the entry, -1 when it is not listed.
    int indexOf(int id, bool isStaff) const;

    const QList<AddressListItem>& rows() const { return m_rows; }
    QString name(int row) const { return data(index(row), NameRole).toString(); }

private:
    // Writes the made names into the rows, before the rows change otherwise.
    void keepNames();

    QList<AddressListItem> m_rows;
    NameMaker m_styledName;
};
