#include "app/logger.h"
#include "app/mainwindow.h"
#include "app/platform.h"
#include "screentest.h"
#include "settings/settingdata.h"
#include "sip/peercore.h"
#include "sip/registrar.h"
#include "sip/sipbed.h"
#include "sip/sipp.h"
#include "sip/sipphone.h"
#include "support/accountfixture.h"
#include "support/boxanswerer.h"
#include "views/call/oncallview.h"
#include "views/call/ontransferview.h"
#include "views/call/popupwindow.h"
#include "views/directory/addresslistmodel.h"
#include "views/directory/transfereaddressview.h"

using namespace ScreenTest;

// Transfers as a user makes them in the call window, with a registered
// engine, kamailio, bob calling and carol as the target: the picker's rows
// come from the local account server, every choice is a click on the page.
class TestTransferCalls : public QObject
{
    Q_OBJECT

    std::unique_ptr<Logger> m_logger;
    std::unique_ptr<Registrar> m_registrar;
    std::unique_ptr<AccountServer> m_server;
    std::unique_ptr<PeerCore> m_bob;
    std::unique_ptr<PeerCore> m_carol;
    std::unique_ptr<MainWindow> m_main;
    SipPhone* m_phone = nullptr;

    bool waitFor(const std::function<bool()>& pred, int ms = 10000)
    {
        return SipBed::waitFor(pred, ms, {m_bob.get(), m_carol.get()});
    }

    template <class Page> Page* currentPage() const { return callPage<Page>(*m_main); }

    // Bob calls; the user answers on the in-call page.
    OnCallView* bobCallsAndTalks()
    {
        if (!m_bob->invite("sip:alice@127.0.0.1") || !waitFor([&] { return currentPage<OnCallView>() != nullptr; }))
            return nullptr;
        currentPage<OnCallView>()->slot_answerbutton_click();
        if (!waitFor([&] { return m_phone->is_current_call_streams_running() && m_bob->callIn(LinphoneCallStreamsRunning); }))
            return nullptr;
        return currentPage<OnCallView>();
    }

    // The in-call page's transfer button; the picker has its rows.
    TransfereAddressView* openPicker(OnCallView* page)
    {
        page->slot_transferbutton_click();
        TransfereAddressView* picker = nullptr;
        const bool shown = waitFor([&] {
            picker = currentPage<TransfereAddressView>();
            return picker && picker->contacts()->rowCount() > 0 && m_phone->iscurrentCallPaused() == 1;
        });
        return shown && QTest::qWaitForWindowExposed(m_main->getPopupWindow()) ? picker : nullptr;
    }

    // A real click on an item of the picker, once it is on the screen.
    bool clickOn(TransfereAddressView* picker, const QString& objectName)
    {
        QQuickItem* target = nullptr;
        if (!waitFor([&] { return (target = shownItem(picker, objectName)) && target->isVisible(); }, 5000))
            return false;
        QTest::qWait(50);
        click(picker, target, objectName.startsWith("row") ? QPointF(200, 10) : QPointF(-1, -1));
        return true;
    }

    // Bob talks, and from 佐藤一郎's sheet the user transfers him to carol
    // at once; carol's phone rings and is left ringing: the transfer waits
    // for its outcome. The picker (and in `inCall` the in-call page), or null.
    TransfereAddressView* blindTransferWaitsForCarol(OnCallView** inCall = nullptr)
    {
        m_carol->setAutoAnswer(false);
        OnCallView* page = bobCallsAndTalks();
        if (inCall)
            *inCall = page;
        TransfereAddressView* picker = page ? openPicker(page) : nullptr;
        if (!picker || !clickOn(picker, "row22") || !clickOn(picker, "right_button") ||
            !waitFor([&] { return m_carol->callIn(LinphoneCallIncomingReceived) != nullptr; }))
            return nullptr;
        return picker;
    }
private Q_SLOTS:
    void initTestCase()
    {
        QVERIFY(Platform::ensureDataDirs());
        m_logger = std::make_unique<Logger>();
        m_registrar = std::make_unique<Registrar>(SipBed::callUsers());
        QVERIFY2(m_registrar->start(), qPrintable(m_registrar->output()));
        m_server = std::make_unique<AccountServer>(AccountFixture::pki());
        QVERIFY(m_server->listen());
        // Carol is the second number of 加藤 and the only one of 佐藤; the
        // first number of 加藤 is nobody's.
        const QJsonArray entries{contact(21, "加藤", "カトウ", "京子", "staffs", "営業部", {"0399990000", "carol"}),
                                 contact(22, "佐藤", "サトウ", "一郎", "staffs", "総務部", {"carol"})};
        m_server->on("POST", AccountServer::api("getDirectories"), FixtureReply::envelope(true, "", directory(entries)));
    }

    void init()
    {
        QMap<QString, QString> accounts = AccountFixture::signedIn();
        accounts.insert({{"Terms_Alert", "true"},
                         {"ai_app_version", "1.1.8"},
                         {"ai_server_addr", m_server->hostPort()},
                         {"ai_sip_server_addr", "127.0.0.1"},
                         {"ai_sip_port_number", QString::number(Registrar::bedPort())},
                         {"ai_sip_account_name", "alice"},
                         {"ai_sip_account_pw", "secret"}});
        TestEnv::freshStore(accounts);
        m_bob = SipBed::registeredPeer("bob", "bob-pw");
        m_carol = SipBed::registeredPeer("carol", "carol-pw");
        m_carol->setAutoAnswer(true);
        m_main = std::make_unique<MainWindow>(m_logger.get());
        m_phone = SipBed::registeredEngine({m_bob.get(), m_carol.get()});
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
        m_server.reset();
        m_registrar.reset();
        MainWindow::setLogger(nullptr);
    }

    // A blind transfer to the second number chosen on the number wheel
    // reaches that number; the name goes on without the search mark, and
    // the box says it was done only once the library did it.
    void blindTransferToSecondNumber()
    {
        OnCallView* page = bobCallsAndTalks();
        QVERIFY(page);
        TransfereAddressView* picker = openPicker(page);
        QVERIFY(picker);
        item(picker, "searchText")->setProperty("text", "加藤");
        QVERIFY(picker->contacts()->name(0).contains("<font"));

        QVERIFY(clickOn(picker, "row21"));
        QVERIFY(item(picker, "phonePickerSheet")->isVisible());
        item(picker, "phone_picker")->setProperty("currentIndex", 1);
        QVERIFY(clickOn(picker, "phonePickerTick"));
        QCOMPARE(prop(picker, "curPhoneNumber").toString(), QStringLiteral("carol"));
        BoxAnswerer boxes;
        QVERIFY(clickOn(picker, "right_button"));
        QVERIFY(waitFor([&] { return m_carol->callIn(LinphoneCallStreamsRunning) && m_bob->calls().size() == 2; },
                        15000));
        // The row's name carried the search mark; the transfer named 加藤 plainly.
        QVERIFY(waitFor([&] { return !boxes.seen.isEmpty(); }));
        QCOMPARE(boxes.seen.first().text, QStringLiteral("加藤京子に転送しました   "));
        QVERIFY(waitFor([&] { return m_phone->current_call_key().isEmpty(); }));
    }

    // "話してから転送" on the sheet places the consultation call at once;
    // the call window turns to the attended-transfer page, whose "転送"
    // hands bob to carol.
    void attendedTransferFromSheet()
    {
        OnCallView* page = bobCallsAndTalks();
        QVERIFY(page);
        TransfereAddressView* picker = openPicker(page);
        QVERIFY(picker);
        QVERIFY(clickOn(picker, "row22"));
        QVERIFY(item(picker, "transferSheet")->isVisible());
        QCOMPARE(item(picker, "dial_name")->property("text").toString(), QStringLiteral("佐藤一郎へ転送"));
        QVERIFY(clickOn(picker, "left_button"));
        // "転送" once the page says carol talks, as a user would: carol's
        // answer is not yet ours when her side already runs, and a leg not
        // yet answered cannot be handed on.
        QVERIFY(waitFor([&] {
            OnTransferView* transfer = currentPage<OnTransferView>();
            return transfer && prop(transfer, "callStatus").toString().startsWith(QStringLiteral("転送先通話中 ")) &&
                   m_carol->callIn(LinphoneCallStreamsRunning);
        }));
        QCOMPARE(m_carol->lastIncoming().value("To-display"), QStringLiteral("佐藤一郎"));

        BoxAnswerer boxes;
        currentPage<OnTransferView>()->slot_transfer_click();
        QVERIFY(waitFor([&] {
            return m_phone->current_call_key().isEmpty() && m_phone->transfer_call_key().isEmpty() &&
                   m_bob->callIn(LinphoneCallStreamsRunning) && m_carol->calls().size() == 2 &&
                   linphone_call_get_state(m_carol->lastCall()) == LinphoneCallStreamsRunning;
        }, 15000));
        QVERIFY(waitFor([&] { return !boxes.seen.isEmpty(); }));
        QCOMPARE(boxes.seen.first().text, QStringLiteral("佐藤一郎に転送しました   "));
    }

    // The back control resumes the call only when the transfer button held
    // it; a call the user held before stays held.
    void returnResumesOnlyWhatThePickerHeld_data()
    {
        QTest::addColumn<bool>("heldByUser");
        QTest::newRow("held by the transfer button") << false;
        QTest::newRow("held by the user before") << true;
    }

    void returnResumesOnlyWhatThePickerHeld()
    {
        QFETCH(bool, heldByUser);
        OnCallView* page = bobCallsAndTalks();
        QVERIFY(page);
        if (heldByUser) {
            page->slot_pausebutton_click();
            QVERIFY(waitFor([&] { return m_phone->iscurrentCallPaused() == 1; }));
        }
        TransfereAddressView* picker = openPicker(page);
        QVERIFY(picker);
        QCOMPARE(m_phone->transferMode(), !heldByUser);

        QVERIFY(clickOn(picker, "return_button"));
        QVERIFY(waitFor([&] { return currentPage<OnCallView>() != nullptr; }));
        QVERIFY(!m_phone->transferMode());
        if (!heldByUser) {
            QVERIFY(waitFor([&] {
                return m_phone->iscurrentCallPaused() == 0 && m_bob->callIn(LinphoneCallStreamsRunning);
            }));
        } else {
            // Resuming would take one engine pass; give it many.
            QVERIFY(!waitFor([&] { return m_phone->iscurrentCallPaused() != 1; }, 1500));
        }
    }

    // The transfer button's hold belongs to its call: once that call ends
    // with the picker open (the caller hangs up, or the window is closed),
    // a later call that the user holds stays held after 転送 and back.
    void transferModeEndsWithItsCall_data()
    {
        QTest::addColumn<bool>("closeWindow");
        QTest::newRow("caller hangs up") << false;
        QTest::newRow("window closed") << true;
    }

    void transferModeEndsWithItsCall()
    {
        QFETCH(bool, closeWindow);
        OnCallView* page = bobCallsAndTalks();
        QVERIFY(page);
        QVERIFY(openPicker(page));
        if (closeWindow)
            m_main->getPopupWindow()->close();
        else
            m_bob->terminateAll();
        QVERIFY(waitFor([&] {
            return m_phone->check_curcall_is_end() && m_bob->liveCalls() == 0 && !m_main->getPopupWindow()->isVisible();
        }));

        page = bobCallsAndTalks();
        QVERIFY(page);
        page->slot_pausebutton_click();
        QVERIFY(waitFor([&] { return m_phone->iscurrentCallPaused() == 1 && m_bob->callIn(LinphoneCallPausedByRemote); }));
        TransfereAddressView* picker = openPicker(page);
        QVERIFY(picker);
        QVERIFY(clickOn(picker, "return_button"));
        QVERIFY(waitFor([&] { return currentPage<OnCallView>() != nullptr; }));
        // Resuming would take one engine pass; give it many.
        QVERIFY(!waitFor([&] { return m_phone->iscurrentCallPaused() != 1; }, 1500));
        QVERIFY(m_bob->callIn(LinphoneCallPausedByRemote));
    }

    // A second tap on "すぐに転送" while carol's phone still rings for the
    // first: the sheet says the transfer waits and offers neither choice,
    // nothing more is sent (carol is rung once), and the one box says the
    // transfer was done once carol answers.
    void doubleTapBlindTransfer()
    {
        BoxAnswerer boxes;
        TransfereAddressView* picker = blindTransferWaitsForCarol();
        QVERIFY(picker);
        QVERIFY(prop(picker, "transferPending").toBool());
        QCOMPARE(item(picker, "dial_name")->property("text").toString(), QStringLiteral("佐藤一郎へ転送中"));
        QVERIFY(!item(picker, "left_button")->isEnabled());
        QVERIFY(clickOn(picker, "right_button"));
        // As the sheet would call it, were the tap let through.
        picker->slot_transfer(22, "佐藤一郎", "carol", "総務部");
        waitFor([] { return false; }, 400);

        linphone_call_accept(m_carol->callIn(LinphoneCallIncomingReceived));
        QVERIFY(waitFor([&] {
            return m_phone->check_curcall_is_end() && m_carol->callIn(LinphoneCallStreamsRunning) &&
                   m_bob->callIn(LinphoneCallStreamsRunning);
        }, 15000));
        QVERIFY(waitFor([&] { return !boxes.seen.isEmpty(); }));
        waitFor([] { return false; }, 300);
        QCOMPARE(boxes.seen.size(), 1);
        QCOMPARE(boxes.seen.first().text, QStringLiteral("佐藤一郎に転送しました   "));
        QCOMPARE(m_carol->calls().size(), 1);
    }

    // While a blind transfer waits for carol the user can still leave the
    // sheet: another row's sheet is not the pending one and offers neither
    // choice, back leads to the in-call page, which says the transfer waits
    // and shows bob held. Carol refuses: the page offers its controls again
    // and its hold button takes bob off hold; that hold was the transfer
    // button's, and it ends there.
    void refusedTransferFromTheSheet()
    {
        BoxAnswerer boxes;
        OnCallView* page = nullptr;
        TransfereAddressView* picker = blindTransferWaitsForCarol(&page);
        QVERIFY(picker);
        QCOMPARE(item(picker, "dial_name")->property("text").toString(), QStringLiteral("佐藤一郎へ転送中"));
        QVERIFY(!item(picker, "right_button")->isEnabled());
        QVERIFY(clickOn(picker, "cancel_select_button"));
        QVERIFY(!item(picker, "transferSheet")->isVisible());
        QVERIFY(clickOn(picker, "row21"));
        QVERIFY(clickOn(picker, "phonePickerTick"));
        QCOMPARE(item(picker, "dial_name")->property("text").toString(), QStringLiteral("加藤京子へ転送"));
        QVERIFY(!item(picker, "left_button")->isEnabled());
        QVERIFY(clickOn(picker, "cancel_select_button"));
        QVERIFY(clickOn(picker, "row22"));
        QCOMPARE(item(picker, "dial_name")->property("text").toString(), QStringLiteral("佐藤一郎へ転送中"));
        QVERIFY(clickOn(picker, "cancel_select_button"));

        QVERIFY(clickOn(picker, "return_button"));
        QVERIFY(waitFor([&] { return currentPage<OnCallView>() == page && prop(page, "transferPending").toBool(); }));
        QVERIFY(QTest::qWaitForWindowExposed(m_main->getPopupWindow()));
        QCOMPARE(item(page, "transferButtonCaption")->property("text").toString(), QStringLiteral("転送中"));
        QVERIFY(!prop(page, "enableButton").toBool());
        QVERIFY(prop(page, "pauseSelected").toBool());
        QVERIFY(item(page, "hangupButton")->isVisible() && item(page, "hangupButton")->isEnabled());
        QVERIFY(m_phone->transferMode());
        QCOMPARE(m_phone->iscurrentCallPaused(), 1);

        linphone_call_decline(m_carol->callIn(LinphoneCallIncomingReceived), LinphoneReasonDeclined);
        QVERIFY(waitFor([&] { return !boxes.seen.isEmpty() && prop(page, "enableButton").toBool(); }, 15000));
        QCOMPARE(boxes.seen.first().text, QStringLiteral("佐藤一郎への転送に失敗しました   "));
        QVERIFY(!prop(page, "transferPending").toBool());
        QCOMPARE(item(page, "transferButtonCaption")->property("text").toString(), QStringLiteral("転送"));
        QVERIFY(prop(page, "pauseSelected").toBool());

        // bob's phone took its own hold off the call once carol refused;
        // what holds bob now is this side's.
        QVERIFY(waitFor([&] { return m_bob->callIn(LinphoneCallPausedByRemote) != nullptr; }));
        click(page, item(page, "pauseButton"));
        QVERIFY(waitFor([&] {
            return m_phone->is_current_call_streams_running() && m_bob->callIn(LinphoneCallStreamsRunning) &&
                   !prop(page, "pauseSelected").toBool();
        }));
        QVERIFY(!m_phone->transferMode());
        QCOMPARE(m_carol->calls().size(), 1);
    }

    // A blind transfer that the far end takes (202, "100 Trying") and then
    // says nothing more of: the user closes the sheet, goes back to the
    // in-call page, which says the transfer waits, and hangs up there; the
    // far end gets the BYE, and no outcome is claimed.
    void pendingTransferLeftAndHungUp()
    {
        BoxAnswerer boxes;
        Sipp sipp;
        QVERIFY(SipBed::callFromSipp(sipp, *m_registrar, "held_refer_no_outcome.xml", {}, 60));
        OnCallView* page = nullptr;
        QVERIFY(waitFor([&] { return (page = currentPage<OnCallView>()) && m_phone->is_incoming_ringing(); }));
        page->slot_answerbutton_click();
        QVERIFY(waitFor([&] { return m_phone->is_current_call_streams_running(); }));
        TransfereAddressView* picker = openPicker(page);
        QVERIFY(picker);
        QVERIFY(clickOn(picker, "row22"));
        QVERIFY(clickOn(picker, "right_button"));
        QVERIFY(waitFor([] {
            return TestEnv::readLog().contains(QStringLiteral("[SipPhone] transfer taken up: the far end calls 佐藤一郎"));
        }));
        QCOMPARE(item(picker, "dial_name")->property("text").toString(), QStringLiteral("佐藤一郎へ転送中"));

        QVERIFY(clickOn(picker, "cancel_select_button"));
        QVERIFY(clickOn(picker, "return_button"));
        QVERIFY(waitFor([&] { return currentPage<OnCallView>() == page && prop(page, "transferPending").toBool(); }));
        QVERIFY(QTest::qWaitForWindowExposed(m_main->getPopupWindow()));
        click(page, item(page, "hangupButton"));
        QVERIFY(waitFor([&] { return !sipp.isRunning(); }, 30000));
        QVERIFY2(sipp.exitCode() == 0, qPrintable(sipp.output()));
        QVERIFY(waitFor([&] { return m_phone->check_curcall_is_end() && !m_main->getPopupWindow()->isVisible(); }));
        waitFor([] { return false; }, 300);
        QVERIFY(boxes.seen.isEmpty());
    }

    // Closing the call window while the transfer waits hangs the call up as
    // any close does: nobody is left on hold behind a closed window.
    void windowClosedWhileTransferPending()
    {
        BoxAnswerer boxes;
        TransfereAddressView* picker = blindTransferWaitsForCarol();
        QVERIFY(picker);
        LinphoneCall* bobsCall = m_bob->calls().first();
        m_main->getPopupWindow()->close();
        QVERIFY(waitFor([&] { return m_phone->check_curcall_is_end() && PeerCore::isOver(bobsCall); }));
        QVERIFY(!m_main->getPopupWindow()->isVisible());
    }

    // A second tap on the attended-transfer page's "転送" once bob has taken
    // the first: the page shows "転送中" and sends nothing more; bob and
    // carol are connected and one box says so.
    void doubleTapAttendedTransfer()
    {
        OnCallView* page = bobCallsAndTalks();
        QVERIFY(page);
        TransfereAddressView* picker = openPicker(page);
        QVERIFY(picker);
        QVERIFY(clickOn(picker, "row22"));
        QVERIFY(clickOn(picker, "left_button"));
        OnTransferView* transfer = nullptr;
        QVERIFY(waitFor([&] { return (transfer = currentPage<OnTransferView>()) && m_phone->is_transfer_talking(); }));
        QVERIFY(QTest::qWaitForWindowExposed(m_main->getPopupWindow()));

        BoxAnswerer boxes;
        click(transfer, item(transfer, "transferButton"));
        QVERIFY(prop(transfer, "transferPending").toBool());
        QCOMPARE(item(transfer, "transferButtonCaption")->property("text").toString(), QStringLiteral("転送中"));
        QVERIFY(waitFor([&] { return m_bob->callIn(LinphoneCallPausing) || m_bob->callIn(LinphoneCallPaused); }));
        click(transfer, item(transfer, "transferButton"));
        transfer->slot_transfer_click();

        QVERIFY(waitFor([&] {
            return m_phone->check_curcall_is_end() && m_bob->callIn(LinphoneCallStreamsRunning) &&
                   m_carol->calls().size() == 2 && linphone_call_get_state(m_carol->lastCall()) == LinphoneCallStreamsRunning;
        }, 15000));
        QVERIFY(waitFor([&] { return !boxes.seen.isEmpty(); }));
        waitFor([] { return false; }, 300);
        QCOMPARE(boxes.seen.size(), 1);
        QCOMPARE(boxes.seen.first().text, QStringLiteral("佐藤一郎に転送しました   "));
        QCOMPARE(m_carol->calls().size(), 2);
    }

    // A consultation call that cannot go out (bob holds the call, so the
    // transfer button held nothing and the call is not on hold here) is
    // said so, as on the dial pad; the sheet stays.
    void consultationThatCannotGoOut()
    {
        OnCallView* page = bobCallsAndTalks();
        QVERIFY(page);
        linphone_call_pause(m_bob->callIn(LinphoneCallStreamsRunning));
        QVERIFY(waitFor([&] { return m_phone->current_call_party().state == LinphoneCallPausedByRemote; }));
        page->slot_transferbutton_click();
        TransfereAddressView* picker = nullptr;
        QVERIFY(waitFor([&] { return (picker = currentPage<TransfereAddressView>()) && picker->contacts()->rowCount() > 0; }));
        QVERIFY(QTest::qWaitForWindowExposed(m_main->getPopupWindow()));
        QVERIFY(clickOn(picker, "row22"));
        BoxAnswerer boxes;
        QVERIFY(clickOn(picker, "left_button"));
        QVERIFY(waitFor([&] { return !boxes.seen.isEmpty(); }));
        QCOMPARE(boxes.seen.first().text, QStringLiteral("発信できませんでした。"));
        QVERIFY(item(picker, "transferSheet")->isVisible());
        QVERIFY(m_carol->calls().isEmpty());
    }
};

VAVEZIZ_TEST_MAIN(TestTransferCalls)
#include "tst_transfercalls.moc"
