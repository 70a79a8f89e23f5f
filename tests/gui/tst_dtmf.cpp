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
        if (!cbs)
            return;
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

    CallBed m_bed;
    DigitLog m_bobDigits;
    DigitLog m_carolDigits;

    bool waitFor(const std::function<bool()>& pred, int ms = 10000) { return m_bed.waitFor(pred, ms); }

    // Lets the peers and the engine work for `ms` (to show that nothing more
    // arrives).
    void settle(int ms)
    {
        waitFor([] { return false; }, ms);
    }

    OnCallDialerView* keypad()
    {
        m_bed.window->changeToOnCallDialerView();
        auto* page = m_bed.window->m_onCallDialerView;
        m_bed.window->show();
        m_bed.window->activateWindow();
        if (!QTest::qWaitForWindowActive(m_bed.window.get()))
            return nullptr;
        page->setFocus();
        return page;
    }

private Q_SLOTS:
    void initTestCase() { QVERIFY2(m_bed.startRegistrar(), qPrintable(m_bed.registrar->output())); }

    void init()
    {
        m_bobDigits.digits.clear();
        m_carolDigits.digits.clear();
        QVERIFY(m_bed.start([this](SipPhone*) {
            m_bobDigits.attach(m_bed.bob->core());
            m_carolDigits.attach(m_bed.carol->core());
        }));
    }

    void cleanup()
    {
        m_bobDigits.detach(m_bed.bob->core());
        m_carolDigits.detach(m_bed.carol->core());
        m_bed.stop();
    }

    void cleanupTestCase() { m_bed.registrar.reset(); }

    // Twelve keys typed as fast as the keyboard delivers them reach the
    // other side complete and in order, and the keypad shows them.
    void burstArrivesInOrder()
    {
        QVERIFY(m_bed.callAndTalk("bob", m_bed.bob.get()));
        OnCallDialerView* page = keypad();
        QVERIFY(page);
        // Not keys: refused before they reach the call.
        for (char c : {'A', 'x', '\n', '+', '\0'})
            m_bed.phone->send_dtmf(c);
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
        QVERIFY(m_bed.callAndTalk("bob", m_bed.bob.get()));
        QVERIFY(m_bed.holdCurrentCall());
        m_bed.carol->setAutoAnswer(true);
        QVERIFY(SipBed::consult(m_bed.phone, "carol"));
        QVERIFY(waitFor([&] { return m_bed.phone->istransferCallPaused() == 0; }));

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
        QVERIFY(m_bed.callAndTalk("bob", m_bed.bob.get()));
        QVERIFY(m_bed.holdCurrentCall());
        OnCallDialerView* page = keypad();
        QVERIFY(page);
        QTest::keyClicks(page, "123");
        settle(1000);
        QCOMPARE(m_bobDigits.digits, QString());

        m_bed.phone->set_pause_task();
        QVERIFY(waitFor([&] { return m_bed.phone->iscurrentCallPaused() == 0; }));
        page->slot_playPadButtonSound(11);
        QVERIFY(waitFor([&] { return !m_bobDigits.digits.isEmpty(); }));
        settle(400);
        QCOMPARE(m_bobDigits.digits, QStringLiteral("#"));
    }
};

VAVEZIZ_TEST_MAIN(TestDtmf)
#include "tst_dtmf.moc"
