#include "app/linkcommand.h"
#include "app/singleinstance.h"
#include "support/clientprocesses.h"
#include "support/testenv.h"

#include <QElapsedTimer>
#include <QLocalSocket>
#include <QProcess>
#include <QScopeGuard>
#include <QThread>

#include <cerrno>
#include <pwd.h>
#include <signal.h>
#include <sys/ipc.h>
#include <sys/shm.h>
#include <sys/stat.h>
#include <unistd.h>

// The single-instance road with real client processes.
class TestSingleInstance : public QObject
{
    Q_OBJECT

    ClientProcesses m_clients;

    QProcess* start(const QStringList& args) { return m_clients.start(args); }
    int runToEnd(const QStringList& args) { return m_clients.runToEnd(args); }
    bool logHas(const QString& text, int ms = 15000)
    {
        return TestEnv::waitFor([&] { return TestEnv::readLog().contains(text); }, ms);
    }
    int logCount(const QString& text) { return TestEnv::readLog().count(text); }

private Q_SLOTS:
    void cleanup() { m_clients.endAll(); }

    void handOverAndTakeOver()
    {
        QProcess* first = start({});
        QVERIFY(first);
        // The window is up once the server is listening.
        QVERIFY(TestEnv::waitFor([] { return QFile::exists(SingleInstance::serverName()); }, 20000));

        // Two arguments arrive as one text joined by "&", of which the first
        // is the link; the launch exits 1. (Signed out, the link is only logged.)
        QCOMPARE(runToEnd({"tel:0312345678", "word"}), 1);
        QVERIFY(logHas("[main] client send message:tel:0312345678&word"));
        QVERIFY(logHas("link ignored: tel:0312345678"));

        // No arguments: the running window is raised, nothing is sent.
        const int raised = logCount("[server] solt_socket_new_connection");
        QCOMPARE(runToEnd({}), 1);
        QVERIFY(TestEnv::waitFor([&] { return logCount("[server] solt_socket_new_connection") > raised; }, 15000));

        // Every text handed over is answered "OK".
        QLocalSocket sock;
        sock.connectToServer(SingleInstance::serverName());
        QVERIFY(sock.waitForConnected(5000));
        sock.write("vaveziz://reload_history");
        QVERIFY(sock.waitForReadyRead(10000));
        QCOMPARE(sock.readAll(), QByteArray("OK"));
        sock.disconnectFromServer();

        // "noCheck" in other letter case is an argument like any other...
        QCOMPARE(runToEnd({"nocheck"}), 1);
        QVERIFY(logHas("not a link, link ignored: nocheck"));
        // ...while the exact word, in any position, starts another instance.
        QProcess* unchecked = start({"x", "noCheck"});
        QVERIFY(logHas("link at start:x"));
        QVERIFY(!unchecked->waitForFinished(1500));
        unchecked->kill();
        unchecked->waitForFinished(5000);

        // The first instance dies without cleaning up: the next launch takes
        // over as the running instance and keeps its link.
        ::kill(first->processId(), SIGKILL);
        QVERIFY(first->waitForFinished(5000));
        QProcess* next = start({"tel:999"});
        QVERIFY(logHas("[main] link at start:tel:999", 20000));
        QVERIFY(!next->waitForFinished(1500));
        QCOMPARE(runToEnd({"tel:111"}), 1);
        QVERIFY(logHas("link ignored: tel:111"));
    }

    // A link as long as a launch can be given is logged no longer than the
    // client reads one, by the first instance and by the launch handing it over.
    void longLinkLogLinesAreCut()
    {
        const QString link = "tel:" + QString(131000, u'1');
        QProcess* first = start({link});
        QVERIFY(first);
        QVERIFY(logHas("[main] link at start:tel:111", 20000));
        QVERIFY(TestEnv::waitFor([] { return QFile::exists(SingleInstance::serverName()); }, 20000));
        QCOMPARE(runToEnd({link}), 1);
        QVERIFY(logHas("[main] client send message:tel:111"));
        QVERIFY(TestEnv::waitFor([&] { return logCount("too long, link ignored") == 2; }, 15000));
        const QStringList lines = TestEnv::readLog().split(u'\n');
        for (const QString& line : lines)
            QVERIFY2(line.size() <= LinkCommand::MaxLength + 100, qPrintable(line.left(100)));
    }

    // Two launches in quick succession: whatever the gap, one client runs,
    // the other hands its link over and exits 1, and both links arrive: the
    // runner's own once it is up, the other's handed over.
    void quickSuccession_data()
    {
        QTest::addColumn<int>("gapMs");
        for (int gap : {0, 20, 100, 400})
            QTest::addRow("%d ms apart", gap) << gap;
    }

    void quickSuccession()
    {
        QFETCH(int, gapMs);
        const QString firstLink = QStringLiteral("tel:%1001").arg(gapMs);
        const QString secondLink = QStringLiteral("tel:%1002").arg(gapMs);
        QProcess* first = start({firstLink});
        QVERIFY(first);
        QThread::msleep(gapMs);
        QProcess* second = start({secondLink});
        QVERIFY(second);

        QVERIFY(TestEnv::waitFor([&] {
            return first->state() == QProcess::NotRunning || second->state() == QProcess::NotRunning;
        }, 40000));
        QProcess* ended = first->state() == QProcess::NotRunning ? first : second;
        QProcess* running = ended == first ? second : first;
        QCOMPARE(ended->exitStatus(), QProcess::NormalExit);
        QCOMPARE(ended->exitCode(), 1);
        QVERIFY(logHas("[main] client send message:" + (ended == first ? firstLink : secondLink)));
        // Which of the two runs is not fixed: on a busy machine a launch can
        // take longer than the gap to reach its first line.
        QVERIFY2(logHas("link ignored: " + firstLink) && logHas("link ignored: " + secondLink),
                 qPrintable(TestEnv::readLog().right(2000)));
        QVERIFY(!running->waitForFinished(1000));
        QCOMPARE(logCount("taking over"), 0);
    }

    // A launch waiting for a running instance that does not answer (one
    // stopped, or one still starting, holding the lock without a server
    // yet) ends at once on Ctrl-C, a logout or a closed terminal, with exit
    // code 1; one that had nothing handed over yet hands nothing over and
    // does not run instead.
    void waitingLaunchEndsOnSignal_data()
    {
        QTest::addColumn<int>("signal");
        QTest::addColumn<bool>("stillStarting");
        QTest::newRow("SIGINT") << int(SIGINT) << false;
        QTest::newRow("SIGTERM") << int(SIGTERM) << false;
        QTest::newRow("SIGHUP") << int(SIGHUP) << false;
        QTest::newRow("SIGTERM, running one still starting") << int(SIGTERM) << true;
    }

    void waitingLaunchEndsOnSignal()
    {
        QFETCH(int, signal);
        QFETCH(bool, stillStarting);
        const QString link = QStringLiteral("tel:%1").arg(stillStarting ? 2000 + signal : 1000 + signal);
        std::unique_ptr<InstanceLock> starting;
        QProcess* first = nullptr;
        if (stillStarting) {
            starting = std::make_unique<InstanceLock>(SingleInstance::lockFilePath());
            QVERIFY(starting->tryAcquire());
        } else {
            first = start({});
            QVERIFY(first);
            QVERIFY(TestEnv::waitFor([] { return QFile::exists(SingleInstance::serverName()); }, 20000));
            ::kill(first->processId(), SIGSTOP);
        }
        auto resume = qScopeGuard([first] {
            if (first)
                ::kill(first->processId(), SIGCONT);
        });

        const int waiting = logCount("[main] Application already running");
        QProcess* second = start({link});
        QVERIFY(second);
        if (stillStarting) // it tries to reach the server, again and again
            QVERIFY(TestEnv::waitFor([&] { return logCount("[main] Application already running") > waiting; }, 15000));
        else // past this line it waits for the stopped instance's answer
            QVERIFY(logHas("[main] client send message:" + link + '\n'));
        QVERIFY(!second->waitForFinished(300));
        QElapsedTimer sent;
        sent.start();
        ::kill(second->processId(), signal);
        QVERIFY2(second->waitForFinished(1000), "the waiting launch ignored the signal");
        QVERIFY(sent.elapsed() < 1000);
        QCOMPARE(second->exitStatus(), QProcess::NormalExit);
        QCOMPARE(second->exitCode(), 1);
        if (stillStarting) {
            const QString log = TestEnv::readLog();
            QVERIFY(!log.contains(link));
            QVERIFY(!log.contains("taking over"));
        }
    }

    // With no runtime location (no XDG_RUNTIME_DIR, and the temp folder's
    // runtime-<user> taken by another user) the lock, key and socket go to
    // a private folder of the client's own, never into the shared temp
    // folder; a candidate another user owns is refused and logged, and a
    // later launch still finds the running one.
    void noRuntimeLocation()
    {
        const QString shared = TestEnv::root() + "/sharedtmp";
        QVERIFY(QDir().mkpath(shared));
        QCOMPARE(::chmod(QFile::encodeName(shared).constData(), 01777), 0);
        const QString qtRuntime = shared + "/runtime-" + QString::fromLocal8Bit(::getpwuid(::geteuid())->pw_name);
        const QString cacheFolder = TestEnv::root() + "/cache/Brinmo/VavezIZ/runtime";
        for (const QString& folder : {qtRuntime, cacheFolder}) {
            QVERIFY(QDir().mkpath(folder));
            QFile::setPermissions(folder, QFileDevice::ReadOwner | QFileDevice::WriteOwner | QFileDevice::ExeOwner);
            if (::chown(QFile::encodeName(folder).constData(), 65534, 65534) != 0)
                QSKIP("folders cannot be handed to another user here");
        }
        QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
        env.remove("XDG_RUNTIME_DIR");
        env.insert("TMPDIR", shared);

        QProcess* first = m_clients.start({"tel:0101"}, env);
        QVERIFY(first);
        QVERIFY(logHas("[main] link at start:tel:0101", 20000));
        QVERIFY(logHas("[Platform] runtime folder refused (owned by uid 65534): " + cacheFolder));
        QCOMPARE(m_clients.runToEnd({"tel:0202"}, env), 1);
        QVERIFY(logHas("link ignored: tel:0202"));
        QCOMPARE(first->state(), QProcess::Running);
        const QStringList inShared =
            QDir(shared).entryList(QDir::AllEntries | QDir::Hidden | QDir::System | QDir::NoDotAndDotDot);
        QVERIFY2(inShared == QStringList{QFileInfo(qtRuntime).fileName()}, qPrintable(inShared.join(' ')));
    }

    // Without a session runtime folder Qt warns at every look for one. A
    // launch waiting for a running instance that is still starting tries
    // its socket many times a second: the folder is worked out at the
    // start, not at every try.
    void runtimeFolderWorkedOutOnce()
    {
        TestEnv::freshStore();
        const QString temp = TestEnv::root() + "/once-tmp";
        const QString runtime = temp + "/runtime-" + QString::fromLocal8Bit(::getpwuid(::geteuid())->pw_name);
        QVERIFY(QDir().mkpath(runtime));
        QVERIFY(QFile::setPermissions(runtime,
                                      QFileDevice::ReadOwner | QFileDevice::WriteOwner | QFileDevice::ExeOwner));
        InstanceLock starting(runtime + "/VavezIZ.lock");
        QVERIFY(starting.tryAcquire());
        QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
        env.remove("XDG_RUNTIME_DIR");
        env.insert("TMPDIR", temp);

        const int waiting = logCount("[main] Application already running");
        QProcess launch;
        TestEnv::tieToThisProcess(launch);
        launch.setProcessEnvironment(env);
        launch.start(TestEnv::clientExe(), {"tel:0303"});
        QVERIFY(launch.waitForStarted(10000));
        auto end = qScopeGuard([&] {
            launch.kill();
            launch.waitForFinished(5000);
        });
        QVERIFY(TestEnv::waitFor([&] { return logCount("[main] Application already running") > waiting; }, 15000));
        QVERIFY(!launch.waitForFinished(500)); // trying again and again meanwhile
        launch.terminate();
        QVERIFY(launch.waitForFinished(5000));
        QCOMPARE(launch.exitCode(), 1);
        // Its log is echoed on the same stream, so what came after the start
        // is told apart.
        const QString output = QString::fromLocal8Bit(launch.readAllStandardError());
        const int waited = output.indexOf("[main] Application already running");
        QVERIFY2(waited > 0 && output.left(waited).contains("XDG_RUNTIME_DIR not set"), qPrintable(output));
        QVERIFY2(!output.mid(waited).contains("XDG_RUNTIME_DIR not set"), qPrintable(output));
    }

    // A connection is freed once its launch has gone: a browser hands over
    // a link per click all day.
    void connectionsFreed()
    {
        const QString name = TestEnv::root() + "/connections";
        Server server(name, nullptr);
        for (int i = 0; i < 5; ++i) {
            QLocalSocket socket;
            socket.connectToServer(name);
            socket.write("vaveziz://reload_history");
            QVERIFY(TestEnv::waitFor([&] { return socket.bytesAvailable() >= 2; }, 5000));
            QCOMPARE(socket.readAll(), QByteArray("OK"));
            socket.disconnectFromServer();
        }
        QVERIFY(TestEnv::waitFor([&] { return server.findChildren<QLocalSocket*>().isEmpty(); }, 5000));
    }

    // A session logout (SIGTERM) ends the client as its own quit does: exit
    // code 0, window size saved, segment released.
    void terminationEndsInOrder()
    {
        const int started = logCount("[main] link at start:term");
        QProcess* first = start({"term"});
        QVERIFY(first);
        QVERIFY(TestEnv::waitFor([&] { return logCount("[main] link at start:term") > started; }, 20000));
        ::kill(first->processId(), SIGTERM);
        QVERIFY(first->waitForFinished(20000));
        QCOMPARE(first->exitStatus(), QProcess::NormalExit);
        QCOMPARE(first->exitCode(), 0);
        const QSettings ini(TestEnv::iniPath(), QSettings::IniFormat);
        QVERIFY(ini.value("termsview/W").toInt() > 0);

        // The last one out removes the segment and its key file.
        QVERIFY(!QFile::exists(SingleInstance::sharedMemoryNativeKey()));
    }

    // The login item is made at the first start that can write it, and only
    // then is that remembered; after that a start leaves it alone.
    void loginItemOnce()
    {
        const QString folder = TestEnv::root() + "/config/autostart";
        const QString entry = folder + "/vaveziz.desktop";
        QSettings native("Brinmo", "VavezIZ");
        native.remove("setStartAutoFlag");
        native.sync();
        auto startAndEnd = [&] {
            QProcess* p = start({});
            QVERIFY(p);
            QVERIFY(TestEnv::waitFor([] { return QFile::exists(SingleInstance::serverName()); }, 20000));
            p->terminate();
            QVERIFY(p->waitForFinished(20000));
            native.sync();
        };

        // A file where the folder belongs: the entry cannot be written.
        QDir(folder).removeRecursively();
        QFile blocker(folder);
        QVERIFY(blocker.open(QIODevice::WriteOnly));
        blocker.close();
        startAndEnd();
        QVERIFY(!native.value("setStartAutoFlag").toBool());

        QVERIFY(QFile::remove(folder));
        startAndEnd();
        QVERIFY(native.value("setStartAutoFlag").toBool());
        QVERIFY(QFile::exists(entry));

        QVERIFY(QFile::remove(entry));
        startAndEnd();
        QVERIFY(!QFile::exists(entry));
    }

    // A new session starts without the key file, but a dead instance's segment
    // outlives it; when the new file gets the dead file's inode, the key is
    // the same and the segment cannot be created: the launch must still run.
    void staleSegmentUnderRecycledKey()
    {
        const QByteArray keyFile = QFile::encodeName(SingleInstance::sharedMemoryNativeKey());
        QFile::remove(QString::fromLocal8Bit(keyFile));
        QVERIFY(QFile(QString::fromLocal8Bit(keyFile)).open(QIODevice::WriteOnly));
        struct stat before {};
        QCOMPARE(::stat(keyFile.constData(), &before), 0);
        // A dead segment may already sit under this key; only one made here
        // is removed afterwards.
        const int id = ::shmget(::ftok(keyFile.constData(), 'Q'), 1, IPC_CREAT | IPC_EXCL | 0600);
        QVERIFY(id != -1 || errno == EEXIST);
        auto dropSegment = qScopeGuard([id] {
            if (id != -1)
                ::shmctl(id, IPC_RMID, nullptr);
        });
        QVERIFY(QFile::remove(QString::fromLocal8Bit(keyFile)));

        QProcess* launch = start({"tel:0120"});
        QVERIFY(launch);
        QVERIFY2(logHas("[main] link at start:tel:0120", 20000), qPrintable(TestEnv::readLog().right(1500)));
        QVERIFY(!launch->waitForFinished(1000));
        struct stat after {};
        QCOMPARE(::stat(keyFile.constData(), &after), 0);
        if (after.st_ino != before.st_ino || after.st_dev != before.st_dev)
            QSKIP("the file system gave the key file a new inode; nothing was recycled");
        QVERIFY(logHas("segment of an ended instance taken over"));
        QCOMPARE(logCount("Unable to create shared memory segment"), 0);
    }
};

VAVEZIZ_TEST_MAIN(TestSingleInstance)
#include "tst_singleinstance.moc"
