#pragma once
// Every test process runs in a private home: settings, logs, the single-
// instance socket and autostart entries all land in a temporary folder.

#include <QMap>
#include <QString>
#include <QStringList>
#include <QTemporaryDir>
#include <QVariantMap>
#include <QtTest/QtTest>

#include <functional>
#include <memory>

class QProcess;

// A temporary folder of this process, `prefix`-XXXXXX in the temporary
// folder, removed when it goes. The process holds a lock on it while it
// lives: folders of processes that ended without removing theirs (killed,
// crashed) are told apart by that, and removed when the next one is made.
class OwnTempDir
{
public:
    explicit OwnTempDir(const QString& prefix);
    ~OwnTempDir();
    OwnTempDir(const OwnTempDir&) = delete;
    OwnTempDir& operator=(const OwnTempDir&) = delete;

    bool isValid() const { return m_dir && m_dir->isValid(); }
    QString path() const { return m_dir ? m_dir->path() : QString(); }
    QString filePath(const QString& name) const { return m_dir ? m_dir->filePath(name) : QString(); }

private:
    std::unique_ptr<QTemporaryDir> m_dir;
    int m_lock = -1;
};

namespace TestEnv {
// Points HOME, the XDG folders and TMPDIR into a fresh folder of this
// process (an OwnTempDir, removed at exit), so that nothing the test or what
// it starts makes lands elsewhere. Call before the application object exists.
QString isolate();
QString root();

// Ties a process about to be started to this one: it is sent SIGTERM when
// this process ends, however it ends (a crash, SIGKILL, the time limit), and
// it is given none of this process's descriptors past its standard ones (the
// SIP library's sockets and databases are not closed on exec). `inChild`
// runs in the child too, before its program: async-signal-safe calls only.
void tieToThisProcess(QProcess& process, const std::function<void()>& inChild = {});

// Ports of the test bed's parties on this network (UDP, on 127.0.0.1).
// Whether no socket on this network holds `port`: a bind without address
// reuse fails while any socket does, whatever its own options.
bool udpPortFree(int port);
// Reserves `port` for this process among the bed's programs on this network
// (false when one of them, this one included, has it): a test run directly,
// the demo, a peer process. Released by releasePort() or when the process
// ends, however it ends.
bool reservePort(int port);
void releasePort(int port);
// The port for a party that listens on `usual` in the test's own network
// namespace: there `usual`; elsewhere (a test run directly, the demo) the
// first of usual, usual + 2, … that nothing holds, reserved for this
// process's life. 0 when none is free.
int listenPort(int usual);
// The choice made outside the test's own namespace, whatever the namespace.
int freeListenPort(int usual);
// The client's organisation and application names, which its folders
// follow; once the application object exists.
void nameApplication();
// Makes the data folders (false when it cannot) and sends the client's log
// through the main window's log entry to its usual file, with one logger for
// the whole process.
bool useLogger();
// A fresh settings database holding only `accounts` and `others`, a
// "default.ini" holding only `ini` (the saved window sizes and splitters),
// and an empty log: each test reads its own lines.
void freshStore(const QMap<QString, QString>& accounts = {}, const QMap<QString, QString>& others = {},
                const QVariantMap& ini = {});
// The client's "default.ini".
QString iniPath();
// Text of the application log so far ("" when there is none).
QString readLog();
// Waits, processing events, until `pred` holds or `ms` pass.
bool waitFor(const std::function<bool()>& pred, int ms);
// Path of the built client executable.
QString clientExe();
// Whether the test runs in the private network namespace that
// tests/tools/in-netns.sh made for it: only there may it change the
// network's settings (interfaces, the ephemeral port range).
bool inOwnNetworkNamespace();

// A running process as /proc tells it.
struct Process
{
    qint64 pid = 0;
    qint64 parent = 0;
    qint64 session = 0;
    char state = 0; // 'R', 'S', … ; 'Z': ended, its parent has not yet looked
    QString name;
};
QList<Process> processes();
}

// QTEST_MAIN with an isolated environment and the client's application
// names; `beforeApplication` runs before the application object (of class
// `Application`, a QApplication) exists.
#define VAVEZIZ_TEST_MAIN_APP(TestObject, Application, beforeApplication)                                      \
    int main(int argc, char** argv)                                                                           \
    {                                                                                                         \
        TestEnv::isolate();                                                                                   \
        beforeApplication;                                                                                    \
        Application app(argc, argv);                                                                          \
        TestEnv::nameApplication();                                                                           \
        app.setAttribute(Qt::AA_Use96Dpi, true);                                                              \
        TestObject tc;                                                                                        \
        QTEST_SET_MAIN_SOURCE_PATH                                                                            \
        return QTest::qExec(&tc, argc, argv);                                                                 \
    }
#define VAVEZIZ_TEST_MAIN_WITH(TestObject, beforeApplication)                                                  \
    VAVEZIZ_TEST_MAIN_APP(TestObject, QApplication, beforeApplication)
#define VAVEZIZ_TEST_MAIN(TestObject) VAVEZIZ_TEST_MAIN_WITH(TestObject, (void)0)
