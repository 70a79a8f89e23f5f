/*
 * Drives the call-history screen against a fixture account server that answers the callHistory
 * API, checking paging, loading on scroll, failure and empty states, retry, reselection after a
 * reload, and how the list is drawn. Each test builds a Screen, which owns an AccountFixture and a
 * shown HistoryView on the fixture's store. The test then installs a route on the fixture server
 * and calls viewWillAppear to start the first fetch. Screen::settled is the shared wait for a load
 * to finish, and request counts read back from the fixture server show which pages the view asked
 * for.
 */
#include "screentest.h"
#include "settings/settingdata.h"
#include "support/accountfixture.h"
#include "views/directory/historylistmodel.h"
#include "views/directory/historyview.h"

using namespace ScreenTest;

namespace {
// Every route and request count in this file uses this one path; page requests differ only by
// their "page" query item.
const QString kPath = AccountServer::api("callHistory");

// `count` calls, ids from `firstId`, half on each of two dates.
QJsonObject page(int firstId, int count, const QString& next)
{
    // For page(100, 20, next): ids 100 to 119; the first 10 (i below 20 / 2) start on 2024-05-02
    // and the other 10 on 2024-05-01; i = 0, 3, 6 … are unanswered, even i are dial-outs, and only
    // i = 0 can become a contact.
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
    // An empty `next` is how a page marks itself as the last.
    return {{"items", items}, {"next_page_url", next}};
}

struct Screen
{
    // The default accounts sign the fixture in; an empty map gives a signed-out store, as
    // failureAndEmptyTexts uses.
    explicit Screen(const QMap<QString, QString>& accounts = AccountFixture::signedIn()) : fx(accounts)
    {
        // The view has no parent and gets the fixture's store; it is shown at a fixed 270 by 480,
        // and the row, header and pill positions checked in screenshot come from that layout.
        view = std::make_unique<HistoryView>(nullptr, &fx.store());
        view->resize(270, 480);
        view->show();
    }
    // Two pages: 20 calls, then `second` (3 more calls and no further page).
    void serveTwoPages(const FixtureReply& second = FixtureReply::envelope(true, "", page(200, 3, "")))
    {
        // The first page points at ?page=2 on the same path; the handler answers that query item
        // with `second`, and answers any other request, the first one included, with 20 calls from
        // id 100.
        const QString next = fx.server().url(kPath + "?page=2");
        fx.server().on("GET", kPath, [next, second](const FixtureRequest& r) {
            return r.query.queryItemValue("page") == "2" ? second
                                                         : FixtureReply::envelope(true, "", page(100, 20, next));
        });
    }
    // Both marks must hold within 10 s: the store's fetchHistory_status must have left 1, and the
    // screen's showprogressBar must be false. A false return means the load did not settle in
    // time.
    bool settled()
    {
        return TestEnv::waitFor(
            [this] { return fx.store().fetchHistory_status != 1 && !prop(view.get(), "showprogressBar").toBool(); },
            10000);
    }
    // Counts every request to kPath on the fixture server, whatever its page.
    int requests() { return int(fx.server().requests(kPath).size()); }
    // Only call rows of the HistoryListModel; getTotalCount is larger, 22 for 20 calls on two
    // dates.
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
        // Prepares the fixture's PKI once, before any Screen is built.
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
        // 22 is the 20 calls plus the 2 dates they start on; scrollingToTheEndLoadsEveryPage
        // checks the same sum with other numbers of dates.
        QCOMPARE(s.view->history()->getTotalCount(), 22);
        QCOMPARE(prop(s.view.get(), "err_string").toString(), QString());

        s.view->slot_get_nextpage_data();
        // This call is made before the page 2 reply has been handled, so the count of 2 below
        // shows it sent no second request for that page.
        s.view->slot_get_nextpage_data(); // while the page is on its way
        QVERIFY(s.settled());
        QCOMPARE(s.requests(), 2);
        QCOMPARE(s.rows(), 23);
        // Row 20 is the first appended row: id 200 from page(200, 3, ""), placed after rows 0 to
        // 19 of the first page.
        QCOMPARE(s.view->history()->data(s.view->history()->index(20), HistoryListModel::IdRole).toInt(), 200);

        // Page 2 had an empty next_page_url, so this call must send nothing; the 50 ms wait gives
        // a stray request time to arrive.
        s.view->slot_get_nextpage_data();
        QTest::qWait(50);
        QCOMPARE(s.requests(), 2);
    }

    // Scrolling to the end of what is loaded asks for the next page, however
    // many dates the loaded calls span: three pages of 20 calls, the first
    // 40 spread over `dates` days, arrive one after the other.
    void scrollingToTheEndLoadsEveryPage_data()
    {
        QTest::addColumn<int>("dates");
        QTest::newRow("2 dates") << 2;
        QTest::newRow("15 dates") << 15;
        QTest::newRow("16 dates") << 16;
        QTest::newRow("40 dates") << 40;
    }

    void scrollingToTheEndLoadsEveryPage()
    {
        QFETCH(int, dates);
        Screen s;
        s.fx.server().on("GET", kPath, [&s, dates](const FixtureRequest& r) {
            // The first request has no page item: toInt gives 0 and qMax turns it into page 1.
            // Page n holds ids 20(n-1)+1 to 20n.
            const int asked = qMax(1, r.query.queryItemValue("page").toInt());
            QJsonArray items;
            for (int i = (asked - 1) * 20; i < asked * 20; ++i) {
                // Integer arithmetic: with dates 15, i = 0..39 gives days 0..14, each used at
                // least once. Page 3 (i = 40..59) repeats day 39 * 15 / 40 = 14, so it adds no new
                // date.
                const int day = qMin(i, 39) * dates / 40;
                items << QJsonObject{{"id", i + 1},
                                     {"answered", true},
                                     {"main", QStringLiteral("山田 %1").arg(i + 1)},
                                     {"startAt", QDate(2024, 6, 30).addDays(-day).toString("yyyy-MM-dd") + " 10:00:00"},
                                     {"lastAction", "応答"}};
            }
            // Pages 1 and 2 point at the next page; page 3 has an empty next and ends the paging.
            const QString next = asked < 3 ? s.fx.server().url(kPath + QStringLiteral("?page=%1").arg(asked + 1)) : "";
            return FixtureReply::envelope(true, "", QJsonObject{{"items", items}, {"next_page_url", next}});
        });
        s.view->viewWillAppear(-1);
        QVERIFY(s.settled());
        // positionViewAtEnd, called on this QML list, stands in for the user scrolling to the
        // bottom.
        QObject* list = s.view->rootObject()->findChild<QObject*>("listView");
        QVERIFY(list);
        for (int pages = 1; pages <= 3; ++pages) {
            QCOMPARE(s.rows(), 20 * pages);
            // For 200 ms no request for page pages+1 may come before the scroll. Here loading
            // waits for the user, unlike shortPageAsksForMore, whose 3 rows cannot fill the view.
            QVERIFY(!s.fx.server().waitForRequests(kPath, pages + 1, 200)); // not before the user scrolls
            QMetaObject::invokeMethod(list, "positionViewAtEnd");
            // After the third page nothing is left to ask for, so the loop stops without waiting
            // for another request.
            if (pages == 3)
                break;
            QVERIFY2(s.fx.server().waitForRequests(kPath, pages + 1, 5000), qPrintable(QString::number(pages)));
            QVERIFY(s.settled());
        }
        // 60 calls plus one per date. Page 3 adds no date, so the dates come from the first 40
        // calls only: 62, 75, 76 and 100 for the four rows.
        QCOMPARE(s.view->history()->getTotalCount(), 60 + qMin(dates, 40));
        // Scrolling to the end of the last page must not send a fourth request.
        QVERIFY(!s.fx.server().waitForRequests(kPath, 4, 300));
        QCOMPARE(s.requests(), 3);
    }

    // A first page too short to scroll: the rest is asked for at once, the
    // user being at its end already.
    void shortPageAsksForMore()
    {
        Screen s;
        const QString next = s.fx.server().url(kPath + "?page=2");
        s.fx.server().on("GET", kPath, [next](const FixtureRequest& r) {
            // Page one is 3 calls from id 100 with a next URL; page two is 20 calls from id 200
            // and is the last.
            return r.query.queryItemValue("page") == "2" ? FixtureReply::envelope(true, "", page(200, 20, ""))
                                                         : FixtureReply::envelope(true, "", page(100, 3, next));
        });
        s.view->viewWillAppear(-1);
        // Nothing scrolls in this test, so the second request must come from the view on its own.
        QVERIFY(s.fx.server().waitForRequests(kPath, 2, 5000));
        QVERIFY(s.settled());
        QCOMPARE(s.rows(), 23);
    }

    // The list in both appearances, with rows from the server: an unanswered
    // outgoing call that can become a contact and has no status, an answered
    // incoming one that the user clicks.
    void screenshot_data()
    {
        // Supplies the `dark` column fetched below.
        addAppearanceRows();
    }

    void screenshot()
    {
        QFETCH(bool, dark);
        const QString set = dark ? "dark" : "light";
        const auto c = [dark](const char* d, const char* l) { return QColor(dark ? d : l); };
        // Built in the other appearance: the fetch brings the screen's.
        qputenv("VAVEZIZ_APPEARANCE", dark ? "light" : "dark");
        Screen s;
        const QJsonArray items{
            QJsonObject{{"id", 31}, {"answered", false}, {"dialout", true}, {"main", "山田 太郎"},
                        {"secondary", "営業部"}, {"startAt", "2024-05-02 10:00:00"}, {"lastAction", ""},
                        {"isAbleToCreateContact", true}},
            QJsonObject{{"id", 32}, {"answered", true}, {"dialout", false}, {"main", "鈴木 花子"},
                        {"secondary", "総務部"}, {"startAt", "2024-05-02 09:00:00"}, {"lastAction", "応答"},
                        {"isAbleToCreateContact", false}}};
        s.fx.server().on("GET", kPath, FixtureReply::envelope(true, "", QJsonObject{{"items", items}, {"next_page_url", ""}}));
        QVERIFY(QTest::qWaitForWindowExposed(s.view.get()));
        // The screen really starts in the other appearance, so the darkMode check after the fetch
        // shows a change and not just the starting state.
        QCOMPARE(prop(s.view.get(), "darkMode").toBool(), !dark);
        // The wanted appearance is set only now, so the switch checked below can only come from
        // the fetch.
        qputenv("VAVEZIZ_APPEARANCE", dark ? "dark" : "light");
        s.view->viewWillAppear(-1);
        QVERIFY(s.settled());
        QCOMPARE(prop(s.view.get(), "darkMode").toBool(), dark);
        QQuickWidget* v = s.view.get();
        QList<QQuickItem*> rows(2);
        QQuickItem* header = nullptr;
        // Delegates are found by their properties: a row has lastAction and an index below 2, and
        // a date header has section and a height of 36. The search repeats for up to 5 s until
        // both rows and a header exist.
        QVERIFY(TestEnv::waitFor([&] {
            for (QQuickItem* i : visualItems(v->rootObject())) {
                if (i->property("lastAction").isValid() && i->property("index").toInt() < 2)
                    rows[i->property("index").toInt()] = i;
                if (i->property("section").isValid() && i->height() == 36)
                    header = i;
            }
            return rows[0] && rows[1] && header;
        }, 5000));

        // Only debug lines written after the click are searched, so an earlier "Item clicked" line
        // cannot match.
        const qsizetype before = AccountFixture::debugLines().size();
        // Row 1 holds id 32; a click at (60, 20) inside it must set curIndex to 1 and log both the
        // id and the index.
        click(v, rows[1], QPointF(60, 20));
        QCOMPARE(prop(v, "curIndex").toInt(), 1);
        QVERIFY(AccountFixture::debugLines().mid(before).join('\n').contains("Item clicked: 32 index : 1"));
        // The grab waits until the clicked row is fully opaque, so the pixel checks are not made
        // on a partly transparent row.
        QTRY_COMPARE_WITH_TIMEOUT(rows[1]->opacity(), 1.0, 2000);

        const QImage shot = v->grabFramebuffer();
        keep(shot, "history-" + set);
        const QRect h = rectIn(header);
        // Sampled 5 px in from the header's right edge: the fill at mid height and the line on its
        // bottom row.
        expectAt(shot, {h.right() - 5, h.center().y()}, c("#151D32", "#fbfbfb"), "date header");
        expectAt(shot, {h.right() - 5, h.bottom()}, c("#3B4253", "#e1e1e1"), "header line");
        // More than 10 matching pixels in the box where the date text sits show the text drawn in
        // that colour.
        QVERIFY(inkedPixels(shot, QRect(h.left() + 12, h.top() + 8, 80, 20), c("#676D7D", "#999999"), 40) > 10);
        const QRect r0 = rectIn(rows[0]);
        const QRect r1 = rectIn(rows[1]);
        expectAt(shot, {r0.left() + 200, r0.top() + 4}, c("#283046", "#FFFFFF"), "row");
        expectAt(shot, {r1.left() + 200, r1.top() + 4}, c("#343D55", "#ebebeb"), "selected row");
        expectAt(shot, {r0.left() + 200, r0.bottom()}, c("#3B4253", "#e1e1e1"), "row line");
        // Row 0 is unanswered, and its name is drawn in the same red in both appearances. Row 1 is
        // answered and uses the appearance's text colour, with its second line in the grey checked
        // 28 px below the row top.
        QVERIFY(inkedPixels(shot, QRect(r0.left() + 30, r0.top() + 9, 100, 16), QColor("#EA5455"), 40) > 10);
        QVERIFY(inkedPixels(shot, QRect(r1.left() + 30, r1.top() + 9, 100, 16), c("#B4B7BD", "#333333"), 40) > 10);
        QVERIFY(inkedPixels(shot, QRect(r1.left() + 30, r1.top() + 28, 100, 16), c("#676D7D", "#999999"), 40) > 10);

        // The status pill is drawn for every row, empty or not.
        for (QQuickItem* row : rows) {
            QQuickItem* pill = nullptr;
            for (QQuickItem* i : visualItems(row))
                if (i->objectName() == "statusPill")
                    pill = i;
            QVERIFY(pill && pill->isVisible());
            const QRect p = rectIn(pill);
            // Both pills are measured against r0's right edge, 36 px in; the two rows share their
            // width, so each pill sits at the same x.
            QCOMPARE(p.right(), r0.right() - 36);
            QCOMPARE(p.height(), 20);
            expectAt(shot, {p.left() + 3, p.center().y()}, c("#384056", "#f2f2f2"), "status pill");
        }

        // The icons: shown where the row asks for them, from the appearance's set.
        const auto named = [](QQuickItem* under, const QString& name) -> QQuickItem* {
            for (QQuickItem* i : visualItems(under))
                if (i->objectName() == name)
                    return i;
            return nullptr;
        };
        QStringList shown;
        for (QQuickItem* row : rows) {
            for (QQuickItem* i : visualItems(row)) {
                const QString source = i->property("source").toString();
                if (source.isEmpty() || !i->isVisible())
                    continue;
                // Each visible image with a source is recorded as its objectName plus the row
                // index; items without a source, or hidden ones, are skipped.
                shown << i->objectName() + QString::number(rows.indexOf(row));
                QVERIFY2(source.contains("/history_" + set + "/"), qPrintable(source));
                QCOMPARE(i->property("status").toInt(), 1); // Image.Ready
            }
        }
        // Only row 0 (id 31: dial-out, can become a contact) shows icons; row 1 (id 32: incoming,
        // cannot) shows none.
        QCOMPARE(shown, (QStringList{"dialoutIcon0", "addContactIcon0"}));
        QQuickItem* dialout = named(rows[0], "dialoutIcon");
        QCOMPARE(rectIn(dialout), QRect(r0.left() + 8, r0.top() + 14, 12, 12));
        QVERIFY(inkedPixels(shot, rectIn(dialout), c("#B4B7BD", "#333333"), 60) > 10);
        QQuickItem* add = named(rows[0], "addContactIcon");
        QCOMPARE(rectIn(add).size(), QSize(20, 20));
        QVERIFY(inkedPixels(shot, rectIn(add), QColor("#28C76F"), 30) > 50);

        // The fetch's spinner must be gone before showprogressBar is set by hand, so the indicator
        // found next is the one set here.
        QTRY_VERIFY(!item(v, "progressBar")); // the load's spinner goes
        s.view->rootObject()->setProperty("showprogressBar", true);
        QQuickItem* busy = item(v, "progressBar");
        QVERIFY(busy && busy->isVisible() && busy->property("running").toBool());
        // The indicator takes its colour from the text role of its palette.
        QCOMPARE(busy->property("palette").value<QObject*>()->property("text").value<QColor>(), c("#B4B7BD", "#909090"));
        qunsetenv("VAVEZIZ_APPEARANCE");
    }

    void failureAndEmptyTexts_data()
    {
        QTest::addColumn<bool>("signedIn");
        QTest::addColumn<FixtureReply>("reply");
        QTest::addColumn<QString>("title");
        QTest::addColumn<QString>("text");
        QTest::addColumn<bool>("retry");
        // An error envelope and a reply that is not JSON both show kLoadError, with retry offered.
        QTest::newRow("server failure") << true << FixtureReply::envelope(false, "boom") << "" << kLoadError << true;
        QTest::newRow("not JSON") << true << FixtureReply::raw(500, "oops") << "" << kLoadError << true;
        // An empty page gives a title, a single blank as the text, and no retry.
        QTest::newRow("no calls") << true << FixtureReply::envelope(true, "", page(1, 0, "")) << "通話履歴がありません。"
                                  << " " << false;
        // Signed out, the server is never called (0 requests below), so no text is set and retry
        // stays enabled.
        QTest::newRow("signed out") << false << FixtureReply::envelope(true, "", page(1, 3, "")) << "" << "" << true;
    }

    void failureAndEmptyTexts()
    {
        QFETCH(bool, signedIn);
        QFETCH(FixtureReply, reply);
        QFETCH(QString, title);
        QFETCH(QString, text);
        QFETCH(bool, retry);
        // An empty account map makes the store signed out.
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

    // A failed next page shows the error; "再試行", clicked in the window,
    // starts again from page one.
    void failedNextPageThenRetry()
    {
        Screen s;
        // The retry button is clicked with the mouse below, so the window must be exposed first.
        QVERIFY(QTest::qWaitForWindowExposed(s.view.get()));
        // Page 1 succeeds with 20 calls and a next URL; page 2 answers with an error envelope.
        s.serveTwoPages(FixtureReply::envelope(false, "boom"));
        s.view->viewWillAppear(-1);
        QVERIFY(s.settled());
        s.view->slot_get_nextpage_data();
        QVERIFY(s.settled());
        // The error text is shown while the 20 rows of page 1 stay.
        QCOMPARE(prop(s.view.get(), "err_string").toString(), kLoadError);
        QCOMPARE(s.rows(), 20);

        QQuickItem* retry = withText(s.view.get(), QStringLiteral("再試行"));
        QVERIFY(retry);
        click(s.view.get(), retry);
        QVERIFY(s.settled());
        QCOMPARE(prop(s.view.get(), "err_string").toString(), QString());
        QCOMPARE(s.rows(), 20);
        // Three requests: page 1, the failed page 2, and page 1 again. There are still 20 rows and
        // row 0 is id 100, so the retry replaced the list instead of appending to it.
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
        // Row 99 is past the 20 loaded rows.
        s.view->slot_didselect_row_at(99); // no such row: nothing happens
        s.view->slot_didselect_row_at(7);
        s.view->slot_reload_history();
        QVERIFY(s.settled());
        // The reload asks for page 1 only, one request more than the first load.
        QCOMPARE(s.requests(), 2);
        // Row 7 is on page 1, so the reload selects it again.
        QCOMPARE(prop(s.view.get(), "curIndex").toInt(), 7);

        // clearTable empties the model without a fetch.
        s.view->clearTable();
        QCOMPARE(s.rows(), 0);
    }
};

VAVEZIZ_TEST_MAIN(TestHistoryView)
#include "tst_historyview.moc"
