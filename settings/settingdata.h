#pragma once
// The one settings store of the process: a SQLite table of text key/value
// pairs in three categories (1 accounts, 3 devices, 4 others), each mirrored
// in memory. Callers copy a whole category, change it and save it back.

#include <QMap>
#include <QMutex>
#include <QNetworkAccessManager>
#include <QObject>
#include <QSqlDatabase>
#include <QString>

class SettingData : public QObject
{
    Q_OBJECT
public:
    enum Category { Accounts = 1, Devices = 3, Others = 4 };

    explicit SettingData(QObject* parent = nullptr);
    ~SettingData() override;

    // Copies of the caches; safe to call from any thread.
    QMap<QString, QString> get_accounts() const;
    QMap<QString, QString> get_devices() const;
    QMap<QString, QString> get_others() const;

    // Write every key of the map into its category, in one transaction.
    // Always true (failures are logged).
    bool save_accounts(QMap<QString, QString> map);
    bool save_devices(QMap<QString, QString> map);
    bool save_others(QMap<QString, QString> map);

    QSqlDatabase get_db() const { return m_db; }

    static QString databasePath();
    static QString connectionName() { return QStringLiteral("vaveziz_settings"); }

    bool m_isRefreshing = false;
    int fetchAddressContact_status = 0;
    int fetchHistory_status = 0;

protected:
    // One value of the accounts cache, without touching the database; the next
    // whole-map save of accounts persists it.
    void setCachedAccount(const QString& key, const QString& value);
    QString cachedAccount(const QString& key) const;

private:
    void init_db();
    bool openDatabase(const QString& tag);
    void read_accounts();
    void read_devices();
    void read_others();
    void readCategory(int category, const char* tag, QMap<QString, QString>& cache);
    bool saveCategory(int category, const char* tag, const QMap<QString, QString>& map,
                      QMap<QString, QString>& cache);
    void setAsideCorruptDatabase();

    QSqlDatabase m_db;
    mutable QMutex m_cacheLock; // the engine thread copies while the GUI thread saves
    QMap<QString, QString> m_accounts;
    QMap<QString, QString> m_devices;
    QMap<QString, QString> m_others;

public:
    QNetworkAccessManager m_manager;
};
