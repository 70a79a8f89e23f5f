/*
 * Runs kamailio as a child process from a configuration made out of a template in a temporary
 * folder, and lets a test drive it. The constructor fills the template's placeholders (user table,
 * listen address, longest expiry, control socket) and writes the file. start() launches kamailio,
 * sends SIP OPTIONS until it answers 200, then applies any register delay again. Settings and
 * queries go through kamcmd over the control socket in that same folder, so they work only while
 * kamailio runs. stop() sends SIGTERM and then waits until the UDP port is free, killing the
 * workers it noted if SIGTERM is not enough.
 */
#include "sip/registrar.h"

#include "support/testenv.h"

#include <QDeadlineTimer>
#include <QFile>
#include <QNetworkDatagram>
#include <QRandomGenerator>
#include <QRegularExpression>
#include <QThread>
#include <QUdpSocket>

#include <csignal>

namespace {
// The template's placeholders, such as @USERS@ and @LISTEN@, are replaced by the constructor.
const char kTemplate[] = VAVEZIZ_SIPBED_DIR "/kamailio.cfg.in";

// A text as a kamailio string literal.
QByteArray quoted(const QString& text)
{
    QByteArray out = text.toUtf8();
    // Backslashes are escaped before quotes, so the backslash put before a quote is not doubled
    // again: a"b\c becomes "a\"b\\c".
    out.replace('\\', "\\\\").replace('"', "\\\"");
    return '"' + out + '"';
}
} // namespace

int Registrar::bedPort()
{
    // Worked out once per process on the first call, so every registrar made with the default
    // port, and every restart, uses the same port.
    static const int port = TestEnv::listenPort(5060);
    return port;
}

Registrar::Registrar(const QMap<QString, QString>& users, int maxExpires, int port) : m_port(port)
{
    QFile in(kTemplate);
    in.open(QIODevice::ReadOnly);
    QByteArray config = in.readAll();
    QByteArray table;
    for (auto it = users.cbegin(); it != users.cend(); ++it)
        table += "    $var(u) = " + quoted(it.key()) + ";\n    $sht(users=>$var(u)) = " + quoted(it.value()) + ";\n";
    // The placeholder goes together with its newline because each generated line ends with its
    // own.
    config.replace("@USERS@\n", table);
    config.replace("@LISTEN@", QByteArray(Host) + ':' + QByteArray::number(port));
    config.replace("@MAX_EXPIRES@", QByteArray::number(maxExpires));
    // kamcmd() later connects to this same path in the temporary folder.
    config.replace("@CTL_SOCKET@", QFile::encodeName(m_dir.filePath("ctl.sock")));
    m_config = m_dir.filePath("kamailio.cfg");
    QFile out(m_config);
    out.open(QIODevice::WriteOnly);
    out.write(config);
}

Registrar::~Registrar()
{
    stop();
}

bool Registrar::start(int timeoutMs)
{
    // Starting a registrar that is already running does nothing and succeeds.
    if (isRunning())
        return true;
    // A port of 0 is what bedPort() gives when no port is free.
    if (m_port <= 0) {
        qWarning("the registrar has no port: every UDP port from 5060 on is taken or reserved by another program");
        return false;
    }
    m_process.setProcessChannelMode(QProcess::MergedChannels);
    // Its workers go with it when it ends on SIGTERM.
    TestEnv::tieToThisProcess(m_process);
    // Appended, so a restart keeps the earlier run's log, and output() reads both runs.
    m_process.setStandardOutputFile(m_dir.filePath("kamailio.log"), QIODevice::Append);
    // -DD: stay in the foreground (children still fork); -E: log to stderr.
    m_process.start("kamailio", {"-f", m_config, "-DD", "-E", "-m", "32", "-M", "4", "-Y", m_dir.path(), "-P",
                                 m_dir.filePath("kamailio.pid")});
    if (!m_process.waitForStarted(timeoutMs))
        return false;
    // The delay lives only in kamailio's memory, so a restart loses it. It is set again once the
    // probe is answered, and only when it is non-zero. start() fails when either step fails.
    return answers(timeoutMs) && (m_registerDelayMs == 0 || setRegisterDelay(m_registerDelayMs));
}

bool Registrar::setRegisterDelay(int ms)
{
    // Kept even when kamcmd fails or kamailio is down, so the next start() applies it.
    m_registerDelayMs = ms;
    bool ok = false;
    // The table holds ms * 1000: a delay of 250 ms is stored as 250000.
    kamcmd({"htable.seti", "conf", "regdelay", QString::number(ms * 1000)}, &ok);
    return ok;
}

bool Registrar::stop(int timeoutMs)
{
    QString how;
    if (m_process.state() != QProcess::NotRunning) {
        // kamailio's workers are its children: were it killed, they would
        // live on with the port, so they go with it then.
        QList<qint64> workers;
        // The workers are collected before SIGTERM. Once kamailio has exited, its children are
        // reparented and can no longer be found by their parent's pid.
        for (const TestEnv::Process& p : TestEnv::processes())
            if (p.parent == m_process.processId())
                workers << p.pid;
        m_process.terminate();
        if (!m_process.waitForFinished(timeoutMs)) {
            how = QStringLiteral("kamailio did not end on SIGTERM; killed with %1 workers.").arg(workers.size());
            m_process.kill();
            for (qint64 pid : workers)
                ::kill(pid_t(pid), SIGKILL);
            m_process.waitForFinished(timeoutMs);
        }
    }
    // Its children leave with it; the port tells when they have.
    QDeadlineTimer deadline(timeoutMs);
    // The port is polled every 20 ms, even after a clean exit, on a fresh deadline. In all, stop()
    // can therefore take up to three times timeoutMs.
    while (!portFree()) {
        if (deadline.hasExpired()) {
            // On timeout, the UDP socket table from ss and the last 2000 characters of kamailio's
            // log go into the warning.
            QProcess ss;
            ss.start("ss", {"-uapn"});
            ss.waitForFinished(5000);
            qWarning().noquote() << "the registrar's port stays taken." << how << "\n"
                                 << ss.readAllStandardOutput() << "\n"
                                 << output().right(2000);
            return false;
        }
        QThread::msleep(20);
    }
    return true;
}

bool Registrar::isRunning() const
{
    // A process that is still starting does not count as running.
    return m_process.state() == QProcess::Running;
}

bool Registrar::portFree() const
{
    return TestEnv::udpPortFree(m_port);
}

bool Registrar::answers(int timeoutMs) const
{
    QUdpSocket socket;
    // A port picked by the system on Host. The Via header names it, so the reply comes back to
    // this socket.
    if (!socket.bind(QHostAddress(Host), 0))
        return false;
    const QByteArray options = QString("OPTIONS sip:%1:%2 SIP/2.0\r\n"
                                       "Via: SIP/2.0/UDP %1:%3;branch=z9hG4bK-probe%4\r\n"
                                       "From: <sip:probe@%1>;tag=probe\r\n"
                                       "To: <sip:%1:%2>\r\n"
                                       "Call-ID: probe-%4@%1\r\n"
                                       "CSeq: 1 OPTIONS\r\n"
                                       "Max-Forwards: 70\r\n"
                                       "Content-Length: 0\r\n\r\n")
                                   .arg(Host)
                                   .arg(m_port)
                                   .arg(socket.localPort())
                                   .arg(QRandomGenerator::global()->generate())
                                   .toLatin1();
    QDeadlineTimer deadline(timeoutMs);
    while (!deadline.hasExpired()) {
        // Gives up as soon as kamailio exits, rather than probing a dead port until the deadline.
        if (m_process.state() != QProcess::Running)
            return false;
        // The same request is sent again about every 100 ms until a 200 comes back. Replies of any
        // other kind are skipped.
        socket.writeDatagram(options, QHostAddress(Host), m_port);
        if (socket.waitForReadyRead(100)) {
            while (socket.hasPendingDatagrams()) {
                if (socket.receiveDatagram().data().startsWith("SIP/2.0 200"))
                    return true;
            }
        }
    }
    return false;
}

int Registrar::authenticatedRegisters() const
{
    bool ok = false;
    const QString out = kamcmd({"htable.get", "conf", "authregs"}, &ok);
    static const QRegularExpression value(R"(value:\s*(\d+))");
    const QRegularExpressionMatch m = value.match(out);
    // Gives -1 when kamcmd fails, and 0 when its output has no value line (the key not yet set).
    // "value: 3" gives 3.
    return ok ? (m.hasMatch() ? m.captured(1).toInt() : 0) : -1;
}

QString Registrar::kamcmd(const QStringList& args, bool* ok) const
{
    QProcess kamcmd;
    TestEnv::tieToThisProcess(kamcmd);
    kamcmd.setProcessChannelMode(QProcess::MergedChannels);
    kamcmd.start("kamcmd", QStringList{"-s", "unix:" + m_dir.filePath("ctl.sock")} + args);
    // A kamcmd that does not end within 5 s is killed, and its output is then dropped.
    const bool finished = kamcmd.waitForFinished(5000);
    if (!finished) {
        kamcmd.kill();
        kamcmd.waitForFinished();
    }
    if (ok)
        *ok = finished && kamcmd.exitStatus() == QProcess::NormalExit && kamcmd.exitCode() == 0;
    return finished ? QString::fromUtf8(kamcmd.readAll()) : QString();
}

QStringList Registrar::contacts(const QString& user) const
{
    QStringList out;
    // One contact for each "Address: <uri>" line. A user with none gives an empty list, and so
    // does a failed kamcmd.
    static const QRegularExpression address(R"(^\s*Address:\s*(\S+)\s*$)", QRegularExpression::MultilineOption);
    auto it = address.globalMatch(kamcmd({"ul.lookup", "location", user}));
    while (it.hasNext())
        out << it.next().captured(1);
    return out;
}

bool Registrar::hasContacts(const QMap<QString, int>& counts)
{
    // Within 200 ms of the last look it answers false without asking, so a true result can come up
    // to 200 ms late.
    if (m_lastLook.isValid() && m_lastLook.elapsed() < 200)
        return false;
    // The timer restarts before the checks, so a look that fails also counts toward the 200 ms.
    m_lastLook.start();
    for (auto it = counts.cbegin(); it != counts.cend(); ++it) {
        // The first user whose count differs ends the look. An empty map is true.
        if (contacts(it.key()).size() != it.value())
            return false;
    }
    return true;
}

QString Registrar::output() const
{
    QFile log(m_dir.filePath("kamailio.log"));
    // Empty before kamailio has written a log.
    return log.open(QIODevice::ReadOnly) ? QString::fromUtf8(log.readAll()) : QString();
}
