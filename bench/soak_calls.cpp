// A soak of the engine: many calls in a row against kamailio on loopback, in
// a private network namespace:
//   tests/tools/in-netns.sh build/bench/bench_soak [calls] [talk ms]
// This process is the client: the engine registered as alice. The other
// party, bob, is a peer core in a child process of its own, so this
// process's memory is the engine's alone. Each call is placed by the engine
// and answered at once by bob, talks for a moment, and is hung up by the
// engine (odd calls) or by bob (even calls).
// Prints the resident memory (RSS) before the first call, after the first
// call and after the last, the set-up time of each call (startCall until
// the "通話中" update reaches the GUI thread) as median, mean, min and max,
// and the number of calls that failed.
// Prints the RSS after every 50 calls too: growth that levels off is the
// allocator's and the library's working set, growth that goes on is a leak.

#include "settings/settingdata.h"
#include "sip/peercore.h"
#include "sip/registrar.h"
#include "sip/sipbed.h"
#include "sip/sipphone.h"
#include "support/testenv.h"

#include <QApplication>
#include <QDeadlineTimer>
#include <QFile>
#include <QProcess>
#include <QThread>

#include <malloc.h>
#include <poll.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <memory>
#include <numeric>
#include <vector>

namespace {
using Clock = std::chrono::steady_clock;

// A field of /proc/self/status in KiB (or a count), -1 when absent.
long statusField(const QByteArray& name)
{
    QFile status("/proc/self/status");
    if (!status.open(QIODevice::ReadOnly))
        return -1;
    for (const QByteArray& line : status.readAll().split('\n')) {
        if (line.startsWith(name + ":"))
            return line.mid(name.size() + 1).trimmed().split(' ').value(0).toLong();
    }
    return -1;
}

long rssKiB()
{
    return statusField("VmRSS");
}

bool inputClosed()
{
    pollfd in{0, POLLIN, 0};
    char byte;
    return poll(&in, 1, 0) > 0 && read(0, &byte, 1) <= 0;
}

// bob: registers, answers every call at once and ends every second one
// after `talkMs` of talking; prints "ready" once registered. Runs until its
// standard input closes.
int runPeer(const QString& dataDir, int talkMs)
{
    PeerCore bob("bob", "bob-pw", dataDir);
    if (!bob.started())
        return 1;
    bob.setAutoAnswer(true);
    bob.registerAt(QString::fromLatin1(Registrar::Host) + ":" + QString::number(Registrar::bedPort()));
    bool ready = false;
    QList<LinphoneCall*> handled;
    QHash<LinphoneCall*, Clock::time_point> talking;
    for (;;) {
        bob.iterate();
        if (!ready && bob.registrationState() == LinphoneRegistrationOk) {
            ready = true;
            std::printf("ready\n");
            std::fflush(stdout);
        }
        const QList<LinphoneCall*> calls = bob.calls();
        for (int i = 0; i < calls.size(); ++i) {
            LinphoneCall* call = calls[i];
            const bool mine = (i + 1) % 2 == 0; // bob ends the even calls
            if (!mine || handled.contains(call) || PeerCore::isOver(call))
                continue;
            if (linphone_call_get_state(call) == LinphoneCallStreamsRunning && !talking.contains(call))
                talking.insert(call, Clock::now());
            if (talking.contains(call) && Clock::now() - talking.value(call) >= std::chrono::milliseconds(talkMs)) {
                linphone_call_terminate(call);
                handled << call;
            }
        }
        // The parent closes our input when the soak is over.
        if (inputClosed())
            break;
        QThread::msleep(2);
    }
    return 0;
}
} // namespace

int main(int argc, char** argv)
{
    if (argc >= 4 && QByteArray(argv[1]) == "--peer") {
        QCoreApplication app(argc, argv);
        return runPeer(QString::fromLocal8Bit(argv[2]), QByteArray(argv[3]).toInt());
    }
    const int calls = argc > 1 ? std::max(1, QByteArray(argv[1]).toInt()) : 200;
    const int talkMs = argc > 2 ? std::max(0, QByteArray(argv[2]).toInt()) : 300;

    TestEnv::isolate();
    QApplication app(argc, argv);
    TestEnv::nameApplication();

    Registrar registrar({{"alice", "secret"}, {"bob", "bob-pw"}});
    if (!SipBed::startBenchBed(registrar))
        return 1;
    QProcess peer;
    peer.setProcessChannelMode(QProcess::ForwardedErrorChannel);
    peer.start(QCoreApplication::applicationFilePath(),
               {"--peer", TestEnv::root() + "/peer-bob", QString::number(talkMs)});
    if (!peer.waitForStarted(10000)) {
        std::fprintf(stderr, "the peer did not start\n");
        return 1;
    }

    auto engine = std::make_unique<EngineHarness>();
    engine->signIn("alice", "secret");
    SipPhone* phone = engine->start();
    QByteArray peerOut;
    const bool registered = SipBed::waitFor(
        [&] {
            peerOut += peer.readAllStandardOutput();
            return engine->states().contains(LinphoneRegistrationOk) && peerOut.contains("ready");
        },
        20000);
    if (!registered) {
        std::fprintf(stderr, "the engine or the peer did not register\n");
        return 1;
    }

    const long rssBefore = rssKiB();
    long rssAfterFirst = -1;
    std::vector<double> setupMs;
    int failed = 0;
    for (int i = 1; i <= calls; ++i) {
        // Only this call's updates are kept: the soak measures the engine, not
        // the harness's record of every call.
        engine->forgetUpdates();
        const int from = 0;
        LinphoneAddress* bob = phone->normalizeSipOrPhoneAddress("bob");
        const auto start = Clock::now();
        const bool placed = bob && phone->startCall(bob);
        if (bob)
            linphone_address_unref(bob);
        const bool talking =
            placed && SipBed::waitFor([&] { return engine->findUpdate({{"phonestatus", "通話中"}}, from) >= 0; }, 10000);
        const auto connected = Clock::now();
        if (talking) {
            SipBed::waitFor([] { return false; }, talkMs);
            if (i % 2 == 1)
                phone->set_hangup_task(3);
        }
        const bool ended = SipBed::waitFor(
            [&] {
                return engine->findUpdate({{"special_message", "current_call_released"}}, from) >= 0 &&
                       phone->check_curcall_is_end();
            },
            10000);
        if (!talking || !ended) {
            ++failed;
            phone->set_hangup_task(3);
            SipBed::waitFor([&] { return phone->check_curcall_is_end(); }, 10000);
        } else {
            setupMs.push_back(std::chrono::duration<double, std::milli>(connected - start).count());
        }
        if (i == 1)
            rssAfterFirst = rssKiB();
        if (i % 50 == 0)
            std::printf("after %d calls: RSS %ld KiB (anonymous %ld), threads %ld, %d failed\n", i, rssKiB(),
                        statusField("RssAnon"), statusField("Threads"), failed);
    }
    // What the last call left queued settles before the last look.
    SipBed::waitFor([] { return false; }, 500);
    const long rssAfter = rssKiB();
    // The library keeps each ended call until its SIP transactions expire
    // (32 s on UDP); the look after that shows what stays for good.
    SipBed::waitFor([] { return false; }, 40000);
    const long rssSettled = rssKiB();
    // Freed heap the allocator still holds, handed back: what is left is in
    // use (a leak would stay).
    malloc_trim(0);
    const long rssTrimmed = rssKiB();

    peer.closeWriteChannel();
    if (!peer.waitForFinished(5000)) {
        peer.kill();
        peer.waitForFinished(5000);
    }
    engine.reset();

    std::sort(setupMs.begin(), setupMs.end());
    const size_t n = setupMs.size();
    const double median = n == 0 ? 0 : (n % 2 ? setupMs[n / 2] : (setupMs[n / 2 - 1] + setupMs[n / 2]) / 2);
    const double mean = n == 0 ? 0 : std::accumulate(setupMs.begin(), setupMs.end(), 0.0) / n;
    std::printf("calls: %d, failed: %d, talk: %d ms each, hung up by the engine and the peer in turn\n", calls, failed,
                talkMs);
    std::printf("set-up time (ms): median %.1f, mean %.1f, min %.1f, max %.1f\n", median, mean,
                n ? setupMs.front() : 0.0, n ? setupMs.back() : 0.0);
    std::printf("RSS (KiB): before the first call %ld, after the first %ld, after the last %ld, 40 s later %ld\n",
                rssBefore, rssAfterFirst, rssAfter, rssSettled);
    std::printf("RSS growth (KiB): over all calls %ld (40 s later %ld), from the end of the first call %ld (40 s later "
                "%ld)\n",
                rssAfter - rssBefore, rssSettled - rssBefore, rssAfter - rssAfterFirst, rssSettled - rssAfterFirst);
    std::printf("RSS once free heap is handed back (malloc_trim) (KiB): %ld, growth over all calls %ld\n", rssTrimmed,
                rssTrimmed - rssBefore);
    return failed == 0 ? 0 : 2;
}
