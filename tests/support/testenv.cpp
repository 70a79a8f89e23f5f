#include "support/testenv.h"

#include "app/logger.h"
#include "app/mainwindow.h"
#include "app/platform.h"
#include "settings/settingdata.h"

#include <QDeadlineTimer>
#include <QDir>
#include <QFile>
#include <QSettings>
#include <QTemporaryDir>

#include <unistd.h>

namespace {
QTemporaryDir* s_dir = nullptr;
}

namespace TestEnv {

QString isolate()
{
    if (!s_dir) {
        s_dir = new QTemporaryDir(QDir::tempPath() + "/vaveziz-test-XXXXXX");
        std::atexit([] { delete s_dir; });
    }
    const QString r = s_dir->path();
    for (const char* sub : {"home", "data", "config", "cache", "runtime"})
        QDir().mkpath(r + "/" + sub);
    QFile::setPermissions(r + "/runtime", QFileDevice::ReadOwner | QFileDevice::WriteOwner | QFileDevice::ExeOwner);
    qputenv("HOME", (r + "/home").toUtf8());
    qputenv("XDG_DATA_HOME", (r + "/data").toUtf8());
    qputenv("XDG_CONFIG_HOME", (r + "/config").toUtf8());
    qputenv("XDG_CACHE_HOME", (r + "/cache").toUtf8());
    qputenv("XDG_RUNTIME_DIR", (r + "/runtime").toUtf8());
    return r;
}

QString root()
{
    return s_dir ? s_dir->path() : QString();
}

void nameApplication()
{
    QCoreApplication::setOrganizationName("Brinmo");
    QCoreApplication::setApplicationName("VavezIZ");
}

bool useLogger()
{
    const bool folders = Platform::ensureDataDirs();
    static Logger logger;
    MainWindow::setLogger(&logger);
    return folders;
}

void freshStore(const QMap<QString, QString>& accounts, const QMap<QString, QString>& others, const QVariantMap& ini)
{
    QFile::remove(SettingData::databasePath());
    QFile::remove(iniPath());
    QFile::remove(Logger::logFilePath());
    Platform::ensureDataDirs();
    if (!ini.isEmpty()) {
        QSettings file(iniPath(), QSettings::IniFormat);
        for (auto it = ini.constBegin(); it != ini.constEnd(); ++it)
            file.setValue(it.key(), it.value());
    }
    if (accounts.isEmpty() && others.isEmpty())
        return;
    SettingData store;
    if (!accounts.isEmpty())
        store.save_accounts(accounts);
    if (!others.isEmpty())
        store.save_others(others);
}

QString iniPath()
{
    return Platform::localDataLocation() + "/default.ini";
}

QString readLog()
{
    QFile f(Logger::logFilePath());
    if (!f.open(QIODevice::ReadOnly))
        return QString();
    return QString::fromUtf8(f.readAll());
}

bool waitFor(const std::function<bool()>& pred, int ms)
{
    QDeadlineTimer deadline(ms);
    while (!pred()) {
        if (deadline.hasExpired())
            return false;
        QCoreApplication::processEvents(QEventLoop::AllEvents, 20);
        QThread::msleep(5);
    }
    return true;
}

QString clientExe()
{
    return QStringLiteral(VAVEZIZ_CLIENT_EXE);
}

bool inOwnNetworkNamespace()
{
    // The namespace's name as readlink gives it ("net:[4026532301]"): unique
    // while the namespace lives, so a copy of the variable elsewhere names
    // nothing there.
    const QByteArray made = qgetenv("VAVEZIZ_NETNS");
    char own[64] = {};
    const ssize_t n = ::readlink("/proc/self/ns/net", own, sizeof own - 1);
    return !made.isEmpty() && n > 0 && made == QByteArray(own, int(n));
}

QList<Process> processes()
{
    QList<Process> list;
    const QStringList entries = QDir("/proc").entryList(QDir::Dirs | QDir::NoDotAndDotDot);
    for (const QString& entry : entries) {
        QFile stat("/proc/" + entry + "/stat");
        if (!entry.toLongLong() || !stat.open(QIODevice::ReadOnly))
            continue;
        // "pid (name) state ppid pgrp session ...": the name may hold spaces
        // and parentheses, so the fields are counted from its last ")".
        const QByteArray line = stat.readAll();
        const qsizetype close = line.lastIndexOf(')');
        const QList<QByteArray> fields = line.mid(close + 2).split(' ');
        if (close < 0 || fields.size() < 4)
            continue;
        const qsizetype open = line.indexOf('(');
        list.append({entry.toLongLong(), fields[1].toLongLong(), fields[3].toLongLong(),
                     QString::fromUtf8(line.mid(open + 1, close - open - 1))});
    }
    return list;
}

} // namespace TestEnv
