#include "support/testenv.h"

#include "app/logger.h"
#include "app/mainwindow.h"
#include "app/platform.h"
#include "settings/settingdata.h"

#include <QDeadlineTimer>
#include <QDir>
#include <QFile>
#include <QHash>
#include <QMutex>
#include <QProcess>
#include <QSettings>

#include <csignal>
#include <cstddef>
#include <cstring>

#include <fcntl.h>
#include <netinet/in.h>
#include <sys/file.h>
#include <sys/prctl.h>
#include <sys/socket.h>
#include <sys/stat.h>
#include <sys/un.h>
#include <unistd.h>

namespace {
OwnTempDir* s_dir = nullptr;

// A lock file beside the folders of a temporary folder, held while a process
// sweeps them and makes its own (an open-file-description lock: let go when
// unlocked or when the process ends, however it ends). Without it (another
// user's file) the folders are made without it.
class FoldersLock
{
public:
    explicit FoldersLock(const QString& base)
    {
        const QByteArray path = QFile::encodeName(base + "/vaveziz-tests.lock");
        m_fd = ::open(path.constData(), O_RDWR | O_CREAT | O_CLOEXEC, 0666);
        if (m_fd < 0)
            return;
        ::fchmod(m_fd, 0666); // other users' test runs share it
        struct flock lock = {};
        lock.l_type = F_WRLCK;
        lock.l_whence = SEEK_SET;
        lock.l_len = 1;
        ::fcntl(m_fd, F_OFD_SETLKW, &lock);
    }
    ~FoldersLock()
    {
        if (m_fd >= 0)
            ::close(m_fd);
    }
    FoldersLock(const FoldersLock&) = delete;
    FoldersLock& operator=(const FoldersLock&) = delete;

private:
    int m_fd = -1;
};

// A folder opened for its lock, or -1.
int openFolder(const QString& path)
{
    return ::open(QFile::encodeName(path).constData(), O_RDONLY | O_DIRECTORY | O_NOFOLLOW | O_CLOEXEC);
}

QMutex s_portsLock;
QHash<int, int> s_reserved; // by this process: port -> the socket that names it
} // namespace

OwnTempDir::OwnTempDir(const QString& prefix)
{
    // Made and swept under one lock: a folder a process has just made is
    // never taken for one whose process has gone.
    const QString base = QDir::tempPath();
    const FoldersLock locked(base);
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

bool reservePort(int port)
{
    // A name bound in the network namespace's own abstract socket names: no
    // other process there can bind it while this one lives.
    const QMutexLocker locked(&s_portsLock);
    if (s_reserved.contains(port))
        return false;
    const QByteArray name = "vaveziz-test-udp-" + QByteArray::number(port);
    sockaddr_un address{};
    address.sun_family = AF_UNIX;
    std::memcpy(address.sun_path + 1, name.constData(), size_t(name.size()));
    const int fd = ::socket(AF_UNIX, SOCK_DGRAM | SOCK_CLOEXEC, 0);
    if (fd < 0)
        return false;
    if (::bind(fd, reinterpret_cast<sockaddr*>(&address),
               socklen_t(offsetof(sockaddr_un, sun_path) + 1 + name.size())) != 0) {
        ::close(fd);
        return false;
    }
    s_reserved.insert(port, fd);
    return true;
}

void releasePort(int port)
{
    const QMutexLocker locked(&s_portsLock);
    const auto it = s_reserved.constFind(port);
    if (it == s_reserved.cend())
        return;
    ::close(it.value());
    s_reserved.erase(it);
}

int listenPort(int usual)
{
    return inOwnNetworkNamespace() ? usual : freeListenPort(usual);
}

int freeListenPort(int usual)
{
    for (int port = usual; port < usual + 400; port += 2) {
        if (!reservePort(port))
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
        if (close < 0 || fields.size() < 4 || fields[0].isEmpty())
            continue;
        const qsizetype open = line.indexOf('(');
        list.append({entry.toLongLong(), fields[1].toLongLong(), fields[3].toLongLong(), fields[0].at(0),
                     QString::fromUtf8(line.mid(open + 1, close - open - 1))});
    }
    return list;
}

} // namespace TestEnv
