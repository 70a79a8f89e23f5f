#pragma once
// Client processes of a test: the built client started with arguments in the
// test's environment (its home, its display or offscreen), ended in order
// (SIGTERM, so no segment or socket is left behind) by endAll(), at the end,
// or when the test process ends however it ends.

#include "support/testenv.h"

#include <QProcess>

#include <functional>
#include <memory>
#include <vector>

class ClientProcesses
{
public:
    // Waits until `done` holds or `ms` pass; true when it holds.
    using Wait = std::function<bool(const std::function<bool()>& done, int ms)>;

    // By default the test blocks while a client ends. A test whose other
    // parties work only while it runs them (peer SIP cores) gives a `wait`
    // that keeps them running.
    explicit ClientProcesses(Wait wait = {}) : m_wait(std::move(wait)) {}
    // By now what the wait runs may be gone: block.
    ~ClientProcesses()
    {
        m_wait = {};
        endAll();
    }

    // A started client, or null when it could not start; `env` is the
    // test's own unless given.
    QProcess* start(const QStringList& args, const QProcessEnvironment& env = QProcessEnvironment::systemEnvironment())
    {
        auto p = std::make_unique<QProcess>();
        TestEnv::tieToThisProcess(*p);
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
        if (!p || !waitForEnd(p, 40000))
            return -1;
        return p->exitStatus() == QProcess::NormalExit ? p->exitCode() : -1;
    }

    // Waits for a started client to end; true once it has.
    bool waitForEnd(QProcess* p, int ms)
    {
        if (!m_wait)
            return p->state() == QProcess::NotRunning || p->waitForFinished(ms);
        // The process's end is seen by the event loop, which the wait runs.
        return m_wait([p] { return p->state() == QProcess::NotRunning; }, ms);
    }

    void endAll()
    {
        for (auto& p : m_processes) {
            if (p->state() == QProcess::NotRunning)
                continue;
            p->terminate();
            if (!waitForEnd(p.get(), 15000)) {
                p->kill();
                waitForEnd(p.get(), 5000);
            }
        }
        m_processes.clear();
    }

private:
    Wait m_wait;
    std::vector<std::unique_ptr<QProcess>> m_processes;
};
