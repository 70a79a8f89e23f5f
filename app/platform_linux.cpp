#include "app/platform.h"

#include <QAudioOutput>
#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QMediaPlayer>
#include <QProcess>
#include <QSaveFile>
#include <QStandardPaths>
#include <QSocketNotifier>
#include <QUrl>

#include <fcntl.h>
#include <signal.h>
#include <unistd.h>

namespace {
const char kDesktopFileName[] = "vaveziz.desktop";
const char* const kSchemes[] = {"tel", "sip", "callto", "vaveziz"};

QString firstLocation(QStandardPaths::StandardLocation loc)
{
    const QStringList list = QStandardPaths::standardLocations(loc);
    return list.isEmpty() ? QString() : list.first();
}

// Quoting of an Exec key argument (desktop entry spec): double quotes around
// the argument, with ", `, $ and \ escaped by a backslash.
QString quoteExecArg(const QString& arg)
{
    QString out;
    for (QChar c : arg) {
        if (c == '"' || c == '`' || c == '$' || c == '\\')
            out += '\\';
        out += c;
    }
    // A literal % must be doubled so it is not read as a field code.
    out.replace("%", "%%");
    // The key file's own string escaping applies on top: every backslash doubles.
    out = "\"" + out + "\"";
    return out.replace("\\", "\\\\");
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
    if (!QFileInfo::exists(path))
        return;
    auto* player = new QMediaPlayer;
    auto* output = new QAudioOutput(player);
    player->setAudioOutput(output);
    QObject::connect(player, &QMediaPlayer::mediaStatusChanged, player, [player](QMediaPlayer::MediaStatus s) {
        if (s == QMediaPlayer::EndOfMedia || s == QMediaPlayer::InvalidMedia)
            player->deleteLater();
    });
    QObject::connect(player, &QMediaPlayer::errorOccurred, player, [player] { player->deleteLater(); });
    player->setSource(QUrl::fromLocalFile(path));
    player->play();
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

QString desktopEntry(const QString& exec)
{
    QFile tmpl(":/vaveziz.desktop.in");
    if (!tmpl.open(QIODevice::ReadOnly))
        return QString();
    return QString::fromUtf8(tmpl.readAll()).replace("@EXEC@", quoteExecArg(exec));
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

QString runtimeDir()
{
    QString dir = QStandardPaths::writableLocation(QStandardPaths::RuntimeLocation);
    if (dir.isEmpty())
        dir = QDir::tempPath();
    return dir;
}

namespace {
int s_terminationPipe[2] = {-1, -1};

void forwardTermination(int)
{
    const char byte = 1;
    // Only async-signal-safe work here; the GUI thread does the rest.
    [[maybe_unused]] const ssize_t n = ::write(s_terminationPipe[1], &byte, 1);
}
} // namespace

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
    struct sigaction action {};
    action.sa_handler = forwardTermination;
    sigemptyset(&action.sa_mask);
    action.sa_flags = SA_RESTART;
    for (int sig : {SIGTERM, SIGINT, SIGHUP})
        ::sigaction(sig, &action, nullptr);
}

} // namespace Platform
