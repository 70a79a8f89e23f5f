// Call figures against kamailio on loopback, in a private network namespace:
//   tests/tools/in-netns.sh build/bench/bench_calls
// Each figure is the median (and spread) of single-shot repetitions.
//   CallSetup:    startCall on the GUI thread until the call update "通話中"
//                 (StreamsRunning) reaches the GUI thread: INVITE with its
//                 digest challenge through kamailio, answered at once by a
//                 peer core, media up, and the update's trip through the
//                 GUI thread's queue.
//   IncomingCall: a peer's INVITE until the engine's signal_call_incoming
//                 reaches the GUI thread (what opens the call window).

#include "benchspread.h"

#include "settings/settingdata.h"
#include "sip/peercore.h"
#include "sip/registrar.h"
#include "sip/sipbed.h"
#include "sip/sipphone.h"
#include "support/testenv.h"

#include <QApplication>
#include <QDeadlineTimer>

#include <benchmark/benchmark.h>

#include <chrono>
#include <memory>

namespace {
using Clock = std::chrono::steady_clock;

EngineHarness* g_engine = nullptr;
PeerCore* g_bob = nullptr;

// Iterates the peer and the GUI thread's events, without sleeping, until
// pred holds (false after 10 s).
bool spin(const std::function<bool()>& pred)
{
    QDeadlineTimer deadline(10000);
    while (!pred()) {
        if (deadline.hasExpired())
            return false;
        g_bob->iterate();
        QCoreApplication::processEvents();
    }
    return true;
}

bool hangUpAndSettle()
{
    g_engine->phone()->set_hangup_task(3);
    return spin([] { return g_bob->liveCalls() == 0 && g_engine->phone()->check_curcall_is_end(); });
}

void CallSetup(benchmark::State& state)
{
    SipPhone* phone = g_engine->phone();
    g_bob->setAutoAnswer(true);
    for (auto _ : state) {
        LinphoneAddress* bob = phone->normalizeSipOrPhoneAddress("bob");
        const int from = g_engine->updates().size();
        const auto start = Clock::now();
        const bool placed = phone->startCall(bob);
        linphone_address_unref(bob);
        const bool talking = placed && spin([&] { return g_engine->findUpdate({{"phonestatus", "通話中"}}, from) >= 0; });
        const auto end = Clock::now();
        if (!talking || !hangUpAndSettle()) {
            state.SkipWithError("no call within 10 s");
            return;
        }
        state.SetIterationTime(std::chrono::duration<double>(end - start).count());
    }
}

void IncomingCall(benchmark::State& state)
{
    g_bob->setAutoAnswer(false);
    for (auto _ : state) {
        const int before = g_engine->incomingSignals();
        const auto start = Clock::now();
        const bool invited = g_bob->invite("sip:alice@127.0.0.1") != nullptr;
        const bool shown = invited && spin([&] { return g_engine->incomingSignals() > before; });
        const auto end = Clock::now();
        if (!shown || !hangUpAndSettle()) {
            state.SkipWithError("no incoming call within 10 s");
            return;
        }
        state.SetIterationTime(std::chrono::duration<double>(end - start).count());
    }
}
} // namespace

BENCHMARK(CallSetup)->Apply(withSpread<30, benchmark::kMillisecond>);
BENCHMARK(IncomingCall)->Apply(withSpread<30, benchmark::kMillisecond>);

int main(int argc, char** argv)
{
    TestEnv::isolate();
    QApplication app(argc, argv);
    TestEnv::nameApplication();

    Registrar registrar({{"alice", "secret"}, {"bob", "bob-pw"}});
    if (!SipBed::startBenchBed(registrar))
        return 1;
    std::unique_ptr<PeerCore> bob = SipBed::registeredPeer("bob", "bob-pw");
    g_bob = bob.get();
    auto engine = std::make_unique<EngineHarness>();
    engine->signIn("alice", "secret");
    engine->start();
    g_engine = engine.get();
    if (!spin([&] { return engine->states().contains(LinphoneRegistrationOk) &&
                           bob->registrationState() == LinphoneRegistrationOk; })) {
        fprintf(stderr, "the engine or the peer did not register\n");
        return 1;
    }

    benchmark::Initialize(&argc, argv);
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    engine.reset();
    bob.reset();
    return 0;
}
