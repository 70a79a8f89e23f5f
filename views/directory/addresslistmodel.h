#pragma once
#include <QAbstractListModel>
#include <QCollator>
#include <QList>
#include <QString>
#include <QStringList>

#include <functional>

// One directory row as a list shows it.
struct AddressListItem
{
    QString sec;        // section heading: a kana row head, a letter, ...
    QString name;       // display name as styled text: escaped, plus the search highlight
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
