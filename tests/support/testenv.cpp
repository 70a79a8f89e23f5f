#include "support/testenv.h"

#include "app/logger.h"
#include "app/mainwindow.h"
#include "app/platform.h"
#include "settings/settingdata.h"

#include <QDeadlineTimer>
#include <QDir>
#include <QFile>
#include <QMutex>
#include <QProcess>
#include <QSet>
#include <QSettings>

#include <csignal>
#include <cstdio>

#include <fcntl.h>
#include <netinet/in.h>
#include <sys/file.h>
#include <sys/prctl.h>
#include <sys/socket.h>
#include <sys/stat.h>
#include <unistd.h>

namespace {
OwnTempDir* s_dir = nullptr;

// One lock file that every program of the test bed on this machine shares;
// each byte is one lock (open-file-description locks: held until unlocked or
// the process ends, however it ends). Byte 0 guards the temporary folders,
// the bytes of UDP port numbers reserve those ports.
constexpr qint64 kFoldersLock = 0;

int machineLockFile()
{
    static const int fd = [] {
        const QByteArray path = QFile::encodeName(TestEnv::machineTempPath() + "/vaveziz-tests.lock");
        const int f = ::open(path.constData(), O_RDWR | O_CREAT | O_CLOEXEC, 0666);
        if (f < 0)
            std::fprintf(stderr, "test bed: %s cannot be used; programs of the bed do not coordinate\n",
                         path.constData());
        else
            ::fchmod(f, 0666); // other users' test runs share it
        return f;
    }();
    return fd;
}

// Takes lock `key` (false when another holder has it); true, without a
// lock, when there is no lock file to coordinate through.
bool lockMachineWide(qint64 key, bool wait)
{
    const int fd = machineLockFile();
    if (fd < 0)
        return true;
    struct flock lock = {};
    lock.l_type = F_WRLCK;
    lock.l_whence = SEEK_SET;
    lock.l_start = key;
    lock.l_len = 1;
    return ::fcntl(fd, wait ? F_OFD_SETLKW : F_OFD_SETLK, &lock) == 0;
}

void unlockMachineWide(qint64 key)
{
    const int fd = machineLockFile();
    if (fd < 0)
        return;
    struct flock lock = {};
    lock.l_type = F_UNLCK;
    lock.l_whence = SEEK_SET;
    lock.l_start = key;
    lock.l_len = 1;
    ::fcntl(fd, F_OFD_SETLK, &lock);
}

// A folder opened for its lock, or -1.
int openFolder(const QString& path)
{
    return ::open(QFile::encodeName(path).constData(), O_RDONLY | O_DIRECTORY | O_NOFOLLOW | O_CLOEXEC);
}

QMutex s_portsLock;
QSet<int> s_reserved; // by this process
} // namespace

OwnTempDir::OwnTempDir(const QString& prefix)
{
    // Made and swept under one lock: a folder a process has just made is
    // never taken for one whose process has gone.
    const QString base = QDir::tempPath();
    lockMachineWide(kFoldersLock, true);
    const QStringList entries = QDir(base).entryList({prefix + "-*"}, QDir::Dirs | QDir::NoDotAndDotDot);
    for (const QString& name : entries) {
        const int fd = openFolder(base + "/" + name);
        struct stat st = {};
        if (fd >= 0 && ::fstat(fd, &st) == 0 && st.st_uid == ::geteuid() && ::flock(fd, LOCK_EX | LOCK_NB) == 0)
            QDir(base + "/" + name).removeRecursively();
        if (fd >= 0)
            ::close(fd);
    }
    m_dir = std::make_unique<QTemporaryDir>(base + "/" + prefix + "-XXXXXX");
    if (m_dir->isValid()) {
        m_lock = openFolder(m_dir->path());
        if (m_lock >= 0)
            ::flock(m_lock, LOCK_EX | LOCK_NB);
    }
    unlockMachineWide(kFoldersLock);
}

OwnTempDir::~OwnTempDir()
{
    m_dir.reset();
    if (m_lock >= 0)
        ::close(m_lock);
}

namespace TestEnv {

QString isolate()
{
    if (!s_dir) {
        // The machine's, for the shared lock file, also in what this process
        // starts.
        if (qEnvironmentVariableIsEmpty("VAVEZIZ_MACHINE_TMPDIR"))
            qputenv("VAVEZIZ_MACHINE_TMPDIR", QDir::tempPath().toUtf8());
        s_dir = new OwnTempDir("vaveziz-test");
        std::atexit([] { delete s_dir; });
    }
    const QString r = s_dir->path();
    for (const char* sub : {"home", "data", "config", "cache", "runtime", "tmp"})
        QDir().mkpath(r + "/" + sub);
    QFile::setPermissions(r + "/runtime", QFileDevice::ReadOwner | QFileDevice::WriteOwner | QFileDevice::ExeOwner);
    qputenv("HOME", (r + "/home").toUtf8());
    qputenv("XDG_DATA_HOME", (r + "/data").toUtf8());
    qputenv("XDG_CONFIG_HOME", (r + "/config").toUtf8());
    qputenv("XDG_CACHE_HOME", (r + "/cache").toUtf8());
    qputenv("XDG_RUNTIME_DIR", (r + "/runtime").toUtf8());
    qputenv("TMPDIR", (r + "/tmp").toUtf8());
    return r;
}

QString machineTempPath()
{
    const QString machine = qEnvironmentVariable("VAVEZIZ_MACHINE_TMPDIR");
    return machine.isEmpty() ? QDir::tempPath() : machine;
}

void tieToThisProcess(QProcess& process, const std::function<void()>& inChild)
{
    const pid_t parent = ::getpid();
    process.setChildProcessModifier([parent, inChild] {
        ::prctl(PR_SET_PDEATHSIG, SIGTERM);
        // This process may have ended before the line above.
        if (::getppid() != parent)
            ::_exit(127);
        ::close_range(3, ~0U, CLOSE_RANGE_CLOEXEC);
        if (inChild)
            inChild();
    });
}

bool udpPortFree(int port)
{
    const auto bindsAlone = [](int family, int port) {
        const int fd = ::socket(family, SOCK_DGRAM | SOCK_CLOEXEC, 0);
        if (fd < 0)
            return family == AF_INET6; // no IPv6 here: nothing can hold it
        int bound = -1;
        if (family == AF_INET) {
            sockaddr_in a{};
            a.sin_family = AF_INET;
            a.sin_port = htons(quint16(port));
            bound = ::bind(fd, reinterpret_cast<sockaddr*>(&a), sizeof a);
        } else {
            const int v6only = 1;
            ::setsockopt(fd, IPPROTO_IPV6, IPV6_V6ONLY, &v6only, sizeof v6only);
            sockaddr_in6 a{};
            a.sin6_family = AF_INET6;
            a.sin6_port = htons(quint16(port));
            bound = ::bind(fd, reinterpret_cast<sockaddr*>(&a), sizeof a);
        }
        ::close(fd);
        return bound == 0;
    };
    return bindsAlone(AF_INET, port) && bindsAlone(AF_INET6, port);
}

namespace {
bool reserveAcrossPrograms(int port)
{
    const QMutexLocker locked(&s_portsLock);
    if (s_reserved.contains(port) || !lockMachineWide(port, false))
        return false;
    s_reserved.insert(port);
    return true;
}
} // namespace

bool reservePort(int port)
{
    return inOwnNetworkNamespace() || reserveAcrossPrograms(port);
}

void releasePort(int port)
{
    const QMutexLocker locked(&s_portsLock);
    if (s_reserved.remove(port))
        unlockMachineWide(port);
}

int listenPort(int usual)
{
    return inOwnNetworkNamespace() ? usual : freeListenPort(usual);
}

int freeListenPort(int usual)
{
    for (int port = usual; port < usual + 400; port += 2) {
        if (!reserveAcrossPrograms(port))
            continue;
        if (udpPortFree(port))
            return port;
        releasePort(port);
    }
    return 0;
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
