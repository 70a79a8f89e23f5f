#include "screentest.h"
#include "settings/settingdata.h"
#include "support/accountfixture.h"
#include "views/directory/historylistmodel.h"
#include "views/directory/historyview.h"

using namespace ScreenTest;

namespace {
const QString kLoadError = QStringLiteral(
    "一時的な読み込みエラーが発生しました。お手数ですが、時間をおいてからご確認いただくか、再試行してください。");
const QString kPath = AccountServer::api("callHistory");

// `count` calls, ids from `firstId`, half on each of two dates.
QJsonObject page(int firstId, int count, const QString& next)
{
    QJsonArray items;
    for (int i = 0; i < count; ++i) {
        items << QJsonObject{{"id", firstId + i},
                             {"answered", i % 3 != 0},
                             {"dialout", i % 2 == 0},
                             {"main", QStringLiteral("<b>山田</b> %1").arg(firstId + i)},
                             {"secondary", "営業部"},
                             {"startAt", i < count / 2 ? "2024-05-02 10:00:00" : "2024-05-01 09:30:00"},
                             {"lastAction", "応答"},
                             {"isAbleToCreateContact", i == 0}};
    }
    return {{"items", items}, {"next_page_url", next}};
}

struct Screen
{
    explicit Screen(const QMap<QString, QString>& accounts = AccountFixture::signedIn()) : fx(accounts)
    {
        view = std::make_unique<HistoryView>(nullptr, &fx.store());
        view->resize(270, 480);
        view->show();
    }
    // Two pages: 20 calls, then `second` (3 more calls and no further page).
    void serveTwoPages(const FixtureReply& second = FixtureReply::envelope(true, "", page(200, 3, "")))
    {
        const QString next = fx.server().url(kPath + "?page=2");
        fx.server().on("GET", kPath, [next, second](const FixtureRequest& r) {
            return r.query.queryItemValue("page") == "2" ? second
                                                         : FixtureReply::envelope(true, "", page(100, 20, next));
        });
    }
    bool settled()
    {
        return TestEnv::waitFor(
            [this] { return fx.store().fetchHistory_status != 1 && !prop(view.get(), "showprogressBar").toBool(); },
            10000);
    }
    int requests() { return int(fx.server().requests(kPath).size()); }
    int rows() const { return view->history()->rowCount(); }
    AccountFixture fx;
    std::unique_ptr<HistoryView> view;
};
} // namespace

class TestHistoryView : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    void initTestCase()
    {
        AccountFixture::pki();
    }

    // Each next page is asked once, appended, and paging stops at the last.
    void pagesAppendUntilTheLast()
    {
        Screen s;
        s.serveTwoPages();
        s.view->viewWillAppear(-1);
        QVERIFY(s.settled());
        QCOMPARE(s.rows(), 20);
        QCOMPARE(s.view->history()->getTotalCount(), 22);
        QCOMPARE(prop(s.view.get(), "err_string").toString(), QString());

        s.view->slot_get_nextpage_data();
        s.view->slot_get_nextpage_data(); // while the page is on its way
        QVERIFY(s.settled());
        QCOMPARE(s.requests(), 2);
        QCOMPARE(s.rows(), 23);
        QCOMPARE(s.view->history()->data(s.view->history()->index(20), HistoryListModel::IdRole).toInt(), 200);

        s.view->slot_get_nextpage_data();
        QTest::qWait(50);
        QCOMPARE(s.requests(), 2);
    }

    // Scrolling to the end of the list asks for the next page.
    void scrollingToTheEndLoadsMore()
    {
        Screen s;
        s.serveTwoPages();
        s.view->viewWillAppear(-1);
        QVERIFY(s.settled());
        QObject* list = s.view->rootObject()->findChild<QObject*>("listView");
        QVERIFY(list);
        QVERIFY(TestEnv::waitFor([list] { return list->property("contentHeight").toReal() > 480; }, 5000));
        list->setProperty("contentY", list->property("contentHeight").toReal() - 480);
        QVERIFY(s.fx.server().waitForRequests(kPath, 2, 5000));
        QVERIFY(s.settled());
        QCOMPARE(s.rows(), 23);
    }

    void failureAndEmptyTexts_data()
    {
        QTest::addColumn<bool>("signedIn");
        QTest::addColumn<FixtureReply>("reply");
        QTest::addColumn<QString>("title");
        QTest::addColumn<QString>("text");
        QTest::addColumn<bool>("retry");
        QTest::newRow("server failure") << true << FixtureReply::envelope(false, "boom") << "" << kLoadError << true;
        QTest::newRow("not JSON") << true << FixtureReply::raw(500, "oops") << "" << kLoadError << true;
        QTest::newRow("no calls") << true << FixtureReply::envelope(true, "", page(1, 0, "")) << "通話履歴がありません。"
                                  << " " << false;
        QTest::newRow("signed out") << false << FixtureReply::envelope(true, "", page(1, 3, "")) << "" << "" << true;
    }

    void failureAndEmptyTexts()
    {
        QFETCH(bool, signedIn);
        QFETCH(FixtureReply, reply);
        QFETCH(QString, title);
        QFETCH(QString, text);
        QFETCH(bool, retry);
        Screen s(signedIn ? AccountFixture::signedIn() : QMap<QString, QString>{});
        s.fx.server().on("GET", kPath, reply);
        s.view->viewWillAppear(-1);
        QVERIFY(s.settled());
        QCOMPARE(prop(s.view.get(), "err_title").toString(), title);
        QCOMPARE(prop(s.view.get(), "err_string").toString(), text);
        QCOMPARE(prop(s.view.get(), "retry_button_enabled").toBool(), retry);
        QCOMPARE(s.rows(), 0);
        QCOMPARE(s.requests(), signedIn ? 1 : 0);
    }

    // A failed next page shows the error; retry starts again from page one.
    void failedNextPageThenRetry()
    {
        Screen s;
        s.serveTwoPages(FixtureReply::envelope(false, "boom"));
        s.view->viewWillAppear(-1);
        QVERIFY(s.settled());
        s.view->slot_get_nextpage_data();
        QVERIFY(s.settled());
        QCOMPARE(prop(s.view.get(), "err_string").toString(), kLoadError);
        QCOMPARE(s.rows(), 20);

        s.view->slot_reload_click();
        QVERIFY(s.settled());
        QCOMPARE(prop(s.view.get(), "err_string").toString(), QString());
        QCOMPARE(s.rows(), 20);
        QCOMPARE(s.requests(), 3);
        QCOMPARE(s.view->history()->data(s.view->history()->index(0), HistoryListModel::IdRole).toInt(), 100);
    }

    // A reload selects the chosen call again when the first page has it.
    void reloadSelectsTheChosenCall()
    {
        Screen s;
        s.serveTwoPages();
        s.view->viewWillAppear(-1);
        QVERIFY(s.settled());
        s.view->slot_didselect_row_at(99); // no such row: nothing happens
        s.view->slot_didselect_row_at(7);
        s.view->slot_reload_history();
        QVERIFY(s.settled());
        QCOMPARE(s.requests(), 2);
        QCOMPARE(prop(s.view.get(), "curIndex").toInt(), 7);

        s.view->clearTable();
        QCOMPARE(s.rows(), 0);
    }
};

VAVEZIZ_TEST_MAIN(TestHistoryView)
#include "tst_historyview.moc"
