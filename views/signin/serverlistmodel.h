#pragma once
#include <QAbstractListModel>
#include <QList>
#include <QString>

// One named account server of the login screen's picker, or one of its
// command rows (those have no address).
struct ServerModelInfo
{
    QString name;
    QString address;

    bool operator==(const ServerModelInfo& other) const
    {
        return name == other.name && address == other.address;
    }
};

// The picker's rows, for QML as `myServerList` with the roles "name" and
// "address".
class ServerListModel : public QAbstractListModel
{
    Q_OBJECT
public:
    enum Roles { NameRole = Qt::UserRole + 1, AddressRole };

    explicit ServerListModel(QObject* parent = nullptr);

    int rowCount(const QModelIndex& parent = QModelIndex()) const override;
    QVariant data(const QModelIndex& index, int role) const override;
    QHash<int, QByteArray> roleNames() const override;

    void appendData(const ServerModelInfo& info);
    void clear();

private:
    QList<ServerModelInfo> m_rows;
};
