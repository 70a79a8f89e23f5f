#pragma once
#include <QAbstractListModel>
#include <QList>
#include <QString>

// One row of the presence picker: a status or a duration.
struct OnlinStatusModelInfo
{
    QString light_Image; // icon in the light appearance
    QString dark_Image;  // icon in the dark appearance
    QString name;
    QString status;  // second line, empty for a one-line row
    QString section; // "ステータス" or "時間"
    bool ischeck = false;
    bool isBigImage = false; // an icon rather than a dot
};

class OnlineStatusListModel : public QAbstractListModel
{
    Q_OBJECT
public:
    explicit OnlineStatusListModel(QObject* parent = nullptr);

    int rowCount(const QModelIndex& parent = QModelIndex()) const override;
    QVariant data(const QModelIndex& index, int role) const override;
    QHash<int, QByteArray> roleNames() const override;

    void appendData(const OnlinStatusModelInfo& info);
    void clear();

private:
    QList<OnlinStatusModelInfo> m_rows;
};
