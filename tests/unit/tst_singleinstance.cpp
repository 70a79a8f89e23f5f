#include "app/singleinstance.h"
#include "support/testenv.h"

#include <QLocalSocket>
#include <QProcess>

#include <signal.h>

// The single-instance road with real client processes.
class TestSingleInstance : public QObject
{
    Q_OBJECT

    std::vector<std::unique_ptr<QProcess>> m_running;

    QProcess* start(const QStringList& args)
    {
        auto p = std::make_unique<QProcess>();
        p->setProcessChannelMode(QProcess::ForwardedErrorChannel);
        p->setStandardOutputFile(QProcess::nullDevice());
        p->start(TestEnv::clientExe(), args);
        if (!p->waitForStarted(10000))
            return nullptr;
        m_running.push_back(std::move(p));
        return m_running.back().get();
    }
    // Runs a launch to its end and returns its exit code (-1 if it hangs).
    int runToEnd(const QStringList& args)
    {
        QProcess* p = start(args);
        if (!p || !p->waitForFinished(40000))
            return -1;
        return p->exitStatus() == QProcess::NormalExit ? p->exitCode() : -1;
    }
    bool logHas(const QString& text, int ms = 15000)
    {
        return TestEnv::waitFor([&] { return TestEnv::readLog().contains(text); }, ms);
    }
    int logCount(const QString& text) { return TestEnv::readLog().count(text); }

private Q_SLOTS:
    void cleanup()
    {
        for (auto& p : m_running) {
            if (p->state() != QProcess::NotRunning) {
                p->kill();
                p->waitForFinished(5000);
            }
        }
        m_running.clear();
    }

    void handOverAndTakeOver()
    {
        QProcess* first = start({});
        QVERIFY(first);
        // The window is up once the server is listening.
        QVERIFY(TestEnv::waitFor([] { return QFile::exists(SingleInstance::serverName()); }, 20000));

        // Two arguments arrive as one link text joined by "&"; the launch exits 1.
        QCOMPARE(runToEnd({"tel:0312345678", "word"}), 1);
        QVERIFY(logHas("vavezIZClineProtocol:tel:0312345678&word"));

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
        QVERIFY(logHas("vavezIZClineProtocol:nocheck"));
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
        QVERIFY(logHas("vavezIZClineProtocol:tel:111"));
    }
};

VAVEZIZ_TEST_MAIN(TestSingleInstance)
#include "tst_singleinstance.moc"
