#include "settings/settingdata.h"
#include "support/accountfixture.h"
#include "support/testenv.h"

#include <QJsonArray>
#include <QTimeZone>

#include <ctime>

namespace {
const QString kPath = AccountServer::api("callHistory");

QJsonObject call(int id)
{
    return {{"id", id}, {"answered", true}, {"main", QStringLiteral("鈴木 %1").arg(id)}, {"startAt", "2024-05-01 13:45:10"}};
}

FixtureReply page(const QJsonArray& items, const QJsonValue& next)
{
    return FixtureReply::envelope(true, "", QJsonObject{{"items", items}, {"next_page_url", next}});
}

QString describe(const HistoryInfo& h)
{
    auto b = [](bool v) { return QString(v ? "1" : "0"); };
    return QStringList{QString::number(h.id), b(h.answered), b(h.dialout), h.main, h.secondary, h.startAtDate,
                       h.startAtTime, h.lastAction, b(h.isNewContact)}
        .join('|');
}
} // namespace

// The call-history fetch against the local account server: one page per call,
// the next page's URL, the fetch status, and replies that must not count.
class TestHistoryFetch : public QObject
{
    Q_OBJECT

    struct End
    {
        int status;
        QString next;
    };
    QList<End> m_ends;

    SettingData* start(AccountFixture& f)
    {
        m_ends.clear();
        SettingData* s = &f.store();
        connect(s, &SettingData::signal_get_history_result, s,
                [this, s](const QString& next) { m_ends << End{s->fetchHistory_status, next}; });
        return s;
    }

    bool waitForEnds(int n) { return TestEnv::waitFor([&] { return m_ends.size() >= n; }, 15000); }

private Q_SLOTS:
    void cleanup()
    {
        const QStringList leaks = AccountFixture::leakedSecrets({"pw-Secret-1", "session=old", "renewed-3b9e"});
        QVERIFY2(leaks.isEmpty(), qPrintable(leaks.join("; ")));
    }

    // First page, then the page the server names, by its URL as given, until
    // the server names none.
    void paging_data()
    {
        QTest::addColumn<QJsonValue>("lastNext"); // next_page_url of the last page
        QTest::newRow("null ends") << QJsonValue(QJsonValue::Null);
        QTest::newRow("empty text ends") << QJsonValue("");
        QTest::newRow("missing ends") << QJsonValue(QJsonValue::Undefined);
    }

    void paging()
    {
        QFETCH(QJsonValue, lastNext);
        AccountFixture f(AccountFixture::signedIn());
        SettingData* s = start(f);
        const QString next = f.server().url(kPath + "?page=2&cursor=a%2Fb");
        f.server().enqueue("GET", kPath, page({call(1), call(2)}, next));
        f.server().enqueue("GET", kPath,
                           FixtureReply::envelope(true, "", lastNext.isUndefined()
                                                                ? QJsonObject{{"items", QJsonArray{call(3)}}}
                                                                : QJsonObject{{"items", QJsonArray{call(3)}},
                                                                              {"next_page_url", lastNext}}));
        s->getHistoryDataList("");
        QCOMPARE(s->fetchHistory_status, 1);
        QVERIFY(waitForEnds(1));
        QCOMPARE(m_ends.at(0).status, 2);
        QCOMPARE(m_ends.at(0).next, next);
        QCOMPARE(s->m_historyList.size(), 2);

        s->getHistoryDataList(m_ends.at(0).next);
        QCOMPARE(s->fetchHistory_status, 1);
        QVERIFY(waitForEnds(2));
        QCOMPARE(m_ends.at(1).status, 2);
        QCOMPARE(m_ends.at(1).next, QString());
        QCOMPARE(s->m_historyList.size(), 3);
        QCOMPARE(s->m_historyList.at(2).id, 3);

        const auto requests = f.server().requests(kPath);
        QCOMPARE(requests.size(), 2);
        QCOMPARE(requests.at(0).target, kPath.toUtf8());
        QCOMPARE(requests.at(1).target, (kPath + "?page=2&cursor=a%2Fb").toUtf8());
        for (const FixtureRequest& r : requests) {
            QCOMPARE(r.method, QByteArray("GET"));
            QCOMPARE(r.header("Content-Length"), QByteArray("0"));
            QCOMPARE(r.header("Cookie"), QByteArray("session=old;"));
            QCOMPARE(r.header("Origin"), f.server().hostPort().toUtf8());
        }
    }

    // Each item becomes one record; odd members fall back to their defaults.
    void records_data()
    {
        QTest::addColumn<QJsonValue>("item");
        QTest::addColumn<QString>("record"); // "" when no record is made
        QTest::addColumn<QByteArray>("timeZone"); // the computer's zone; "" leaves it as it is
        QTest::newRow("full item") << QJsonValue(QJsonObject{{"id", 12},
                                                             {"answered", true},
                                                             {"dialout", false},
                                                             {"main", "株式会社テスト <i>渡辺</i>"},
                                                             {"secondary", "050-1234-5678"},
                                                             {"startAt", "2024-05-01 13:45:10"},
                                                             {"lastAction", "転送"},
                                                             {"isAbleToCreateContact", true}})
                                   << "12|1|0|株式会社テスト <i>渡辺</i>|050-1234-5678|2024/05/01|13:45:10|転送|1" << QByteArray();
        QTest::newRow("nothing but an id text") << QJsonValue(QJsonObject{{"id", "8"}}) << "8|0|0||||||0" << QByteArray();
        QTest::newRow("truth from numbers") << QJsonValue(QJsonObject{{"answered", 1}, {"dialout", 0}, {"isAbleToCreateContact", 2.5}})
                                            << "0|1|0||||||1" << QByteArray();
        QTest::newRow("truth from texts") << QJsonValue(QJsonObject{{"answered", "FALSE"}, {"dialout", "yes"}, {"isAbleToCreateContact", "0"}})
                                          << "0|0|1||||||0" << QByteArray();
        QTest::newRow("null and empty are false") << QJsonValue(QJsonObject{{"answered", QJsonValue::Null}, {"dialout", ""}, {"isAbleToCreateContact", false}})
                                                  << "0|0|0||||||0" << QByteArray();
        QTest::newRow("numbers as text") << QJsonValue(QJsonObject{{"main", 312}, {"secondary", 0.25}, {"lastAction", QJsonValue::Null}})
                                         << "0|0|0|312|0.25||||0" << QByteArray();
        QTest::newRow("startAt with a T") << QJsonValue(QJsonObject{{"startAt", "2024-05-01T13:45:10"}}) << "0|0|0||||||0" << QByteArray();
        QTest::newRow("startAt not a date") << QJsonValue(QJsonObject{{"startAt", "2024-02-30 25:00:00"}}) << "0|0|0||||||0" << QByteArray();
        QTest::newRow("startAt just after midnight") << QJsonValue(QJsonObject{{"startAt", "2023-12-31 00:00:01"}})
                                                     << "0|0|0|||2023/12/31|00:00:01||0" << QByteArray();
        QTest::newRow("an item that is not an object") << QJsonValue(42) << "" << QByteArray();
        // A wall-clock time the zone skips is still the time the server wrote.
        QTest::newRow("startAt in New York's spring gap")
            << QJsonValue(QJsonObject{{"startAt", "2024-03-10 02:30:00"}}) << "0|0|0|||2024/03/10|02:30:00||0"
            << QByteArray("America/New_York");
        QTest::newRow("startAt in Berlin's spring gap")
            << QJsonValue(QJsonObject{{"startAt", "2024-03-31 02:00:00"}}) << "0|0|0|||2024/03/31|02:00:00||0"
            << QByteArray("Europe/Berlin");
    }

    void records()
    {
        QFETCH(QJsonValue, item);
        QFETCH(QString, record);
        QFETCH(QByteArray, timeZone);
        const QByteArray zoneBefore = qgetenv("TZ");
        const bool hadZone = qEnvironmentVariableIsSet("TZ");
        const auto restoreZone = qScopeGuard([&] {
            if (hadZone)
                qputenv("TZ", zoneBefore);
            else
                qunsetenv("TZ");
            tzset();
        });
        if (!timeZone.isEmpty()) {
            QVERIFY2(QTimeZone(timeZone).isValid(), "no time zone database");
            qputenv("TZ", timeZone);
            tzset();
        }
        AccountFixture f(AccountFixture::signedIn());
        SettingData* s = start(f);
        f.server().on("GET", kPath, page({item, call(5)}, QJsonValue::Null));
        s->getHistoryDataList("");
        QVERIFY(waitForEnds(1));
        QStringList got;
        for (const HistoryInfo& h : std::as_const(s->m_historyList))
            got << describe(h);
        QStringList expected;
        if (!record.isEmpty())
            expected << record;
        expected << "5|1|0|鈴木 5||2024/05/01|13:45:10||0";
        QCOMPARE(got, expected);
    }

    // A failed page is an error with no next page; pages received stay. A
    // next page on another server is never asked for: the login cookie stays
    // with the account server.
    void failures_data()
    {
        QTest::addColumn<FixtureReply>("reply");
        QTest::addColumn<bool>("elsewhere"); // the first page names a next page on another server
        QTest::addColumn<QString>("logged");
        QTest::newRow("server refusal") << FixtureReply::envelope(false, "Invalid Data") << false
                                        << "[getHistoryDataList] ret_message :Invalid Data";
        QTest::newRow("connection dropped") << FixtureReply::drop() << false << "[getHistoryDataList] Error:";
        QTest::newRow("success as a number") << FixtureReply::json(QJsonObject{{"success", 1}}) << false
                                             << "[getHistoryDataList] success:0";
        QTest::newRow("next page on another server") << page({call(2)}, QJsonValue::Null) << true
                                                     << "[httpServiceAPI] refused";
    }

    void failures()
    {
        QFETCH(FixtureReply, reply);
        QFETCH(bool, elsewhere);
        QFETCH(QString, logged);
        AccountFixture f(AccountFixture::signedIn());
        SettingData* s = start(f);
        AccountServer other(AccountFixture::pki());
        QVERIFY(other.listen());
        other.onAnyOther([](const FixtureRequest&) { return page({call(2)}, QJsonValue::Null); });
        f.server().enqueue("GET", kPath, page({call(1)}, (elsewhere ? other : f.server()).url(kPath + "?page=2")));
        f.server().on("GET", kPath, reply);
        s->getHistoryDataList("");
        QVERIFY(waitForEnds(1));
        s->getHistoryDataList(m_ends.at(0).next);
        QVERIFY(waitForEnds(2));
        QCOMPARE(m_ends.at(1).status, 3);
        QCOMPARE(m_ends.at(1).next, QString());
        QCOMPARE(s->m_historyList.size(), 1);
        QVERIFY(other.requests().isEmpty());
        QVERIFY2(TestEnv::readLog().contains(logged), qPrintable(TestEnv::readLog()));
    }

    // Calls answered at once, without asking the server; later pages are
    // asked for from any status.
    void earlyAnswers_data()
    {
        QTest::addColumn<bool>("signedIn");
        QTest::addColumn<int>("statusBefore");
        QTest::addColumn<bool>("laterPage");
        QTest::addColumn<int>("statusAfter"); // -1: a request ran and ended
        QTest::newRow("signed out") << false << 2 << false << 0;
        QTest::newRow("signed out, later page") << false << 2 << true << 0;
        QTest::newRow("first page while loading") << true << 1 << false << 1;
        QTest::newRow("first page once done") << true << 2 << false << 2;
        QTest::newRow("first page after an error") << true << 3 << false << 3;
        QTest::newRow("later page after an error") << true << 3 << true << -1;
    }

    void earlyAnswers()
    {
        QFETCH(bool, signedIn);
        QFETCH(int, statusBefore);
        QFETCH(bool, laterPage);
        QFETCH(int, statusAfter);
        auto accounts = AccountFixture::signedIn();
        accounts["ai_account_login"] = signedIn ? "true" : "false";
        AccountFixture f(accounts);
        SettingData* s = start(f);
        f.server().on("GET", kPath, page({call(9)}, QJsonValue::Null));
        s->fetchHistory_status = statusBefore;
        s->m_historyList << HistoryInfo{};
        s->getHistoryDataList(laterPage ? f.server().url(kPath + "?page=4") : QString());
        if (statusAfter >= 0) {
            QCOMPARE(m_ends.size(), 1);
            QCOMPARE(m_ends.first().status, statusAfter);
            QCOMPARE(m_ends.first().next, QString());
            QCOMPARE(s->m_historyList.size(), 1);
            QVERIFY(!f.server().waitForRequests(kPath, 1, 300));
        } else {
            QVERIFY(waitForEnds(1));
            QCOMPARE(m_ends.first().status, 2);
            QCOMPARE(s->m_historyList.size(), 2);
        }
    }

    // An expired cookie on the first page: one re-login, then the first-page
    // URL once more; the screen hears once.
    void expiredCookieRepeatsTheUrl()
    {
        AccountFixture f(AccountFixture::signedIn());
        SettingData* s = start(f);
        f.server().enqueue("GET", kPath, FixtureReply::unauthenticated());
        f.server().on("GET", kPath, page({call(1)}, QJsonValue::Null));
        f.server().on("POST", AccountServer::api("login"), AccountFixture::renewedLogin("vaveziz_session=renewed-3b9e"));
        s->getHistoryDataList("");
        QVERIFY(waitForEnds(1));
        QCOMPARE(m_ends.size(), 1);
        QCOMPARE(m_ends.first().status, 2);
        QCOMPARE(s->m_historyList.size(), 1);
        const auto requests = f.server().requests(kPath);
        QCOMPARE(requests.size(), 2);
        QCOMPARE(requests.at(1).target, kPath.toUtf8());
        QCOMPARE(requests.at(1).header("Cookie"), QByteArray("vaveziz_session=renewed-3b9e;"));
        QCOMPARE(f.server().requests(AccountServer::api("login")).size(), 1);
        QVERIFY(TestEnv::readLog().contains("[getHistoryDataList] the cookie is expired"));
    }

    // A page that arrives after sign-out, or after the history was started
    // anew from its first page, is dropped.
    void staleRepliesDropped_data()
    {
        QTest::addColumn<bool>("signOut");
        QTest::newRow("after sign-out") << true;
        QTest::newRow("after a fresh first page") << false;
    }

    void staleRepliesDropped()
    {
        QFETCH(bool, signOut);
        AccountFixture f(AccountFixture::signedIn());
        SettingData* s = start(f);
        f.server().enqueue("GET", kPath, page({call(1)}, f.server().url(kPath + "?page=2")));
        f.server().enqueue("GET", kPath, page({call(2)}, QJsonValue::Null).withDelay(600)); // the old page 2
        f.server().enqueue("GET", kPath, page({call(7)}, QJsonValue::Null));                // the fresh first page
        s->getHistoryDataList("");
        QVERIFY(waitForEnds(1));
        s->getHistoryDataList(m_ends.first().next);
        QVERIFY(f.server().waitForRequests(kPath, 2, 5000));
        if (signOut) {
            f.signOut();
        } else {
            s->fetchHistory_status = 0; // as the main frame switching to the history
            s->getHistoryDataList("");
        }
        const QString dropped =
            signOut ? "[getHistoryDataList] reply after sign-out, dropped" : "reply of an earlier request, dropped";
        QVERIFY(TestEnv::waitFor([&] { return TestEnv::readLog().contains(dropped); }, 10000));
        QStringList ids;
        for (const HistoryInfo& h : std::as_const(s->m_historyList))
            ids << QString::number(h.id);
        if (signOut) {
            QCOMPARE(m_ends.size(), 1);
            QCOMPARE(ids, QStringList{"1"});
        } else {
            QVERIFY(waitForEnds(2));
            QCOMPARE(m_ends.size(), 2);
            QCOMPARE(ids, QStringList{"7"});
        }
    }
};

VAVEZIZ_TEST_MAIN(TestHistoryFetch)
#include "tst_historyfetch.moc"
