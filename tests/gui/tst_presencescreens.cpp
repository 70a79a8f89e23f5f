/*
 * Exercises the presence widgets: the StatusBar strip, with its registration text and status pill,
 * and the OnlineStatusView picker. The picker sends a chosen status to the account server and
 * remembers typed statuses and durations in the account settings. Each test builds a Presence, a
 * signed-in AccountFixture whose server echoes the staffOfflineStatus endpoint. It drives the
 * widgets through their slots or with the mouse and keyboard, then checks requests sent, stored
 * settings, QML properties, the log and drawn pixels. The namespace helpers read the list model,
 * seed or read the indexed self_define_* keys, find rows and answer row menus. With
 * VAVEZIZ_PICKER_CHILD set, the executable acts as the child process killedRightAfterAddingKeepsIt
 * starts and kills.
 */
#include "app/utility.h"
#include "screentest.h"
#include "settings/settingdata.h"
#include "support/accountfixture.h"
#include "views/presence/onlinestatuslistmodel.h"
#include "views/presence/onlinestatusview.h"
#include "views/presence/statusbar.h"

#include <QCursor>
#include <QMenu>
#include <QPointer>
#include <QScreen>
#include <QProcess>
#include <QTimer>

#include <cstdio>
#include <signal.h>
#include <unistd.h>

using namespace ScreenTest;

namespace {
// Path of the status endpoint; every request the picker or the bar sends goes there, and
// Presence::sent() lists them.
const QString kPresence = AccountServer::api("staffOfflineStatus");
using Steps = std::function<void(OnlineStatusView&)>;

// Local time shifted by seconds, in the form the settings hold end times; endIn(-120) is an end
// two minutes past, endIn(3600) one an hour ahead.
QString endIn(int seconds)
{
    return QDateTime::currentDateTime().addSecs(seconds).toString("yyyy-MM-dd hh:mm:ss");
}

// Reads the "name" role of every row in model order, the role number being looked up by name in
// roleNames().
QStringList rowNames(OnlineStatusView& view)
{
    QStringList out;
    OnlineStatusListModel* m = view.listModel();
    for (int i = 0; i < m->rowCount(); ++i)
        out << m->data(m->index(i), m->roleNames().key("name")).toString();
    return out;
}

QVariant rowValue(OnlineStatusView& view, int row, const QByteArray& role)
{
    OnlineStatusListModel* m = view.listModel();
    return m->data(m->index(row), m->roleNames().key(role));
}

// Writes both lists as the picker stores them, a _count key plus one _0, _1, … key per entry;
// remember(store, {"a", "b"}, {}) sets the name count to 2 and the time count to 0. Keys above a
// new count are left untouched.
void remember(SettingData& store, const QStringList& statuses, const QStringList& durations)
{
    QMap<QString, QString> a = store.get_accounts();
    a["self_define_name_array_count"] = QString::number(statuses.size());
    for (int i = 0; i < statuses.size(); ++i)
        a[QStringLiteral("self_define_name_array_%1").arg(i)] = statuses.at(i);
    a["self_define_time_array_count"] = QString::number(durations.size());
    for (int i = 0; i < durations.size(); ++i)
        a[QStringLiteral("self_define_time_array_%1").arg(i)] = durations.at(i);
    store.save_accounts(a);
}

// Reads entries up to the stored count, so stale keys above it are not returned; a missing or
// unreadable count reads as 0 and gives an empty list.
QStringList remembered(SettingData& store, const QString& prefix)
{
    const QMap<QString, QString> a = store.get_accounts();
    QStringList out;
    for (int i = 0; i < a.value(prefix + "_count").toInt(); ++i)
        out << a.value(prefix + "_" + QString::number(i));
    return out;
}

// The picker as its user sees it: shown at a known place, its list laid out,
// rows replaced by a rebuild gone.
void showPicker(OnlineStatusView& view)
{
    view.show();
    view.move(200, 150);
    QVERIFY(QTest::qWaitForWindowExposed(&view));
    // The short wait lets the QML list lay out its rows before they are located.
    QTest::qWait(50);
}

QQuickItem* rowItem(OnlineStatusView& view, int row, const QString& child = QString())
{
    // Objects awaiting deferred deletion are deleted first, so rows a model rebuild replaced are
    // gone and the "row" + number lookup finds the live one. It returns null if no such row
    // exists, and otherwise the named child inside it when one is asked for.
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    QQuickItem* r = item(&view, "row" + QString::number(row));
    if (!r || child.isEmpty())
        return r;
    return itemIn(r, child);
}

// Text typed as a user would, Japanese included (one key press).
void type(QWidget* view, const QString& text)
{
    // The whole string goes as the text of one key event with no key code, the way input-method
    // text such as Japanese reaches the focused field.
    QTest::sendKeyEvent(QTest::Click, view, Qt::Key_unknown, text, Qt::NoModifier);
}

// What a row menu showed: its entries and where it opened.
struct MenuSeen
{
    bool shown = false;
    QStringList entries;
    // Top-left of the menu in global coordinates, compared with the point where the right click
    // was made.
    QPoint at;
};

// Runs `open`, which may show a row menu and wait in it, and answers the
// menu: a click on its first entry when `choose`, else closing it.
MenuSeen answerMenu(const std::function<void()>& open, bool choose)
{
    MenuSeen seen;
    // open() may wait inside the menu, so the menu is answered from a 20 ms timer that fires in
    // the event loop it runs. The timer stops at the first visible popup, records its entries and
    // position, then clicks the first entry or closes the menu so open() can return.
    QTimer poll;
    poll.setInterval(20);
    QObject::connect(&poll, &QTimer::timeout, [&] {
        auto* menu = qobject_cast<QMenu*>(QApplication::activePopupWidget());
        if (!menu || !menu->isVisible())
            return;
        poll.stop();
        seen.shown = true;
        seen.at = menu->pos();
        for (QAction* a : menu->actions())
            seen.entries << a->text();
        if (choose)
            QTest::mouseClick(menu, Qt::LeftButton, {}, menu->actionGeometry(menu->actions().first()).center());
        else
            menu->close();
    });
    poll.start();
    // If no menu appears, open() returns on its own and shown stays false; the timer stops when it
    // is destroyed at return.
    open();
    return seen;
}

void rightClick(OnlineStatusView& view, int row, QPoint* global = nullptr)
{
    // The click goes to the centre of the row's rectangle in view coordinates; global receives
    // that point mapped to the screen.
    const QPoint at = rectIn(rowItem(view, row)).center();
    if (global)
        *global = view.mapToGlobal(at);
    QTest::mouseClick(&view, Qt::RightButton, {}, at);
}

// In the child of killedRightAfterAddingKeepsIt: types a status and a
// duration into the picker on the parent's settings, says so, and waits to
// be killed.
[[noreturn]] void addTypedStatusAndWait(const QString& parentRoot)
{
    // The child's own root, printed below so the parent can remove it after the kill.
    const QString ownRoot = TestEnv::root();
    // Set before SettingData is built, so the child reads and writes the store in the parent's
    // data directory that the parent reopens.
    qputenv("XDG_DATA_HOME", (parentRoot + "/data").toUtf8());
    SettingData store;
    OnlineStatusView view(nullptr, &store);
    view.viewWillAppear();
    // The last row of each page is the one for typing; on page 0 it opens the name field, on the
    // duration page the time fields.
    view.slot_didselect_row_at(view.listModel()->rowCount() - 1); // カスタマ...
    view.slot_update_custom_name("出張");
    view.slot_didselect_row_at(view.listModel()->rowCount() - 1); // カスタマ...
    view.slot_update_custom_time("90", "分");
    // After ok_click the typed entries must already be stored; the printed line is the parent's
    // cue that this point was reached.
    view.slot_ok_click();
    std::printf("added %s\n", qPrintable(ownRoot));
    std::fflush(stdout);
    // Sleeps in pause() forever, so the process ends only by the parent's SIGKILL, with no orderly
    // exit to write anything late.
    for (;;)
        ::pause();
}

// Per-test environment: a signed-in AccountFixture whose server answers the status endpoint for
// any method.
struct Presence
{
    Presence() : fx(AccountFixture::signedIn())
    {
        // The server keeps what it is told and answers with it.
        fx.server().on("*", kPresence, [](const FixtureRequest& r) {
            const QJsonObject body = r.json();
            return FixtureReply::envelope(
                true, "",
                QJsonObject{{"name", r.method == "DELETE" ? "着信可" : body.value("name").toString()},
                            {"start_at", "2024-05-01 10:00:00"},
                            {"end_at", endIn(3600)}});
        });
    }
    // Writes a status and its end straight into the account settings as if the server had answered
    // them; widgets see it when their update slot next runs.
    void setStatus(const QString& name, const QString& end)
    {
        QMap<QString, QString> a = fx.store().get_accounts();
        a["ai_status_name"] = name;
        a["ai_status_end_time"] = end;
        fx.store().save_accounts(a);
    }
    // Every request recorded at the status endpoint, in the order received.
    QList<FixtureRequest> sent() { return fx.server().requests(kPresence); }
    AccountFixture fx;
};
} // namespace

// Lets the step lambdas travel through a QTest data column.
Q_DECLARE_METATYPE(Steps)

class TestPresenceScreens : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    void initTestCase()
    {
        // In the child started by killedRightAfterAddingKeepsIt this call never returns; the
        // variable holds the parent's root.
        if (qEnvironmentVariableIsSet("VAVEZIZ_PICKER_CHILD"))
            addTypedStatusAndWait(qEnvironmentVariable("VAVEZIZ_PICKER_CHILD"));
        AccountFixture::pki();
        withoutEngine();
        // Several tests read the log, so a logger must be in place.
        QVERIFY(TestEnv::useLogger());
    }

    void registrationText_data()
    {
        QTest::addColumn<int>("state");
        QTest::addColumn<QString>("userId");
        QTest::addColumn<QString>("text");
        QTest::newRow("connecting") << 1 << "" << "接続中";
        // For states 2 and 4 the user id goes in front of the text; state 3's row carries no id.
        QTest::newRow("connected, user id first") << 2 << "1001" << "1001接続済み";
        QTest::newRow("cleared") << 3 << "" << "接続されていません";
        QTest::newRow("failed") << 4 << "1001" << "1001接続に失敗しました";
        // An unknown state leaves only the user id as the text.
        QTest::newRow("unknown state") << 9 << "1001" << "1001";
    }

    void registrationText()
    {
        QFETCH(int, state);
        QFETCH(QString, userId);
        QFETCH(QString, text);
        Presence p;
        StatusBar bar(nullptr, &p.fx.store());
        bar.slot_registration_state(state, userId);
        QCOMPARE(prop(&bar, "registerString").toString(), text);
        // registerMode holds the state number as given, even an unknown one.
        QCOMPARE(prop(&bar, "registerMode").toInt(), state);
    }

    // Available, preset and typed statuses; every busy one is watched.
    void presenceShownAndWatched_data()
    {
        QTest::addColumn<QString>("name");
        QTest::addColumn<int>("mode");
        // The mode follows the name: 0 for 着信可, 1 for a preset, 2 for anything else, an empty name
        // included.
        QTest::newRow("available") << "着信可" << 0;
        QTest::newRow("preset") << "会議中" << 1;
        QTest::newRow("typed") << "出張中" << 2;
        QTest::newRow("empty counts as typed") << "" << 2;
    }

    void presenceShownAndWatched()
    {
        QFETCH(QString, name);
        QFETCH(int, mode);
        Presence p;
        StatusBar bar(nullptr, &p.fx.store());
        p.setStatus(name, endIn(600));
        bar.slot_onlinestatus_update();
        QCOMPARE(prop(&bar, "statusString").toString(), name);
        QCOMPARE(prop(&bar, "statusMode").toInt(), mode);
        // The expiry timer exists only for a busy status, a mode other than 0, and runs once a
        // minute (60000 ms).
        QTimer* timer = bar.findChild<QTimer*>("expiryTimer");
        QCOMPARE(timer != nullptr, mode != 0);
        if (timer)
            QCOMPARE(timer->interval(), 60000);
    }

    // A busy status whose end has passed is cleared on the server at the
    // next check; the server's answer brings "着信可" back. A status whose
    // end is missing or unreadable is kept as the server holds it, and said
    // so in the log: nothing says it is over.
    void expiryClearsOnServer_data()
    {
        QTest::addColumn<QString>("end");
        QTest::addColumn<bool>("cleared");
        QTest::addColumn<bool>("watched");
        QTest::newRow("ended") << endIn(-120) << true << true;
        QTest::newRow("still running") << endIn(3600) << false << true;
        // With no end, or one that cannot be read, there is nothing to watch: no timer exists, yet
        // the status is kept.
        QTest::newRow("no end time") << "" << false << false;
        QTest::newRow("unreadable end time") << "tomorrow\n" << false << false;
    }

    void expiryClearsOnServer()
    {
        QFETCH(QString, end);
        QFETCH(bool, cleared);
        QFETCH(bool, watched);
        Presence p;
        StatusBar bar(nullptr, &p.fx.store());
        p.setStatus("会議中", end);
        bar.slot_onlinestatus_update();
        QCOMPARE(bar.findChild<QTimer*>("expiryTimer") != nullptr, watched);
        // Runs the check directly instead of waiting a minute for the timer.
        bar.slot_ontimer_fired();
        if (!cleared) {
            // A short wait shows that no request goes out later either.
            QTest::qWait(100);
            QVERIFY(p.sent().isEmpty());
            QCOMPARE(bar.findChild<QTimer*>("expiryTimer") != nullptr, watched);
            QCOMPARE(prop(&bar, "statusString").toString(), QStringLiteral("会議中"));
            // The end is logged through Utility::logSafe, so the newline of the unreadable row
            // cannot split the line; the line is expected only when no timer was made.
            QCOMPARE(TestEnv::readLog().contains("[StatusBar] status kept, its end time is unreadable: \"" +
                                                 Utility::logSafe(end) + "\""),
                     !watched);
            return;
        }
        // The clear is a DELETE; the server's echo of 着信可 brings mode 0, and the timer is removed
        // through deferred deletion, hence the flush before looking for it.
        QVERIFY(p.fx.server().waitForRequests(kPresence, 1, 5000));
        QCOMPARE(p.sent().first().method, QByteArray("DELETE"));
        QVERIFY(TestEnv::waitFor([&] { return prop(&bar, "statusString").toString() == "着信可"; }, 5000));
        QCOMPARE(prop(&bar, "statusMode").toInt(), 0);
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
        QVERIFY(!bar.findChild<QTimer*>("expiryTimer"));
    }

    // A clear the server did not take is sent again at the next check, until
    // the server's answer brings "着信可".
    void failedClearIsRetried()
    {
        Presence p;
        // The next DELETE is answered with 500 "busy"; later ones reach the echoing handler
        // registered by Presence.
        p.fx.server().enqueue("DELETE", kPresence, FixtureReply::raw(500, "busy"));
        StatusBar bar(nullptr, &p.fx.store());
        p.setStatus("会議中", endIn(-120));
        bar.slot_onlinestatus_update();
        bar.slot_ontimer_fired();
        // Still watched once the clear is sent: nothing has confirmed it yet.
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
        // QPointer turns null once the timer is deleted, which the end of the test relies on.
        QPointer<QTimer> timer = bar.findChild<QTimer*>("expiryTimer");
        QVERIFY(timer && timer->isActive());
        timer->start(20); // the next checks come at once rather than every minute
        QVERIFY(TestEnv::waitFor([&] { return prop(&bar, "statusString").toString() == "着信可"; }, 5000));
        // At least the failed DELETE and the one that succeeded; no other method may appear.
        QVERIFY(p.sent().size() >= 2);
        for (const FixtureRequest& r : p.sent())
            QCOMPARE(r.method, QByteArray("DELETE"));
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
        QVERIFY(!timer);
    }

    // The pill opens the picker; sign-out hides it; the next click shows it again.
    void pillOpensPicker()
    {
        Presence p;
        StatusBar bar(nullptr, &p.fx.store());
        bar.hideOnlineStatusView(); // never opened: nothing to hide
        QVERIFY(!bar.onlineStatusView());
        bar.slot_onlinestatus_click();
        QVERIFY(bar.onlineStatusView());
        QVERIFY(bar.onlineStatusView()->isVisible());
        bar.hideOnlineStatusView();
        QVERIFY(!bar.onlineStatusView()->isVisible());
        bar.slot_onlinestatus_click();
        QVERIFY(bar.onlineStatusView()->isVisible());
        // Opened again after being hidden, the picker starts on its first page.
        QCOMPARE(bar.onlineStatusView()->pageLevel(), 0);
    }

    void pickerSendsChoice_data()
    {
        QTest::addColumn<Steps>("steps");
        QTest::addColumn<QByteArray>("method");
        QTest::addColumn<QString>("name");
        QTest::addColumn<QString>("duration");
        // Row 0, 着信可, clears at once with a DELETE and no body to compare.
        QTest::newRow("available clears") << Steps([](OnlineStatusView& v) { v.slot_didselect_row_at(0); })
                                          << QByteArray("DELETE") << "" << "";
        // Choosing a preset row itself sends it for a day: 1440 minutes.
        QTest::newRow("preset for a day") << Steps([](OnlineStatusView& v) { v.slot_didselect_row_at(1); })
                                          << QByteArray("PATCH") << "対応中" << "1440";
        QTest::newRow("preset with a duration") << Steps([](OnlineStatusView& v) {
            // Opens the duration page for status row 2; there row 0 is the status and rows 1-5 the
            // preset durations, so row 3 is 2時間, 120 minutes, sent on OK.
            v.slot_didselect_detail_row_at(2);
            v.slot_didselect_row_at(3); // 2時間
            v.slot_ok_click();
        }) << QByteArray("PATCH") << "会議中" << "120";
        QTest::newRow("typed status") << Steps([](OnlineStatusView& v) {
            // With no remembered entries the typing row on page 0 is 5; after the name the
            // duration page follows, where row 2 is 1時間, 60 minutes.
            v.slot_didselect_row_at(5); // カスタマ...
            v.slot_update_custom_name("出張");
            v.slot_didselect_row_at(2); // 1時間
            v.slot_ok_click();
        }) << QByteArray("PATCH") << "出張" << "60";
        QTest::newRow("typed minutes") << Steps([](OnlineStatusView& v) {
            // On the duration page of status row 4 the typing row is 6; 45 分 sends 45.
            v.slot_didselect_detail_row_at(4);
            v.slot_didselect_row_at(6); // カスタマ...
            v.slot_update_custom_time("45", "分");
            v.slot_ok_click();
        }) << QByteArray("PATCH") << "休憩中" << "45";
        QTest::newRow("typed days") << Steps([](OnlineStatusView& v) {
            v.slot_didselect_detail_row_at(4);
            v.slot_didselect_row_at(6);
            // 3 日 is 3 × 1440 = 4320 minutes.
            v.slot_update_custom_time("3", "日");
            v.slot_ok_click();
        }) << QByteArray("PATCH") << "休憩中" << "4320";
        QTest::newRow("zero minutes is no duration") << Steps([](OnlineStatusView& v) {
            v.slot_didselect_detail_row_at(4);
            v.slot_didselect_row_at(6);
            // Zero is refused: no OK button, so nothing is sent or remembered.
            v.slot_update_custom_time("0", "分");
            v.slot_ok_click();
        }) << QByteArray() << "" << "";
        QTest::newRow("minutes beyond what the service takes") << Steps([](OnlineStatusView& v) {
            v.slot_didselect_detail_row_at(4);
            v.slot_didselect_row_at(6);
            // 1491309 × 1440 = 2,147,484,960 minutes, just over 2^31 = 2,147,483,648, while
            // 1491308 days would still fit.
            v.slot_update_custom_time("1491309", "日"); // over 2^31 minutes
            QCOMPARE(prop(&v, "time_error").toString(), QStringLiteral("入力できる時間の上限を超えています。"));
            v.slot_ok_click();
        }) << QByteArray() << "" << "";
        QTest::newRow("blank typed status") << Steps([](OnlineStatusView& v) {
            v.slot_didselect_row_at(5);
            // A name of spaces only is refused.
            v.slot_update_custom_name("  ");
            v.slot_didselect_row_at(2);
            v.slot_ok_click();
        }) << QByteArray() << "" << "";
        QTest::newRow("the row's own text typed as a status") << Steps([](OnlineStatusView& v) {
            v.slot_didselect_row_at(5);
            // The typing row's own text is refused as a name too.
            v.slot_update_custom_name("カスタマ...");
            v.slot_didselect_row_at(2);
            v.slot_ok_click();
        }) << QByteArray() << "" << "";
        QTest::newRow("back drops the typed status") << Steps([](OnlineStatusView& v) {
            v.slot_didselect_row_at(5);
            v.slot_update_custom_name("出張");
            // Back drops the typed name, so row 2 afterwards is the preset 会議中 on page 0, sent for
            // a day.
            v.slot_prev_click();
            v.slot_didselect_row_at(2); // 会議中, for a day
        }) << QByteArray("PATCH") << "会議中" << "1440";
    }

    void pickerSendsChoice()
    {
        QFETCH(Steps, steps);
        QFETCH(QByteArray, method);
        QFETCH(QString, name);
        QFETCH(QString, duration);
        Presence p;
        OnlineStatusView view(nullptr, &p.fx.store());
        // Loads the rows from the store; every test calls it before touching the model.
        view.viewWillAppear();
        view.show();
        steps(view);
        // A refused choice sends nothing, leaves the picker open without an OK button, and writes
        // neither list count (a missing count reads as "0").
        if (method.isEmpty()) {
            QTest::qWait(100);
            QVERIFY(p.sent().isEmpty());
            QVERIFY(view.isVisible());
            QVERIFY(!prop(&view, "showOKButton").toBool());
            QCOMPARE(p.fx.store().get_accounts().value("self_define_name_array_count", "0"), QStringLiteral("0"));
            QCOMPARE(p.fx.store().get_accounts().value("self_define_time_array_count", "0"), QStringLiteral("0"));
            return;
        }
        QVERIFY(p.fx.server().waitForRequests(kPresence, 1, 5000));
        const FixtureRequest r = p.sent().first();
        QCOMPARE(r.method, method);
        if (method == "PATCH")
            QCOMPARE(r.body, QJsonDocument(QJsonObject{{"duration", duration}, {"name", name}}).toJson(QJsonDocument::Compact));
        QVERIFY(!view.isVisible());
        // A sent choice closes the picker; the stored status follows once the echo is handled, 着信可
        // for a clear.
        QVERIFY(TestEnv::waitFor([&] { return p.fx.store().get_accounts().value("ai_status_name") == (name.isEmpty() ? "着信可" : name); }, 5000));
    }

    // Typed statuses and durations are offered again, five of each, the
    // oldest going first; they are kept in the account settings.
    void typedEntriesRemembered()
    {
        Presence p;
        QMap<QString, QString> a = p.fx.store().get_accounts();
        // Five remembered names put 用件0-4 at rows 5-9 and the typing row at 10.
        a["self_define_name_array_count"] = "5";
        for (int i = 0; i < 5; ++i)
            a[QStringLiteral("self_define_name_array_%1").arg(i)] = QStringLiteral("用件%1").arg(i);
        p.fx.store().save_accounts(a);
        {
            OnlineStatusView view(nullptr, &p.fx.store());
            view.viewWillAppear();
            view.slot_didselect_row_at(10); // カスタマ...
            view.slot_update_custom_name("出張");
            // On the duration page, with no remembered duration, the typing row is 6.
            view.slot_didselect_row_at(6); // カスタマ...
            view.slot_update_custom_time("90", "分");
            QVERIFY(prop(&view, "showOKButton").toBool());
            view.slot_ok_click();
        }
        const QMap<QString, QString> stored = p.fx.store().get_accounts();
        // A sixth name pushes out the oldest: 用件0 goes, 用件1 moves to index 0, 出張 takes index 4,
        // and the count stays 5.
        QCOMPARE(stored.value("self_define_name_array_count"), QStringLiteral("5"));
        QCOMPARE(stored.value("self_define_name_array_0"), QStringLiteral("用件1"));
        QCOMPARE(stored.value("self_define_name_array_4"), QStringLiteral("出張"));
        QCOMPARE(stored.value("self_define_time_array_count"), QStringLiteral("1"));
        QCOMPARE(stored.value("self_define_time_array_0"), QStringLiteral("90分"));

        OnlineStatusView again(nullptr, &p.fx.store());
        again.viewWillAppear();
        // A new picker lists them in stored order between the presets and the typing row.
        QCOMPARE(rowNames(again), (QStringList{"着信可", "対応中", "会議中", "外出中", "休憩中", "用件1", "用件2", "用件3",
                                               "用件4", "出張", "カスタマ..."}));
        // Row 9, the newest typed name, is drawn with the grey dot image.
        QVERIFY(rowValue(again, 9, "light_Image").toString().contains("grey"));
        again.slot_didselect_detail_row_at(1);
        // The remembered 90分 follows the preset durations.
        QCOMPARE(rowNames(again), (QStringList{"対応中", "30分", "1時間", "2時間", "4時間", "8時間", "90分", "カスタマ..."}));
    }

    // A damaged store: a count the stored entries cannot back opens the
    // picker with the entries really there, logged once (the next save heals
    // the count); an unreadable or negative one offers none. A sound count
    // reads exactly its entries, stale ones above it staying unoffered.
    void damagedCountsOpenThePicker_data()
    {
        QTest::addColumn<QString>("count");
        QTest::addColumn<QStringList>("offered");
        QTest::addColumn<QString>("logged");
        // With three names stored, a count above three is cut to them and logged with the count
        // found; a negative or non-numeric count offers none; count 2 offers 用件0 and 用件1 and
        // leaves 用件2 stored but unoffered.
        const QString cut = "self_define_name_array_count %1 cut to the 3 entries stored";
        QTest::newRow("far above the entries") << "100000" << QStringList{"用件0", "用件1", "用件2"} << cut.arg(100000);
        QTest::newRow("one above the entries") << "4" << QStringList{"用件0", "用件1", "用件2"} << cut.arg(4);
        QTest::newRow("negative") << "-3" << QStringList{} << "unreadable self_define_name_array_count: -3";
        QTest::newRow("not a number") << "x1" << QStringList{} << "unreadable self_define_name_array_count: x1";
        QTest::newRow("sound, stale entries above") << "2" << QStringList{"用件0", "用件1"} << "";
    }

    void damagedCountsOpenThePicker()
    {
        QFETCH(QString, count);
        QFETCH(QStringList, offered);
        QFETCH(QString, logged);
        Presence p;
        remember(p.fx.store(), {"用件0", "用件1", "用件2"}, {"90分"});
        QMap<QString, QString> a = p.fx.store().get_accounts();
        a["self_define_name_array_count"] = count;
        p.fx.store().save_accounts(a);
        const QStringList presets{"着信可", "対応中", "会議中", "外出中", "休憩中"};
        // Opened twice, yet the log line below must appear once over both openings.
        for (int opened = 0; opened < 2; ++opened) {
            OnlineStatusView view(nullptr, &p.fx.store());
            view.viewWillAppear();
            showPicker(view);
            QCOMPARE(rowNames(view), presets + offered + QStringList{"カスタマ..."});
            view.slot_didselect_detail_row_at(1);
            QCOMPARE(rowNames(view), (QStringList{"対応中", "30分", "1時間", "2時間", "4時間", "8時間", "90分", "カスタマ..."}));
        }
        if (!logged.isEmpty())
            QCOMPARE(TestEnv::readLog().count("[OnlineStatusView] " + logged), 1);
        // The time count was left intact, so its list must read without complaint.
        QVERIFY(!TestEnv::readLog().contains("[OnlineStatusView] unreadable self_define_time_array_count"));
    }

    // After a Delete on the duration page, the check mark and what "完了"
    // sends stay one: the checked duration when it is still listed (its row
    // may have moved), nothing when it was the one deleted.
    void deleteKeepsCheckAndChoiceTogether_data()
    {
        QTest::addColumn<QString>("deleted");
        QTest::addColumn<QString>("checked");
        QTest::addColumn<QString>("minutes");
        // Deleting 90分 moves the checked 3日 up a row yet it stays checked and 4320 (3 × 1440) is
        // sent; deleting 3日 itself leaves nothing checked and no OK button.
        QTest::newRow("a row above the checked one") << "90分" << "3日" << "4320";
        QTest::newRow("the checked row") << "3日" << "" << "";
    }

    void deleteKeepsCheckAndChoiceTogether()
    {
        QFETCH(QString, deleted);
        QFETCH(QString, checked);
        QFETCH(QString, minutes);
        Presence p;
        remember(p.fx.store(), {}, {"90分", "3日"});
        OnlineStatusView view(nullptr, &p.fx.store());
        view.viewWillAppear();
        showPicker(view);
        view.slot_didselect_detail_row_at(2); // 会議中
        // Rows are found by name, since deleting shifts them.
        view.slot_didselect_row_at(int(rowNames(view).indexOf("3日")));
        QVERIFY(prop(&view, "showOKButton").toBool());
        const int row = int(rowNames(view).indexOf(deleted));
        // slot_popmenu_row_at opens the row's menu at the given point; choosing its first entry
        // deletes the row.
        QVERIFY(answerMenu([&] { view.slot_popmenu_row_at(row, QPoint(300, 300)); }, true).shown);
        QVERIFY(!rowNames(view).contains(deleted));

        QString shownChecked;
        // The checked row is read from the model's ischeck role, the last checked row winning.
        for (int i = 0; i < view.listModel()->rowCount(); ++i)
            if (rowValue(view, i, "ischeck").toBool())
                shownChecked = rowNames(view).at(i);
        QCOMPARE(shownChecked, checked);
        QCOMPARE(prop(&view, "showOKButton").toBool(), !minutes.isEmpty());
        view.slot_ok_click();
        if (minutes.isEmpty()) {
            QTest::qWait(100);
            QVERIFY(p.sent().isEmpty());
            QVERIFY(view.isVisible());
            return;
        }
        QVERIFY(p.fx.server().waitForRequests(kPresence, 1, 5000));
        QCOMPARE(p.sent().first().body,
                 QJsonDocument(QJsonObject{{"duration", minutes}, {"name", "会議中"}}).toJson(QJsonDocument::Compact));
    }

    // A typed status is written to the log escaped: it cannot start a line
    // of its own.
    void typedStatusLoggedEscaped()
    {
        Presence p;
        OnlineStatusView view(nullptr, &p.fx.store());
        view.viewWillAppear();
        view.slot_didselect_row_at(5); // カスタマ...
        // The name holds a newline followed by text shaped like the start of a log line.
        view.slot_update_custom_name("出張\n[2030-01-01 00:00:00] forged");
        view.slot_didselect_row_at(2); // 1時間
        view.slot_ok_click();
        QVERIFY(p.fx.server().waitForRequests(kPresence, 1, 5000));
        const QString log = TestEnv::readLog();
        // The log must hold the newline written as a backslash and n, followed by :1時間, and never
        // the raw newline before the bracket.
        QVERIFY2(log.contains("[OnlineStatusView] setupStatus 出張\\n[2030-01-01 00:00:00] forged:1時間"),
                 qPrintable(log));
        QVERIFY(!log.contains("\n[2030-01-01 00:00:00] forged"));
    }

    // The picker opens centred on the mouse pointer, and stays on the screen
    // when the pointer is near its edge.
    void pickerPlacedAtPointer()
    {
        Presence p;
        StatusBar bar(nullptr, &p.fx.store());
        const QRect area = QGuiApplication::primaryScreen()->availableGeometry();
        QCursor::setPos(area.center());
        bar.slot_onlinestatus_click();
        OnlineStatusView* view = bar.onlineStatusView();
        // The picker is 270 × 480, so centring on the pointer puts its top-left at the pointer
        // minus (135, 240).
        QCOMPARE(view->size(), QSize(270, 480));
        QCOMPARE(view->pos(), area.center() - QPoint(135, 240));
        view->close();
        QCursor::setPos(area.topLeft() + QPoint(5, 5));
        bar.slot_onlinestatus_click();
        // Near the top-left corner the position is clamped to the area's corner.
        QCOMPARE(view->pos(), area.topLeft());
        view->close();
        QCursor::setPos(area.bottomRight() - QPoint(5, 5));
        bar.slot_onlinestatus_click();
        // Near the bottom-right the last pixel lands on the area's last pixel; QRect::bottomRight
        // is inclusive, hence 269 and 479 rather than 270 and 480.
        QCOMPARE(view->pos(), area.bottomRight() - QPoint(269, 479));
    }

    // The status the server holds shows when it ends, on the status list only.
    void activeStatusShowsItsEnd()
    {
        Presence p;
        p.setStatus("会議中", "2024-12-24 18:30:00");
        OnlineStatusView view(nullptr, &p.fx.store());
        view.viewWillAppear();
        // Row 2 is 会議中, the active status, so it shows its end as month-day and time; other rows
        // show nothing.
        QCOMPARE(rowValue(view, 2, "status").toString(), QStringLiteral("12-24 18:30に終了します"));
        QCOMPARE(rowValue(view, 1, "status").toString(), QString());
        // On the duration page the status row (0) shows no end, and the back button is offered.
        view.slot_didselect_detail_row_at(2);
        QCOMPARE(rowValue(view, 0, "status").toString(), QString());
        QVERIFY(prop(&view, "showPrevButton").toBool());
    }
    // A right click on a remembered status or duration offers "Delete" where
    // the pointer is; the entry goes at once, from the list and from the
    // settings, and stays gone in the next picker.
    void deleteMenuRemovesChosenEntry()
    {
        Presence p;
        remember(p.fx.store(), {"用件1", "用件2", "用件3"}, {"90分", "3日"});
        const QStringList presets{"着信可", "対応中", "会議中", "外出中", "休憩中"};
        {
            OnlineStatusView view(nullptr, &p.fx.store());
            view.viewWillAppear();
            showPicker(view);
            QPoint global;
            // Row 6 is 用件2 (presets 0-4, 用件1 at 5); the menu must open where the click was, in
            // global coordinates.
            const MenuSeen seen = answerMenu([&] { rightClick(view, 6, &global); }, true);
            QVERIFY(seen.shown);
            QCOMPARE(seen.entries, QStringList{"Delete"});
            QCOMPARE(seen.at, global);
            QCOMPARE(rowNames(view), presets + QStringList({"用件1", "用件3", "カスタマ..."}));
            QCOMPARE(remembered(p.fx.store(), "self_define_name_array"), (QStringList{"用件1", "用件3"}));
            // A deletion keeps the picker on the page it was on.
            QCOMPARE(view.pageLevel(), 0);

            view.slot_didselect_detail_row_at(1);
            QTest::qWait(50);
            // On the duration page of 対応中, row 6 is 90分, the first remembered duration.
            QVERIFY(answerMenu([&] { rightClick(view, 6); }, true).shown); // 90分
            QCOMPARE(rowNames(view),
                     (QStringList{"対応中", "30分", "1時間", "2時間", "4時間", "8時間", "3日", "カスタマ..."}));
            QCOMPARE(remembered(p.fx.store(), "self_define_time_array"), QStringList{"3日"});
            QCOMPARE(view.pageLevel(), 1);
        }
        OnlineStatusView again(nullptr, &p.fx.store());
        again.viewWillAppear();
        // The deletion was saved: a fresh picker no longer offers 用件2.
        QCOMPARE(rowNames(again), presets + QStringList({"用件1", "用件3", "カスタマ..."}));
    }

    // Presets, the active status, the "カスタマ..." rows and the typed
    // duration page offer no menu.
    void menuOnlyOnRememberedRows_data()
    {
        QTest::addColumn<int>("page");
        QTest::addColumn<QList<int>>("withMenu");
        // Page 0: presets 0-4, 用件1-3 at 5-7 (用件3 active), カスタマ... 8.
        QTest::newRow("statuses") << 0 << QList<int>{5, 6};
        // Page 1: the status, presets 1-5, 90分 and 3日 at 6-7, カスタマ... 8.
        QTest::newRow("durations") << 1 << QList<int>{6, 7};
        // The typed duration page offers no menu at all.
        QTest::newRow("typed duration") << 2 << QList<int>{};
    }

    void menuOnlyOnRememberedRows()
    {
        QFETCH(int, page);
        QFETCH(QList<int>, withMenu);
        Presence p;
        remember(p.fx.store(), {"用件1", "用件2", "用件3"}, {"90分", "3日"});
        // 用件3 becomes the active status, so its row gets no menu either.
        p.setStatus("用件3", endIn(600));
        OnlineStatusView view(nullptr, &p.fx.store());
        view.viewWillAppear();
        if (page >= 1)
            view.slot_didselect_detail_row_at(1);
        if (page == 2)
            view.slot_didselect_row_at(view.listModel()->rowCount() - 1);
        QCOMPARE(view.pageLevel(), page);
        QList<int> shown;
        // Rows -1 and rowCount, one past each end, are tried too and must show nothing.
        for (int row = -1; row <= view.listModel()->rowCount(); ++row)
            if (answerMenu([&] { view.slot_popmenu_row_at(row, QPoint(300, 300)); }, false).shown)
                shown << row;
        QCOMPARE(shown, withMenu);
        // Every menu was closed unanswered, so nothing was deleted.
        QCOMPARE(remembered(p.fx.store(), "self_define_name_array").size(), 3);
    }

    // A typed status is in the settings as soon as "完了" is clicked: a kill
    // right afterwards loses nothing.
    void killedRightAfterAddingKeepsIt()
    {
        TestEnv::freshStore(); // the child writes this test's settings
        QProcess child;
        QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
        // The child finds the parent's root here and runs offscreen.
        env.insert("VAVEZIZ_PICKER_CHILD", TestEnv::root());
        env.insert("QT_QPA_PLATFORM", "offscreen");
        child.setProcessEnvironment(env);
        TestEnv::tieToThisProcess(child);
        child.setProcessChannelMode(QProcess::ForwardedErrorChannel);
        // Names one test function; the child never reaches it, since its initTestCase turns into
        // addTypedStatusAndWait.
        child.start(QCoreApplication::applicationFilePath(), {"registrationText"});
        QVERIFY(child.waitForStarted(10000));
        QByteArray said;
        // Gives the index where the path on the child's "added" line starts, 7 characters after
        // the newline before it, or -1 until a newline ends that line; for "…\nadded /x\n" it
        // points at the '/'.
        const auto added = [&] {
            const int at = said.indexOf("\nadded ");
            return at >= 0 && said.indexOf('\n', at + 1) > at ? at + 7 : -1;
        };
        // Reads output until that line is complete or the child ends, for up to 30 s.
        QVERIFY(TestEnv::waitFor([&] {
            said += child.readAllStandardOutput();
            return added() >= 0 || child.state() == QProcess::NotRunning;
        }, 30000));
        ::kill(child.processId(), SIGKILL);
        QVERIFY(child.waitForFinished(5000));
        QVERIFY2(added() >= 0, said.constData());
        const QByteArray ownHome = said.mid(added(), said.indexOf('\n', added()) - added());
        // Removes the child's own root, read from its line.
        QDir(QString::fromLocal8Bit(ownHome)).removeRecursively(); // the child's own home

        SettingData reopened;
        // A new SettingData on the parent's store must read exactly the typed entries.
        QCOMPARE(remembered(reopened, "self_define_name_array"), QStringList{"出張"});
        QCOMPARE(remembered(reopened, "self_define_time_array"), QStringList{"90分"});
    }

    // The picker as drawn, in both appearances, with preset, remembered and
    // typed rows, and its fields used with the mouse and the keyboard.
    void pickerDrawn_data()
    {
        QTest::addColumn<bool>("dark");
        QTest::addColumn<QColor>("window");
        QTest::addColumn<QColor>("titleBar");
        QTest::addColumn<QColor>("row");
        QTest::addColumn<QColor>("section");
        QTest::addColumn<QColor>("line");
        QTest::addColumn<QColor>("field");
        QTest::addColumn<QColor>("text");
        QTest::addColumn<QColor>("faint");
        QTest::addColumn<QColor>("accent");
        QTest::addColumn<QColor>("icon");
        QTest::newRow("light") << false << QColor("#fbfbfb") << QColor("#655CD0") << QColor("#FFFFFF")
                               << QColor("#fbfbfb") << QColor("#e1e1e1") << QColor("#ebebeb") << QColor("#333333")
                               << QColor("#999999") << QColor("#655CD0") << QColor("#999999");
        QTest::newRow("dark") << true << QColor("#161d31") << QColor("#7367f0") << QColor("#283046")
                              << QColor("#151D32") << QColor("#3B4253") << QColor("#3F4860") << QColor("#B4B7BD")
                              << QColor("#676D7D") << QColor("#7367F0") << QColor("#B4B7BD");
    }

    void pickerDrawn()
    {
        QFETCH(bool, dark);
        QFETCH(QColor, window);
        QFETCH(QColor, titleBar);
        QFETCH(QColor, row);
        QFETCH(QColor, section);
        QFETCH(QColor, line);
        QFETCH(QColor, field);
        QFETCH(QColor, text);
        QFETCH(QColor, faint);
        QFETCH(QColor, accent);
        QFETCH(QColor, icon);
        // The appearance is read from VAVEZIZ_APPEARANCE when the widgets are built, so it is set
        // before and removed once the picker shows.
        qputenv("VAVEZIZ_APPEARANCE", dark ? "dark" : "light");
        Presence p;
        remember(p.fx.store(), {"出張中"}, {"90分"});
        p.setStatus("会議中", "2030-12-24 18:30:00");
        OnlineStatusView view(nullptr, &p.fx.store());
        view.viewWillAppear();
        showPicker(view);
        qunsetenv("VAVEZIZ_APPEARANCE");
        QCOMPARE(prop(&view, "darkMode").toBool(), dark);
        const QString set = dark ? "dark" : "light";
        // Counts pixels of a fresh frame inside an item's rectangle within tolerance of a colour.
        const auto ink = [&](QQuickItem* i, const QColor& c, int tolerance = 40) {
            return inkedPixels(view.grabFramebuffer(), rectIn(i), c, tolerance);
        };

        // Page 0: presets, the active status with its end, a remembered one.
        QImage shot = view.grabFramebuffer();
        keep(shot, "picker-statuses-" + set);
        expectAt(shot, {3, 3}, titleBar, "title bar");
        const QRect header = rectIn(item(&view, "section_ステータス"));
        // A 36 px section header lies under a 33 px title bar, so rows of 40 px start at y 69 (33
        // + 36).
        QCOMPARE(header, QRect(0, 33, 270, 36));
        expectAt(shot, {header.right() - 4, header.top() + 4}, section, "section header");
        expectAt(shot, {header.right() - 4, header.bottom()}, line, "section header line");
        const QRect row0 = rectIn(rowItem(view, 0));
        QCOMPARE(row0, QRect(0, 69, 270, 40));
        expectAt(shot, {row0.right() - 4, row0.top() + 4}, row, "row");
        expectAt(shot, {row0.right() - 4, row0.bottom()}, line, "row line");
        expectAt(shot, rectIn(rowItem(view, 0, "item_icon")).center(), QColor("#28C76F"), "available dot");
        expectAt(shot, rectIn(rowItem(view, 1, "item_icon")).center(), QColor("#EA5455"), "preset dot");
        expectAt(shot, rectIn(rowItem(view, 5, "item_icon")).center(), QColor("#A8AAAE"), "remembered dot");
        // Status dots are 8 × 8; row 6, the typing row, has a 14 × 14 icon instead.
        QCOMPARE(rectIn(rowItem(view, 1, "item_icon")).size(), QSize(8, 8));
        QCOMPARE(rectIn(rowItem(view, 6, "item_icon")).size(), QSize(14, 14));
        QVERIFY(ink(rowItem(view, 6, "item_icon"), icon) > 8); // the "type one" icon
        // Row 2 is the active 会議中 and shows its end under its name.
        QVERIFY(rowItem(view, 2, "item_secondary")->isVisible());
        QCOMPARE(rowItem(view, 2, "item_secondary")->property("text").toString(), "12-24 18:30に終了します");
        QVERIFY(ink(rowItem(view, 2, "item_secondary"), faint) > 20);
        // The detail link is hidden on 着信可 (row 0) and the typing row (6) and drawn on the preset
        // row 1.
        QVERIFY(!rowItem(view, 0, "detailLink")->isVisible());
        QVERIFY(!rowItem(view, 6, "detailLink")->isVisible());
        QVERIFY(ink(rowItem(view, 1, "detailLink"), text) > 20);
        // The note box sits 8 px in from each side (8 + 254 + 8 = 270) and ends at y 476, inside
        // the 480 px height.
        QCOMPARE(rectIn(item(&view, "noteBox")), QRect(8, 434, 254, 42));
        expectAt(shot, {9, 435}, window, "note box");
        QVERIFY(ink(item(&view, "note"), text) > 50);

        // Page 1 by the detail link; a duration gets the check mark.
        click(&view, rowItem(view, 1, "detailLink"));
        QTest::qWait(50);
        QCOMPARE(view.pageLevel(), 1);
        click(&view, rowItem(view, 3)); // 2時間
        QTest::qWait(50);
        QVERIFY(rowItem(view, 3, "checkMark")->isVisible());
        QCOMPARE(rectIn(rowItem(view, 3, "checkMark")).size(), QSize(16, 16));
        QVERIFY(ink(rowItem(view, 3, "checkMark"), accent) > 8);
        QVERIFY(ink(item(&view, "prev_button"), QColor("#FFFFFF")) > 8);
        QVERIFY(item(&view, "ok_button")->isVisible());
        keep(view.grabFramebuffer(), "picker-durations-" + set);

        // Back, then a typed status and a typed duration.
        click(&view, item(&view, "prev_button"));
        QTest::qWait(50);
        QCOMPARE(view.pageLevel(), 0);
        // Back on page 0, the typing row is 6.
        click(&view, rowItem(view, 6)); // カスタマ...
        QTest::qWait(50);
        // The name field appears in row 0 of the page that follows.
        QQuickItem* nameBox = rowItem(view, 0, "custom_name_rect");
        QVERIFY(nameBox && nameBox->isVisible());
        shot = view.grabFramebuffer();
        const QRect nb = rectIn(nameBox);
        // It starts 32 px in and ends 8 px from the right edge: 32 + 230 = 262.
        QCOMPARE(nb, QRect(32, 74, 230, 30));
        expectAt(shot, {nb.right() - 3, nb.center().y()}, field, "name box");
        expectAt(shot, {nb.left(), nb.center().y()}, line, "name box border");
        QVERIFY(ink(rowItem(view, 0, "placeholder"), faint) > 10);
        click(&view, rowItem(view, 0, "custom_name_ti"));
        type(&view, "出張");
        QCOMPARE(prop(&view, "custom_name").toString(), "出張");
        QVERIFY(!rowItem(view, 0, "placeholder")->isVisible());

        click(&view, rowItem(view, 7)); // カスタマ... of the durations
        QTest::qWait(50);
        QCOMPARE(view.pageLevel(), 2);
        QQuickItem* numberBox = rowItem(view, 1, "custom_time_rect1");
        QQuickItem* unitBox = rowItem(view, 1, "custom_time_combo");
        QVERIFY(numberBox && unitBox);
        // Number and unit boxes share row 1: 32 + 120 = 152, a 10 px gap, then 162 + 100 = 262.
        QCOMPARE(rectIn(numberBox), QRect(32, 150, 120, 30));
        QCOMPARE(rectIn(unitBox), QRect(162, 150, 100, 30));
        shot = view.grabFramebuffer();
        keep(shot, "picker-typed-" + set);
        expectAt(shot, {rectIn(numberBox).right() - 3, rectIn(numberBox).center().y()}, field, "number box");
        expectAt(shot, {rectIn(unitBox).left() + 3, rectIn(unitBox).top() + 3}, field, "unit box");
        QVERIFY(ink(rowItem(view, 1, "custom_time_comboIndicator"), text) > 4);

        // Digits only; nothing of 0 minutes; the unit from its pop-up.
        click(&view, rowItem(view, 1, "custom_time_ti"));
        // The letter is dropped and the 0 kept; 0 gives no OK button and the note is drawn in
        // #EA5455.
        QTest::keyClicks(&view, "a0");
        QCOMPARE(prop(&view, "custom_time").toString(), "0");
        QVERIFY(!prop(&view, "showOKButton").toBool());
        QVERIFY(ink(item(&view, "note"), QColor("#EA5455")) > 20);
        // Backspace removes the 0, so the digits typed next give 45.
        QTest::keyClick(&view, Qt::Key_Backspace);
        QTest::keyClicks(&view, "45");
        QVERIFY(prop(&view, "showOKButton").toBool());
        QCOMPARE(prop(&view, "time_error").toString(), QString());
        click(&view, unitBox);
        QTRY_VERIFY(item(&view, "custom_time_comboRow1") && item(&view, "custom_time_comboRow1")->isVisible());
        QTest::qWait(300); // the pop-up's opening
        shot = view.grabFramebuffer();
        keep(shot, "picker-units-" + set);
        QVERIFY(inkedPixels(shot, rectIn(item(&view, "custom_time_comboRow0")), accent, 40) > 8); // 分, the current one
        QVERIFY(inkedPixels(shot, rectIn(item(&view, "custom_time_comboRow1")), text, 40) > 8);
        expectAt(shot, rectIn(item(&view, "custom_time_comboRow2")).topLeft() + QPoint(60, 2), field, "unit entry");
        click(&view, item(&view, "custom_time_comboRow1")); // 時間
        QTRY_VERIFY(!item(&view, "custom_time_comboRow1") || !item(&view, "custom_time_comboRow1")->isVisible());
        click(&view, item(&view, "ok_button"));
        QVERIFY(p.fx.server().waitForRequests(kPresence, 1, 5000));
        // 45 時間 is 45 × 60 = 2700 minutes.
        QCOMPARE(p.sent().first().body, QByteArray(R"({"duration":"2700","name":"出張"})"));
        QVERIFY(!view.isVisible());
        // Both typed entries go after the remembered ones, the duration stored as number and unit
        // text, 45時間.
        QCOMPARE(remembered(p.fx.store(), "self_define_name_array"), (QStringList{"出張中", "出張"}));
        QCOMPARE(remembered(p.fx.store(), "self_define_time_array"), (QStringList{"90分", "45時間"}));

        // Every image of the screen from its appearance's set, loaded.
        for (QQuickItem* i : view.rootObject()->findChildren<QQuickItem*>()) {
            const QString source = i->property("source").toString();
            if (source.isEmpty() || !i->inherits("QQuickImage"))
                continue;
            if (!source.contains("/brinmo/") && !source.contains("dialer_"))
                QVERIFY2(source.contains("_" + set + "/"), qPrintable(source));
            QCOMPARE(i->property("status").toInt(), 1); // Image.Ready
        }
    }

    // Every preset status shows whole in the pill, in both appearances; a
    // long typed one is cut short with an ellipsis, inside the pill.
    void pillShowsTheWholeStatus_data()
    {
        QTest::addColumn<bool>("dark");
        QTest::addColumn<QString>("name");
        QTest::addColumn<bool>("whole");
        // One row per preset status in each appearance, plus a long typed name that must be cut.
        for (const bool dark : {false, true}) {
            const char* set = dark ? "dark" : "light";
            for (const QString& name : OnlineStatusView::defaultStatuses())
                QTest::addRow("%s, %s", qPrintable(name), set) << dark << name << true;
            QTest::addRow("long typed status, %s", set) << dark << QStringLiteral("取引先と打ち合わせ中") << false;
        }
    }

    void pillShowsTheWholeStatus()
    {
        QFETCH(bool, dark);
        QFETCH(QString, name);
        QFETCH(bool, whole);
        qputenv("VAVEZIZ_APPEARANCE", dark ? "dark" : "light");
        Presence p;
        StatusBar bar(nullptr, &p.fx.store());
        qunsetenv("VAVEZIZ_APPEARANCE");
        bar.resize(400, 40);
        bar.show();
        QVERIFY(QTest::qWaitForWindowExposed(&bar));
        p.setStatus(name, endIn(600));
        bar.slot_onlinestatus_update();
        QQuickItem* text = item(&bar, "pillText");
        QCOMPARE(text->property("text").toString(), name);
        QCOMPARE(text->property("truncated").toBool(), !whole);
        const QImage shot = bar.grabFramebuffer();
        keep(shot, QStringLiteral("statusbar-pill-%1-%2").arg(name, dark ? "dark" : "light"));
        // The ink of the text: inside its box, and for a whole name as wide
        // as the name is.
        const QColor ink(dark ? "#B4B7BD" : "#999999");
        const QRect box = rectIn(text);
        const QRect pill = rectIn(item(&bar, "pill"));
        const QRect dot = rectIn(item(&bar, "pillDot"));
        const QRect marker = rectIn(item(&bar, "pillMarker"));
        // drawn grows to the bounding box of every pixel near the text colour inside the pill, the
        // dot and marker excluded.
        QRect drawn;
        for (int y = pill.top(); y <= pill.bottom(); ++y)
            for (int x = pill.left(); x <= pill.right(); ++x)
                if (!dot.contains(x, y) && !marker.contains(x, y) && sameColour(shot.pixelColor(x, y), ink, 40))
                    drawn |= QRect(x, y, 1, 1);
        QVERIFY(!drawn.isEmpty());
        // All text ink must lie inside the text item's box, so even a cut name stays within the
        // pill.
        QVERIFY2(box.contains(drawn), qPrintable(QString("text drawn at %1,%2 %3x%4")
                                                     .arg(drawn.x())
                                                     .arg(drawn.y())
                                                     .arg(drawn.width())
                                                     .arg(drawn.height())));
        // A whole name must be drawn within 4 px of its contentWidth.
        if (whole)
            QVERIFY2(drawn.width() >= text->property("contentWidth").toReal() - 4,
                     qPrintable(QString::number(drawn.width())));
    }

    // The strip as drawn: dots, pill and marker from their images, the
    // registration text in pixels.
    void statusBarDrawn_data()
    {
        QTest::addColumn<bool>("dark");
        QTest::addColumn<QColor>("strip");
        QTest::addColumn<QColor>("border");
        QTest::addColumn<QColor>("pill");
        QTest::addColumn<QColor>("text");
        QTest::addColumn<QColor>("marker");
        QTest::newRow("light") << false << QColor("#fbfbfb") << QColor("#e1e1e1") << QColor("#ebebeb")
                               << QColor("#1D1D1D") << QColor("#999999");
        QTest::newRow("dark") << true << QColor("#161D31") << QColor("#3B4253") << QColor("#3F4860")
                              << QColor("#B4B7BD") << QColor("#B4B7BD");
    }

    void statusBarDrawn()
    {
        QFETCH(bool, dark);
        QFETCH(QColor, strip);
        QFETCH(QColor, border);
        QFETCH(QColor, pill);
        QFETCH(QColor, text);
        QFETCH(QColor, marker);
        qputenv("VAVEZIZ_APPEARANCE", dark ? "dark" : "light");
        Presence p;
        StatusBar bar(nullptr, &p.fx.store());
        qunsetenv("VAVEZIZ_APPEARANCE");
        bar.resize(400, 40);
        bar.show();
        QVERIFY(QTest::qWaitForWindowExposed(&bar));
        QVERIFY(prop(&bar, "isMacOS").toBool());
        QCOMPARE(item(&bar, "registerText")->property("font").value<QFont>().pixelSize(), 15);
        QCOMPARE(item(&bar, "pillText")->property("font").value<QFont>().pixelSize(), 15);

        const auto dotAt = [&](const char* name) { return rectIn(item(&bar, name)).center(); };
        // State 1 with the typed 出張中: the connecting dot and the typed-status dot are checked.
        bar.slot_registration_state(1, "1001");
        p.setStatus("出張中", endIn(600));
        bar.slot_onlinestatus_update();
        QTest::qWait(50);
        QImage shot = bar.grabFramebuffer();
        expectAt(shot, dotAt("registerDot"), QColor("#FF9F43"), "connecting dot");
        expectAt(shot, dotAt("pillDot"), QColor("#A8AAAE"), "typed status dot");

        bar.slot_registration_state(2, "1001");
        p.setStatus("会議中", endIn(600));
        bar.slot_onlinestatus_update();
        QTest::qWait(50);
        shot = bar.grabFramebuffer();
        keep(shot, QString("statusbar-") + (dark ? "dark" : "light"));
        expectAt(shot, {2, 2}, strip, "strip");
        expectAt(shot, {2, 39}, border, "bottom border");
        const QRect pillRect = rectIn(item(&bar, "pill"));
        // The pill ends 20 px from the strip's right edge (280 + 100 = 380 of 400) and is centred
        // in its height: 7 + 26 + 7 = 40.
        QCOMPARE(pillRect, QRect(280, 7, 100, 26));
        expectAt(shot, {pillRect.center().x(), pillRect.top() + 1}, pill, "pill");
        expectAt(shot, dotAt("registerDot"), QColor("#28C76F"), "connected dot");
        expectAt(shot, dotAt("pillDot"), QColor("#EA5455"), "preset dot");
        QCOMPARE(rectIn(item(&bar, "registerDot")), QRect(20, 16, 8, 8));
        QVERIFY(inkedPixels(shot, rectIn(item(&bar, "pillMarker")), marker, 40) > 4);
        QVERIFY(inkedPixels(shot, rectIn(item(&bar, "registerText")), text, 40) > 30);
        // State 4 (failed) with 着信可 and no end turns the registration dot and the pill dot.
        bar.slot_registration_state(4, "");
        p.setStatus("着信可", "");
        bar.slot_onlinestatus_update();
        QTest::qWait(50);
        shot = bar.grabFramebuffer();
        expectAt(shot, dotAt("registerDot"), QColor("#EA5455"), "failed dot");
        expectAt(shot, dotAt("pillDot"), QColor("#28C76F"), "available dot");
    }
};

VAVEZIZ_TEST_MAIN(TestPresenceScreens)
#include "tst_presencescreens.moc"
