#pragma once
#include "settings/historyinfo.h"

#include <QAbstractListModel>
#include <QList>
#include <QSet>
#include <QString>

// Rows of the call-history list in the order the server sent them; the list
// groups them under their dates.
class HistoryListModel : public QAbstractListModel
{
    Q_OBJECT
public:
    enum Roles {
        IdRole = Qt::UserRole + 1,
        AnsweredRole,
        DialoutRole,
        MainRole,
        SecondaryRole,
        StartAtDateRole,
        StartAtTimeRole,
        LastActionRole,
        IsNewContactRole
    };

    explicit HistoryListModel(QObject* parent = nullptr);

    int rowCount(const QModelIndex& parent = QModelIndex()) const override;
    QVariant data(const QModelIndex& index, int role) const override;
    QHash<int, QByteArray> roleNames() const override;

    void appendData(const HistoryInfo& info);
    // Appends several rows as one insertion.
    void appendRows(const QList<HistoryInfo>& rows);
    void clear();
    // Rows plus distinct dates: how many entries the list shows with one
    // header per date. The list's paging rule measures with it.
    Q_INVOKABLE int getTotalCount() const;

private:
    QList<HistoryInfo> m_rows;
    QSet<QString> m_dates; // kept as rows come, for the paging rule's frequent calls
};
