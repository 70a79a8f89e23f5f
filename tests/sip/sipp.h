#pragma once
// sipp running one scenario of tests/sip/scenarios on 127.0.0.1, for the
// cases where a test needs exact bytes on the wire. The scenario's checks
// decide its exit code: 0 when every check held.

#include <QProcess>
#include <QString>
#include <QStringList>
#include <QTemporaryDir>

class Sipp
{
public:
    Sipp() = default;
    ~Sipp();
    Sipp(const Sipp&) = delete;
    Sipp& operator=(const Sipp&) = delete;

    // Starts sipp on 127.0.0.1:port with the scenario file (a name in the
    // scenarios folder, where "@PORT@" stands for the port), one call, and a
    // time limit of its own.
    bool start(const QString& scenario, int port, const QStringList& extraArgs = {}, int timeLimitS = 20);
    bool isRunning() const { return m_process.state() != QProcess::NotRunning; }
    // sipp's exit code once it has ended, else -1.
    int exitCode() const;
    // sipp's output and its error file, for failure messages.
    QString output() const;

private:
    QTemporaryDir m_dir;
    QProcess m_process;
};
