#pragma once
#include <QAbstractListModel>
#include <QList>
#include <QString>
#include <QVariantMap>

struct StringModelInfo
{
    QString name;
    QString subname;
};

// Rows of two texts (name, subname) behind the screens' combo boxes; QML reads
// the roles "name" and "subname" or calls get(index).
class StringListModel : public QAbstractListModel
{
    Q_OBJECT
public:
    enum Roles { NameRole = Qt::UserRole + 1, SubnameRole };

    explicit StringListModel(QObject* parent = nullptr);

    int rowCount(const QModelIndex& parent = QModelIndex()) const override;
    QVariant data(const QModelIndex& index, int role) const override;
    QHash<int, QByteArray> roleNames() const override;

    void appendData(QString name, QString subname);
    void clear();
    // Name of the row, "" when there is no such row.
    QString data(int index);
    // True when some row's name or subname, without surrounding blanks, is
    // exactly `text`: a caller that lists each department once finds "営業部"
    // but not "営業".
    bool contain(QString text);
    Q_INVOKABLE QVariantMap get(int index) const;

private:
    QList<StringModelInfo> m_rows;
};
