// Engine figures against kamailio on loopback, in a private network namespace:
//   tests/tools/in-netns.sh build/bench/bench_sipphone
// Each figure is the median (and spread) of single-shot repetitions.
//   TaskLatency:  a task posted on the GUI thread until the engine thread acts
//                 on it: the re-registration task, until the REGISTER it sends
//                 is reported (state 1, observed on the engine thread).
//   Registration: the same task until the registrar's acceptance is reported
//                 (state 2): one digest challenge round trip included.
//   StopLatency:  stop() on the GUI thread until the engine thread has left
//                 its loop: the bare wake-up of a posted command.

#include "benchspread.h"

#include "settings/settingdata.h"
#include "sip/registrar.h"
#include "sip/sipbed.h"
#include "sip/sipphone.h"
#include "support/testenv.h"

#include <QCoreApplication>

#include <benchmark/benchmark.h>

#include <atomic>
#include <chrono>
#include <thread>

namespace {
using Clock = std::chrono::steady_clock;

SipPhone* g_phone = nullptr;
std::atomic<Clock::rep> g_progressAt{0};
std::atomic<Clock::rep> g_okAt{0};

Clock::rep now()
{
    return Clock::now().time_since_epoch().count();
}

// Waits (without an event loop: the timestamps are taken on the engine
// thread) until `stamp` is later than `since`.
bool waitPast(const std::atomic<Clock::rep>& stamp, Clock::rep since, std::chrono::seconds limit = std::chrono::seconds(10))
{
    const auto deadline = Clock::now() + limit;
    while (stamp.load() <= since) {
        if (Clock::now() > deadline)
            return false;
        std::this_thread::yield();
    }
    return true;
}

void runRegistration(benchmark::State& state, const std::atomic<Clock::rep>& stamp)
{
    for (auto _ : state) {
        const Clock::rep posted = now();
        g_phone->set_redo_registration_task();
        if (!waitPast(stamp, posted) || !waitPast(g_okAt, posted)) {
            state.SkipWithError("no registration state within 10 s");
            return;
        }
        state.SetIterationTime(std::chrono::duration<double>(Clock::duration(stamp.load() - posted)).count());
    }
}

void TaskLatency(benchmark::State& state)
{
    runRegistration(state, g_progressAt);
}

void Registration(benchmark::State& state)
{
    runRegistration(state, g_okAt);
}

void StopLatency(benchmark::State& state)
{
    // Engines of their own, with no account and folders apart from the
    // registered engine's.
    SipPhone::Environment env;
    env.dataDir = TestEnv::root() + "/stop-bench";
    env.configureCore = [](LinphoneCore* core) { linphone_core_set_use_files(core, true); };
    SipPhone::setEnvironment(env);
    for (auto _ : state) {
        SipPhone phone;
        phone.start();
        // Let the loop reach its steady passes first.
        while (!phone.isCoreReady())
            std::this_thread::sleep_for(std::chrono::milliseconds(10));
        std::this_thread::sleep_for(std::chrono::milliseconds(100));
        const auto posted = Clock::now();
        phone.stop();
        phone.wait();
        state.SetIterationTime(std::chrono::duration<double>(Clock::now() - posted).count());
    }
}
} // namespace

BENCHMARK(TaskLatency)->Apply(withSpread<40, benchmark::kMicrosecond>);
BENCHMARK(Registration)->Apply(withSpread<40, benchmark::kMicrosecond>);
BENCHMARK(StopLatency)->Apply(withSpread<40, benchmark::kMicrosecond>);

int main(int argc, char** argv)
{
    TestEnv::isolate();
    QCoreApplication app(argc, argv);
    TestEnv::nameApplication();

    Registrar registrar({{"alice", "secret"}});
    if (!SipBed::startBenchBed(registrar))
        return 1;
    // The harness only holds the signed-in account: the engine here is set up
    // by hand, to time its registration states on its own thread.
    EngineHarness account;
    account.signIn("alice", "secret");

    SipPhone::Environment env;
    env.settings = &account.settings();
    env.configureCore = [](LinphoneCore* core) { linphone_core_set_use_files(core, true); };
    env.beforeStart = [](SipPhone* phone) {
        QObject::connect(
            phone, &SipPhone::signal_registration_state, phone,
            [](int state, const QString&) {
                if (state == LinphoneRegistrationProgress)
                    g_progressAt = now();
                else if (state == LinphoneRegistrationOk)
                    g_okAt = now();
            },
            Qt::DirectConnection);
    };
    SipPhone::setEnvironment(env);
    g_phone = SipPhone::instance();
    if (!waitPast(g_okAt, 0)) {
        fprintf(stderr, "the engine did not register\n");
        SipPhone::release_instance();
        return 1;
    }

    benchmark::Initialize(&argc, argv);
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    SipPhone::release_instance();
    return 0;
}
