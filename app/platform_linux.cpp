#include "app/platform.h"

#include "app/soundoutput.h"

#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QProcess>
#include <QSaveFile>
#include <QStandardPaths>
#include <QSocketNotifier>

#include <cerrno>
#include <cstring>
#include <fcntl.h>
#include <signal.h>
#include <sys/stat.h>
#include <unistd.h>

namespace {
const char kDesktopFileName[] = "vaveziz.desktop";
const char* const kSchemes[] = {"tel", "sip", "callto", "vaveziz"};

QString firstLocation(QStandardPaths::StandardLocation loc)
{
    const QStringList list = QStandardPaths::standardLocations(loc);
    return list.isEmpty() ? QString() : list.first();
}

// An XDG base directory: the variable's value, else its default below home.
QString xdgHome(const char* variable, const char* belowHome)
{
    const QString dir = qEnvironmentVariable(variable);
    return dir.isEmpty() ? QDir::homePath() + belowHome : dir;
}

bool writePrivateFile(const QString& path, const QByteArray& data)
{
    QDir().mkpath(QFileInfo(path).absolutePath());
    QSaveFile f(path);
    if (!f.open(QIODevice::WriteOnly))
        return false;
    f.write(data);
    return f.commit();
}
} // namespace

QString macOSXAppBundlePath()
{
    QDir dir(QCoreApplication::applicationDirPath());
    dir.cdUp();
    QString path = dir.absolutePath();
    if (!path.isEmpty() && path.endsWith('/') && path.size() > 1)
        path.chop(1);
    return path;
}

QString macOSXAppBundleName()
{
    return QFileInfo(macOSXAppBundlePath()).baseName();
}

bool setAppToStartAutomatically(bool on)
{
    const QString entry = xdgHome("XDG_CONFIG_HOME", "/.config") + "/autostart/" + kDesktopFileName;
    QFile::remove(entry);
    if (!on)
        return !QFileInfo::exists(entry);
    const QString text = Platform::desktopEntry(QCoreApplication::applicationFilePath());
    return !text.isEmpty() && writePrivateFile(entry, text.toUtf8());
}

void setupTelDefaultApp()
{
    const QString entry = xdgHome("XDG_DATA_HOME", "/.local/share") + "/applications/" + kDesktopFileName;
    if (!writePrivateFile(entry, Platform::desktopEntry(QCoreApplication::applicationFilePath()).toUtf8()))
        return;
    QStringList args{"default", kDesktopFileName};
    for (const char* scheme : kSchemes)
        args << QStringLiteral("x-scheme-handler/") + scheme;
    QProcess::execute("xdg-mime", args);
}

void playMacSound(QString const& path)
{
    if (QFileInfo::exists(path))
        SoundOutput::playOnce(path);
}

namespace Platform {

QString localDataLocation()
{
    return firstLocation(QStandardPaths::AppLocalDataLocation);
}

QString dataDir()
{
    return localDataLocation() + "/data";
}

QString logsDir()
{
    return dataDir() + "/logs";
}

bool ensureDataDirs()
{
    const QString data = dataDir();
    if (!QDir().mkpath(logsDir()))
        return false;
    // Settings and logs hold account data: keep them to the user.
    const auto owner = QFileDevice::ReadOwner | QFileDevice::WriteOwner | QFileDevice::ExeOwner;
    QFile::setPermissions(data, owner);
    QFile::setPermissions(logsDir(), owner);
    return true;
}

QString resourceFile(const QString& relative)
{
    const QString exeDir = QCoreApplication::applicationDirPath();
    const QStringList candidates = {
        exeDir + "/../share/vaveziz/" + relative, // installed: <prefix>/bin/vaveziz
        exeDir + "/resources/" + relative,        // build tree: <build>/vaveziz
        exeDir + "/../resources/" + relative,     // build tree, test binaries one level down
    };
    for (const QString& c : candidates) {
        if (QFileInfo::exists(c))
            return QFileInfo(c).canonicalFilePath();
    }
    return QString();
}

bool isDarkPalette(const QPalette& palette)
{
    const QByteArray forced = qgetenv("VAVEZIZ_APPEARANCE");
    if (forced == "dark")
        return true;
    if (forced == "light")
        return false;
    const QColor window = palette.color(QPalette::Active, QPalette::Window);
    const QColor text = palette.color(QPalette::Active, QPalette::WindowText);
    return window.lightness() == 50 || window.lightness() < text.lightness();
}

namespace {
QStringList s_runtimeRefusals;

// Why `path` is not a folder only this user can reach, or "" when it is.
// A missing folder is made, 0700; an existing one is taken as it is found,
// never through a symbolic link.
QString privateFolderProblem(const QString& path)
{
    const QByteArray native = QFile::encodeName(path);
    struct stat st {};
    if (::lstat(native.constData(), &st) != 0) {
        if (errno != ENOENT)
            return QString::fromLocal8Bit(std::strerror(errno));
        QDir().mkpath(QFileInfo(path).absolutePath());
        if (::mkdir(native.constData(), 0700) != 0 && errno != EEXIST)
            return QString::fromLocal8Bit(std::strerror(errno));
        if (::lstat(native.constData(), &st) != 0)
            return QString::fromLocal8Bit(std::strerror(errno));
    }
    if (!S_ISDIR(st.st_mode))
        return QStringLiteral("not a folder");
    if (st.st_uid != ::geteuid())
        return QStringLiteral("owned by uid %1").arg(st.st_uid);
    if (st.st_mode & (S_IRWXG | S_IRWXO))
        return QStringLiteral("mode %1").arg(st.st_mode & 07777, 4, 8, QChar('0'));
    return QString();
}
} // namespace

QString runtimeDir()
{
    // Worked out once: Qt warns on stderr at every look when the session has
    // no runtime folder, and a launch waiting for a starting instance asks
    // for the socket's path many times a second.
    static const QString dir = findRuntimeDir();
    return dir;
}

QString findRuntimeDir()
{
    // Qt checks its own location's owner and mode, and gives none rather
    // than one other users could reach.
    const QString qtDir = QStandardPaths::writableLocation(QStandardPaths::RuntimeLocation);
    if (!qtDir.isEmpty())
        return qtDir;
    // Called before the application has its names: the client's folders
    // are spelled out.
    const QString below = QStringLiteral("/Brinmo/VavezIZ/runtime");
    for (const QString& base : {QStandardPaths::writableLocation(QStandardPaths::GenericCacheLocation),
                                QStandardPaths::writableLocation(QStandardPaths::GenericDataLocation)}) {
        if (base.isEmpty())
            continue;
        const QString candidate = base + below;
        const QString problem = privateFolderProblem(candidate);
        if (problem.isEmpty())
            return candidate;
        const QString line = "[Platform] runtime folder refused (" + problem + "): " + candidate;
        if (!s_runtimeRefusals.contains(line))
            s_runtimeRefusals << line;
    }
    return QString();
}

QStringList runtimeDirRefusals()
{
    return s_runtimeRefusals;
}

namespace {
int s_terminationPipe[2] = {-1, -1};
volatile sig_atomic_t s_exitCode = 1;

void forwardTermination(int)
{
    const char byte = 1;
    // Only async-signal-safe work here; the GUI thread does the rest.
    [[maybe_unused]] const ssize_t n = ::write(s_terminationPipe[1], &byte, 1);
}

void exitAtOnce(int)
{
    ::_exit(s_exitCode);
}

void handleTermination(void (*handler)(int))
{
    struct sigaction action {};
    action.sa_handler = handler;
    sigemptyset(&action.sa_mask);
    action.sa_flags = SA_RESTART;
    for (int sig : {SIGTERM, SIGINT, SIGHUP})
        ::sigaction(sig, &action, nullptr);
}
} // namespace

void exitOnTerminationRequest(int exitCode)
{
    s_exitCode = exitCode;
    handleTermination(exitAtOnce);
}

void onTerminationRequest(std::function<void()> handler)
{
    if (s_terminationPipe[0] == -1 && ::pipe2(s_terminationPipe, O_CLOEXEC | O_NONBLOCK) != 0)
        return;
    auto* notifier = new QSocketNotifier(s_terminationPipe[0], QSocketNotifier::Read, qApp);
    QObject::connect(notifier, &QSocketNotifier::activated, qApp, [handler = std::move(handler)] {
        char drain[16];
        while (::read(s_terminationPipe[0], drain, sizeof drain) > 0) {
        }
        handler();
    });
    handleTermination(forwardTermination);
}

} // namespace Platform
