#include "app/logger.h"
#include "app/mainwindow.h"
#include "app/platform.h"
#include "settings/settingdata.h"
#include "sip/peercore.h"
#include "sip/registrar.h"
#include "sip/sipbed.h"
#include "sip/sipphone.h"
#include "support/boxanswerer.h"
#include "support/testenv.h"
#include "views/call/dialerview.h"
#include "views/call/oncalldialerview.h"
#include "views/call/oncallview.h"
#include "views/call/popupwindow.h"

#include <QAbstractButton>
#include <QMessageBox>
#include <QQuickItem>
#include <QRegularExpression>
#include <QScreen>
#include <QSettings>
#include <QTimer>

namespace {
using Settings = QMap<QString, QString>;

const Settings kSignedIn{{"Terms_Alert", "true"},        {"ai_account_login", "true"},   {"ai_app_version", "1.1.8"},
                         {"ai_sip_server_addr", "127.0.0.1"}, {"ai_sip_port_number", "5060"},
                         {"ai_sip_account_name", "alice"}, {"ai_sip_account_pw", "secret"},
                         {"ai_outline_phone_number_count", "1"},
                         {"ai_outline_phone_number_0_key", "0501112222"},
                         {"ai_outline_phone_number_0_value", "受付"}};

QString iniPath()
{
    return Platform::localDataLocation() + "/default.ini";
}

void resetStore(const Settings& accounts)
{
    QFile::remove(SettingData::databasePath());
    QFile::remove(iniPath());
    Platform::ensureDataDirs();
    SettingData store;
    store.save_accounts(accounts);
}

QString rootText(QWidget* page, const char* name)
{
    auto* screen = qobject_cast<QQuickWidget*>(page);
    return screen && screen->rootObject() ? screen->rootObject()->property(name).toString() : QString();
}

QString itemText(QWidget* page, const char* objectName)
{
    auto* screen = qobject_cast<QQuickWidget*>(page);
    QObject* item = screen && screen->rootObject() ? screen->rootObject()->findChild<QObject*>(objectName) : nullptr;
    return item ? item->property("text").toString() : QString();
}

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
    std::unique_ptr<MainWindow> m_main;
    SipPhone* m_phone = nullptr;

    bool waitFor(const std::function<bool()>& pred, int ms = 10000)
    {
        return SipBed::waitFor(pred, ms, {m_bob.get()});
    }

    PopupWindow* popup() const { return m_main->getPopupWindow(); }

    template <class Page> Page* currentPage() const
    {
        return popup() ? qobject_cast<Page*>(popup()->currentPage()) : nullptr;
    }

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

private Q_SLOTS:
    void initTestCase()
    {
        QVERIFY(Platform::ensureDataDirs());
        m_logger = std::make_unique<Logger>();
        m_registrar = std::make_unique<Registrar>(QMap<QString, QString>{{"alice", "secret"}, {"bob", "bob-pw"}});
        QVERIFY2(m_registrar->start(), qPrintable(m_registrar->output()));
    }

    void init()
    {
        resetStore(kSignedIn);
        m_bob = std::make_unique<PeerCore>("bob", "bob-pw", TestEnv::root() + "/peer-bob");
        m_bob->registerAt("127.0.0.1:5060");
        m_main = std::make_unique<MainWindow>(m_logger.get());
        m_phone = SipPhone::existingInstance();
        QVERIFY(m_phone);
        QVERIFY(waitFor([&] {
            return m_bob->registrationState() == LinphoneRegistrationOk &&
                   m_phone->get_registration_state() == LinphoneRegistrationOk;
        }));
    }

    void cleanup()
    {
        m_main.reset();
        m_phone = nullptr;
        m_bob.reset();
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
        QVERIFY(waitFor([&] { return rootText(page, "callStatus") == QStringLiteral("着信中"); }));
        QCOMPARE(rootText(page, "mainLabel"), QStringLiteral("bob"));
        // The page tells the engine what it shows and the call's own id,
        // which a consultation call later carries.
        const CallInfo info = m_phone->call_info(m_phone->current_call_key());
        QCOMPARE(info.displayNumber, QStringLiteral("bob"));
        QCOMPARE(info.uniqueId, QStringLiteral("svc-0042"));

        page->slot_answerbutton_click();
        QVERIFY(!(popup()->windowFlags() & Qt::WindowStaysOnTopHint));
        QVERIFY(popup()->isVisible());
        QVERIFY(waitFor([&] { return rootText(page, "callStatus") == QStringLiteral("通話中"); }));
        QVERIFY(waitFor([&] { return m_bob->callIn(LinphoneCallStreamsRunning) != nullptr; }));
        // The hold button shows the engine's hold state, after the hold and
        // again when a transfer page hands the call back.
        page->slot_pausebutton_click();
        QVERIFY(waitFor([&] { return itemText(page, "pauseButton") == QStringLiteral("保留解除"); }));
        page->rootObject()->setProperty("pauseSelected", false);
        emit popup()->signal_callStateUpdate("refresh");
        QCOMPARE(itemText(page, "pauseButton"), QStringLiteral("保留解除"));

        popup()->resize(320, 520);
        m_bob->terminateAll();
        QVERIFY(waitFor([&] { return !popup()->isVisible(); }));
        QSettings ini(iniPath(), QSettings::IniFormat);
        QCOMPARE(ini.value("PopupWindow/W").toInt(), 320);
        QCOMPARE(ini.value("PopupWindow/H").toInt(), 520);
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
    // own, "organization" not at all, the name as the To display name.
    void dialPadCallHeaders_data()
    {
        QTest::addColumn<QString>("accountName");
        QTest::addColumn<bool>("inDirectory");
        QTest::addColumn<QString>("uniqueId");
        QTest::addColumn<QString>("toName");
        QTest::newRow("directory entry") << "alice" << true << "^alice\\d{17}$" << "山田花子";
        QTest::newRow("unknown number, no account name") << "" << false << "^app\\d{17}$" << "不明";
    }

    void dialPadCallHeaders()
    {
        QFETCH(QString, accountName);
        QFETCH(bool, inDirectory);
        SettingData* settings = m_main->getSettingData();
        Settings accounts = settings->get_accounts();
        accounts["ai_sip_account_name"] = accountName;
        settings->save_accounts(accounts);
        if (inDirectory) {
            AddressContact contact;
            contact.id = 5;
            contact.family_name = "山田";
            contact.given_name = "花子";
            contact.phone_numbers = {"0311112222", "bob"};
            contact.sublabel = "営業部";
            contact.category = "staffs";
            settings->m_addressList = {contact};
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

        // Signing out closes the window, which ends the call.
        m_main->handleLogout();
        QVERIFY(!popup()->isVisible());
        QVERIFY(waitFor([&] { return m_bob->callStates().contains(LinphoneCallEnd); }));
    }

    // How a transfer went, told in a box above all windows; a transfer done
    // also ends the transfer mode of the call screens.
    void transferResultBox_data()
    {
        QTest::addColumn<QString>("special");
        QTest::addColumn<int>("icon");
        QTest::addColumn<QString>("title");
        QTest::addColumn<QString>("text");
        QTest::addColumn<bool>("transferMode");
        QTest::newRow("done") << "transfer end" << int(QMessageBox::Information) << "確認"
                              << "加藤 京子に転送しました   " << false;
        QTest::newRow("failed") << "transfer failed" << int(QMessageBox::Warning) << "エラー"
                                << "加藤 京子への転送に失敗しました   " << true;
    }

    void transferResultBox()
    {
        QFETCH(QString, special);
        m_phone->transferMode = true;
        BoxAnswerer boxes;
        emit m_phone->signal_LinphoneCallUpdate({{"message", "加藤 京子"}, {"special_message", special}});
        QTEST(m_phone->transferMode, "transferMode");
        QVERIFY(QTest::qWaitFor([&] { return !boxes.seen.isEmpty(); }, 5000));
        const SeenBox& box = boxes.seen.first();
        QTEST(int(box.icon), "icon");
        QTEST(box.title, "title");
        QTEST(box.text, "text");
        QVERIFY(box.onTop);
        QCOMPARE(box.format, Qt::PlainText); // a name is never read as markup
    }
};

VAVEZIZ_TEST_MAIN(TestCallWindow)
#include "tst_callwindow.moc"
