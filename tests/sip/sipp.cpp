/*
 * Runs sipp as a child process on a copy of a scenario with its port filled in, then reports how
 * it ended. start writes the copy into the object's temporary directory, which is also sipp's
 * working directory and holds its error log; exitCode and output read the process and that log
 * afterwards.
 */
#include "sip/sipp.h"

#include "support/testenv.h"

#include <QFile>

Sipp::~Sipp()
{
    if (isRunning()) {
        m_process.kill();
        m_process.waitForFinished(5000);
    }
}

bool Sipp::start(const QString& scenario, int port, const QStringList& extraArgs, int timeLimitS)
{
    // A scenario names its own port as "@PORT@".
    QFile in(QStringLiteral(VAVEZIZ_SIPBED_DIR "/scenarios/") + scenario);
    QFile out(m_dir.filePath(scenario));
    if (!in.open(QIODevice::ReadOnly) || !out.open(QIODevice::WriteOnly) ||
        out.write(in.readAll().replace("@PORT@", QByteArray::number(port))) < 0)
        return false;
    // Closing flushes the copy before sipp reads it.
    out.close();
    m_process.setProcessChannelMode(QProcess::MergedChannels);
    m_process.setWorkingDirectory(m_dir.path());
    TestEnv::tieToThisProcess(m_process);
    QStringList args = {"-sf", out.fileName(),
                        "-i", "127.0.0.1", "-p", QString::number(port), "-m", "1", "-nostdin",
                        "-timeout", QString::number(timeLimitS) + "s", "-timeout_error",
                        "-trace_err", "-error_file", m_dir.filePath("errors.log")};
    m_process.start("sipp", args + extraArgs);
    return m_process.waitForStarted(5000);
}

int Sipp::exitCode() const
{
    // A crash or kill also gives -1, so it never reads as a pass.
    if (isRunning() || m_process.exitStatus() != QProcess::NormalExit)
        return -1;
    return m_process.exitCode();
}

QString Sipp::output() const
{
    // readAll consumes the buffer, so a later call returns only newer output.
    QByteArray text = const_cast<QProcess&>(m_process).readAll();
    QFile errors(m_dir.filePath("errors.log"));
    if (errors.open(QIODevice::ReadOnly))
        text += errors.readAll();
    return QString::fromUtf8(text);
}
