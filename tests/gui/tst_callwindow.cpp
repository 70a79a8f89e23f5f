#include "app/logger.h"
#include "app/mainwindow.h"
#include "app/platform.h"
#include "app/screenmessage.h"
#include "settings/settingdata.h"
#include "sip/peercore.h"
#include "sip/registrar.h"
#include "sip/sipbed.h"
#include "sip/sipphone.h"
#include "screentest.h"
#include "support/boxanswerer.h"
#include "support/boxtexts.h"
#include "support/testenv.h"
#include "views/call/dialerview.h"
#include "views/call/oncalldialerview.h"
#include "views/call/oncallview.h"
#include "views/call/onreceptioncallview.h"
#include "views/call/ontransferview.h"
#include "views/call/popupwindow.h"

#include <QAbstractButton>
#include <QDeadlineTimer>
#include <QJsonDocument>
#include <QJsonObject>
#include <QThread>
#include <QMessageBox>
#include <QQuickItem>
#include <QRegularExpression>
#include <QScreen>
#include <QSettings>
#include <QTimer>

using namespace ScreenTest;

namespace {
using Settings = QMap<QString, QString>;
} // namespace

// The call window as the main window runs it, with a registered engine and a
// peer through kamailio: which page it opens on, where, staying on top,
// sizes, the dial pad's call with the service's headers, hanging up by
// closing, and the boxes that tell how a transfer went.
class TestCallWindow : public QObject
{
    Q_OBJECT

    std::unique_ptr<Logger> m_logger;
    std::unique_ptr<Registrar> m_registrar;
    std::unique_ptr<PeerCore> m_bob;
    std::unique_ptr<PeerCore> m_carol; // made by the transfer tests
    std::unique_ptr<MainWindow> m_main;
    SipPhone* m_phone = nullptr;

    bool waitFor(const std::function<bool()>& pred, int ms = 10000)
    {
        if (m_carol)
            return SipBed::waitFor(pred, ms, {m_bob.get(), m_carol.get()});
        return SipBed::waitFor(pred, ms, {m_bob.get()});
    }

    PopupWindow* popup() const { return m_main->getPopupWindow(); }

    template <class Page> Page* currentPage() const { return ScreenTest::callPage<Page>(*m_main); }

    QPoint screenCentred(QSize size) const
    {
        const QRect r = QGuiApplication::primaryScreen()->geometry();
        return QPoint(r.x() + r.width() / 2 - size.width() / 2, r.y() + r.height() / 2 - size.height() / 2);
    }

    static QPoint cursorCentred(QSize size)
    {
        const QPoint p = QCursor::pos();
        return QPoint(p.x() - size.width() / 2, p.y() - size.height() / 2);
    }

    void moveCursor(QPoint p)
    {
        QCursor::setPos(p);
        QVERIFY(QTest::qWaitFor([&] { return QCursor::pos() == p; }, 5000));
    }

    // Lets only the peers and the engine work until `done`: the window's
    // updates wait in the event queue meanwhile.
    bool peersOnly(const QDeadlineTimer& deadline, const std::function<bool()>& done)
    {
        while (!done() && !deadline.hasExpired()) {
            m_bob->iterate();
            if (m_carol)
                m_carol->iterate();
            QThread::msleep(10);
        }
        return done();
    }

    // The call that came in while the window still closed for the last one
    // rings on: the window opens for it, and it is not declined.
    void nextCallRings(const QString& next)
    {
        QVERIFY(waitFor([&] {
            return popup()->isVisible() && currentPage<OnCallView>() &&
                   prop(currentPage<OnCallView>(), "callStatus").toString() == QStringLiteral("着信中");
        }));
        QVERIFY(!waitFor([&] { return !m_phone->is_incoming_ringing(); }, 500));
        QCOMPARE(m_phone->current_call_key(), next);
    }

private Q_SLOTS:
    void initTestCase()
    {
        QVERIFY(Platform::ensureDataDirs());
        m_logger = std::make_unique<Logger>();
        m_registrar = std::make_unique<Registrar>(SipBed::callUsers());
        QVERIFY2(m_registrar->start(), qPrintable(m_registrar->output()));
    }

    void init()
    {
        TestEnv::freshStore(SipBed::clientAccounts());
        m_bob = SipBed::registeredPeer("bob", "bob-pw");
        m_main = std::make_unique<MainWindow>(m_logger.get());
        m_phone = SipBed::registeredEngine({m_bob.get()});
        QVERIFY(m_phone);
    }

    void cleanup()
    {
        m_main.reset();
        m_phone = nullptr;
        m_bob.reset();
        m_carol.reset();
    }

    void cleanupTestCase()
    {
        m_registrar.reset();
        MainWindow::setLogger(nullptr);
    }

    // An incoming call opens the call window on the in-call page, centred on
    // the screen under the mouse cursor and above all other windows, until
    // the user answers; the end of the call closes it.
    void incomingCallOpensCallWindow()
    {
        moveCursor(QPoint(200, 150));
        QCOMPARE(popup(), nullptr);
        QVERIFY(m_bob->invite("sip:alice@127.0.0.1", {{"x-unique-id", "svc-0042"}}));
        QVERIFY(waitFor([&] { return currentPage<OnCallView>() && popup()->isVisible(); }));
        QCOMPARE(popup()->pos(), screenCentred(QSize(270, 480)));
        QVERIFY(popup()->windowFlags() & Qt::WindowStaysOnTopHint);
        auto* page = currentPage<OnCallView>();
        QVERIFY(waitFor([&] { return prop(page, "callStatus").toString() == QStringLiteral("着信中"); }));
        QCOMPARE(prop(page, "mainLabel").toString(), QStringLiteral("bob"));
        // The page tells the engine what it shows and the call's own id,
        // which a consultation call later carries.
        const CallInfo info = m_phone->call_info(m_phone->current_call_key());
        QCOMPARE(info.displayNumber, QStringLiteral("bob"));
        QCOMPARE(info.uniqueId, QStringLiteral("svc-0042"));

        page->slot_answerbutton_click();
        QVERIFY(!(popup()->windowFlags() & Qt::WindowStaysOnTopHint));
        QVERIFY(popup()->isVisible());
        QVERIFY(waitFor([&] { return prop(page, "callStatus").toString().startsWith(QStringLiteral("通話中 ")); }));

        popup()->resize(320, 520);
        m_bob->terminateAll();
        QVERIFY(waitFor([&] { return !popup()->isVisible(); }));
        QSettings ini(TestEnv::iniPath(), QSettings::IniFormat);
        QCOMPARE(ini.value("PopupWindow/W").toInt(), 320);
        QCOMPARE(ini.value("PopupWindow/H").toInt(), 520);
    }

    // The status line and the controls through a call's life: ringing
    // (blinking, controls greyed, reject and answer), talking with the
    // running time, held by us (保留中 with the time), held by the far side
    // (the time goes on as 通話中), mute, and the end (time stopped, page
    // empty, window hidden and no longer on top).
    void statusLineAndTimer()
    {
        QVERIFY(m_bob->invite("sip:alice@127.0.0.1"));
        QVERIFY(waitFor([&] { return prop(currentPage<OnCallView>(), "callStatus").toString() == QStringLiteral("着信中"); }));
        auto* page = currentPage<OnCallView>();
        QVERIFY(prop(page, "isBlinking").toBool());
        QVERIFY(prop(page, "onReceive").toBool());
        QVERIFY(!prop(page, "enableButton").toBool());
        // Greyed, not hidden, while it rings.
        QQuickItem* mic = ScreenTest::item(page, "micButton");
        QVERIFY(mic && mic->isVisible() && !mic->isEnabled());

        page->slot_answerbutton_click();
        QVERIFY(!prop(page, "isBlinking").toBool());
        const QRegularExpression talking("^通話中 \\d\\d:\\d\\d:\\d\\d$");
        QVERIFY(waitFor([&] { return talking.match(prop(page, "callStatus").toString()).hasMatch(); }));
        QVERIFY(waitFor([&] { return prop(page, "enableButton").toBool(); }));
        QVERIFY(!prop(page, "onReceive").toBool());
        // The time runs: one second is shown from the first tick on.
        QVERIFY(waitFor([&] { return prop(page, "callStatus").toString() >= QStringLiteral("通話中 00:00:02"); }, 5000));

        // Held by us: 保留中 with the running time, and the hold image.
        page->slot_pausebutton_click();
        QVERIFY(prop(page, "pauseSelected").toBool());
        QVERIFY(waitFor([&] { return prop(page, "callStatus").toString().startsWith(QStringLiteral("保留中 ")); }));
        page->slot_pausebutton_click();
        QVERIFY(waitFor([&] { return talking.match(prop(page, "callStatus").toString()).hasMatch(); }));
        QVERIFY(waitFor([&] { return !prop(page, "pauseSelected").toBool() && m_phone->iscurrentCallPaused() == 0; }));

        // Held by bob: the line goes on counting as 通話中.
        LinphoneCall* bobCall = m_bob->callIn(LinphoneCallStreamsRunning);
        QVERIFY(bobCall);
        linphone_call_pause(bobCall);
        QVERIFY(waitFor([&] { return m_phone->current_call_party().state == LinphoneCallPausedByRemote; }));
        SipBed::waitFor([] { return false; }, 400, {m_bob.get()});
        const QString status = prop(page, "callStatus").toString();
        QVERIFY2(talking.match(status).hasMatch(), qPrintable(status));
        // Bob can resume only once his side has the hold's answer too.
        QVERIFY(waitFor([&] { return linphone_call_get_state(bobCall) == LinphoneCallPaused; }));
        QCOMPARE(linphone_call_resume(bobCall), 0);
        QVERIFY(waitFor([&] { return m_phone->is_current_call_streams_running(); }));

        // Mute as the screen shows it, with the engine's switch.
        page->slot_micbutton_click();
        QVERIFY(prop(page, "micSelected").toBool());
        QVERIFY(m_phone->isMicMute());
        page->slot_micbutton_click();
        QVERIFY(!prop(page, "micSelected").toBool());
        QVERIFY(!m_phone->isMicMute());

        // The keypad and back keep the call and its running time.
        page->slot_padbutton_click();
        QVERIFY(currentPage<OnCallDialerView>());
        currentPage<OnCallDialerView>()->slot_nondisplaybutton_click();
        QVERIFY(currentPage<OnCallView>());
        QVERIFY(talking.match(prop(page, "callStatus").toString()).hasMatch());

        m_bob->terminateAll();
        QVERIFY(waitFor([&] { return !popup()->isVisible(); }));
        QCOMPARE(prop(page, "callStatus").toString(), QString());
        QVERIFY(!prop(page, "enableButton").toBool());
        const QString stopped = page->callTimeText();
        SipBed::waitFor([] { return false; }, 1200, {m_bob.get()});
        QCOMPARE(page->callTimeText(), stopped);
        QCOMPARE(prop(page, "callStatus").toString(), QString());
    }

    // The keypad's hang-up ends the call the in-call page shows.
    void keypadHangsUpItsCall()
    {
        QVERIFY(m_bob->invite("sip:alice@127.0.0.1"));
        QVERIFY(waitFor([&] { return currentPage<OnCallView>() && m_phone->is_incoming_ringing(); }));
        auto* page = currentPage<OnCallView>();
        page->slot_answerbutton_click();
        QVERIFY(waitFor([&] { return prop(page, "enableButton").toBool(); }));
        page->slot_padbutton_click();
        auto* keypad = currentPage<OnCallDialerView>();
        QVERIFY(keypad);
        keypad->slot_hangupbutton_click();
        QVERIFY(waitFor([&] { return m_bob->callStates().contains(LinphoneCallEnd) && !popup()->isVisible(); }));
        QCOMPARE(m_bob->lastStatusCode(), 0); // a BYE
    }

    // A call that rings out unanswered does not leave the window on top for
    // the next time it opens.
    void unansweredCallLeavesNoStayOnTop()
    {
        QVERIFY(m_bob->invite("sip:alice@127.0.0.1"));
        QVERIFY(waitFor([&] { return currentPage<OnCallView>() && popup()->isVisible(); }));
        QVERIFY(popup()->windowFlags() & Qt::WindowStaysOnTopHint);
        m_bob->terminateAll();
        QVERIFY(waitFor([&] { return !popup()->isVisible(); }));
        m_main->change_to_dialerView();
        QVERIFY(popup()->isVisible());
        QVERIFY(!(popup()->windowFlags() & Qt::WindowStaysOnTopHint));
    }

    // Bob's answered call, held by the transfer button, and a consultation
    // call to carol (placed as the picker places it) that carol answers.
    // bob calls and talks, 転送 holds him, and a consultation call to carol
    // goes out (carol answering it by herself or not).
    void callCarolWhileBobHolds(QString& heldKey, bool carolAnswers)
    {
        m_carol = SipBed::registeredPeer("carol", "carol-pw");
        QVERIFY(waitFor([&] { return m_carol->registrationState() == LinphoneRegistrationOk; }));
        m_carol->setAutoAnswer(carolAnswers);
        QVERIFY(m_bob->invite("sip:alice@127.0.0.1"));
        QVERIFY(waitFor([&] { return currentPage<OnCallView>() && m_phone->is_incoming_ringing(); }));
        auto* page = currentPage<OnCallView>();
        page->slot_answerbutton_click();
        QVERIFY(waitFor([&] { return prop(page, "enableButton").toBool(); }));
        heldKey = m_phone->current_call_key();
        page->slot_transferbutton_click();
        QVERIFY(m_phone->transferMode());
        QVERIFY(waitFor([&] { return m_phone->iscurrentCallPaused() == 1; }));
        QVERIFY(SipBed::consult(m_phone, "carol", "加藤 京子"));
    }

    void consultCarol(QString& heldKey)
    {
        callCarolWhileBobHolds(heldKey, true);
        if (QTest::currentTestFailed())
            return;
        QVERIFY(waitFor([&] { return currentPage<OnTransferView>() != nullptr; }));
        auto* transfer = currentPage<OnTransferView>();
        QCOMPARE(prop(transfer, "mainLabel").toString(), QStringLiteral("加藤 京子"));
        QCOMPARE(prop(transfer, "sub1Label").toString(), QStringLiteral("carol"));
        QVERIFY(waitFor([&] { return prop(transfer, "callStatus").toString().startsWith(QStringLiteral("転送先通話中 ")); }));
        QVERIFY(waitFor([&] { return prop(transfer, "callStatus").toString() >= QStringLiteral("転送先通話中 00:00:01"); }));
    }

    bool bobTalksWithCarol()
    {
        return waitFor([&] {
            return m_phone->check_curcall_is_end() && m_bob->callIn(LinphoneCallStreamsRunning) &&
                   m_carol->callIn(LinphoneCallStreamsRunning);
        });
    }

    // Every call is over at both peers, and the window stays closed: nobody
    // is left on hold behind it.
    bool allCallsEnded()
    {
        const bool ended = waitFor([&] {
            return m_phone->check_curcall_is_end() && !m_bob->callIn(LinphoneCallStreamsRunning) &&
                   !m_bob->callIn(LinphoneCallPausedByRemote) && !m_carol->callIn(LinphoneCallStreamsRunning);
        });
        return ended && !waitFor([&] { return popup()->isVisible(); }, 600);
    }

    // Completing the transfer connects bob with carol and closes the window
    // without going back to (or resuming) the held call.
    void attendedTransferCompleted()
    {
        QString held;
        consultCarol(held);
        if (QTest::currentTestFailed())
            return;
        BoxAnswerer boxes;
        currentPage<OnTransferView>()->slot_transfer_click();
        QVERIFY(bobTalksWithCarol());
        QVERIFY(waitFor([&] { return !popup()->isVisible() && !boxes.seen.isEmpty(); }));
        QCOMPARE(boxes.seen.first().text, QStringLiteral("加藤 京子に転送しました   "));
        QVERIFY(currentPage<OnTransferView>());
        QVERIFY(!m_phone->transferMode());
    }

    // The held caller hangs up during the consultation: the box says so and
    // the page stays until the user cancels, which ends the consultation.
    void heldCallerHangsUpFirst()
    {
        QString held;
        consultCarol(held);
        if (QTest::currentTestFailed())
            return;
        BoxAnswerer boxes;
        m_bob->terminateAll();
        QVERIFY(waitFor([&] { return !boxes.seen.isEmpty(); }));
        QCOMPARE(boxes.seen.first().title, QStringLiteral("エラー"));
        QCOMPARE(boxes.seen.first().text, QStringLiteral("通話先が切断されました、これから転送処理できません。"));
        QCOMPARE(boxes.seen.first().buttons, QList<QMessageBox::StandardButton>{QMessageBox::Ok});
        QVERIFY(currentPage<OnTransferView>() && popup()->isVisible());
        currentPage<OnTransferView>()->slot_cancel_click();
        QVERIFY(allCallsEnded());
    }

    // "キャンセル" pressed after the consultation call ended (before the
    // page heard of it) takes the user back to the held caller, resumed;
    // it never hangs the held caller up.
    void cancelAfterConsultationEnded()
    {
        QString held;
        consultCarol(held);
        if (QTest::currentTestFailed())
            return;
        linphone_call_terminate(m_carol->callIn(LinphoneCallStreamsRunning));
        // Only the peer and the engine work meanwhile: the page's update
        // waits in the event queue.
        QDeadlineTimer deadline(10000);
        while (!m_phone->transfer_call_key().isEmpty() && !deadline.hasExpired()) {
            m_carol->iterate();
            QThread::msleep(10);
        }
        QVERIFY(m_phone->transfer_call_key().isEmpty());
        currentPage<OnTransferView>()->slot_cancel_click();
        QVERIFY(waitFor([&] { return currentPage<OnCallView>() && m_phone->iscurrentCallPaused() == 0; }));
        QCOMPARE(m_phone->current_call_key(), held);
        QVERIFY(waitFor([&] { return m_bob->callIn(LinphoneCallStreamsRunning) != nullptr; }));
        QVERIFY(popup()->isVisible());
        QVERIFY(!m_phone->transferMode());
        QVERIFY(waitFor([&] { return prop(currentPage<OnCallView>(), "callStatus").toString().startsWith(QStringLiteral("通話中 ")); }));
    }

    // "キャンセル" during the consultation ends only the consultation call:
    // the held caller is resumed, the in-call page is back with its hold
    // image cleared after the refresh, and the transfer button's hold is
    // over.
    void cancelConsultation()
    {
        QString held;
        consultCarol(held);
        if (QTest::currentTestFailed())
            return;
        currentPage<OnTransferView>()->slot_cancel_click();
        QVERIFY(waitFor([&] { return currentPage<OnCallView>() && m_phone->iscurrentCallPaused() == 0; }));
        QCOMPARE(m_phone->current_call_key(), held);
        QVERIFY(m_phone->transfer_call_key().isEmpty());
        QVERIFY(waitFor([&] { return m_bob->callIn(LinphoneCallStreamsRunning) && m_carol->liveCalls() == 0; }));
        QVERIFY(!m_phone->transferMode());
        auto* page = currentPage<OnCallView>();
        QVERIFY(waitFor([&] { return !prop(page, "pauseSelected").toBool() && prop(page, "enableButton").toBool(); }));
        QVERIFY(popup()->isVisible());
    }

    // A target that refuses the consultation call: the attended-transfer
    // page hands the held caller back, resumed.
    void consultationRefused()
    {
        QString held;
        callCarolWhileBobHolds(held, false);
        if (QTest::currentTestFailed())
            return;
        QVERIFY(waitFor([&] { return currentPage<OnTransferView>() && m_carol->callIn(LinphoneCallIncomingReceived); }));
        linphone_call_decline(m_carol->callIn(LinphoneCallIncomingReceived), LinphoneReasonDeclined);
        QVERIFY(waitFor([&] { return currentPage<OnCallView>() && m_phone->iscurrentCallPaused() == 0; }));
        QCOMPARE(m_phone->current_call_key(), held);
        QVERIFY(waitFor([&] { return m_bob->callIn(LinphoneCallStreamsRunning) != nullptr; }));
        QVERIFY(!m_phone->transferMode());
    }

    // After a completed attended transfer, the next call arrives before the
    // call window has heard that the last one ended: closing the window for
    // the old calls leaves the new one ringing, and the window opens for it.
    void closeAfterTransferLeavesNextCallRinging()
    {
        QString held;
        consultCarol(held);
        if (QTest::currentTestFailed())
            return;
        BoxAnswerer boxes;
        currentPage<OnTransferView>()->slot_transfer_click();
        QDeadlineTimer deadline(15000);
        QVERIFY(peersOnly(deadline, [&] {
            return m_phone->check_curcall_is_end() && m_bob->callIn(LinphoneCallStreamsRunning) &&
                   m_carol->callIn(LinphoneCallStreamsRunning);
        }));
        const int carolCalls = m_carol->calls().size();
        QVERIFY(m_carol->invite("sip:alice@127.0.0.1"));
        QVERIFY(peersOnly(deadline, [&] { return m_phone->is_incoming_ringing(); }));
        const QString next = m_phone->current_call_key();

        nextCallRings(next);
        if (QTest::currentTestFailed())
            return;
        QCOMPARE(m_carol->calls().size(), carolCalls + 1);
        QVERIFY(!PeerCore::isOver(m_carol->lastCall()));
    }

    // Closing the window or signing out during the consultation ends both
    // calls: the held caller is not resumed behind a closed window.
    void closingMidTransfer_data()
    {
        QTest::addColumn<bool>("signOut");
        QTest::newRow("window closed") << false;
        QTest::newRow("signed out") << true;
    }

    void closingMidTransfer()
    {
        QFETCH(bool, signOut);
        QString held;
        consultCarol(held);
        if (QTest::currentTestFailed())
            return;
        if (signOut)
            m_main->handleLogout();
        else
            popup()->close();
        QVERIFY(allCallsEnded());
        QVERIFY(!m_phone->transferMode());
    }

    // Closing the window with no call posts no hang-up: a call that the
    // engine took just as the window closed rings on, and the window opens
    // for it.
    void closeWithoutCallHangsNothingUp()
    {
        m_main->change_to_onCallView(true);
        QVERIFY(QTest::qWaitForWindowExposed(popup()));
        waitFor([] { return false; }, 100); // the page was told it shows (no call)
        QVERIFY(m_bob->invite("sip:alice@127.0.0.1"));
        // Only the peer and the engine work meanwhile: the window has not
        // heard of the call when it closes.
        QDeadlineTimer deadline(10000);
        while (!m_phone->is_incoming_ringing() && !deadline.hasExpired()) {
            m_bob->iterate();
            QThread::msleep(10);
        }
        QVERIFY(m_phone->is_incoming_ringing());
        popup()->close();
        QVERIFY(waitFor([&] { return popup()->isVisible() && currentPage<OnCallView>(); }));
        QVERIFY(waitFor([&] { return prop(currentPage<OnCallView>(), "callStatus").toString() == QStringLiteral("着信中"); }));
        QVERIFY(!waitFor([&] { return !m_phone->is_incoming_ringing(); }, 500));
        QCOMPARE(m_bob->lastStatusCode(), 0);
    }

    // The reception page, driven directly (the engine reports no visitor
    // calls): the visitor's record, and each answer as the caller sees it.
    void receptionPage_data()
    {
        QTest::addColumn<QString>("button");
        QTest::addColumn<int>("status");
        QTest::newRow("お繋ぎ") << "answerButton" << 0;
        QTest::newRow("AIに指示：対応可") << "busyButton" << 484;
        QTest::newRow("AIに指示：対応不可") << "rejectButton" << 501;
        QTest::newRow("window closed") << "" << 501;
    }

    void receptionPage()
    {
        QFETCH(QString, button);
        QFETCH(int, status);
        const QByteArray caller = QJsonDocument(QJsonObject{{"name", "佐藤 一郎"},
                                                            {"organization", "ABC商事"},
                                                            {"requests", "午後の打ち合わせ"},
                                                            {"number", "0312345678"}})
                                      .toJson(QJsonDocument::Compact);
        QVERIFY(m_bob->invite("sip:alice@127.0.0.1", {{"caller", caller}}));
        // The main window opens the in-call page for it; the reception page
        // replaces it as the main window would for a visitor's call.
        QVERIFY(waitFor([&] {
            return currentPage<OnCallView>() && prop(currentPage<OnCallView>(), "callStatus").toString() == QStringLiteral("着信中");
        }));
        m_main->change_to_onReceptionCallView();
        auto* page = currentPage<OnReceptionCallView>();
        QVERIFY(page);
        QVERIFY(QTest::qWaitForWindowExposed(popup()));
        QVERIFY(waitFor([&] { return prop(page, "p_name").toString() == QStringLiteral("佐藤 一郎"); }));
        QCOMPARE(prop(page, "p_company").toString(), QStringLiteral("ABC商事"));
        QCOMPARE(prop(page, "p_event").toString(), QStringLiteral("午後の打ち合わせ"));
        QCOMPARE(ScreenTest::item(page, "user_name")->property("text").toString(), QStringLiteral("名前：佐藤 一郎"));
        QCOMPARE(ScreenTest::item(page, "campany_name")->property("text").toString(),
                 QStringLiteral("会社名：ABC商事"));
        QCOMPARE(ScreenTest::item(page, "event_name")->property("text").toString(),
                 QStringLiteral("ご用件：午後の打ち合わせ"));

        if (button.isEmpty())
            popup()->close();
        else
            ScreenTest::click(page, ScreenTest::item(page, button));
        if (status == 0) {
            QVERIFY(waitFor([&] { return m_bob->callIn(LinphoneCallStreamsRunning) != nullptr; }));
            QVERIFY(currentPage<OnCallView>());
            QVERIFY(!(popup()->windowFlags() & Qt::WindowStaysOnTopHint));
            m_bob->terminateAll();
        } else {
            QVERIFY(waitFor([&] { return m_bob->lastStatusCode() != 0; }));
            QCOMPARE(m_bob->lastStatusCode(), status);
        }
        QVERIFY(waitFor([&] { return !popup()->isVisible(); }));
    }

    // The visitor hangs up before anyone answers, and the next call comes
    // in before the window has heard of the end: the close that the end
    // brings about leaves the new call ringing, and the window opens for it.
    void receptionCloseSparesTheNextCall()
    {
        // Built first, as for a first call that is a visitor's: the page
        // hears the release before the in-call page does.
        m_main->change_to_onReceptionCallView();
        QVERIFY(QTest::qWaitForWindowExposed(popup()));
        const QByteArray caller = QJsonDocument(QJsonObject{{"name", "佐藤 一郎"}}).toJson(QJsonDocument::Compact);
        QVERIFY(m_bob->invite("sip:alice@127.0.0.1", {{"caller", caller}}));
        QVERIFY(waitFor([&] { return currentPage<OnCallView>() && m_phone->is_incoming_ringing(); }));
        m_main->change_to_onReceptionCallView();
        auto* page = currentPage<OnReceptionCallView>();
        QVERIFY(page);
        QVERIFY(waitFor([&] { return prop(page, "p_name").toString() == QStringLiteral("佐藤 一郎"); }));

        QDeadlineTimer deadline(10000);
        m_bob->terminateAll();
        QVERIFY(peersOnly(deadline, [&] { return m_phone->check_curcall_is_end(); }));
        QVERIFY(m_bob->invite("sip:alice@127.0.0.1"));
        QVERIFY(peersOnly(deadline, [&] { return m_phone->is_incoming_ringing(); }));
        const QString next = m_phone->current_call_key();

        nextCallRings(next);
        if (QTest::currentTestFailed())
            return;
        QVERIFY(!PeerCore::isOver(m_bob->lastCall()));
    }

    // A visitor's call that ends unanswered does not leave the window on top
    // for the next time it opens, also in a window that never showed the
    // in-call page. (The engine reports no visitor calls: the page hears
    // the release as the engine sends it.)
    void unansweredVisitorCallLeavesNoStayOnTop()
    {
        m_main->change_to_onReceptionCallView();
        QVERIFY(currentPage<OnReceptionCallView>());
        m_main->setPopupWindowStayTop(true);
        QVERIFY(popup()->isVisible() && (popup()->windowFlags() & Qt::WindowStaysOnTopHint));
        emit m_phone->signal_LinphoneCallUpdate(
            {{"call", "7"}, {"state", "14"}, {"special_message", "current_call_released"}});
        QVERIFY(!popup()->isVisible());
        m_main->change_to_dialerView();
        QVERIFY(popup()->isVisible());
        QVERIFY(!(popup()->windowFlags() & Qt::WindowStaysOnTopHint));
    }

    // A call arriving while the window is open on the dial pad raises it
    // where it is.
    void incomingCallRaisesVisibleWindowInPlace()
    {
        m_main->change_to_dialerView();
        QVERIFY(QTest::qWaitForWindowExposed(popup()));
        popup()->move(40, 50);
        QVERIFY(QTest::qWaitFor([&] { return popup()->pos() == QPoint(40, 50); }, 5000));
        QVERIFY(m_bob->invite("sip:alice@127.0.0.1"));
        QVERIFY(waitFor([&] { return currentPage<OnCallView>() != nullptr; }));
        QCOMPARE(popup()->pos(), QPoint(40, 50));
        QVERIFY(popup()->windowFlags() & Qt::WindowStaysOnTopHint);
        // Closing the window declines the ringing call.
        m_main->hidePopupWindow();
        QVERIFY(waitFor([&] { return m_bob->lastStatusCode() == 603; }));
    }

    // Placement: a new dial pad window keeps where the cursor put it; a
    // hidden window comes back centred on the cursor at its stored size
    // (270 x 480 when one side is 0); the keypad's way back does not move a
    // visible window. Staying on top is switched without hiding the window.
    void placementAndStayOnTop()
    {
        moveCursor(QPoint(700, 500));
        m_main->change_to_dialerView();
        QVERIFY(currentPage<DialerView>());
        QCOMPARE(popup()->pos(), cursorCentred(QSize(270, 480)));
        QCOMPARE(currentPage<DialerView>()->outlinePhoneNumber(), QStringLiteral("0501112222"));

        popup()->resize(400, 700);
        m_main->hidePopupWindow();
        m_main->bring_PopupWindow_toTop(); // a hidden window stays hidden
        QVERIFY(!popup()->isVisible());
        moveCursor(QPoint(900, 600));
        m_main->change_to_onCallDialerView();
        QVERIFY(currentPage<OnCallDialerView>());
        QCOMPARE(popup()->size(), QSize(400, 700));
        QCOMPARE(popup()->pos(), cursorCentred(QSize(400, 700)));

        moveCursor(QPoint(300, 300));
        currentPage<OnCallDialerView>()->slot_nondisplaybutton_click();
        QVERIFY(currentPage<OnCallView>());
        QCOMPARE(popup()->pos(), QPoint(900 - 200, 600 - 350));

        m_main->setPopupWindowStayTop(true);
        QVERIFY(popup()->windowFlags() & Qt::WindowStaysOnTopHint);
        QVERIFY(popup()->isVisible());
        m_main->setPopupWindowStayTop(false);
        QVERIFY(!(popup()->windowFlags() & Qt::WindowStaysOnTopHint));
        QVERIFY(popup()->isVisible());

        m_main->hidePopupWindow();
        m_main->getDefaultIni()->setValue("PopupWindow/W", 0);
        m_main->change_to_dialerView();
        QCOMPARE(popup()->size(), QSize(270, 480));
    }

    // The dial pad's call carries the service's headers. "x-unique-id" and
    // "AiPhoneNumber" as the service wants them; the dial pad's address
    // headers as they go out today: "callout_number" as a header of its
    // own, "organization" not at all, the name as the To display name. The
    // name is the first directory entry's with the number, and the in-call
    // page shows it with the entry's department (none when it has none).
    void dialPadCallHeaders_data()
    {
        QTest::addColumn<QString>("accountName");
        QTest::addColumn<QStringList>("entries"); // "family|given|department", each with the number
        QTest::addColumn<QString>("uniqueId");
        QTest::addColumn<QString>("toName");
        QTest::addColumn<QStringList>("lines");
        QTest::newRow("directory entry") << "alice" << QStringList{"山田|花子|営業部"} << "^alice\\d{17}$"
                                         << "山田花子" << QStringList{"山田花子", "営業部", "bob"};
        QTest::newRow("first of two entries, no department")
            << "alice" << QStringList{"佐藤|一郎|", "山田|花子|営業部"} << "^alice\\d{17}$" << "佐藤一郎"
            << QStringList{"佐藤一郎", "bob", QString()};
        QTest::newRow("unknown number, no account name") << "" << QStringList() << "^app\\d{17}$" << "不明"
                                                         << QStringList{"不明", "bob", QString()};
    }

    void dialPadCallHeaders()
    {
        QFETCH(QString, accountName);
        QFETCH(QStringList, entries);
        SettingData* settings = m_main->getSettingData();
        Settings accounts = settings->get_accounts();
        accounts["ai_sip_account_name"] = accountName;
        settings->save_accounts(accounts);
        settings->m_addressList.clear();
        for (const QString& entry : entries) {
            const QStringList parts = entry.split('|');
            AddressContact contact;
            contact.id = settings->m_addressList.size() + 5;
            contact.family_name = parts[0];
            contact.given_name = parts[1];
            contact.phone_numbers = {"0311112222", "bob"};
            contact.sublabel = parts[2];
            contact.category = "staffs";
            settings->m_addressList << contact;
        }

        m_main->change_to_dialerView();
        auto* dialer = currentPage<DialerView>();
        QVERIFY(dialer && dialer->rootObject());
        dialer->rootObject()->setProperty("dialnumbers", "bob");
        dialer->slot_dialerbutton_click();
        QVERIFY(waitFor([&] { return m_bob->callIn(LinphoneCallIncomingReceived) != nullptr; }));
        QVERIFY(waitFor([&] { return currentPage<OnCallView>() != nullptr; }));

        const Settings got = m_bob->lastIncoming();
        QFETCH(QString, uniqueId);
        QVERIFY2(QRegularExpression(uniqueId).match(got.value("x-unique-id")).hasMatch(),
                 qPrintable(got.value("x-unique-id")));
        QCOMPARE(got.value("AiPhoneNumber"), QStringLiteral("0501112222"));
        QCOMPARE(got.value("callout_number"), QStringLiteral("0501112222"));
        QVERIFY(!got.contains("organization"));
        QTEST(got.value("To-display"), "toName");
        QCOMPARE(m_phone->get_last_phone_number(), QStringLiteral("bob"));
        auto* page = currentPage<OnCallView>();
        QVERIFY(waitFor([&] { return !prop(page, "mainLabel").toString().isEmpty(); }));
        QTEST((QStringList{prop(page, "mainLabel").toString(), prop(page, "sub1Label").toString(),
                           prop(page, "sub2Label").toString()}),
              "lines");

        // Signing out closes the window, which ends the call.
        m_main->handleLogout();
        QVERIFY(!popup()->isVisible());
        QVERIFY(waitFor([&] { return m_bob->callStates().contains(LinphoneCallEnd); }));
    }

    // The dial button when no call can go out, and the redial. A box says
    // why, except while a call is up, when the button does nothing; an
    // empty entry takes the last number called, which the next press dials.
    void dialPadFailures_data()
    {
        QTest::addColumn<QString>("before"); // "no numbers", "busy", "unsafe id", "redial" or nothing
        QTest::addColumn<QString>("typed");
        QTest::addColumn<QString>("box");
        QTest::addColumn<QString>("shown");  // the entry after the first press
        QTest::addColumn<QString>("placed"); // the number called at the last press ("" none)
        QTest::newRow("no outbound number") << "no numbers" << "bob" << "ご利用できるAI電話番号がございません"
                                            << "bob" << "";
        QTest::newRow("0120 at the start") << "" << "0120123456"
                                           << "現在、0120番号の電話には対応しておりません。ご了承ください。"
                                           << "0120123456" << "";
        QTest::newRow("0120 further on dials") << "" << "0501200120" << "" << "0501200120" << "0501200120";
        QTest::newRow("a call is up") << "busy" << "0312345678" << "" << "0312345678" << "";
        QTest::newRow("the call cannot start") << "unsafe id" << "bob" << "発信できませんでした。" << "bob" << "";
        QTest::newRow("redial") << "redial" << "" << "" << "bob" << "bob";
    }

    void dialPadFailures()
    {
        QFETCH(QString, before);
        QFETCH(QString, typed);
        BoxTexts boxes;
        SettingData* settings = m_main->getSettingData();
        Settings accounts = settings->get_accounts();
        if (before == "no numbers")
            accounts["ai_outline_phone_number_count"] = "0"; // asked of the server, which cannot be reached
        if (before == "unsafe id")
            accounts["ai_sip_account_name"] = "alice\r\nX-Injected: 1"; // the call's id would carry it
        settings->save_accounts(accounts);

        m_main->change_to_dialerView();
        auto* dialer = currentPage<DialerView>();
        QVERIFY(dialer && dialer->rootObject());
        QVERIFY(waitFor([&] { return prop(dialer, "comboPlaceholder").toString() != QStringLiteral("通知番号選択"); }));
        const auto press = [&](const QString& number) {
            dialer->rootObject()->setProperty("dialnumbers", number);
            dialer->slot_dialerbutton_click();
        };
        if (before == "busy") {
            QVERIFY(m_bob->invite("sip:alice@127.0.0.1"));
            QVERIFY(waitFor([&] { return m_phone->is_incoming_ringing(); }));
        }
        if (before == "redial") {
            press("bob");
            QVERIFY(waitFor([&] { return m_bob->callIn(LinphoneCallIncomingReceived) != nullptr; }));
            linphone_call_decline(m_bob->callIn(LinphoneCallIncomingReceived), LinphoneReasonDeclined);
            QVERIFY(waitFor([&] { return m_phone->check_curcall_is_end() && !popup()->isVisible(); }));
            m_main->change_to_dialerView();
            QCOMPARE(currentPage<DialerView>(), dialer);
        }
        const int bobCalls = m_bob->calls().size();
        const QString callBefore = m_phone->current_call_key();
        const QString lastBefore = m_phone->get_last_phone_number();

        press(typed);
        QTEST(prop(dialer, "dialnumbers").toString(), "shown");
        QFETCH(QString, box);
        QCOMPARE(boxes.texts, box.isEmpty() ? QStringList() : QStringList{box});
        if (before == "redial") {
            // The first press only filled the entry; the second dials it.
            QCOMPARE(m_phone->current_call_key(), callBefore);
            dialer->slot_dialerbutton_click();
        }
        // A call goes out inside the press, or not at all.
        QFETCH(QString, placed);
        if (placed.isEmpty()) {
            QCOMPARE(m_phone->current_call_key(), callBefore);
            QCOMPARE(m_phone->get_last_phone_number(), lastBefore);
        } else {
            QCOMPARE(m_phone->get_last_phone_number(), placed);
            if (placed == "bob")
                QVERIFY(waitFor([&] { return m_bob->calls().size() == bobCalls + 1; }));
        }
        QCOMPARE(boxes.texts.size(), box.isEmpty() ? 0 : 1);
    }

    // How a transfer went, told in a box above all windows with one OK
    // button.
    void transferResultBox_data()
    {
        QTest::addColumn<QString>("special");
        QTest::addColumn<int>("icon");
        QTest::addColumn<QString>("title");
        QTest::addColumn<QString>("text");
        QTest::newRow("done") << "transfer end" << int(QMessageBox::Information) << "確認"
                              << "加藤 京子に転送しました   ";
        QTest::newRow("failed") << "transfer failed" << int(QMessageBox::Warning) << "エラー"
                                << "加藤 京子への転送に失敗しました   ";
    }

    void transferResultBox()
    {
        QFETCH(QString, special);
        BoxAnswerer boxes;
        emit m_phone->signal_LinphoneCallUpdate({{"message", "加藤 京子"}, {"special_message", special}});
        QVERIFY(QTest::qWaitFor([&] { return !boxes.seen.isEmpty(); }, 5000));
        const SeenBox& box = boxes.seen.first();
        QTEST(int(box.icon), "icon");
        QTEST(box.title, "title");
        QTEST(box.text, "text");
        QCOMPARE(box.buttons, QList<QMessageBox::StandardButton>{QMessageBox::Ok});
        QVERIFY(box.onTop);
        QCOMPARE(box.format, Qt::PlainText); // a name is never read as markup
    }
};

VAVEZIZ_TEST_MAIN(TestCallWindow)
#include "tst_callwindow.moc"
