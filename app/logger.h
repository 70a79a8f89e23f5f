#pragma once
#include <QMap>
#include <QMutex>
#include <QObject>
#include <QString>

// The application log: <local data>/data/logs/logger, rotated at the first
// start of each day into logger1 (newest) .. logger6 (oldest).
class Logger : public QObject
{
    Q_OBJECT
public:
    explicit Logger(QObject* parent = nullptr);
    ~Logger() override;

    void log(QString text, int logLevel = 1);
    void log(QMap<QString, QString> map, int logLevel = 1);
    void write_log(QString line, int logLevel = 1);

    static QString logFilePath();
    // Shifts the chain of old files; public so it can be run on a chosen folder.
    static void rotate(const QString& path);

private:
    QMutex m_writeLock;
};
