#pragma once
// Client processes of a test: the built client started with arguments in the
// test's environment (its home, its display or offscreen), ended in order
// (SIGTERM, so no segment or socket is left behind) by endAll() or at the end.

#include "support/testenv.h"

#include <QProcess>

#include <memory>
#include <vector>

class ClientProcesses
{
public:
    ~ClientProcesses() { endAll(); }

    // A started client, or null when it could not start; `env` is the
    // test's own unless given.
    QProcess* start(const QStringList& args, const QProcessEnvironment& env = QProcessEnvironment::systemEnvironment())
    {
        auto p = std::make_unique<QProcess>();
        p->setProcessEnvironment(env);
        p->setProcessChannelMode(QProcess::ForwardedErrorChannel);
        p->setStandardOutputFile(QProcess::nullDevice());
        p->start(TestEnv::clientExe(), args);
        if (!p->waitForStarted(10000))
            return nullptr;
        m_processes.push_back(std::move(p));
        return m_processes.back().get();
    }

    // Runs a launch to its end and returns its exit code (-1 if it hangs).
    int runToEnd(const QStringList& args, const QProcessEnvironment& env = QProcessEnvironment::systemEnvironment())
    {
        QProcess* p = start(args, env);
        if (!p || !p->waitForFinished(40000))
            return -1;
        return p->exitStatus() == QProcess::NormalExit ? p->exitCode() : -1;
    }

    void endAll()
    {
        for (auto& p : m_processes) {
            if (p->state() == QProcess::NotRunning)
                continue;
            p->terminate();
            if (!p->waitForFinished(15000)) {
                p->kill();
                p->waitForFinished(5000);
            }
        }
        m_processes.clear();
    }

private:
    std::vector<std::unique_ptr<QProcess>> m_processes;
};
