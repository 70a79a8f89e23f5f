#include "sip/peercore.h"
#include "sip/registrar.h"
#include "sip/sipbed.h"
#include "support/testenv.h"

#include <QDir>
#include <QDirIterator>
#include <QFile>
#include <QFileInfo>
#include <QMap>
#include <QProcess>
#include <QScopeGuard>
#include <QSet>
#include <QUdpSocket>

#include <csignal>
#include <cstdio>
#include <cstdlib>

#include <unistd.h>

namespace {
// As another program of the bed, run on the same network: this test's own
// program reserves `port` (VAVEZIZ_RESERVE_PORT), says so, and holds it
// until its standard input closes.
void reservePortIfAsked()
{
    const int port = qEnvironmentVariableIntValue("VAVEZIZ_RESERVE_PORT");
    if (port <= 0)
        return;
    std::printf("reserved %d\n", TestEnv::freeListenPort(port));
    std::fflush(stdout);
    char c;
    while (std::fread(&c, 1, 1, stdin) == 1) {
    }
    std::exit(0);
}

// The processes running now (a zombie has ended; its parent has only not
// yet looked).
QList<TestEnv::Process> liveProcesses()
{
    QList<TestEnv::Process> all = TestEnv::processes();
    all.removeIf([](const TestEnv::Process& p) { return p.state == 'Z'; });
    return all;
}

// `root` and every process below it now, by process id and name.
QMap<qint64, QString> processTree(qint64 root)
{
    const QList<TestEnv::Process> all = liveProcesses();
    QMap<qint64, QString> tree;
    for (bool grew = true; grew;) {
        grew = false;
        for (const TestEnv::Process& p : all) {
            if (!tree.contains(p.pid) && (p.pid == root || tree.contains(p.parent))) {
                tree.insert(p.pid, p.name);
                grew = true;
            }
        }
    }
    return tree;
}

// The kernel function a process sleeps in ("__do_sys_pause"), empty while it
// runs.
QString waitsIn(qint64 pid)
{
    QFile wchan(QStringLiteral("/proc/%1/wchan").arg(pid));
    wchan.open(QIODevice::ReadOnly);
    const QString in = QString::fromUtf8(wchan.readAll());
    return in == "0" ? QString() : in;
}

// Those of `before` that still run as what they were, each with what it
// waits on.
QStringList stillRunning(const QMap<qint64, QString>& before)
{
    QStringList left;
    for (const TestEnv::Process& p : liveProcesses())
        if (before.value(p.pid) == p.name)
            left << QStringLiteral("%1 (%2, %3 in %4)").arg(p.name).arg(p.pid).arg(QChar(p.state), waitsIn(p.pid));
    return left;
}

// What the kamailio of a test program run with `temp` as its temporary
// folder wrote.
QString kamailioLog(const QString& temp)
{
    QString said;
    QDirIterator logs(temp, {"kamailio.log"}, QDir::Files, QDirIterator::Subdirectories);
    while (logs.hasNext()) {
        QFile log(logs.next());
        log.open(QIODevice::ReadOnly);
        said += QString::fromUtf8(log.readAll());
    }
    return said;
}
} // namespace

// The bed itself, for test programs that other programs share a network with
// (run directly, or the demo): their parties take ports of their own, and
// what a program starts ends with it however it ends.
class TestTestBed : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    // A registrar takes the first port that no socket holds and no other
    // program of the bed has reserved, and shares it with nobody.
    void registrarTakesAPortOfItsOwn()
    {
        // Another program's registrar, bound with address reuse as kamailio
        // binds, on the first port...
        const int usual = 5080;
        QUdpSocket holder;
        QVERIFY(holder.bind(QHostAddress(Registrar::Host), usual, QUdpSocket::ReuseAddressHint));
        // ...and a program that has reserved the next one.
        QProcess other;
        TestEnv::tieToThisProcess(other);
        QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
        env.insert("VAVEZIZ_RESERVE_PORT", QString::number(usual + 2));
        other.setProcessEnvironment(env);
        other.setProcessChannelMode(QProcess::ForwardedErrorChannel);
        other.start(QCoreApplication::applicationFilePath(), {});
        auto end = qScopeGuard([&] {
            other.closeWriteChannel();
            other.waitForFinished(10000);
        });
        QVERIFY(TestEnv::waitFor(
            [&] {
                other.waitForReadyRead(50);
                return other.canReadLine();
            },
            15000));
        QCOMPARE(other.readLine().trimmed(), QByteArray("reserved ") + QByteArray::number(usual + 2));

        const int port = TestEnv::freeListenPort(usual);
        QCOMPARE(port, usual + 4);
        Registrar registrar({{"alice", "secret"}}, 3600, port);
        QVERIFY2(registrar.start(), qPrintable(registrar.output()));
        QVERIFY(!SipBed::sharedUdpPorts().contains(port));
        // Taken by this process now, for good.
        QCOMPARE(TestEnv::freeListenPort(usual), usual + 6);
        TestEnv::releasePort(usual + 6);
    }

    // A program started by the bed holds none of the test's descriptors: a
    // peer's sockets and databases stay with the peer.
    void childrenHoldNoneOfTheTestsDescriptors()
    {
        PeerCore peer("dave", "dave-pw", TestEnv::root() + "/peer-dave");
        QVERIFY(peer.started());
        // What each descriptor of a process is ("socket:[4711]", a path).
        const auto held = [](const QString& process) {
            QSet<QString> targets;
            const QDir fds("/proc/" + process + "/fd");
            for (const QString& fd : fds.entryList(QDir::AllEntries | QDir::System | QDir::NoDotAndDotDot))
                if (fd.toInt() > 2) {
                    char target[512];
                    const ssize_t n = ::readlink(QFile::encodeName(fds.filePath(fd)).constData(), target,
                                                 sizeof target);
                    if (n > 0)
                        targets << QString::fromLocal8Bit(target, int(n));
                }
            return targets;
        };
        const QSet<QString> tests = held("self");
        QVERIFY(std::any_of(tests.cbegin(), tests.cend(), [](const QString& t) { return t.startsWith("socket:"); }));
        QProcess child;
        TestEnv::tieToThisProcess(child);
        child.start("sleep", {"30"});
        QVERIFY(child.waitForStarted(10000));
        auto end = qScopeGuard([&] {
            child.kill();
            child.waitForFinished(5000);
        });
        const QSet<QString> shared = held(QString::number(child.processId())) & tests;
        QVERIFY2(shared.isEmpty(), qPrintable(shared.values().join(", ")));
    }

    // A SIP test program run directly and ended midway, asked to or killed:
    // its registrar, peers and clients end with it, and its folder goes when
    // the next one is made.
    void endedProgramLeavesNothing_data()
    {
        QTest::addColumn<int>("signal");
        QTest::newRow("asked to end") << int(SIGTERM);
        QTest::newRow("killed") << int(SIGKILL);
    }

    void endedProgramLeavesNothing()
    {
        QFETCH(int, signal);
        const QString temp = QDir::tempPath();
        const auto folders = [&] {
            return QDir(temp).entryList({"vaveziz-test-*"}, QDir::Dirs | QDir::NoDotAndDotDot);
        };
        const QStringList before = folders();
        QProcess program;
        TestEnv::tieToThisProcess(program);
        QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
        env.remove("VAVEZIZ_NETNS"); // as when run directly
        program.setProcessEnvironment(env);
        program.setStandardOutputFile(QProcess::nullDevice());
        program.setStandardErrorFile(QProcess::nullDevice());
        program.start(VAVEZIZ_LINKCALLS_EXE, {"sipLinks"});
        QVERIFY(program.waitForStarted(10000));
        auto end = qScopeGuard([&] {
            program.kill();
            program.waitForFinished(5000);
        });
        // Once its client takes links, with kamailio running.
        const qint64 pid = program.processId();
        QMap<qint64, QString> started;
        QVERIFY(TestEnv::waitFor(
            [&] {
                started = processTree(pid);
                return started.values().contains("vaveziz") && started.values().contains("kamailio");
            },
            60000));
        QStringList made = folders();
        made.removeIf([&](const QString& f) { return before.contains(f); });
        QCOMPARE(made.size(), 1);
        // One of kamailio's workers does not end when asked, as when its own
        // shutdown blocks: it goes all the same.
        const QList<TestEnv::Process> running = liveProcesses();
        const auto childOf = [&](qint64 parent) {
            const auto it = std::find_if(running.cbegin(), running.cend(), [&](const TestEnv::Process& p) {
                return p.parent == parent && p.name == "kamailio";
            });
            return it == running.cend() ? 0 : it->pid;
        };
        const qint64 registrar = childOf(pid);
        const qint64 worker = childOf(registrar);
        QVERIFY(worker > 0);
        QCOMPARE(::kill(pid_t(worker), SIGSTOP), 0);
        // The stop tells kamailio (SIGCHLD); until it is back waiting for
        // signals, it would drop the request to end behind it.
        QVERIFY(TestEnv::waitFor(
            [&] {
                return kamailioLog(temp).contains("SIGCHLD received, but no child has stopped") &&
                       waitsIn(registrar).contains("sys_pause");
            },
            10000));

        ::kill(pid_t(pid), signal);
        QVERIFY(program.waitForFinished(60000));
        started.remove(pid);
        QStringList left;
        const bool ended = TestEnv::waitFor(
            [&] {
                left = stillRunning(started);
                return left.isEmpty();
            },
            30000);
        if (!ended) // what kamailio said of its shutdown: its folder goes below
            qWarning().noquote() << kamailioLog(temp).right(2000);
        QVERIFY2(ended, qPrintable(left.join(", ")));

        const OwnTempDir next("vaveziz-test");
        QCOMPARE(folders(), QStringList{QFileInfo(next.path()).fileName()});
    }
};

int main(int argc, char** argv)
{
    TestEnv::isolate();
    reservePortIfAsked();
    QCoreApplication app(argc, argv);
    TestEnv::nameApplication();
    TestTestBed tc;
    return QTest::qExec(&tc, argc, argv);
}

#include "tst_testbed.moc"
