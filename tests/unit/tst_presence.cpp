/*
 * Checks how SettingData reads, sets and clears the presence status against a local account
 * server, and what lands in the three accounts keys. Each test seeds an AccountFixture with a
 * status already held, routes replies for the one status path, and starts an operation through
 * run. It then waits either for signal_onlinestatus_update or for a log line, and compares the
 * keys and the requests the server recorded. The held status is the baseline that shows whether a
 * failure or a dropped reply left the keys alone.
 */
#include "settings/settingdata.h"
#include "support/accountfixture.h"
#include "support/testenv.h"

namespace {
// Every operation uses this one path and differs only in verb, so a reply registered for "*"
// serves whichever verb a row uses.
const QString kPath = AccountServer::api("staffOfflineStatus");

// Taking QJsonValue rather than strings lets a row send null, numeric or undefined members.
FixtureReply status(const QJsonValue& name, const QJsonValue& start, const QJsonValue& end)
{
    return FixtureReply::envelope(true, "", QJsonObject{{"name", name}, {"start_at", start}, {"end_at", end}});
}

// A missing key reads as an empty field, so "||" means all three are empty and the cleared state
// reads "着信可||".
QString presenceKeys(const QMap<QString, QString>& a)
{
    return QStringList{a.value("ai_status_name"), a.value("ai_status_start_time"), a.value("ai_status_end_time")}
        .join('|');
}

QMap<QString, QString> withStatus()
{
    auto a = AccountFixture::signedIn();
    a["ai_status_name"] = "外出中";
    a["ai_status_start_time"] = "2024-05-01 09:00:00";
    a["ai_status_end_time"] = "2024-05-01 10:00:00";
    return a;
}
// Equals presenceKeys(withStatus()); a test expects this string whenever nothing may have changed.
const QString kHeld = "外出中|2024-05-01 09:00:00|2024-05-01 10:00:00";

// Stored as int in the data columns and compared as int in run.
enum Op { Clear, Set, Get };

// The defaults produce the body {"duration":"60","name":"会議中"} that the "set" row expects; Clear
// and Get ignore name and minutes.
void run(SettingData& s, int op, const QString& name = "会議中", const QString& minutes = "60")
{
    if (op == Clear)
        s.clearOnLineStatus();
    else if (op == Set)
        s.setOnLineStatus(name, minutes);
    else
        s.getOnLineStatus();
}
} // namespace

// Reading, setting and clearing the presence status against the local
// account server, and the three accounts keys the status bar reads.
class TestPresence : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    // Qt Test calls this after every test function, so each one fails if
    // AccountFixture::leakedSecrets reports any of the password, the old cookie or the renewed
    // cookie.
    void cleanup()
    {
        const QStringList leaks = AccountFixture::leakedSecrets({"pw-Secret-1", "session=old", "renewed-e0a4"});
        QVERIFY2(leaks.isEmpty(), qPrintable(leaks.join("; ")));
    }

    void requests_data()
    {
        QTest::addColumn<int>("op");
        QTest::addColumn<QByteArray>("verb");
        QTest::addColumn<QByteArray>("body");
        QTest::addColumn<FixtureReply>("reply");
        QTest::addColumn<QString>("keys");
        QTest::newRow("set") << int(Set) << QByteArray("PATCH")
                             << QByteArray(R"({"duration":"60","name":"会議中"})")
                             << status("会議中", "2024-05-01 13:00:00", "2024-05-01 14:00:00")
                             << "会議中|2024-05-01 13:00:00|2024-05-01 14:00:00";
        // The keys are set to the available state with empty times, and the reply's name and times
        // are not used.
        QTest::newRow("clear, whatever the data") << int(Clear) << QByteArray("DELETE") << QByteArray()
                                                  << status("会議中", "x", "y") << "着信可||";
        QTest::newRow("get") << int(Get) << QByteArray("GET") << QByteArray()
                             << status("休憩中", "2024-05-01 12:00:00", "2024-05-01 12:45:00")
                             << "休憩中|2024-05-01 12:00:00|2024-05-01 12:45:00";
        QTest::newRow("get without data") << int(Get) << QByteArray("GET") << QByteArray()
                                          << FixtureReply::envelope(true) << "||";
        // A null name becomes empty, the number 1714532400 becomes its decimal text, and an
        // undefined end becomes empty.
        QTest::newRow("get with odd members") << int(Get) << QByteArray("GET") << QByteArray()
                                              << status(QJsonValue::Null, 1714532400, QJsonValue::Undefined)
                                              << "|1714532400|";
        // The text "true" still counts as success, and the name is stored with its markup as is.
        QTest::newRow("success as the text true") << int(Get) << QByteArray("GET") << QByteArray()
                                                  << FixtureReply::json(QJsonObject{
                                                         {"success", "true"},
                                                         {"data", QJsonObject{{"name", "<b>来客</b>"}}}})
                                                  << "<b>来客</b>||";
    }

    // GET and DELETE send no body, so Content-Length must read 0 while Content-Type is still JSON.
    void requests()
    {
        QFETCH(int, op);
        QFETCH(QByteArray, verb);
        QFETCH(QByteArray, body);
        QFETCH(FixtureReply, reply);
        QFETCH(QString, keys);
        AccountFixture f(withStatus());
        QSignalSpy updated(&f.store(), &SettingData::signal_onlinestatus_update);
        f.server().on("*", kPath, reply);
        run(f.store(), op);
        QVERIFY(updated.wait(15000));
        QCOMPARE(presenceKeys(f.store().get_accounts()), keys);

        const FixtureRequest r = f.server().requests(kPath).first();
        QCOMPARE(r.method, verb);
        QCOMPARE(r.body, body);
        QCOMPARE(r.header("Content-Length"), QByteArray::number(body.size()));
        QCOMPARE(r.header("Cookie"), QByteArray("session=old;"));
        QCOMPARE(r.header("Content-Type"), QByteArray("application/json"));
        // A further 300 ms with no signal shows that one operation emits exactly one update.
        QVERIFY(!updated.wait(300));
        QCOMPARE(updated.size(), 1);
    }

    // A failure changes no key and tells nobody.
    void failures_data()
    {
        QTest::addColumn<int>("op");
        QTest::addColumn<bool>("signedIn");
        QTest::addColumn<FixtureReply>("reply");
        QTest::addColumn<QString>("logged");
        QTest::newRow("set refused") << int(Set) << true << FixtureReply::envelope(false, "Invalid Data")
                                     << "[setOnLineStatus] ret_message :Invalid Data";
        // The newline is logged as the two characters \n, so the server's text cannot pose as a
        // separate "[getOnLineStatus]" log line.
        QTest::newRow("set refused, message over two lines")
            << int(Set) << true << FixtureReply::envelope(false, "Invalid\n[getOnLineStatus] success:1")
            << "[setOnLineStatus] ret_message :Invalid\\n[getOnLineStatus] success:1";
        QTest::newRow("clear, connection dropped") << int(Clear) << true << FixtureReply::drop()
                                                   << "[clearOnLineStatus] Error:";
        QTest::newRow("get, not JSON") << int(Get) << true << FixtureReply::raw(200, "<html/>", "text/html")
                                       << "[getOnLineStatus] success:0";
        // The store refuses before any network use, so the server records no request.
        QTest::newRow("set while signed out") << int(Set) << false << FixtureReply::envelope(true)
                                              << "[setOnLineStatus] account not loggin, return";
    }

    void failures()
    {
        QFETCH(int, op);
        QFETCH(bool, signedIn);
        QFETCH(FixtureReply, reply);
        QFETCH(QString, logged);
        auto accounts = withStatus();
        accounts["ai_account_login"] = signedIn ? "true" : "false";
        AccountFixture f(accounts);
        QSignalSpy updated(&f.store(), &SettingData::signal_onlinestatus_update);
        f.server().on("*", kPath, reply);
        run(f.store(), op);
        // No signal is expected on failure, so the log line is the only event to wait for.
        QVERIFY(TestEnv::waitFor([&] { return TestEnv::readLog().contains(logged); }, 15000));
        QVERIFY(!updated.wait(300));
        QCOMPARE(presenceKeys(f.store().get_accounts()), kHeld);
        // A request reaches the server exactly when the account is signed in.
        QCOMPARE(f.server().requests(kPath).isEmpty(), !signedIn);
    }

    // An expired cookie: one re-login, then the same status once more.
    void expiredCookieRepeatsTheSameStatus()
    {
        AccountFixture f(withStatus());
        QSignalSpy updated(&f.store(), &SettingData::signal_onlinestatus_update);
        // The queued unauthenticated reply answers the first PATCH, and the repeat after re-login
        // gets the status reply.
        f.server().enqueue("PATCH", kPath, FixtureReply::unauthenticated());
        f.server().on("PATCH", kPath, status("電話中", "s", "e"));
        f.server().on("POST", AccountServer::api("login"), AccountFixture::renewedLogin("vaveziz_session=renewed-e0a4"));
        f.store().setOnLineStatus("電話中", "15");
        QVERIFY(updated.wait(15000));
        const auto sets = f.server().requests(kPath);
        QCOMPARE(sets.size(), 2);
        // The repeat sends the same body, but with the cookie taken from the renewed login.
        QCOMPARE(sets.at(1).body, sets.at(0).body);
        QCOMPARE(sets.at(1).body, QByteArray(R"({"duration":"15","name":"電話中"})"));
        QCOMPARE(sets.at(1).header("Cookie"), QByteArray("vaveziz_session=renewed-e0a4;"));
        QCOMPARE(f.server().requests(AccountServer::api("login")).size(), 1);
        QCOMPARE(presenceKeys(f.store().get_accounts()), QString("電話中|s|e"));
        QVERIFY(TestEnv::readLog().contains("[setOnLineStatus] the cookie is expired"));
    }

    // The user's newest choice wins: an older answer arriving late is
    // dropped, and a refused older request is not sent again.
    void newerChoiceWins_data()
    {
        QTest::addColumn<FixtureReply>("firstSetReply");
        QTest::addColumn<QString>("logged");
        QTest::newRow("late answer to an older set")
            << status("会議中", "a", "b").withDelay(600) << "[setOnLineStatus] reply of an earlier request, dropped";
        QTest::newRow("older set refused for its cookie")
            << FixtureReply::unauthenticated() << "[setOnLineStatus] repeat of an earlier request, dropped";
    }

    // The clear starts only after the server has seen the set, so the set is still in flight when
    // the newer choice is made.
    void newerChoiceWins()
    {
        QFETCH(FixtureReply, firstSetReply);
        QFETCH(QString, logged);
        AccountFixture f(withStatus());
        QSignalSpy updated(&f.store(), &SettingData::signal_onlinestatus_update);
        f.server().enqueue("PATCH", kPath, firstSetReply);
        f.server().on("DELETE", kPath, FixtureReply::envelope(true));
        f.server().on("POST", AccountServer::api("login"), AccountFixture::renewedLogin("vaveziz_session=renewed-e0a4"));
        f.store().setOnLineStatus("会議中", "30");
        QVERIFY(f.server().waitForRequests(kPath, 1, 5000));
        f.store().clearOnLineStatus();
        QVERIFY(TestEnv::waitFor([&] { return TestEnv::readLog().contains(logged); }, 15000));
        // Only the clear updates, and the server sees just the PATCH and the DELETE, with no
        // resend of the refused set.
        QCOMPARE(updated.size(), 1);
        QCOMPARE(presenceKeys(f.store().get_accounts()), QString("着信可||"));
        QCOMPARE(f.server().requests(kPath).size(), 2);
    }

    // Answers that arrive after sign-out are dropped.
    void replyAfterSignOutDropped()
    {
        AccountFixture f(withStatus());
        QSignalSpy updated(&f.store(), &SettingData::signal_onlinestatus_update);
        // The 400 ms delay keeps the reply from arriving until after the sign-out below.
        f.server().on("GET", kPath, status("会議中", "a", "b").withDelay(400));
        f.store().getOnLineStatus();
        QVERIFY(f.server().waitForRequests(kPath, 1, 5000));
        f.signOut();
        QVERIFY(TestEnv::waitFor(
            [] { return TestEnv::readLog().contains("[getOnLineStatus] reply after sign-out, dropped"); }, 10000));
        QCOMPARE(updated.size(), 0);
        // The held keys survive because the late reply is discarded.
        QCOMPARE(presenceKeys(f.store().get_accounts()), kHeld);
    }
};

VAVEZIZ_TEST_MAIN(TestPresence)
#include "tst_presence.moc"
