#include "support/clientprocesses.h"
#include "support/testenv.h"

#include <QProcess>
#include <QRegularExpression>

// A second launch brings the running client's window back as the window
// manager sees it: a real one (twm) manages the test's X display.
class TestSecondLaunch : public QObject
{
    Q_OBJECT

    ClientProcesses m_clients;
    QProcess m_windowManager;

    static QString run(const QString& program, const QStringList& args)
    {
        QProcess p;
        p.start(program, args);
        p.waitForFinished(10000);
        return QString::fromUtf8(p.readAllStandardOutput());
    }

    // What the window manager made of `window`: "Normal", "Iconic", or ""
    // while it does not manage it.
    static QString wmState(const QString& window)
    {
        const QRegularExpressionMatch m =
            QRegularExpression("window state: (\\w+)").match(run("xprop", {"-id", window, "WM_STATE"}));
        return m.hasMatch() ? m.captured(1) : QString();
    }

    // The client's main window once the window manager shows it ("" until then).
    static QString shownWindow(qint64 pid)
    {
        const QStringList ids = run("xdotool", {"search", "--pid", QString::number(pid), "--name", "^VavezIZ$"})
                                    .split('\n', Qt::SkipEmptyParts);
        for (const QString& id : ids) {
            if (wmState(id) == QLatin1String("Normal"))
                return id;
        }
        return QString();
    }

private Q_SLOTS:
    void initTestCase()
    {
        // The X server of the tests has only its built-in font; windows are
        // placed without asking.
        const QString config = TestEnv::root() + "/twmrc";
        QFile rc(config);
        QVERIFY(rc.open(QIODevice::WriteOnly));
        for (const char* font : {"TitleFont", "ResizeFont", "MenuFont", "IconFont", "IconManagerFont"})
            rc.write(QByteArray(font) + " \"fixed\"\n");
        rc.write("RandomPlacement\nUsePPosition \"on\"\nNoTitle\n");
        rc.close();
        QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
        env.insert("LC_ALL", "C");
        m_windowManager.setProcessEnvironment(env);
        TestEnv::tieToThisProcess(m_windowManager);
        m_windowManager.setProcessChannelMode(QProcess::ForwardedErrorChannel);
        m_windowManager.start("twm", {"-f", config});
        QVERIFY(m_windowManager.waitForStarted(10000));
    }

    void cleanupTestCase()
    {
        m_clients.endAll();
        m_windowManager.terminate();
        m_windowManager.waitForFinished(5000);
    }

    void minimisedWindowComesBack()
    {
        QProcess* first = m_clients.start({});
        QVERIFY(first);
        QString window;
        QVERIFY(TestEnv::waitFor(
            [&] {
                window = shownWindow(first->processId());
                return !window.isEmpty();
            },
            20000));
        run("xdotool", {"windowminimize", window});
        QVERIFY(TestEnv::waitFor([&] { return wmState(window) == QLatin1String("Iconic"); }, 10000));

        QCOMPARE(m_clients.runToEnd({}), 1);
        QVERIFY2(TestEnv::waitFor([&] { return wmState(window) == QLatin1String("Normal"); }, 10000),
                 qPrintable(wmState(window)));
        QVERIFY(run("xwininfo", {"-id", window}).contains("IsViewable"));
        QCOMPARE(first->state(), QProcess::Running);
    }
};

VAVEZIZ_TEST_MAIN(TestSecondLaunch)
#include "tst_secondlaunch.moc"
