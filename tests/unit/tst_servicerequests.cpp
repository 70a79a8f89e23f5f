/*
 * Drives the account-request path of SettingData against a local fixture account server through
 * ProbeStore, a subclass whose getProbe sends one POST the way the data requests do and records
 * each outcome that is not a renewal. Tests check the wire framing of httpServiceAPI, how
 * readServiceReply sorts envelopes and network errors, the single silent re-login on an expired
 * cookie that concurrent refusals share, how a failed renewal ends, that replies arriving after
 * sign-out are dropped, and that the cookie stays with the configured https host. cleanup runs
 * after each test function and fails it when the leak scan finds the password or any cookie value.
 */
#include "app/mainwindow.h"
#include "settings/settingdata.h"
#include "support/accountfixture.h"
#include "support/testenv.h"

#include <QNetworkReply>

namespace {
// Path of the probe endpoint on the account server; every route and request filter in this file
// keys on it.
const QString kProbe = AccountServer::api("probe");
// Cookie handed out by the renewed login; a repeated request is told from a first send by its
// Cookie header carrying this value plus a trailing semicolon.
const QByteArray kNewCookie = "vaveziz_session=renewed-5d2e";

// A data request of the signed-in account, built the way the directory,
// history, outbound-number and presence requests are.
class ProbeStore : public SettingData
{
public:
    using SettingData::ReplyKind;
    // One settled request: the reply kind and, for a network error, the error text, otherwise the
    // envelope message.
    struct Outcome
    {
        ReplyKind kind;
        QString text;
    };
    // Appended in the order replies settle, so index 0 is the first reply to finish, not
    // necessarily the first request sent.
    QList<Outcome> outcomes;
    // Counts calls that returned early because the account was not signed in; renewalEnds uses it
    // to see that a refused renewal signed the account out before the repeat could go.
    int signedOutReturns = 0;
    // Passed to readServiceReply; with it set, a string "true" success member counts as Failure
    // (see the envelope rows).
    bool strict = false;

    // An empty url means the configured probe URL; the repeat after a renewal passes isRepeat
    // true, and secondRefusalEnds expects a refusal of that repeat to end as Failure rather than
    // renew again.
    void getProbe(const QString& url = QString(), bool isRepeat = false)
    {
        // Checked on every call, the repeat included, which is how a renewal that signs the
        // account out shows up here instead of as a second probe.
        if (!isSignedIn()) {
            MainWindow::log("[getProbe] account not loggin, return", 1);
            ++signedOutReturns;
            return;
        }
        // The body is fixed; only the target URL varies, so foreign-address tests reuse the same
        // request shape.
        sendAccountRequest("[getProbe]", url.isEmpty() ? serviceUrl("probe") : url, R"({"limit":20})", "POST",
                           [this, url, isRepeat](QNetworkReply* reply) {
                               // The lambda is what readServiceReply runs to resend after a
                               // renewal; it captures url so the repeat goes to the same target as
                               // the first send.
                               const ServiceReply r = readServiceReply(
                                   reply, "[getProbe]", isRepeat, [this, url] { getProbe(url, true); }, strict);
                               // A Renewing reply adds no entry: the repeated call adds one later,
                               // so a renewed request still ends with a single outcome.
                               if (r.kind != ReplyKind::Renewing)
                                   outcomes << Outcome{r.kind, r.kind == ReplyKind::NetworkError ? r.errorText : r.message};
                           });
    }
};
using Kind = ProbeStore::ReplyKind;
} // namespace

// The request framing, the reply envelope and the silent re-login, through a
// probe request against the local account server.
class TestServiceRequests : public QObject
{
    Q_OBJECT

    static bool waitForOutcomes(ProbeStore* p, int n) { return TestEnv::waitFor([&] { return p->outcomes.size() >= n; }, 15000); }

private Q_SLOTS:
    // Runs after every test function; any place leakedSecrets finds the password or either cookie
    // value fails that test.
    void cleanup()
    {
        const QStringList leaks = AccountFixture::leakedSecrets({"pw-Secret-1", "session=old", "renewed-5d2e"});
        QVERIFY2(leaks.isEmpty(), qPrintable(leaks.join("; ")));
    }

    // Headers, verb and body exactly as the account server expects them.
    void framing_data()
    {
        QTest::addColumn<QString>("method");
        QTest::addColumn<QString>("body");
        QTest::addColumn<QString>("cookie");
        QTest::addColumn<QByteArray>("verb");
        QTest::newRow("POST with cookie") << "POST" << R"({"limit":20,"page":"2"})" << "a=1;b=2;" << QByteArray("POST");
        // An empty cookie string must leave the Cookie header out entirely rather than send it
        // empty.
        QTest::newRow("GET without cookie") << "GET" << "" << "" << QByteArray("GET");
        QTest::newRow("PUT") << "PUT" << R"({"x":"y"})" << "a=1;" << QByteArray("PUT");
        QTest::newRow("DELETE") << "DELETE" << "" << "a=1;" << QByteArray("DELETE");
        // Non-ASCII body: Content-Length must count UTF-8 bytes, which here exceed the character
        // count.
        QTest::newRow("PATCH, UTF-8 body") << "PATCH" << R"({"duration":"60","name":"会議中"})" << "a=1;"
                                           << QByteArray("PATCH");
        // Lower-case patch is not taken as one of the named verbs; like any unknown method it goes
        // out as PATCH.
        QTest::newRow("any other method is PATCH") << "patch" << "{}" << "a=1;" << QByteArray("PATCH");
    }

    void framing()
    {
        QFETCH(QString, method);
        QFETCH(QString, body);
        QFETCH(QString, cookie);
        QFETCH(QByteArray, verb);
        AccountFixture f;
        f.server().onAnyOther([](const FixtureRequest&) { return FixtureReply::envelope(true); });
        int calls = 0;
        // Called directly with an explicit URL, host and cookie rather than the stored account, so
        // only the framing is under test.
        f.store().httpServiceAPI(f.server().url(kProbe), f.server().hostPort(), body, method, cookie,
                                 [&](QNetworkReply* reply) {
                                     ++calls;
                                     QCOMPARE(reply->error(), QNetworkReply::NoError);
                                 });
        QVERIFY(TestEnv::waitFor([&] { return calls > 0; }, 10000));
        const FixtureRequest r = f.server().requests().first();
        QCOMPARE(r.method, verb);
        QCOMPARE(r.path, kProbe);
        QCOMPARE(r.header("Content-Type"), QByteArray("application/json"));
        QCOMPARE(r.header("Authorization"), QByteArray("Basic Xq7LmZpR3tYv8WbN2kJd5HsG9fA="));
        // Origin is the bare host:port from hostPort, with no scheme.
        QCOMPARE(r.header("Origin"), f.server().hostPort().toUtf8());
        QCOMPARE(r.header("User-Agent"), QByteArray("deviceInfo:desktop-mac ver:1.1.8"));
        QCOMPARE(r.header("Content-Length"), QByteArray::number(body.toUtf8().size()));
        QCOMPARE(r.body, body.toUtf8());
        QCOMPARE(r.hasHeader("Cookie"), !cookie.isEmpty());
        // For the no-cookie row this compares a missing header with an empty array, so both rows
        // share one check.
        QCOMPARE(r.header("Cookie"), cookie.toUtf8());
        // The callback runs once per request; a second call would mean a repeated delivery.
        QCOMPARE(calls, 1);
    }

    // The reply envelope, whatever the HTTP status, and failures below it.
    void envelope_data()
    {
        QTest::addColumn<FixtureReply>("reply");
        QTest::addColumn<bool>("strict");
        QTest::addColumn<int>("kind");
        QTest::addColumn<QString>("text"); // message, or part of the network error

        // Only a JSON object whose success member is boolean true, or the string "true" when not
        // strict, is Success; a number 1, a missing member, an array or broken JSON are all
        // Failure.
        QTest::newRow("true") << FixtureReply::envelope(true) << false << int(Kind::Success) << "";
        QTest::newRow("text true") << FixtureReply::json(QJsonObject{{"success", "true"}}) << false
                                   << int(Kind::Success) << "";
        QTest::newRow("text true, strict") << FixtureReply::json(QJsonObject{{"success", "true"}, {"message", "m"}})
                                           << true << int(Kind::Failure) << "m";
        QTest::newRow("1 is not true") << FixtureReply::json(QJsonObject{{"success", 1}}) << false
                                       << int(Kind::Failure) << "";
        QTest::newRow("no success member") << FixtureReply::json(QJsonObject{{"message", "Invalid Data"}}) << false
                                           << int(Kind::Failure) << "Invalid Data";
        QTest::newRow("array") << FixtureReply::raw(200, "[]", "application/json") << false << int(Kind::Failure)
                               << "";
        QTest::newRow("wrong JSON") << FixtureReply::raw(200, "{oops", "application/json") << false
                                    << int(Kind::Failure) << "";
        // A non-2xx status with a readable envelope is still read as that envelope's failure, not
        // as a network error.
        QTest::newRow("HTTP 500 with an envelope") << FixtureReply::envelope(false, "Internal Error", {}, 500)
                                                   << false << int(Kind::Failure) << "Internal Error";
        // Without an envelope the HTTP error comes through as NetworkError, and its text includes
        // the status reason phrase.
        QTest::newRow("HTTP 500 page") << FixtureReply::raw(500, "<html/>", "text/html") << false
                                       << int(Kind::NetworkError) << "Internal Server Error";
        // text is a case-insensitive substring of the outcome text; for a dropped connection the
        // error text mentions the connection closing.
        QTest::newRow("dropped connection") << FixtureReply::drop() << false << int(Kind::NetworkError) << "closed";
    }

    void envelope()
    {
        QFETCH(FixtureReply, reply);
        QFETCH(bool, strict);
        QFETCH(int, kind);
        QFETCH(QString, text);
        AccountFixture f;
        // make builds the subclass on the given account data, so getProbe passes its signed-in
        // check.
        ProbeStore* p = f.make<ProbeStore>(AccountFixture::signedIn());
        p->strict = strict;
        f.server().on("POST", kProbe, reply);
        p->getProbe();
        QVERIFY(waitForOutcomes(p, 1));
        QCOMPARE(int(p->outcomes.first().kind), kind);
        QVERIFY2(p->outcomes.first().text.contains(text, Qt::CaseInsensitive), qPrintable(p->outcomes.first().text));
        const QString log = TestEnv::readLog();
        // Network errors log under the Error prefix; envelope replies log success:1 or success:0.
        if (kind == int(Kind::NetworkError))
            QVERIFY(log.contains("[getProbe] Error:"));
        else
            QVERIFY(log.contains(QStringLiteral("[getProbe] success:%1").arg(kind == int(Kind::Success) ? 1 : 0)));
    }

    // An expired cookie: one silent re-login, then the request once more with
    // the new cookie. The login screen hears nothing of it. An account whose
    // sign-in type is not stored renews with its password.
    void expiredCookieRenewedOnce_data()
    {
        QTest::addColumn<int>("status");
        QTest::addColumn<QString>("signinType");
        QTest::newRow("refused with HTTP 200") << 200 << "Manual";
        QTest::newRow("refused with HTTP 401") << 401 << "Manual";
        // An empty sign-in type must still renew, using the stored email and password.
        QTest::newRow("no sign-in type") << 200 << "";
    }

    void expiredCookieRenewedOnce()
    {
        QFETCH(int, status);
        QFETCH(QString, signinType);
        AccountFixture f;
        auto accounts = AccountFixture::signedIn();
        accounts["ai_signin_type"] = signinType;
        ProbeStore* p = f.make<ProbeStore>(accounts);
        // enqueue answers the first probe only; later probes fall through to the on() route, so
        // the repeat succeeds.
        f.server().enqueue("POST", kProbe, FixtureReply::unauthenticated(status));
        f.server().on("POST", kProbe, FixtureReply::envelope(true));
        f.server().on("POST", AccountServer::api("login"), AccountFixture::renewedLogin(kNewCookie));
        p->getProbe();
        QVERIFY(waitForOutcomes(p, 1));
        QCOMPARE(int(p->outcomes.first().kind), int(Kind::Success));

        const auto logins = f.server().requests(AccountServer::api("login"));
        QCOMPARE(logins.size(), 1);
        // The renewal logs in with the stored credentials; this password is also on the cleanup
        // leak list, so it may reach the wire but nowhere else.
        QCOMPARE(logins.first().body, QByteArray(R"({"email":"staff@example.jp","password":"pw-Secret-1"})"));
        const auto probes = f.server().requests(kProbe);
        QCOMPARE(probes.size(), 2);
        // The repeat carries the renewed cookie, so the store must save the new cookie before it
        // resends.
        QCOMPARE(probes.at(0).header("Cookie"), QByteArray("session=old;"));
        QCOMPARE(probes.at(1).header("Cookie"), QByteArray("vaveziz_session=renewed-5d2e;"));
        QVERIFY(!p->checkIsRefreshAccount());
        // A silent renewal reports nothing to the login screen.
        QCOMPARE(f.loginResults().size(), 0);
        QCOMPARE(p->get_accounts().value("ai_account_login"), QString("true"));
        // The renewal leaves the stored sign-in type as it was, an empty one included.
        QCOMPARE(p->get_accounts().value("ai_signin_type"), signinType);
        QVERIFY(TestEnv::readLog().contains("[getProbe] the cookie is expired"));
    }

    // Refused again after the renewal: the request fails, nothing more is sent.
    void secondRefusalEnds()
    {
        AccountFixture f;
        ProbeStore* p = f.make<ProbeStore>(AccountFixture::signedIn());
        f.server().on("POST", kProbe, FixtureReply::unauthenticated());
        f.server().on("POST", AccountServer::api("login"), AccountFixture::renewedLogin(kNewCookie));
        p->getProbe();
        QVERIFY(waitForOutcomes(p, 1));
        // The repeat is refused too and ends as Failure carrying the server's message.
        QCOMPARE(int(p->outcomes.first().kind), int(Kind::Failure));
        QCOMPARE(p->outcomes.first().text, QString("Unauthenticated"));
        // At most two probes may arrive within 2.5 s: the first send and its one repeat.
        QVERIFY(!f.server().waitForRequests(kProbe, 3, 2500));
        QCOMPARE(f.server().requests(AccountServer::api("login")).size(), 1);
        QVERIFY(!p->checkIsRefreshAccount());
    }

    // Requests refused together share one renewal; each is repeated once.
    void refusedTogetherRenewOnce()
    {
        AccountFixture f;
        ProbeStore* p = f.make<ProbeStore>(AccountFixture::signedIn());
        // One refusal queued per getProbe; the login is delayed 300 ms so the second refusal
        // arrives while the renewal is still open and joins it.
        f.server().enqueue("POST", kProbe, FixtureReply::unauthenticated());
        f.server().enqueue("POST", kProbe, FixtureReply::unauthenticated());
        f.server().on("POST", kProbe, FixtureReply::envelope(true));
        f.server().on("POST", AccountServer::api("login"), AccountFixture::renewedLogin(kNewCookie).withDelay(300));
        p->getProbe();
        p->getProbe();
        QVERIFY(waitForOutcomes(p, 2));
        QCOMPARE(int(p->outcomes.at(0).kind), int(Kind::Success));
        QCOMPARE(int(p->outcomes.at(1).kind), int(Kind::Success));
        // One login for both refusals; four probes: two refused first sends and two repeats.
        QCOMPARE(f.server().requests(AccountServer::api("login")).size(), 1);
        QCOMPARE(f.server().requests(kProbe).size(), 4);
    }

    // Requests refused together start one re-login, also when their refusals
    // arrive after it has ended: a request that carried an older cookie than
    // the one stored goes again with the stored one.
    void refusedAroundTheRenewalRenewOnce()
    {
        AccountFixture f;
        ProbeStore* p = f.make<ProbeStore>(AccountFixture::signedIn());
        // The old cookie refused, each refusal later than the one before;
        // the re-login ends within the first 200 ms wait.
        const QList<int> delays{0, 60, 700, 1200};
        // Each refused old-cookie probe takes the next delay in order, so later refusals land
        // after the re-login has already finished.
        int refused = 0;
        f.server().on("POST", kProbe, [&](const FixtureRequest& r) {
            // Matching on the exact renewed cookie lets the handler tell repeats from first sends
            // whatever order they arrive in.
            if (r.header("Cookie") == "vaveziz_session=renewed-5d2e;")
                return FixtureReply::envelope(true);
            return FixtureReply::unauthenticated().withDelay(delays.value(refused++));
        });
        f.server().on("POST", AccountServer::api("login"), AccountFixture::renewedLogin(kNewCookie));
        for (int i = 0; i < 4; ++i)
            p->getProbe();
        QVERIFY(waitForOutcomes(p, 4));
        for (const auto& outcome : std::as_const(p->outcomes))
            QCOMPARE(int(outcome.kind), int(Kind::Success));
        // All four first sends were refused with the old cookie and each was repeated once with
        // the new one: 8 probes, one login.
        QCOMPARE(refused, 4);
        QCOMPARE(f.server().requests(AccountServer::api("login")).size(), 1);
        QCOMPARE(f.server().requests(kProbe).size(), 8);
    }

    // However the renewal ends, it ends, and the waiting request goes on its
    // own way: signed out, or refused once more.
    void renewalEnds_data()
    {
        QTest::addColumn<FixtureReply>("loginReply");
        QTest::addColumn<int>("renewalTimeout");
        QTest::addColumn<bool>("signedOut");
        QTest::addColumn<int>("probesSent");
        // A login envelope refusing the account signs it out, so the repeat stops at the signed-in
        // check; a dropped or hung login keeps it signed in, and the repeat is sent and refused
        // again.
        QTest::newRow("account refused") << FixtureReply::envelope(false, "Forbidden Account") << 60000 << true << 1;
        QTest::newRow("server unreachable") << FixtureReply::drop() << 60000 << false << 2;
        QTest::newRow("no answer in time") << FixtureReply::hang() << 500 << false << 2;
    }

    void renewalEnds()
    {
        QFETCH(FixtureReply, loginReply);
        QFETCH(int, renewalTimeout);
        QFETCH(bool, signedOut);
        QFETCH(int, probesSent);
        AccountFixture f;
        ProbeStore* p = f.make<ProbeStore>(AccountFixture::signedIn());
        // Caps the wait for the login reply; the hang row relies on 500 ms to end the renewal.
        p->setRenewalTimeout(renewalTimeout);
        f.server().on("POST", kProbe, FixtureReply::unauthenticated());
        f.server().on("POST", AccountServer::api("login"), loginReply);
        p->getProbe();
        QVERIFY(TestEnv::waitFor([&] { return p->outcomes.size() + p->signedOutReturns > 0; }, 15000));
        // The refreshing flag must be clear however the renewal ended, or a later refusal could
        // not start a new one.
        QVERIFY(!p->m_isRefreshing);
        QCOMPARE(f.server().requests(kProbe).size(), probesSent);
        QCOMPARE(p->signedOutReturns, signedOut ? 1 : 0);
        QCOMPARE(p->get_accounts().value("ai_account_login"), QString(signedOut ? "false" : "true"));
        // The fixture's setupViews counter moves only when the account was signed out.
        QCOMPARE(f.setupViewsCalls, signedOut ? 1 : 0);
        if (signedOut) {
            // The login screen gets the fixed message the store shows for a refused account.
            QCOMPARE(f.lastLoginResult().value("message"),
                     QString("アカウントが停止されています。または、管理者ではないです"));
        } else {
            QCOMPARE(p->outcomes.first().text, QString("Unauthenticated"));
            QCOMPARE(f.loginResults().size(), 0);
        }
        // A later refusal may start a renewal of its own.
        f.server().clearRequests();
        f.server().on("POST", AccountServer::api("login"), AccountFixture::renewedLogin(kNewCookie));
        // Signs the account back in so the next getProbe passes its signed-in check and its
        // refusal can start a new login.
        p->save_accounts({{"ai_account_login", "true"}});
        p->getProbe();
        QVERIFY(f.server().waitForRequests(AccountServer::api("login"), 1, 5000));
    }

    // Replies that arrive after sign-out change nothing.
    void repliesAfterSignOutDropped()
    {
        AccountFixture f;
        ProbeStore* p = f.make<ProbeStore>(AccountFixture::signedIn());
        f.server().on("POST", kProbe, FixtureReply::envelope(true).withDelay(500));
        f.server().on("POST", AccountServer::api("login"), AccountFixture::renewedLogin(kNewCookie).withDelay(500));
        p->getProbe();
        // Starts a login while the probe is still in flight; both replies are delayed 500 ms so
        // sign-out happens before either arrives.
        p->update_account_token();
        QVERIFY(f.server().waitForRequests(AccountServer::api("login"), 1, 5000));
        f.signOut();
        QVERIFY(TestEnv::waitFor([] { return TestEnv::readLog().contains("[registerAccount] reply of an ended session"); },
                                 10000));
        QVERIFY(TestEnv::waitFor([] { return TestEnv::readLog().contains("[getProbe] reply after sign-out, dropped"); },
                                 10000));
        // Neither late reply may record an outcome, restore a cookie or leave the refreshing flag
        // set.
        QVERIFY(p->outcomes.isEmpty());
        QCOMPARE(p->get_accounts().value("ai_cookie"), QString());
        QVERIFY(!p->m_isRefreshing);
    }

    // The login cookie goes only to the configured server, over https, and
    // is never carried along a redirect.
    void cookieStaysWithTheAccountServer_data()
    {
        QTest::addColumn<QString>("where");
        QTest::newRow("plain http") << "http";
        QTest::newRow("another host name") << "localhost";
        QTest::newRow("another port") << "port";
        QTest::newRow("redirect elsewhere") << "redirect";
    }

    void cookieStaysWithTheAccountServer()
    {
        QFETCH(QString, where);
        AccountFixture f;
        ProbeStore* p = f.make<ProbeStore>(AccountFixture::signedIn());
        // A second server on its own port that answers success to anything; it must never receive
        // a request.
        AccountServer other(AccountFixture::pki());
        QVERIFY(other.listen());
        other.onAnyOther([](const FixtureRequest&) { return FixtureReply::envelope(true); });
        const QString path = kProbe;
        const QString port = QString::number(f.server().port());
        QString url;
        // The first three rows send the probe straight to a URL that differs from the configured
        // one in scheme, host name or port; the redirect row sends to the configured server, which
        // answers 302 toward the other server.
        if (where == "http")
            url = "http://127.0.0.1:" + port + path;
        else if (where == "localhost")
            url = "https://localhost:" + port + path;
        else if (where == "port")
            url = other.url(path);
        else
            f.server().on("POST", kProbe,
                          FixtureReply::raw(302, "").withHeader("Location", other.url(path).toUtf8()));
        p->getProbe(url);
        QVERIFY(waitForOutcomes(p, 1));
        QVERIFY(int(p->outcomes.first().kind) != int(Kind::Success));
        QVERIFY(other.requests().isEmpty());
        // Only the redirect row reaches the configured server, exactly once, and the redirect is
        // not followed.
        QCOMPARE(f.server().requests().size(), where == "redirect" ? 1 : 0);
    }
};

VAVEZIZ_TEST_MAIN(TestServiceRequests)
#include "tst_servicerequests.moc"
