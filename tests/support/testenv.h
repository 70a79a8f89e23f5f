#pragma once
// Every test process runs in a private home: settings, logs, the single-
// instance socket and autostart entries all land in a temporary folder.

#include <QMap>
#include <QString>
#include <QStringList>
#include <QVariantMap>
#include <QtTest/QtTest>

namespace TestEnv {
// Points HOME and the XDG folders at a fresh temporary folder (removed at
// exit). Call before the application object exists.
QString isolate();
QString root();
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
