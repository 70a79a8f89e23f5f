#include "app/logger.h"
#include "app/mainwindow.h"
#include "app/platform.h"
#include "app/soundoutput.h"
#include "screentest.h"
#include "sip/peercore.h"
#include "sip/registrar.h"
#include "sip/sipbed.h"
#include "sip/sipphone.h"
#include "support/clientprocesses.h"
#include "support/testenv.h"
#include "views/call/dialerview.h"
#include "views/call/oncallview.h"
#include "views/call/popupwindow.h"

#include <QQuickItem>
#include <QTimer>

#include <signal.h>

using namespace ScreenTest;

namespace {
const char kStuckLine[] = "[Sound] the call window's output";
} // namespace

// An audio output that never opens, as a sound stack stuck on a stale lock
// behaves (the tests' blocking sink ranked above every other): the window
// works on without sound. The dial pad opens, calls go out and come in and
// are talked, the client says which output hangs, and quitting ends it.
class TestStuckSound : public QObject
{
    Q_OBJECT

    std::unique_ptr<Logger> m_logger;
    std::unique_ptr<Registrar> m_registrar;
    std::unique_ptr<PeerCore> m_bob;
    std::unique_ptr<MainWindow> m_main;
    ClientProcesses m_clients;

    bool waitFor(const std::function<bool()>& pred, int ms = 10000)
    {
        return SipBed::waitFor(pred, ms, {m_bob.get()});
    }

    template <class Page> Page* currentPage() const { return ScreenTest::callPage<Page>(*m_main); }

    bool talking()
    {
        return waitFor([&] {
            return SipPhone::existingInstance()->is_current_call_streams_running() &&
                   m_bob->callIn(LinphoneCallStreamsRunning);
        });
    }

    // Both sides are done with their calls, the engine's released too.
    bool callsOver()
    {
        return waitFor([&] {
            SipPhone* phone = SipPhone::existingInstance();
            return phone->current_call_key().isEmpty() && phone->check_curcall_is_end() && m_bob->liveCalls() == 0;
        });
    }

private Q_SLOTS:
    void initTestCase()
    {
        QVERIFY(Platform::ensureDataDirs());
        m_logger = std::make_unique<Logger>();
        m_registrar = std::make_unique<Registrar>(SipBed::callUsers());
        QVERIFY2(m_registrar->start(), qPrintable(m_registrar->output()));
        m_bob = SipBed::registeredPeer("bob", "bob-pw");
    }

    void cleanup()
    {
        m_main.reset();
        m_clients.endAll();
    }

    void cleanupTestCase()
    {
        m_bob.reset();
        m_registrar.reset();
        MainWindow::setLogger(nullptr);
    }

    void windowWorksOnWithoutSound()
    {
        TestEnv::freshStore(SipBed::clientAccounts());
        m_main = std::make_unique<MainWindow>(m_logger.get());
        QVERIFY(SipBed::registeredEngine({m_bob.get()}));

        // The dial pad opens; its key tones are dropped while the output hangs.
        m_main->change_to_dialerView();
        auto* dialer = currentPage<DialerView>();
        QVERIFY(dialer && dialer->rootObject());
        QVERIFY(m_main->getPopupWindow()->isVisible());
        QVERIFY(waitFor([] { return TestEnv::readLog().contains(kStuckLine); }));
        QVERIFY(TestEnv::readLog().contains("has not answered for 3 s: the client goes on without sound"));
        QVERIFY(SoundOutput::isStuck());
        dialer->slot_playPadButtonSound(0);
        QCOMPARE(SoundOutput::playingOnce(), 0);

        // A call from the dial pad, answered by the far side.
        dialer->rootObject()->setProperty("dialnumbers", "bob");
        dialer->slot_dialerbutton_click();
        QVERIFY(waitFor([&] { return m_bob->callIn(LinphoneCallIncomingReceived) != nullptr; }));
        QCOMPARE(linphone_call_accept(m_bob->callIn(LinphoneCallIncomingReceived)), 0);
        QVERIFY(talking());
        SipPhone::existingInstance()->set_hangup_task(3);
        QVERIFY(callsOver());

        // A call from the far side, answered here.
        QVERIFY(m_bob->invite("sip:alice@127.0.0.1"));
        QVERIFY(waitFor([&] {
            return SipPhone::existingInstance()->is_incoming_ringing() && currentPage<OnCallView>() &&
                   m_main->getPopupWindow()->isVisible();
        }));
        SipPhone::existingInstance()->set_answer_task();
        QVERIFY(talking());
        m_bob->terminateAll();
        QVERIFY(callsOver());

        // Quitting ends the event loop.
        QTimer::singleShot(0, m_main.get(), [this] { m_main->quitInOrder(); });
        QTimer::singleShot(10000, [] { QCoreApplication::exit(99); });
        QCOMPARE(QCoreApplication::exec(), 0);
    }

    // The client process with a call up and its output hanging ends in
    // order on a logout's SIGTERM.
    void clientQuits()
    {
        TestEnv::freshStore(SipBed::clientAccounts());
        QProcess* client = m_clients.start({"vaveziz://call:bob"});
        QVERIFY(client);
        QVERIFY2(waitFor([&] { return m_bob->callIn(LinphoneCallIncomingReceived) != nullptr; }, 20000),
                 qPrintable(TestEnv::readLog().right(2000)));
        QCOMPARE(linphone_call_accept(m_bob->callIn(LinphoneCallIncomingReceived)), 0);
        QVERIFY(waitFor([&] { return m_bob->callIn(LinphoneCallStreamsRunning) != nullptr; }));
        QVERIFY(waitFor([] { return TestEnv::readLog().contains(kStuckLine); }));
        ::kill(client->processId(), SIGTERM);
        QVERIFY(waitFor([&] { return client->state() == QProcess::NotRunning; }, 10000));
        QCOMPARE(client->exitStatus(), QProcess::NormalExit);
        QCOMPARE(client->exitCode(), 0);
        QVERIFY(waitFor([&] { return m_bob->liveCalls() == 0; }));
    }
};

// The blocking sink first, for this process and the clients it starts; a
// step that hangs fails the test instead of holding it to its time-out.
VAVEZIZ_TEST_MAIN_WITH(TestStuckSound, {
    qputenv("GST_PLUGIN_FEATURE_RANK",
            qgetenv("GST_PLUGIN_FEATURE_RANK") + ",vavezizsilentsink:NONE,vavezizblockingsink:MAX");
    qputenv("QTEST_FUNCTION_TIMEOUT", "60000");
})
#include "tst_stucksound.moc"
