/*
 * Drives the version check against a fixture account server and checks what the account store does
 * with each reply: the alert it raises, the client secret it caches and the requests it sends.
 * Each slot builds an AccountFixture that holds the server, the store and the recorded alerts.
 * After every slot, cleanup() requires the fixture's leak check to find none of the listed secret
 * and cookie values. storedSecret() reads the settings database over its own connection, to tell a
 * cached secret from a saved one.
 */
#include "settings/settingdata.h"
#include "support/accountfixture.h"
#include "support/testenv.h"

#include <QSqlDatabase>
#include <QSqlQuery>

// The version question and the Apple client secret of the version reply.
class TestVersionCheck : public QObject
{
    Q_OBJECT

    static const QString path() { return AccountServer::api("checkVersion"); }

    static FixtureReply verdict(const QString& versionInfo)
    {
        // Builds a successful envelope whose data carries the verdict, the alert text, the
        // download link and a new client secret.
        return FixtureReply::envelope(true, "",
                                      QJsonObject{{"versionInfo", versionInfo},
                                                  {"information", "新しいバージョンがあります"},
                                                  {"downloadLink", "https://dl.example.jp/vaveziz"},
                                                  {"appleClientSecret", "apple-secret-new"}});
    }

    static QString storedSecret()
    {
        QString value;
        {
            // A named connection keeps this lookup apart from the default connection.
            QSqlDatabase db = QSqlDatabase::addDatabase("QSQLITE", "inspect");
            db.setDatabaseName(SettingData::databasePath());
            if (db.open()) {
                QSqlQuery q("SELECT Value FROM settings WHERE Category=1 AND Key='appleClientSecret'", db);
                if (q.next())
                    value = q.value(0).toString();
            }
        }
        // removeDatabase needs the db and query objects gone first, which the closing scope above
        // ensures.
        QSqlDatabase::removeDatabase("inspect");
        return value;
    }

private Q_SLOTS:
    void cleanup()
    {
        // The first value is a prefix of both secrets the replies use, so either one leaking is
        // caught.
        const QStringList leaks = AccountFixture::leakedSecrets({"apple-secret", "session=old", "jar-8c1f"});
        QVERIFY2(leaks.isEmpty(), qPrintable(leaks.join("; ")));
    }

    void verdicts_data()
    {
        QTest::addColumn<QString>("versionInfo");
        QTest::addColumn<bool>("asked");
        QTest::addColumn<bool>("forced");
        QTest::newRow("OK") << "OK" << false << false;
        // Only the exact text OK means up to date. Any other verdict, even lower case or empty,
        // raises an alert, and only ERROR makes it forced.
        QTest::newRow("ok is not OK") << "ok" << true << false;
        QTest::newRow("ERROR forces") << "ERROR" << true << true;
        QTest::newRow("other text offers") << "UPDATE" << true << false;
        QTest::newRow("empty verdict offers") << "" << true << false;
    }

    void verdicts()
    {
        QFETCH(QString, versionInfo);
        QFETCH(bool, asked);
        QFETCH(bool, forced);
        // Signed in: the version check still carries no cookie.
        AccountFixture f(AccountFixture::signedIn());
        f.server().on("GET", path(), verdict(versionInfo));
        f.store().checkVersion();
        // The secret appearing in the store's cache marks the reply as handled.
        QVERIFY(TestEnv::waitFor([&] { return !f.store().get_accounts().value("appleClientSecret").isEmpty(); }, 10000));

        const FixtureRequest r = f.server().requests(path()).first();
        QCOMPARE(r.method, QByteArray("GET"));
        QCOMPARE(r.header("Content-Length"), QByteArray("0"));
        // The check is a GET with no body and no cookie.
        QVERIFY(!r.hasHeader("Cookie"));
        QCOMPARE(f.store().get_accounts().value("appleClientSecret"), QString("apple-secret-new"));
        QCOMPARE(f.alerts.size(), asked ? 1 : 0);
        if (asked) {
            QCOMPARE(f.alerts.first().text, QString("新しいバージョンがあります"));
            QCOMPARE(f.alerts.first().link, QString("https://dl.example.jp/vaveziz"));
            QCOMPARE(f.alerts.first().forced, forced);
        }
        // Cached only; the next save of the accounts writes it.
        QCOMPARE(storedSecret(), QString());
        // Saving the accounts is what writes the cached secret to the database.
        f.store().save_accounts(f.store().get_accounts());
        QCOMPARE(storedSecret(), QString("apple-secret-new"));
    }

    // No verdict: no question, and the secret already held stays.
    void noVerdict_data()
    {
        QTest::addColumn<FixtureReply>("reply");
        QTest::newRow("no data") << FixtureReply::envelope(true);
        QTest::newRow("data not an object") << FixtureReply::json(QJsonObject{{"data", "OK"}});
        QTest::newRow("wrong JSON") << FixtureReply::raw(200, "versionInfo=OK");
        QTest::newRow("HTTP 500 page") << FixtureReply::raw(500, "<html/>", "text/html");
        QTest::newRow("dropped connection") << FixtureReply::drop();
    }

    void noVerdict()
    {
        QFETCH(FixtureReply, reply);
        AccountFixture f({{"appleClientSecret", "apple-secret-kept"}});
        f.server().on("GET", path(), reply);
        f.store().checkVersion();
        // The failure log line is the only sign that the reply was handled.
        QVERIFY(TestEnv::waitFor([] { return TestEnv::readLog().contains("[checkVersion] failed : "); }, 10000));
        QVERIFY(f.alerts.isEmpty());
        QCOMPARE(f.store().get_accounts().value("appleClientSecret"), QString("apple-secret-kept"));
    }

    // After a sign-in has set cookies, the requests without a cookie still
    // carry none: the login cookie is sent only where it is meant to go.
    void signInCookiesStayOutOfOtherRequests()
    {
        AccountFixture f;
        // The login reply sets a session cookie.
        f.server().on("POST", AccountServer::api("login"),
                      FixtureReply::envelope(true, "", QJsonObject{}).withCookie("vaveziz_session=jar-8c1f; Path=/"));
        f.server().on("GET", path(), verdict("OK"));
        f.store().registerAccount(false);
        QVERIFY(f.server().waitForRequests(AccountServer::api("login"), 1, 10000));
        // Waiting for the first login result makes sure its cookie has been received before the
        // next requests go out.
        QVERIFY(TestEnv::waitFor([&] { return f.loginResults().size() == 1; }, 10000));
        f.store().checkVersion();
        f.store().registerAccount(false);
        QVERIFY(f.server().waitForRequests(AccountServer::api("login"), 2, 10000));
        QVERIFY(f.server().waitForRequests(path(), 1, 10000));
        // Every recorded request, the second login included, must come without a Cookie header.
        for (const FixtureRequest& r : f.server().requests())
            QVERIFY2(!r.hasHeader("Cookie"), r.path.toUtf8());
    }
};

VAVEZIZ_TEST_MAIN(TestVersionCheck)
#include "tst_versioncheck.moc"
