#include "screentest.h"
#include "settings/settingdata.h"
#include "support/accountfixture.h"
#include "views/presence/onlinestatuslistmodel.h"
#include "views/presence/onlinestatusview.h"
#include "views/presence/statusbar.h"

#include <QTimer>

using namespace ScreenTest;

namespace {
const QString kPresence = AccountServer::api("staffOfflineStatus");
using Steps = std::function<void(OnlineStatusView&)>;

QString endIn(int seconds)
{
    return QDateTime::currentDateTime().addSecs(seconds).toString("yyyy-MM-dd hh:mm:ss");
}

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
    void setStatus(const QString& name, const QString& end)
    {
        QMap<QString, QString> a = fx.store().get_accounts();
        a["ai_status_name"] = name;
        a["ai_status_end_time"] = end;
        fx.store().save_accounts(a);
    }
    QList<FixtureRequest> sent() { return fx.server().requests(kPresence); }
    AccountFixture fx;
};
} // namespace

Q_DECLARE_METATYPE(Steps)

class TestPresenceScreens : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    void initTestCase()
    {
        AccountFixture::pki();
        withoutEngine();
    }

    void registrationText_data()
    {
        QTest::addColumn<int>("state");
        QTest::addColumn<QString>("userId");
        QTest::addColumn<QString>("text");
        QTest::newRow("connecting") << 1 << "" << "接続中";
        QTest::newRow("connected, user id first") << 2 << "1001" << "1001接続済み";
        QTest::newRow("cleared") << 3 << "" << "接続されていません";
        QTest::newRow("failed") << 4 << "1001" << "1001接続に失敗しました";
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
        QCOMPARE(prop(&bar, "registerMode").toInt(), state);
    }

    // Available, preset and typed statuses; every busy one is watched.
    void presenceShownAndWatched_data()
    {
        QTest::addColumn<QString>("name");
        QTest::addColumn<int>("mode");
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
        QTimer* timer = bar.findChild<QTimer*>("expiryTimer");
        QCOMPARE(timer != nullptr, mode != 0);
        if (timer)
            QCOMPARE(timer->interval(), 60000);
    }

    // A busy status whose end has passed is cleared on the server at the
    // next check; the server's answer brings "着信可" back.
    void expiryClearsOnServer_data()
    {
        QTest::addColumn<QString>("end");
        QTest::addColumn<bool>("cleared");
        QTest::newRow("ended") << endIn(-120) << true;
        QTest::newRow("still running") << endIn(3600) << false;
        QTest::newRow("no end time") << "" << true;
        QTest::newRow("unreadable end time") << "tomorrow" << true;
    }

    void expiryClearsOnServer()
    {
        QFETCH(QString, end);
        QFETCH(bool, cleared);
        Presence p;
        StatusBar bar(nullptr, &p.fx.store());
        p.setStatus("会議中", end);
        bar.slot_onlinestatus_update();
        bar.slot_ontimer_fired();
        if (!cleared) {
            QTest::qWait(100);
            QVERIFY(p.sent().isEmpty());
            QVERIFY(bar.findChild<QTimer*>("expiryTimer"));
            return;
        }
        QVERIFY(p.fx.server().waitForRequests(kPresence, 1, 5000));
        QCOMPARE(p.sent().first().method, QByteArray("DELETE"));
        QVERIFY(TestEnv::waitFor([&] { return prop(&bar, "statusString").toString() == "着信可"; }, 5000));
        QCOMPARE(prop(&bar, "statusMode").toInt(), 0);
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
        QVERIFY(!bar.findChild<QTimer*>("expiryTimer"));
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
        QCOMPARE(bar.onlineStatusView()->pageLevel(), 0);
    }

    void pickerSendsChoice_data()
    {
        QTest::addColumn<Steps>("steps");
        QTest::addColumn<QByteArray>("method");
        QTest::addColumn<QString>("name");
        QTest::addColumn<QString>("duration");
        QTest::newRow("available clears") << Steps([](OnlineStatusView& v) { v.slot_didselect_row_at(0); })
                                          << QByteArray("DELETE") << "" << "";
        QTest::newRow("preset for a day") << Steps([](OnlineStatusView& v) { v.slot_didselect_row_at(1); })
                                          << QByteArray("PATCH") << "対応中" << "1440";
        QTest::newRow("preset with a duration") << Steps([](OnlineStatusView& v) {
            v.slot_didselect_detail_row_at(2);
            v.slot_didselect_row_at(3); // 2時間
            v.slot_ok_click();
        }) << QByteArray("PATCH") << "会議中" << "120";
        QTest::newRow("typed status") << Steps([](OnlineStatusView& v) {
            v.slot_didselect_row_at(5); // カスタマ...
            v.slot_update_custom_name("出張");
            v.slot_didselect_row_at(2); // 1時間
            v.slot_ok_click();
        }) << QByteArray("PATCH") << "出張" << "60";
        QTest::newRow("typed minutes") << Steps([](OnlineStatusView& v) {
            v.slot_didselect_detail_row_at(4);
            v.slot_didselect_row_at(6); // カスタマ...
            v.slot_update_custom_time("45", "分");
            v.slot_ok_click();
        }) << QByteArray("PATCH") << "休憩中" << "45";
        QTest::newRow("typed days") << Steps([](OnlineStatusView& v) {
            v.slot_didselect_detail_row_at(4);
            v.slot_didselect_row_at(6);
            v.slot_update_custom_time("3", "日");
            v.slot_ok_click();
        }) << QByteArray("PATCH") << "休憩中" << "4320";
        QTest::newRow("zero minutes is no duration") << Steps([](OnlineStatusView& v) {
            v.slot_didselect_detail_row_at(4);
            v.slot_didselect_row_at(6);
            v.slot_update_custom_time("0", "分");
            v.slot_ok_click();
        }) << QByteArray() << "" << "";
        QTest::newRow("back drops the typed status") << Steps([](OnlineStatusView& v) {
            v.slot_didselect_row_at(5);
            v.slot_update_custom_name("出張");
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
        view.viewWillAppear();
        view.show();
        steps(view);
        if (method.isEmpty()) {
            QTest::qWait(100);
            QVERIFY(p.sent().isEmpty());
            QVERIFY(view.isVisible());
            QVERIFY(!prop(&view, "showOKButton").toBool());
            return;
        }
        QVERIFY(p.fx.server().waitForRequests(kPresence, 1, 5000));
        const FixtureRequest r = p.sent().first();
        QCOMPARE(r.method, method);
        if (method == "PATCH")
            QCOMPARE(r.body, QJsonDocument(QJsonObject{{"duration", duration}, {"name", name}}).toJson(QJsonDocument::Compact));
        QVERIFY(!view.isVisible());
        QVERIFY(TestEnv::waitFor([&] { return p.fx.store().get_accounts().value("ai_status_name") == (name.isEmpty() ? "着信可" : name); }, 5000));
    }

    // Typed statuses and durations are offered again, five of each, the
    // oldest going first; they are kept in the account settings.
    void typedEntriesRemembered()
    {
        Presence p;
        QMap<QString, QString> a = p.fx.store().get_accounts();
        a["self_define_name_array_count"] = "5";
        for (int i = 0; i < 5; ++i)
            a[QStringLiteral("self_define_name_array_%1").arg(i)] = QStringLiteral("用件%1").arg(i);
        p.fx.store().save_accounts(a);
        {
            OnlineStatusView view(nullptr, &p.fx.store());
            view.viewWillAppear();
            view.slot_didselect_row_at(10); // カスタマ...
            view.slot_update_custom_name("出張");
            view.slot_didselect_row_at(6); // カスタマ...
            view.slot_update_custom_time("90", "分");
            QVERIFY(prop(&view, "showOKButton").toBool());
            view.slot_ok_click();
        }
        const QMap<QString, QString> stored = p.fx.store().get_accounts();
        QCOMPARE(stored.value("self_define_name_array_count"), QStringLiteral("5"));
        QCOMPARE(stored.value("self_define_name_array_0"), QStringLiteral("用件1"));
        QCOMPARE(stored.value("self_define_name_array_4"), QStringLiteral("出張"));
        QCOMPARE(stored.value("self_define_time_array_count"), QStringLiteral("1"));
        QCOMPARE(stored.value("self_define_time_array_0"), QStringLiteral("90分"));

        OnlineStatusView again(nullptr, &p.fx.store());
        again.viewWillAppear();
        QCOMPARE(rowNames(again), (QStringList{"着信可", "対応中", "会議中", "外出中", "休憩中", "用件1", "用件2", "用件3",
                                               "用件4", "出張", "カスタマ..."}));
        QVERIFY(rowValue(again, 9, "light_Image").toString().contains("grey"));
        again.slot_didselect_detail_row_at(1);
        QCOMPARE(rowNames(again), (QStringList{"対応中", "30分", "1時間", "2時間", "4時間", "8時間", "90分", "カスタマ..."}));
    }

    // The status the server holds shows when it ends, on the status list only.
    void activeStatusShowsItsEnd()
    {
        Presence p;
        p.setStatus("会議中", "2024-12-24 18:30:00");
        OnlineStatusView view(nullptr, &p.fx.store());
        view.viewWillAppear();
        QCOMPARE(rowValue(view, 2, "status").toString(), QStringLiteral("12-24 18:30に終了します"));
        QCOMPARE(rowValue(view, 1, "status").toString(), QString());
        view.slot_didselect_detail_row_at(2);
        QCOMPARE(rowValue(view, 0, "status").toString(), QString());
        QVERIFY(prop(&view, "showPrevButton").toBool());
    }
};

VAVEZIZ_TEST_MAIN(TestPresenceScreens)
#include "tst_presencescreens.moc"
