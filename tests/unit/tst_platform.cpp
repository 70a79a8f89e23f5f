#include "app/platform.h"
#include "app/soundoutput.h"
#include "support/testenv.h"

#include <QFile>
#include <QPalette>
#include <QProcess>
#include <QScopeGuard>
#include <QStandardPaths>

#include <memory>
#include <vector>

#include <sys/stat.h>
#include <unistd.h>

// The desktop integration layer: login item, link handler entry, paths,
// appearance rule.
class TestPlatform : public QObject
{
    Q_OBJECT

    static QString readFile(const QString& path)
    {
        QFile f(path);
        return f.open(QIODevice::ReadOnly) ? QString::fromUtf8(f.readAll()) : QString();
    }

private Q_SLOTS:
    void bundlePathAndName()
    {
        // This test runs from <build>/tests/unit: the folder above its own.
        QCOMPARE(macOSXAppBundlePath(), QStringLiteral(VAVEZIZ_BINARY_DIR "/tests"));
        QCOMPARE(macOSXAppBundleName(), QStringLiteral("tests"));
    }

    void execQuoting_data()
    {
        QTest::addColumn<QString>("exe");
        QTest::addColumn<QString>("execLine");
        // Bare when nothing needs quoting: xdg-utils reads the program as the
        // first word, quotes and all.
        QTest::newRow("plain") << "/opt/vaveziz/bin/vaveziz" << R"(Exec=/opt/vaveziz/bin/vaveziz %u)";
        QTest::newRow("blank") << "/home/a b/vaveziz" << R"(Exec="/home/a b/vaveziz" %u)";
        QTest::newRow("quote and dollar") << R"(/x/"q"$HOME/v)" << R"(Exec="/x/\\"q\\"\\$HOME/v" %u)";
        QTest::newRow("backslash") << R"(/x\y/v)" << R"(Exec="/x\\\\y/v" %u)";
        QTest::newRow("percent") << "/x/100%/v" << R"(Exec=/x/100%%/v %u)";
        QTest::newRow("percent and blank") << "/x/100% b/v" << R"(Exec="/x/100%% b/v" %u)";
    }

    void execQuoting()
    {
        QFETCH(QString, exe);
        QFETCH(QString, execLine);
        const QStringList lines = Platform::desktopEntry(exe).split('\n');
        QVERIFY2(lines.contains(execLine), qPrintable(Platform::desktopEntry(exe)));
        QVERIFY(lines.contains(
            "MimeType=x-scheme-handler/tel;x-scheme-handler/sip;x-scheme-handler/callto;x-scheme-handler/vaveziz;"));
    }

    void loginItem()
    {
        const QString folder = TestEnv::root() + "/config/autostart";
        const QString entry = folder + "/vaveziz.desktop";
        QVERIFY(setAppToStartAutomatically(true));
        QVERIFY(readFile(entry).contains("Exec=" + QCoreApplication::applicationFilePath() + " %u"));
        // Repeated calls leave one entry; switching off removes it.
        QVERIFY(setAppToStartAutomatically(true));
        QCOMPARE(QDir(folder).entryList(QDir::Files).size(), 1);
        QVERIFY(setAppToStartAutomatically(false));
        QVERIFY(!QFile::exists(entry));

        // A file where the folder belongs: no entry can be written, and the
        // caller is told so.
        QVERIFY(QDir(folder).removeRecursively());
        QFile blocker(folder);
        QVERIFY(blocker.open(QIODevice::WriteOnly));
        blocker.close();
        QVERIFY(!setAppToStartAutomatically(true));
        QVERIFY(QFile::remove(folder));
    }

    // The desktop asked afterwards names the client for each of its schemes.
    void linkHandlerEntry()
    {
        setupTelDefaultApp();
        const QString entry = readFile(TestEnv::root() + "/data/applications/vaveziz.desktop");
        QVERIFY(entry.startsWith("[Desktop Entry]\n"));
        QVERIFY(entry.contains("Exec=" + QCoreApplication::applicationFilePath() + " %u"));
        for (const char* scheme : {"tel", "sip", "callto", "vaveziz"}) {
            QProcess query;
            query.start("xdg-mime", {"query", "default", QStringLiteral("x-scheme-handler/") + scheme});
            QVERIFY(query.waitForFinished(10000));
            QCOMPARE(query.readAllStandardOutput().trimmed(), QByteArray("vaveziz.desktop"));
        }
    }

    // The link handler entry as installed and as xdg-open finds and reads
    // it: in its own generic way with no desktop set (a plain window
    // manager), and through a known desktop's opener. Installed with a
    // prefix other than the configured one and staged under DESTDIR; the
    // program the entry names is a stub at that prefix recording its link.
    void installedEntryOpensLinks_data()
    {
        QTest::addColumn<QString>("desktop");
        QTest::newRow("no desktop") << "";
        QTest::newRow("GNOME") << "GNOME";
    }

    void installedEntryOpensLinks()
    {
        QFETCH(QString, desktop);
        const QString base = TestEnv::root() + "/installed-" + (desktop.isEmpty() ? "none" : desktop);
        const QString prefix = base + "/prefix";
        const QString stage = base + "/stage";
        const QString got = base + "/got";
        QVERIFY(QDir().mkpath(got));
        QVERIFY(QDir().mkpath(base + "/home"));

        auto run = [](const QString& program, const QStringList& args, const QProcessEnvironment& env) {
            QProcess p;
            p.setProcessEnvironment(env);
            p.setProcessChannelMode(QProcess::MergedChannels);
            p.start(program, args);
            const bool ended = p.waitForFinished(30000);
            const QByteArray out = p.readAll();
            return std::pair{ended && p.exitStatus() == QProcess::NormalExit ? p.exitCode() : -1, out};
        };

        QProcessEnvironment installEnv = QProcessEnvironment::systemEnvironment();
        installEnv.insert("DESTDIR", stage);
        const auto [installed, installOut] = run(VAVEZIZ_CMAKE,
                                                 {"--install", VAVEZIZ_BINARY_DIR, "--prefix", prefix, "--component",
                                                  "desktop"},
                                                 installEnv);
        QVERIFY2(installed == 0, installOut.constData());
        const QString applications = stage + prefix + "/share/applications";
        const QString entry = readFile(applications + "/vaveziz.desktop");
        QVERIFY2(entry.contains("\nExec=" + prefix + "/bin/vaveziz %u\n"), qPrintable(entry));
        QCOMPARE(run("desktop-file-validate", {applications + "/vaveziz.desktop"}, installEnv).first, 0);

        const QString stub = prefix + "/bin/vaveziz";
        QVERIFY(QDir().mkpath(prefix + "/bin"));
        QFile script(stub);
        QVERIFY(script.open(QIODevice::WriteOnly));
        script.write("#!/bin/sh\nf=$(mktemp '" + QFile::encodeName(got) + "/XXXXXX') && printf '%s' \"$*\" > \"$f\"\n");
        script.close();
        QVERIFY(script.setPermissions(script.permissions() | QFileDevice::ExeOwner));

        // Nothing of the machine's own desktop: no session bus, no display
        // to ask, the user folders and the installed entry only.
        QProcessEnvironment env;
        env.insert("PATH", qEnvironmentVariable("PATH"));
        env.insert("HOME", base + "/home");
        env.insert("XDG_DATA_HOME", base + "/data");
        env.insert("XDG_CONFIG_HOME", base + "/config");
        env.insert("XDG_DATA_DIRS", stage + prefix + "/share");
        env.insert("DISPLAY", ":65000");
        env.insert("DBUS_SESSION_BUS_ADDRESS", "unix:path=" + base + "/no-bus");
        if (!desktop.isEmpty())
            env.insert("XDG_CURRENT_DESKTOP", desktop);
        QCOMPARE(run("xdg-mime",
                     {"default", "vaveziz.desktop", "x-scheme-handler/tel", "x-scheme-handler/sip",
                      "x-scheme-handler/callto", "x-scheme-handler/vaveziz"},
                     env)
                     .first,
                 0);

        QStringList links = {"tel:03-1234-5678", "sip:bob@example.com", "callto:0312345678",
                             "vaveziz://reload_history"};
        std::vector<std::unique_ptr<QProcess>> opens;
        for (const QString& link : links) {
            opens.push_back(std::make_unique<QProcess>());
            opens.back()->setProcessEnvironment(env);
            opens.back()->setProcessChannelMode(QProcess::MergedChannels);
            opens.back()->start("xdg-open", {link});
        }
        for (auto& open : opens) {
            QVERIFY(open->waitForFinished(30000));
            QVERIFY2(open->exitStatus() == QProcess::NormalExit && open->exitCode() == 0,
                     qPrintable(open->arguments().join(' ') + ": " + open->readAll()));
        }
        // An opener may return before the program it started has run.
        QVERIFY(TestEnv::waitFor([&] { return QDir(got).entryList(QDir::Files).size() >= links.size(); }, 10000));
        QStringList received;
        for (const QString& f : QDir(got).entryList(QDir::Files)) {
            QFile file(got + "/" + f);
            QVERIFY(TestEnv::waitFor([&] { return file.size() > 0; }, 5000));
            received << readFile(got + "/" + f);
        }
        received.sort();
        links.sort();
        QCOMPARE(received, links);
    }

    void darkRule_data()
    {
        QTest::addColumn<QColor>("window");
        QTest::addColumn<QColor>("text");
        QTest::addColumn<QByteArray>("forced");
        QTest::addColumn<bool>("dark");
        QTest::newRow("light palette") << QColor("#efefef") << QColor("#000000") << QByteArray() << false;
        QTest::newRow("dark palette") << QColor("#2d2d2d") << QColor("#ffffff") << QByteArray() << true;
        QTest::newRow("lightness exactly 50") << QColor::fromHsl(0, 0, 50) << QColor::fromHsl(0, 0, 40)
                                              << QByteArray() << true;
        QTest::newRow("forced dark") << QColor("#efefef") << QColor("#000000") << QByteArray("dark") << true;
        QTest::newRow("forced light") << QColor("#2d2d2d") << QColor("#ffffff") << QByteArray("light") << false;
    }

    void darkRule()
    {
        QFETCH(QColor, window);
        QFETCH(QColor, text);
        QFETCH(QByteArray, forced);
        QFETCH(bool, dark);
        qputenv("VAVEZIZ_APPEARANCE", forced);
        QPalette p;
        p.setColor(QPalette::Window, window);
        p.setColor(QPalette::WindowText, text);
        QCOMPARE(Platform::isDarkPalette(p), dark);
        qunsetenv("VAVEZIZ_APPEARANCE");
    }

    void runtimeDirIsPerUser()
    {
        QCOMPARE(Platform::runtimeDir(), TestEnv::root() + "/runtime");
    }

    // Without a runtime location (no XDG_RUNTIME_DIR, and the temp folder's
    // runtime-<user> unusable) the single-instance files go to a folder of
    // the client's own, under the cache folder or else the data folder:
    // made 0700 when missing; refused, with a log line, when another user
    // could reach it; never the temp folder.
    void runtimeDirFallback_data()
    {
        QTest::addColumn<int>("cacheMode"); // -1: missing
        QTest::addColumn<int>("dataMode");
        QTest::addColumn<QString>("chosen"); // "cache", "data" or "" for none
        QTest::addColumn<QString>("refusal");
        QTest::newRow("made in the cache folder") << -1 << -1 << "cache" << "";
        QTest::newRow("a private cache folder") << 0700 << -1 << "cache" << "";
        QTest::newRow("cache folder readable by others") << 0755 << -1 << "data" << "(mode 0755)";
        QTest::newRow("both open to the group") << 0770 << 0750 << "" << "(mode 0750)";
    }

    void runtimeDirFallback()
    {
        QFETCH(int, cacheMode);
        QFETCH(int, dataMode);
        QFETCH(QString, chosen);
        QFETCH(QString, refusal);
        const QString base = TestEnv::root() + "/" + QTest::currentDataTag();
        const QString temp = base + "/tmp";
        QVERIFY(QDir().mkpath(temp));
        const QByteArray saved[] = {qgetenv("XDG_RUNTIME_DIR"), qgetenv("TMPDIR"), qgetenv("XDG_CACHE_HOME"),
                                    qgetenv("XDG_DATA_HOME")};
        auto restore = qScopeGuard([&] {
            qputenv("XDG_RUNTIME_DIR", saved[0]);
            qputenv("TMPDIR", saved[1]);
            qputenv("XDG_CACHE_HOME", saved[2]);
            qputenv("XDG_DATA_HOME", saved[3]);
        });
        qunsetenv("XDG_RUNTIME_DIR");
        qputenv("TMPDIR", temp.toUtf8());
        qputenv("XDG_CACHE_HOME", (base + "/cache").toUtf8());
        qputenv("XDG_DATA_HOME", (base + "/data").toUtf8());
        // Qt's own fallback in the temp folder (which it makes on asking) is
        // turned into a file, so Qt has no runtime location.
        const QString qtFallback = QStandardPaths::writableLocation(QStandardPaths::RuntimeLocation);
        QVERIFY(qtFallback.startsWith(temp + "/"));
        QVERIFY(QDir(qtFallback).removeRecursively());
        QFile taken(qtFallback);
        QVERIFY(taken.open(QIODevice::WriteOnly));
        taken.close();
        QCOMPARE(QStandardPaths::writableLocation(QStandardPaths::RuntimeLocation), QString());

        const QString cache = base + "/cache/Brinmo/VavezIZ/runtime";
        const QString data = base + "/data/Brinmo/VavezIZ/runtime";
        for (auto [folder, mode] : {std::pair{cache, cacheMode}, std::pair{data, dataMode}}) {
            if (mode < 0)
                continue;
            QVERIFY(QDir().mkpath(folder));
            QCOMPARE(::chmod(QFile::encodeName(folder).constData(), mode_t(mode)), 0);
        }

        const QString dir = Platform::findRuntimeDir();
        QCOMPARE(dir, chosen == "cache" ? cache : chosen == "data" ? data : QString());
        if (!dir.isEmpty()) {
            struct stat st {};
            QCOMPARE(::stat(QFile::encodeName(dir).constData(), &st), 0);
            QCOMPARE(st.st_mode & 0777, mode_t(0700));
            QCOMPARE(st.st_uid, ::geteuid());
        }
        if (!refusal.isEmpty()) {
            const QString folder = chosen == "data" ? cache : data;
            QVERIFY2(Platform::runtimeDirRefusals().contains("[Platform] runtime folder refused " + refusal + ": " +
                                                             folder),
                     qPrintable(Platform::runtimeDirRefusals().join('\n')));
        }
        QCOMPARE(QDir(temp).entryList(QDir::NoDotAndDotDot | QDir::AllEntries | QDir::Hidden),
                 QStringList{QFileInfo(qtFallback).fileName()});
    }

    // A sound played through the desktop's playback is freed once it has
    // played, and so is one that cannot play.
    void nativeSoundFreed()
    {
        const QString ring = Platform::resourceFile("share/sounds/ring.wav");
        QVERIFY(!ring.isEmpty());
        const QString broken = TestEnv::root() + "/broken.wav";
        QFile f(broken);
        QVERIFY(f.open(QIODevice::WriteOnly));
        f.write("RIFF, but no sound");
        f.close();
        playMacSound(ring);
        playMacSound(broken);
        QVERIFY(TestEnv::waitFor([] { return SoundOutput::playingOnce() > 0; }, 10000));
        QVERIFY(TestEnv::waitFor([] { return SoundOutput::playingOnce() == 0; }, 15000));
    }
};

VAVEZIZ_TEST_MAIN(TestPlatform)
#include "tst_platform.moc"
