// The demo as a newcomer meets it, driven from outside like a person at the
// screen: started with no display of its own (this test runs under Xvfb),
// signed in through the login screen with the credentials it prints, the
// directory and history rows on screen, a call placed to the peer that
// answers it and a call from the peer answered, then Ctrl-C, after which
// nothing it started is left running. Clicks and keys go through the X
// server (xdotool); what the client shows is read from the screen's pixels.

#include "support/testenv.h"

#include <QDir>
#include <QFile>
#include <QGuiApplication>
#include <QImage>
#include <QProcess>
#include <QRegularExpression>
#include <QScreen>
#include <QStandardPaths>
#include <QTcpSocket>
#include <QTest>
#include <QUdpSocket>

#include <csignal>
#include <unistd.h>

namespace {

// Places in the client's windows, in window pixels, as they are laid out.
// Terms screen, 270 × 480: "同意する" in the footer.
const QPoint kAgree(200, 455);
// Login screen, 270 × 480.
const QPoint kEmailField(135, 168);
const QPoint kPasswordField(120, 200);
const QPoint kLoginButton(135, 253);
// Main frame, 672 × 520: the navigation bar's keypad button, and the
// directory list between the bar and the right pane, below its search field
// and department drop-down.
const QSize kMainFrameSize(672, 520);
const QPoint kKeypadButton(65, 438);
const QPoint kHistoryTab(50, 147);
const QRect kListRows(135, 135, 260, 380);
// Call window, 270 × 480: the dial pad's keys by their text, and the round
// button at the foot (dial, then hang up).
const QHash<QChar, QPoint> kPadKeys{{'1', {50, 167}},  {'2', {135, 167}}, {'3', {220, 167}}, {'4', {50, 222}},
                                    {'5', {135, 222}}, {'6', {220, 222}}, {'7', {50, 277}},  {'8', {135, 277}},
                                    {'9', {220, 277}}, {'0', {135, 332}}};
const QPoint kRoundButton(135, 430);
const QSize kCallWindowSize(270, 480);

struct Window
{
    qulonglong id = 0;
    QRect geometry;
};

bool saturated(QRgb c, int atLeast = 60)
{
    const int hi = qMax(qRed(c), qMax(qGreen(c), qBlue(c)));
    const int lo = qMin(qRed(c), qMin(qGreen(c), qBlue(c)));
    return hi - lo >= atLeast;
}

bool isGreen(QRgb c)
{
    return qGreen(c) > qRed(c) + 30 && qGreen(c) > qBlue(c) + 20;
}

// Whether coloured pixels are drawn near `at` (text or a button there).
bool colouredNear(const QImage& image, const QPoint& at,
                  const std::function<bool(QRgb)>& colour = [](QRgb c) { return saturated(c); })
{
    for (int y = at.y() - 6; y <= at.y() + 6; ++y)
        for (int x = at.x() - 20; x <= at.x() + 20; ++x)
            if (image.valid(x, y) && colour(image.pixel(x, y)))
                return true;
    return false;
}

// Lines of dark text in `r`: runs of scanlines that hold dark pixels.
int textLines(const QImage& image, const QRect& r)
{
    int lines = 0;
    bool inLine = false;
    for (int y = r.top(); y <= r.bottom() && y < image.height(); ++y) {
        int dark = 0;
        for (int x = r.left(); x <= r.right() && x < image.width(); ++x)
            dark += qGray(image.pixel(x, y)) < 110;
        const bool ink = dark >= 3;
        lines += ink && !inLine;
        inLine = ink;
    }
    return lines;
}

} // namespace

class TestDemo : public QObject
{
    Q_OBJECT

    QProcess m_demo;
    QString m_output;
    qint64 m_session = 0;

    void readOutput() { m_output += QString::fromUtf8(m_demo.readAllStandardOutput()); }
    bool waitForOutput(const QString& text, int ms = 30000, int count = 1)
    {
        return QTest::qWaitFor(
            [&] {
                readOutput();
                return m_output.count(text) >= count || m_demo.state() == QProcess::NotRunning;
            },
            ms)
               && m_output.count(text) >= count;
    }
    QString said(const QRegularExpression& re) const { return re.match(m_output).captured(1); }

    static QString xdotool(const QStringList& args)
    {
        QProcess p;
        p.start("xdotool", args);
        if (!p.waitForFinished(10000))
            return QString();
        return QString::fromUtf8(p.readAllStandardOutput());
    }
    // The client's visible windows (it names them all "VavezIZ").
    static QList<Window> clientWindows()
    {
        QList<Window> windows;
        const QStringList ids = xdotool({"search", "--onlyvisible", "--name", "^VavezIZ$"}).split('\n', Qt::SkipEmptyParts);
        for (const QString& id : ids) {
            Window w;
            w.id = id.toULongLong();
            const QString shell = xdotool({"getwindowgeometry", "--shell", id});
            auto value = [&](const char* key) {
                return QRegularExpression(QString("^%1=(-?\\d+)$").arg(key), QRegularExpression::MultilineOption)
                    .match(shell)
                    .captured(1)
                    .toInt();
            };
            w.geometry = QRect(value("X"), value("Y"), value("WIDTH"), value("HEIGHT"));
            if (w.geometry.isValid())
                windows << w;
        }
        return windows;
    }
    static Window windowSized(const QSize& size)
    {
        for (const Window& w : clientWindows())
            if (w.geometry.size() == size)
                return w;
        return {};
    }
    static QImage grab(const Window& w)
    {
        return QGuiApplication::primaryScreen()
            ->grabWindow(0, w.geometry.x(), w.geometry.y(), w.geometry.width(), w.geometry.height())
            .toImage();
    }
    static void clickAt(const Window& w, const QPoint& at)
    {
        const QPoint p = w.geometry.topLeft() + at;
        // One connection: the server takes the move before the click.
        xdotool({"mousemove", QString::number(p.x()), QString::number(p.y()), "click", "1"});
    }
    static void type(const QString& text) { xdotool({"type", "--delay", "20", text}); }
    static void keep(const QImage& image, const QString& name)
    {
        const QString dir = qEnvironmentVariable("VAVEZIZ_SCREENSHOT_DIR");
        if (!dir.isEmpty())
            image.save(dir + "/demo-" + name + ".png");
    }
    // Waits for a window of `size` whose pixels satisfy `drawn`.
    bool waitForScreen(const QSize& size, const std::function<bool(const QImage&)>& drawn, Window* found,
                       const QString& name, int ms = 30000)
    {
        QImage last;
        const bool ok = QTest::qWaitFor(
            [&] {
                readOutput();
                *found = windowSized(size);
                if (!found->id)
                    return false;
                last = grab(*found);
                return drawn(last);
            },
            ms);
        keep(last, name);
        return ok;
    }

private Q_SLOTS:
    void initTestCase()
    {
        QVERIFY2(!qEnvironmentVariableIsEmpty("DISPLAY"), "runs on a private X display");
        QVERIFY2(!QStandardPaths::findExecutable("xdotool").isEmpty(), "xdotool is needed");
    }

    void cleanup()
    {
        // Whatever went wrong, nothing of the demo outlives the test.
        if (m_demo.state() != QProcess::NotRunning && m_session > 0) {
            ::kill(pid_t(m_session), SIGINT);
            if (!m_demo.waitForFinished(20000)) {
                ::kill(-pid_t(m_session), SIGKILL);
                m_demo.waitForFinished(10000);
            }
        }
    }

    void signInCallAndQuit()
    {
        // The demo's folders (its own and kamailio's) are named after it.
        const auto demoFolders = [] {
            return QDir(QDir::tempPath()).entryList({"vaveziz-demo-*"}, QDir::Dirs | QDir::NoDotAndDotDot);
        };
        const QStringList foldersBefore = demoFolders();
        m_demo.setProcessChannelMode(QProcess::MergedChannels);
        // A session of its own, so that everything it starts can be found;
        // it ends with this test however that ends.
        TestEnv::tieToThisProcess(m_demo, [] { ::setsid(); });
        m_demo.start(VAVEZIZ_DEMO_EXE, {"--client", VAVEZIZ_CLIENT_EXE});
        QVERIFY(m_demo.waitForStarted(10000));
        m_session = m_demo.processId();

        // The credentials it prints are the ones that sign in.
        QVERIFY2(waitForOutput("Commands:"), qPrintable(m_output));
        const QString email = said(QRegularExpression("e-mail:\\s+(\\S+)"));
        const QString password = said(QRegularExpression("password:\\s+(\\S+)"));
        const QString work = said(QRegularExpression("Client log: (\\S+)/home/"));
        const int httpsPort = said(QRegularExpression("https://127\\.0\\.0\\.1:(\\d+)")).toInt();
        const int sipPort = said(QRegularExpression("SIP server 127\\.0\\.0\\.1:(\\d+)")).toInt();
        QVERIFY2(!email.isEmpty() && !password.isEmpty() && !work.isEmpty() && httpsPort && sipPort,
                 qPrintable(m_output));
        QVERIFY(QDir(work).exists());

        // A fresh client: the terms first, agreed once "同意する" is drawn.
        Window window;
        QVERIFY2(waitForScreen(
                     QSize(270, 480),
                     [](const QImage& i) { return colouredNear(i, kAgree); },
                     &window, "terms"),
                 qPrintable(m_output));
        clickAt(window, kAgree);

        // The login screen, typed into as a person would.
        QVERIFY(waitForScreen(
            QSize(270, 480), [](const QImage& i) { return saturated(i.pixel(QPoint(40, kLoginButton.y()))); }, &window,
            "login"));
        clickAt(window, kEmailField);
        type(email);
        clickAt(window, kPasswordField);
        type(password);
        clickAt(window, kLoginButton);

        // The main frame with the directory's rows.
        QVERIFY2(waitForScreen(
                     kMainFrameSize, [](const QImage& i) { return textLines(i, kListRows) >= 4; }, &window, "directory"),
                 qPrintable(m_output));
        // The demo writes its server's lines before the replies go out, but
        // they reach this process through a pipe read from the event loop:
        // the rows can be drawn before the line is read here.
        QVERIFY2(waitForOutput("[server] POST /api/mobile/login", 5000), qPrintable(m_output));
        QVERIFY2(waitForOutput("[server] POST /api/mobile/getDirectories", 5000), qPrintable(m_output));
        const Window main = window;

        // The call history, from its tab (drawn in the accent colour once
        // chosen): its calls are listed in the same place.
        clickAt(main, kHistoryTab);
        QVERIFY2(waitForOutput("[server] GET /api/mobile/callHistory"), qPrintable(m_output));
        QVERIFY2(waitForScreen(
                     kMainFrameSize,
                     [](const QImage& i) {
                         return colouredNear(i, kHistoryTab + QPoint(15, 0)) && textLines(i, kListRows) >= 4;
                     },
                     &window, "history"),
                 qPrintable(m_output));

        // The dial pad from the navigation bar: wholly on the screen, though
        // it opens centred on the pointer near the screen's left edge.
        clickAt(main, kKeypadButton);
        Window pad;
        QVERIFY(QTest::qWaitFor(
            [&] {
                for (const Window& w : clientWindows())
                    if (w.id != main.id && w.geometry.size() == kCallWindowSize)
                        pad = w;
                return pad.id != 0 && saturated(grab(pad).pixel(kRoundButton));
            },
            15000));
        const QRect screen = QGuiApplication::primaryScreen()->geometry();
        QVERIFY2(screen.contains(pad.geometry), qPrintable(QString("call window at %1,%2").arg(pad.geometry.x()).arg(pad.geometry.y())));
        keep(grab(pad), "dialpad");

        // The peer's number, key by key, then dial: the peer answers.
        for (const QChar digit : QString("7002"))
            clickAt(pad, kPadKeys.value(digit));
        clickAt(pad, kRoundButton);
        QVERIFY2(waitForOutput("[peer] in a call"), qPrintable(m_output));
        // The call screen: its coloured head, and the red hang-up button.
        QImage shown;
        QVERIFY(QTest::qWaitFor(
            [&] {
                shown = grab(pad);
                return saturated(shown.pixel(10, 10))
                    && colouredNear(shown, kRoundButton, [](QRgb c) { return qRed(c) > qGreen(c) + 80; });
            },
            10000));
        keep(shown, "call");
        clickAt(pad, kRoundButton);
        QVERIFY2(waitForOutput("[peer] the call ended"), qPrintable(m_output));

        // A call from the peer: the call window opens, its green button
        // answers, and the peer's hang-up ends the call here too.
        QTRY_VERIFY_WITH_TIMEOUT(clientWindows().size() == 1, 10000);
        m_demo.write("c\n");
        Window ringing;
        QPoint answer;
        QVERIFY2(QTest::qWaitFor(
                     [&] {
                         readOutput();
                         for (const Window& w : clientWindows())
                             if (w.id != main.id && w.geometry.size() == kCallWindowSize)
                                 ringing = w;
                         if (!ringing.id)
                             return false;
                         const QImage i = grab(ringing);
                         keep(i, "ringing");
                         QRect green;
                         for (int y = 150; y < i.height(); ++y)
                             for (int x = 0; x < i.width(); ++x)
                                 if (isGreen(i.pixel(x, y)))
                                     green |= QRect(x, y, 1, 1);
                         answer = green.center();
                         return green.width() > 4;
                     },
                     15000),
                 qPrintable(m_output));
        clickAt(ringing, answer);
        QVERIFY2(waitForOutput("[peer] in a call", 15000, 2), qPrintable(m_output));
        QVERIFY(QTest::qWaitFor([&] { return saturated(grab(ringing).pixel(10, 10)); }, 10000));
        keep(grab(ringing), "answered");
        m_demo.write("h\n");
        QVERIFY2(waitForOutput("[peer] the call ended", 15000, 2), qPrintable(m_output));
        QTRY_VERIFY_WITH_TIMEOUT(clientWindows().size() == 1, 10000);

        // Ctrl-C ends the demo, and everything it started with it.
        QVERIFY(m_demo.state() == QProcess::Running);
        ::kill(pid_t(m_demo.processId()), SIGINT);
        QVERIFY(m_demo.waitForFinished(30000));
        readOutput();
        QCOMPARE(m_demo.exitStatus(), QProcess::NormalExit);
        QCOMPARE(m_demo.exitCode(), 0);
        QVERIFY2(m_output.contains("the demo has ended"), qPrintable(m_output));
        QStringList left;
        for (const TestEnv::Process& p : TestEnv::processes())
            if (p.session == m_session)
                left << QString("%1 (%2)").arg(p.pid).arg(p.name);
        QVERIFY2(left.isEmpty(), qPrintable(left.join(", ")));
        QVERIFY2(!QDir(work).exists(), qPrintable(work));
        QCOMPARE(demoFolders(), foldersBefore);
        QTcpSocket https;
        https.connectToHost(QHostAddress::LocalHost, quint16(httpsPort));
        QVERIFY(!https.waitForConnected(3000));
        QUdpSocket sip;
        QVERIFY2(sip.bind(QHostAddress::LocalHost, quint16(sipPort)), "the SIP port is still taken");
    }
};

VAVEZIZ_TEST_MAIN(TestDemo)
#include "tst_demo.moc"
