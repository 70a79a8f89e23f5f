/*
 * Drives SettingData::getOutlinePhoneNumber against an AccountFixture server. It checks what lands
 * in the accounts map, which request is sent, what is logged and how often
 * signal_getOutlinePhoneNumber_result fires. Each test builds the fixture from withOldNumbers,
 * then registers or queues replies for kPath and calls getOutlinePhoneNumber. It then waits on the
 * signal or the log and reads the stored pairs back through numberKeys for comparison with strings
 * built from kOld. Cases cover well-formed and malformed replies, failures, a cookie renewal with
 * one retry, and replies that arrive too late to be used.
 */
#include "settings/settingdata.h"
#include "support/accountfixture.h"
#include "support/testenv.h"

#include <QJsonArray>

namespace {
const QString kPath = AccountServer::api("getPhoneNumber");

// Builds a successful envelope with an empty message whose data holds both values as given, so
// cases can pass arrays with members of the wrong type, or no array at all.
FixtureReply numbers(const QJsonValue& phoneNumbers, const QJsonValue& scenarioNames)
{
    return FixtureReply::envelope(true, "",
                                  QJsonObject{{"phone_numbers", phoneNumbers}, {"scenario_names", scenarioNames}});
}

// The outbound-number keys as "count;key=value;key=value..." from index 0 up
// to the highest stored index.
QString numberKeys(const QMap<QString, QString>& a)
{
    // The count comes first; the loop stops at the first index with no key stored, so pairs left
    // above the count still show.
    QStringList parts{a.value("ai_outline_phone_number_count")};
    for (int i = 0; a.contains(QStringLiteral("ai_outline_phone_number_%1_key").arg(i)); ++i)
        parts << a.value(QStringLiteral("ai_outline_phone_number_%1_key").arg(i)) + "=" +
                     a.value(QStringLiteral("ai_outline_phone_number_%1_value").arg(i));
    return parts.join(';');
}

// A list stored earlier, longer than most replies below.
QMap<QString, QString> withOldNumbers()
{
    // Signed-in fixture plus count 3 and pairs at indexes 0 to 2, so a shorter reply leaves
    // visible leftovers.
    auto a = AccountFixture::signedIn();
    a["ai_outline_phone_number_count"] = "3";
    for (int i = 0; i < 3; ++i) {
        a[QStringLiteral("ai_outline_phone_number_%1_key").arg(i)] = QStringLiteral("0120-00-000%1").arg(i);
        a[QStringLiteral("ai_outline_phone_number_%1_value").arg(i)] = QStringLiteral("旧シナリオ%1").arg(i);
    }
    return a;
}
// The numberKeys form of withOldNumbers; mid(2) drops the leading "3;" so a case can put another
// count in front.
const QString kOld = "3;0120-00-0000=旧シナリオ0;0120-00-0001=旧シナリオ1;0120-00-0002=旧シナリオ2";
} // namespace

// The outbound caller numbers against the local account server: what is
// stored in the accounts keys, and when the dial pad is told.
class TestOutboundNumbers : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    void cleanup()
    {
        // Runs after every test function and fails it if the fixture reports any of these three
        // values as leaked.
        const QStringList leaks = AccountFixture::leakedSecrets({"pw-Secret-1", "session=old", "renewed-c4d1"});
        QVERIFY2(leaks.isEmpty(), qPrintable(leaks.join("; ")));
    }

    // The numbers with their scenario names replace the count; keys of a
    // higher index stay, the count alone says how many are valid.
    void stored_data()
    {
        QTest::addColumn<FixtureReply>("reply");
        QTest::addColumn<QString>("keys");
        // Two numbers overwrite indexes 0 and 1, index 2 keeps its old pair, and the count becomes
        // 2.
        QTest::newRow("two numbers, two names")
            << numbers(QJsonArray{"050-1111-2222", "03-3333-4444"}, QJsonArray{"予約受付", "問い合わせ"})
            << "2;050-1111-2222=予約受付;03-3333-4444=問い合わせ;0120-00-0002=旧シナリオ2";
        // A number without a matching name is stored with an empty value.
        QTest::newRow("fewer names than numbers")
            << numbers(QJsonArray{"050-1111-2222", "03-3333-4444"}, QJsonArray{"予約受付"})
            << "2;050-1111-2222=予約受付;03-3333-4444=;0120-00-0002=旧シナリオ2";
        // Extra names are ignored, so only index 0 is overwritten and the count becomes 1.
        QTest::newRow("more names than numbers") << numbers(QJsonArray{"050-1111-2222"}, QJsonArray{"A", "B", "C"})
                                                 << "1;050-1111-2222=A;0120-00-0001=旧シナリオ1;0120-00-0002=旧シナリオ2";
        QTest::newRow("no numbers") << numbers(QJsonArray{}, QJsonArray{}) << "0;" + kOld.mid(2);
        // A number that is not a string gives an empty key and a name that is not a string an
        // empty value, yet both pairs count.
        QTest::newRow("a number that is not a text") << numbers(QJsonArray{5011112222.0, "0120"}, QJsonArray{"x", 7})
                                                     << "2;=x;0120=;0120-00-0002=旧シナリオ2";
        // No data at all, or values that are not arrays, set the count to 0 and leave every old
        // pair in place.
        QTest::newRow("no data") << FixtureReply::envelope(true) << "0;" + kOld.mid(2);
        QTest::newRow("arrays of the wrong type") << numbers("050-1111-2222", QJsonValue::Null) << "0;" + kOld.mid(2);
    }

    void stored()
    {
        QFETCH(FixtureReply, reply);
        QFETCH(QString, keys);
        AccountFixture f(withOldNumbers());
        // The spy exists before the call so no emission during the call is missed.
        QSignalSpy done(&f.store(), &SettingData::signal_getOutlinePhoneNumber_result);
        f.server().on("POST", kPath, reply);
        f.store().getOutlinePhoneNumber();
        QVERIFY(done.wait(15000));
        QCOMPARE(numberKeys(f.store().get_accounts()), keys);

        // The request must be a POST with an empty body and an explicit zero Content-Length,
        // carrying the stored session cookie with a trailing semicolon.
        const FixtureRequest r = f.server().requests(kPath).first();
        QCOMPARE(r.method, QByteArray("POST"));
        QCOMPARE(r.body, QByteArray());
        QCOMPARE(r.header("Content-Length"), QByteArray("0"));
        QCOMPARE(r.header("Cookie"), QByteArray("session=old;"));
        QVERIFY(TestEnv::readLog().contains("[getOutlinePhoneNumber] success:1"));
        // Waiting a further 300 ms shows the result signal fires only once.
        QVERIFY(!done.wait(300));
        QCOMPARE(done.size(), 1);
    }

    // Anything but the JSON value true in "success" is a failure: the stored
    // numbers stay, and the dial pad is told all the same.
    void failures_data()
    {
        QTest::addColumn<bool>("signedIn");
        QTest::addColumn<FixtureReply>("reply");
        QTest::addColumn<QString>("logged");
        // The string "true" is not the JSON boolean, so even a reply with numbers in data must be
        // ignored.
        QTest::newRow("success as the text true")
            << true
            << FixtureReply::json(QJsonObject{{"success", "true"},
                                              {"message", "ok"},
                                              {"data", QJsonObject{{"phone_numbers", QJsonArray{"050"}}}}})
            << "[getOutlinePhoneNumber] ret_message :ok";
        QTest::newRow("server refusal") << true << FixtureReply::envelope(false, "Invalid Data")
                                        << "[getOutlinePhoneNumber] ret_message :Invalid Data";
        QTest::newRow("connection dropped") << true << FixtureReply::drop() << "[getOutlinePhoneNumber] Error:";
        // Signed out, no request is sent; the log line and the signal come without the server.
        QTest::newRow("signed out") << false << FixtureReply::envelope(true)
                                    << "[getOutlinePhoneNumber] account not loggin, return";
    }

    void failures()
    {
        QFETCH(bool, signedIn);
        QFETCH(FixtureReply, reply);
        QFETCH(QString, logged);
        auto accounts = withOldNumbers();
        accounts["ai_account_login"] = signedIn ? "true" : "false";
        AccountFixture f(accounts);
        QSignalSpy done(&f.store(), &SettingData::signal_getOutlinePhoneNumber_result);
        f.server().on("POST", kPath, reply);
        f.store().getOutlinePhoneNumber();
        // When signed out the signal may already have fired inside getOutlinePhoneNumber, before
        // any wait could catch it, so an existing emission is accepted first.
        QVERIFY(done.size() == 1 || done.wait(15000));
        QCOMPARE(numberKeys(f.store().get_accounts()), kOld);
        QVERIFY2(TestEnv::readLog().contains(logged), qPrintable(TestEnv::readLog()));
        // A request must reach the server exactly when the account is signed in.
        QCOMPARE(f.server().requests(kPath).isEmpty(), !signedIn);
        QVERIFY(!done.wait(300));
        QCOMPARE(done.size(), 1);
    }

    // An expired cookie: one re-login, the request once more, one signal.
    void expiredCookieRenewed()
    {
        AccountFixture f(withOldNumbers());
        QSignalSpy done(&f.store(), &SettingData::signal_getOutlinePhoneNumber_result);
        // The queued unauthenticated reply is expected to answer the first request and the
        // registered reply the retry, while the login handler hands out a renewed cookie.
        f.server().enqueue("POST", kPath, FixtureReply::unauthenticated());
        f.server().on("POST", kPath, numbers(QJsonArray{"050-1111-2222"}, QJsonArray{"予約受付"}));
        f.server().on("POST", AccountServer::api("login"), AccountFixture::renewedLogin("vaveziz_session=renewed-c4d1"));
        f.store().getOutlinePhoneNumber();
        QVERIFY(done.wait(15000));
        QCOMPARE(done.size(), 1);
        QCOMPARE(f.server().requests(kPath).size(), 2);
        QCOMPARE(f.server().requests(kPath).last().header("Cookie"), QByteArray("vaveziz_session=renewed-c4d1;"));
        QCOMPARE(f.server().requests(AccountServer::api("login")).size(), 1);
        // Only the start is compared, since the old pairs above index 0 remain.
        QVERIFY(numberKeys(f.store().get_accounts()).startsWith("1;050-1111-2222=予約受付;"));
        QVERIFY(TestEnv::readLog().contains("[getOutlinePhoneNumber] the cookie is expired"));
    }

    // An answer older than the numbers already stored, or one that arrives
    // after sign-out, changes nothing and tells nobody.
    void staleRepliesDropped_data()
    {
        QTest::addColumn<bool>("signOut");
        QTest::newRow("after sign-out") << true;
        QTest::newRow("older than the stored answer") << false;
    }

    void staleRepliesDropped()
    {
        QFETCH(bool, signOut);
        AccountFixture f(withOldNumbers());
        QSignalSpy done(&f.store(), &SettingData::signal_getOutlinePhoneNumber_result);
        // The first answer is held back 600 ms so it arrives after the sign-out, or after the
        // quicker answer to the second request.
        f.server().enqueue("POST", kPath, numbers(QJsonArray{"03-0000-0000"}, QJsonArray{"古い答え"}).withDelay(600));
        f.server().enqueue("POST", kPath, numbers(QJsonArray{"050-9999-9999"}, QJsonArray{"新しい答え"}));
        f.store().getOutlinePhoneNumber();
        // Waiting until the first request has reached the server ensures the sign-out or second
        // request happens while its reply is still pending.
        QVERIFY(f.server().waitForRequests(kPath, 1, 5000));
        if (signOut) {
            f.signOut();
        } else {
            f.store().getOutlinePhoneNumber();
        }
        const QString dropped = signOut ? "[getOutlinePhoneNumber] reply after sign-out, dropped"
                                        : "[getOutlinePhoneNumber] reply of an earlier request, dropped";
        QVERIFY(TestEnv::waitFor([&] { return TestEnv::readLog().contains(dropped); }, 10000));
        // After sign-out no signal fires at all; otherwise the one signal belongs to the newer
        // request.
        QCOMPARE(done.size(), signOut ? 0 : 1);
        // Sign-out sets the count to 0; a late reply would have set it anew.
        QCOMPARE(numberKeys(f.store().get_accounts()).section(';', 0, 1),
                 signOut ? "0;" + kOld.section(';', 1, 1) : QString("1;050-9999-9999=新しい答え"));
    }
};

VAVEZIZ_TEST_MAIN(TestOutboundNumbers)
#include "tst_outboundnumbers.moc"
