#include "app/logger.h"

#include "app/platform.h"

#include <QDateTime>
#include <QDebug>
#include <QFile>
#include <QFileInfo>
#include <QMutexLocker>
#include <QTextStream>

namespace {
QString timestamp()
{
    return QDateTime::currentDateTime().toString("yyyy-MM-dd hh:mm:ss");
}
} // namespace

Logger::Logger(QObject* parent) : QObject(parent)
{
    rotate(logFilePath());
}

Logger::~Logger() = default;

QString Logger::logFilePath()
{
    return Platform::logsDir() + "/logger";
}

void Logger::rotate(const QString& path)
{
    QFileInfo current(path);
    if (!current.exists())
        return;
    const QString fileDay = current.fileTime(QFileDevice::FileModificationTime).toLocalTime().toString("yyyyMMdd");
    if (fileDay == QDateTime::currentDateTime().toString("yyyyMMdd"))
        return;
    // A logger7 left by an interrupted rotation would block logger6 -> logger7
    // and then every rename below it; clear it first so the chain always moves.
    QFile::remove(path + "7");
    for (int n = 7; n >= 2; --n) {
        const QString from = path + QString::number(n - 1);
        if (QFile::exists(from))
            QFile::rename(from, path + QString::number(n));
    }
    QFile::remove(path + "7");
    QFile::rename(path, path + "1");
}

void Logger::log(QString text, int logLevel)
{
    write_log("[" + timestamp() + "] " + text, logLevel);
}

void Logger::log(QMap<QString, QString> map, int logLevel)
{
    QString entry = "[" + timestamp() + "] ";
    for (auto it = map.constBegin(); it != map.constEnd(); ++it)
        entry += "\n" + it.key() + ": " + it.value();
    write_log(entry, logLevel);
}

void Logger::write_log(QString line, int /*logLevel*/)
{
    qDebug().noquote() << "[write_log]" << line;
    // One writer at a time: the GUI and engine threads both log, and a line
    // must never be split by another.
    QMutexLocker locker(&m_writeLock);
    QFile file(logFilePath());
    if (!file.open(QIODevice::ReadWrite | QIODevice::Append, QFileDevice::ReadOwner | QFileDevice::WriteOwner))
        return;
    QTextStream out(&file);
    out.setEncoding(QStringConverter::Utf8);
    out << line << Qt::endl;
    file.close();
}
