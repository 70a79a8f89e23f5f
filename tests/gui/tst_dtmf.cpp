#include "app/logger.h"
#include "app/mainwindow.h"
#include "app/platform.h"
#include "settings/settingdata.h"
#include "sip/peercore.h"
#include "sip/registrar.h"
#include "sip/sipbed.h"
#include "sip/sipphone.h"
#include "support/testenv.h"
#include "views/call/oncalldialerview.h"
#include "views/call/popupwindow.h"

#include <QQuickItem>

namespace {
// The DTMF digits a peer received, in order of arrival.
struct DigitLog
{
    LinphoneCoreCbs* cbs = nullptr;
    QString digits;

    static void received(LinphoneCore* lc, LinphoneCall*, int dtmf)
    {
        auto* log = static_cast<DigitLog*>(linphone_core_cbs_get_user_data(linphone_core_get_current_callbacks(lc)));
        log->digits += QChar(dtmf);
    }

    void attach(LinphoneCore* core)
    {
        cbs = linphone_factory_create_core_cbs(linphone_factory_get());
        linphone_core_cbs_set_user_data(cbs, this);
        linphone_core_cbs_set_dtmf_received(cbs, &DigitLog::received);
        linphone_core_add_callbacks(core, cbs);
    }

    void detach(LinphoneCore* core)
    {
        linphone_core_remove_callbacks(core, cbs);
        linphone_core_cbs_unref(cbs);
        cbs = nullptr;
    }
};
} // namespace

// DTMF from the in-call keypad to the other side of a real call through
// kamailio: keys typed quickly all arrive, whole and in order; during an
// attended transfer they go to the consultation call; a held call hears
// nothing; characters that are no key never go out.
class TestDtmf : public QObject
{
    Q_OBJECT

    std::unique_ptr<Logger> m_logger;
    std::unique_ptr<Registrar> m_registrar;
    std::unique_ptr<PopupWindow> m_window;
    std::unique_ptr<EngineHarness> m_engine;
    std::unique_ptr<PeerCore> m_bob;
    std::unique_ptr<PeerCore> m_carol;
    DigitLog m_bobDigits;
    DigitLog m_carolDigits;
    SipPhone* m_phone = nullptr;

    bool waitFor(const std::function<bool()>& pred, int ms = 10000)
    {
        return SipBed::waitFor(pred, ms, {m_bob.get(), m_carol.get()});
    }

    // Lets the peers and the engine work for `ms` (to show that nothing more
    // arrives).
    void settle(int ms)
    {
        waitFor([] { return false; }, ms);
    }

    bool call(const QString& user, PeerCore* peer)
    {
        peer->setAutoAnswer(true);
        LinphoneAddress* address = m_phone->normalizeSipOrPhoneAddress(user);
        if (!address)
            return false;
        const bool placed = m_phone->startCall(address);
        linphone_address_unref(address);
        return placed &&
               waitFor([&] { return m_phone->is_current_call_streams_running() && peer->callIn(LinphoneCallStreamsRunning); });
    }

    OnCallDialerView* keypad()
    {
        m_window->changeToOnCallDialerView();
        auto* page = m_window->m_onCallDialerView;
        m_window->show();
        m_window->activateWindow();
        if (!QTest::qWaitForWindowActive(m_window.get()))
            return nullptr;
        page->setFocus();
        return page;
    }

private Q_SLOTS:
    void initTestCase()
    {
        QVERIFY(Platform::ensureDataDirs());
        m_logger = std::make_unique<Logger>();
        MainWindow::setLogger(m_logger.get());
        m_registrar = std::make_unique<Registrar>(
            QMap<QString, QString>{{"alice", "secret"}, {"bob", "bob-pw"}, {"carol", "carol-pw"}});
        QVERIFY2(m_registrar->start(), qPrintable(m_registrar->output()));
    }

    void init()
    {
        m_window = std::make_unique<PopupWindow>();
        m_bob = SipBed::registeredPeer("bob", "bob-pw");
        m_carol = SipBed::registeredPeer("carol", "carol-pw");
        m_bobDigits.digits.clear();
        m_carolDigits.digits.clear();
        m_bobDigits.attach(m_bob->core());
        m_carolDigits.attach(m_carol->core());
        m_engine = std::make_unique<EngineHarness>();
        m_engine->signIn("alice", "secret");
        m_engine->setCallWindow(m_window.get());
        m_phone = m_engine->start();
        QVERIFY(m_engine->waitForState(LinphoneRegistrationOk, 10000, 0, {m_bob.get(), m_carol.get()}));
        QVERIFY(waitFor([&] {
            return m_bob->registrationState() == LinphoneRegistrationOk &&
                   m_carol->registrationState() == LinphoneRegistrationOk;
        }));
    }

    void cleanup()
    {
        m_engine.reset();
        m_phone = nullptr;
        m_bobDigits.detach(m_bob->core());
        m_carolDigits.detach(m_carol->core());
        m_bob.reset();
        m_carol.reset();
        m_window.reset();
    }

    void cleanupTestCase()
    {
        m_registrar.reset();
        MainWindow::setLogger(nullptr);
    }

    // Twelve keys typed as fast as the keyboard delivers them reach the
    // other side complete and in order, and the keypad shows them.
    void burstArrivesInOrder()
    {
        QVERIFY(call("bob", m_bob.get()));
        OnCallDialerView* page = keypad();
        QVERIFY(page);
        // Not keys: refused before they reach the call.
        for (char c : {'A', 'x', '\n', '+', '\0'})
            m_phone->send_dtmf(c);
        QTest::keyClicks(page, "0123456789*#");
        QCOMPARE(page->rootObject()->property("numberString").toString(), QStringLiteral("0123456789*#"));
        QVERIFY2(waitFor([&] { return m_bobDigits.digits.size() >= 12; }, 15000), qPrintable(m_bobDigits.digits));
        settle(600);
        QCOMPARE(m_bobDigits.digits, QStringLiteral("0123456789*#"));
    }

    // During an attended transfer the keys go to the consultation call, not
    // to the held caller.
    void consultationCallGetsTheDigits()
    {
        QVERIFY(call("bob", m_bob.get()));
        m_phone->set_pause_task();
        QVERIFY(waitFor([&] { return m_phone->iscurrentCallPaused() == 1; }));
        m_carol->setAutoAnswer(true);
        LinphoneAddress* carol = m_phone->normalizeSipOrPhoneAddress("carol");
        QVERIFY(carol);
        QVERIFY(m_phone->set_attend_transfer_invite_task(carol));
        linphone_address_unref(carol);
        QVERIFY(waitFor([&] { return m_phone->istransferCallPaused() == 0; }));

        OnCallDialerView* page = keypad();
        QVERIFY(page);
        QTest::keyClicks(page, "*31#");
        QVERIFY2(waitFor([&] { return m_carolDigits.digits.size() >= 4; }), qPrintable(m_carolDigits.digits));
        settle(600);
        QCOMPARE(m_carolDigits.digits, QStringLiteral("*31#"));
        QCOMPARE(m_bobDigits.digits, QString());
    }

    // The only call on hold hears no key; resumed, it hears them again.
    void heldCallHearsNothing()
    {
        QVERIFY(call("bob", m_bob.get()));
        m_phone->set_pause_task();
        QVERIFY(waitFor([&] { return m_phone->iscurrentCallPaused() == 1; }));
        OnCallDialerView* page = keypad();
        QVERIFY(page);
        QTest::keyClicks(page, "123");
        settle(1000);
        QCOMPARE(m_bobDigits.digits, QString());

        m_phone->set_pause_task();
        QVERIFY(waitFor([&] { return m_phone->iscurrentCallPaused() == 0; }));
        page->slot_playPadButtonSound(11);
        QVERIFY(waitFor([&] { return !m_bobDigits.digits.isEmpty(); }));
        settle(400);
        QCOMPARE(m_bobDigits.digits, QStringLiteral("#"));
    }
};

VAVEZIZ_TEST_MAIN(TestDtmf)
#include "tst_dtmf.moc"
