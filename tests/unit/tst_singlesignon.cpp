/*
 * Drives SettingData's Google, Microsoft and Apple sign-in and token-renewal flows against
 * FakeProviders installed on an AccountFixture server. m_browser stands in for the desktop's https
 * handler and records every page the store opens. Each test builds a Bed, which owns the fixture
 * and the fakes and points the store at the fake host. The test then starts a sign-in, a renewal
 * or an Apple code hand-over, and waits for login results or recorded requests. It then compares
 * the opened pages, the request forms and bodies, the hand-over JSON, the cached accounts and the
 * rows in the settings database. init resets the browser and the secret list before each row, and
 * cleanup fails the row if AccountFixture reports any of those secrets as leaked.
 */
#include "settings/settingdata.h"
#include "fakeproviders.h"
#include "support/accountfixture.h"
#include "support/testenv.h"

#include <QDesktopServices>
#include <QSqlDatabase>
#include <QSqlQuery>
#include <QTcpServer>

// Sign-in with Google, Microsoft and Apple against fake providers on the
// local account server, with a "system browser" that follows the consent page
// back to the client's loopback listener the way a person's browser does.
// All cases use the fixed loopback port 3344, so they live in this one
// program, which runs in a network namespace of its own.

class TestSingleSignOn : public QObject
{
    Q_OBJECT

    TestBrowser m_browser;
    // Strings that cleanup passes to AccountFixture::leakedSecrets after every row. init refills
    // it, rows that seed extra secrets append them, and encodedCode empties it so that no leak
    // check runs for its rows.
    QStringList m_secrets;

    // The same path serves two purposes: Bed registers the canned answer on it, and tests look up
    // the recorded hand-over requests by it.
    static QString ssoLogin() { return AccountServer::api("ssoLogin"); }

    // A successful envelope with a user object and two Set-Cookie headers. signIn expects the
    // store to keep only the name=value parts, each followed by ';', and to drop the Path, Secure
    // and HttpOnly attributes.
    static FixtureReply signedInReply()
    {
        return FixtureReply::envelope(true, "", QJsonObject{{"id", 7}, {"name", "山田 太郎"}, {"sipUsername", "1001"}})
            .withCookie("XSRF-TOKEN=CookieOne-7f3a; Path=/; Secure")
            .withCookie("vaveziz_session=CookieTwo-91bc; Path=/; Secure; HttpOnly");
    }

    // The store on a fresh server with the fakes installed and every provider
    // host pointing at it.
    struct Bed
    {
        // Seeds the fixture's store with the given account values. Then it installs the fake
        // provider endpoints, a standing successful answer for the hand-over, and the host
        // override the store reads.
        explicit Bed(const QMap<QString, QString>& accounts = {}) : f(accounts), fakes(f.server())
        {
            fakes.install();
            // on() sets a standing reply. Tests that need a different answer for one request
            // enqueue it, and the queued reply is served before this one (for example, the hang in
            // storedBeforeTheHandOverIsAnswered).
            f.server().on("POST", ssoLogin(), signedInReply());
            // The variable holds the fixture server's host:port, so provider traffic goes to the
            // fakes. It is process-wide and is overwritten by every new Bed.
            qputenv("VAVEZIZ_SSO_HOST", f.server().hostPort().toUtf8());
        }
        // f must be declared before fakes: members are built in declaration order, and fakes is
        // constructed from f.server().
        AccountFixture f;
        FakeProviders fakes;
    };

    // Waits up to 15000 ms for the first login result. It returns false on timeout, so the calling
    // QVERIFY fails instead of reading an empty result.
    static bool waitForResult(AccountFixture& f) { return TestEnv::waitFor([&] { return f.loginResults().size() >= 1; }, 15000); }

    static void start(SettingData& store, const QString& provider)
    {
        // Any name other than "Google" or "Microsoft" starts the Apple sign-in, so a misspelt row
        // name silently tests Apple.
        if (provider == "Google")
            store.onGoogleSignin();
        else if (provider == "Microsoft")
            store.onMicrosoftSignin();
        else
            store.onAppleSignin();
    }
    // The accounts as the settings database holds them, not the store's cache.
    static QMap<QString, QString> storedAccounts()
    {
        // Stays empty if the database cannot be opened. Every value() then returns an empty
        // string, which is why storedBeforeTheHandOverIsAnswered also checks ai_server_addr.
        QMap<QString, QString> values;
        {
            // A separately named connection, so the store's own default connection is neither
            // reused nor closed here.
            QSqlDatabase db = QSqlDatabase::addDatabase("QSQLITE", "inspect");
            db.setDatabaseName(SettingData::databasePath());
            if (db.open()) {
                // Category 1 is the category whose rows this helper reads and treats as the
                // accounts.
                QSqlQuery q("SELECT Key, Value FROM settings WHERE Category=1", db);
                while (q.next())
                    values.insert(q.value(0).toString(), q.value(1).toString());
            }
        }
        // Runs outside the inner block, after db and q are destroyed. Removing a connection that
        // still has live handles makes Qt warn that it is in use.
        QSqlDatabase::removeDatabase("inspect");
        return values;
    }
    static QString tokenPath(const QString& provider)
    {
        // Same fallthrough as start: anything not Google or Microsoft maps to Apple's token
        // endpoint.
        return provider == "Google" ? FakeProviders::googleToken()
               : provider == "Microsoft" ? FakeProviders::microsoftToken()
                                          : FakeProviders::appleToken();
    }

private Q_SLOTS:
    // Routes every QDesktopServices::openUrl call for an https URL to m_browser's openUrl slot.
    // Consent pages are then followed by TestBrowser rather than by a real browser.
    void initTestCase() { QDesktopServices::setUrlHandler("https", &m_browser, "openUrl"); }
    void cleanupTestCase() { QDesktopServices::unsetUrlHandler("https"); }

    void init()
    {
        // Cleared per row so that size checks and the QTRY on redirectStatus never see a page or
        // status left from the previous row.
        m_browser.opened.clear();
        m_browser.redirectStatus = 0;
        // The fake access, refresh and authorization values the providers issue, the old tokens
        // seeded for renewals, a value checked as it stands, the Microsoft client secret that
        // signIn expects in the exchange body, and the HttpOnly session cookie's value.
        m_secrets = QStringList{"fake-access-Tk1", "fake-refresh-Tk1", "fake-code-1", "old-access-Tk0",
                                "old-refresh-Tk0", "WEUNCE-Ei9aCi6Dt6Oj5Yy_Km2Un9Hc9Ws4",
                                "Hb3Z~9kPq_Rw2Lx7Vt~Nm4Ys8Jd1Gf5Cc6Ua~Eeq", "CookieTwo-91bc"};
    }

    void cleanup()
    {
        // Runs after every data row, even a failed one. Any reported leak fails the row with the
        // leaked values joined by "; " as the message.
        const QStringList leaks = AccountFixture::leakedSecrets(m_secrets);
        QVERIFY2(leaks.isEmpty(), qPrintable(leaks.join("; ")));
    }

    // Consent in the browser, the code exchange, the profile, "ssoLogin" and
    // a signed-in result, with the names stored under the provider's keys.
    void signIn_data()
    {
        QTest::addColumn<QString>("provider");
        QTest::addColumn<QString>("redirectUri");
        QTest::addColumn<QString>("nameKey");
        QTest::newRow("Google") << "Google" << "http://127.0.0.1:3344/" << "ai_google_user_name";
        QTest::newRow("Microsoft") << "Microsoft" << "http://localhost:3344/" << "ai_microsoft_user_name";
    }

    void signIn()
    {
        QFETCH(QString, provider);
        QFETCH(QString, redirectUri);
        QFETCH(QString, nameKey);
        // A fresh Bed per row gives each row its own server and store.
        Bed bed;
        start(bed.f.store(), provider);
        QVERIFY(waitForResult(bed.f));
        // An exact map comparison, so an extra key in the result also fails.
        QCOMPARE(bed.f.lastLoginResult(),
                 (QMap<QString, QString>{{"type", provider}, {"success", "true"}, {"message", ""}}));

        QCOMPARE(m_browser.opened.size(), 1);
        // QUrlQuery built from the opened QUrl reads that URL's query string.
        const QUrlQuery consent(m_browser.opened.first());
        // FullyDecoded lets the percent-encoded redirect_uri compare equal to the plain URI in the
        // row.
        QCOMPARE(consent.queryItemValue("redirect_uri", QUrl::FullyDecoded), redirectUri);
        // At least 40 characters are required; shorter values fail with the given text.
        QVERIFY2(consent.queryItemValue("state").size() >= 40, "a strong state");
        if (provider == "Google") {
            const auto items = consent.queryItems();
            // For Google, position is checked as well as presence: prompt=consent must be second
            // to last and access_type=offline last.
            QCOMPARE(items.at(items.size() - 2), qMakePair(QString("prompt"), QString("consent")));
            QCOMPARE(items.last(), qMakePair(QString("access_type"), QString("offline")));
        } else {
            QCOMPARE(consent.queryItemValue("prompt"), QString("select_account"));
            // Compared in QUrlQuery's default form, so the '+' separators in the scope must appear
            // literally in the consent URL.
            QCOMPARE(consent.queryItemValue("scope"), QString("User.Read+openid+profile+offline_access"));
        }
        // QTRY polls with its default timeout until the browser's request to the loopback listener
        // has been answered with 200.
        QTRY_VERIFY(m_browser.redirectStatus == 200);

        // The first request recorded on the provider's token endpoint is the code exchange.
        const FixtureRequest exchange = bed.f.server().requests(tokenPath(provider)).first();
        const QUrlQuery form = FakeProviders::form(exchange);
        QCOMPARE(form.queryItemValue("code"), QString("fake-code-1"));
        QCOMPARE(form.queryItemValue("redirect_uri"), redirectUri);
        // The Microsoft exchange body is compared byte for byte. This fixes the field order, the
        // unencoded redirect_uri and client_secret as the last field.
        if (provider == "Microsoft")
            QCOMPARE(exchange.body, QByteArray("client_id=test-microsoft-client"
                                               "&scope=User.Read+openid+profile+offline_access&code=fake-code-1"
                                               "&redirect_uri=http://localhost:3344/&grant_type=authorization_code"
                                               "&client_secret=Hb3Z~9kPq_Rw2Lx7Vt~Nm4Ys8Jd1Gf5Cc6Ua~Eeq"));
        // The code is redeemed once: the flow does not post it again.
        QVERIFY(!bed.f.server().waitForRequests(tokenPath(provider), 2, 500));

        const FixtureRequest handOver = bed.f.server().requests(ssoLogin()).first();
        // Exactly two keys. The provider is sent in lower case, e.g. "Google" becomes "google".
        QCOMPARE(handOver.json(), (QJsonObject{{"accesstoken", "fake-access-Tk1"}, {"provider", provider.toLower()}}));

        // Kept in the store once the sign-in has been handled.
        const auto accounts = bed.f.store().get_accounts();
        QCOMPARE(accounts.value(nameKey), QString("山田 太郎"));
        QCOMPARE(accounts.value("ai_account_email"), QString("staff@example.jp"));
        QCOMPARE(accounts.value("ai_accesstoken"), QString("fake-access-Tk1"));
        QCOMPARE(accounts.value("ai_refreshtoken"), QString("fake-refresh-Tk1"));
        // The two Set-Cookie values from signedInReply, reduced to name=value pairs, each ending
        // in ';'.
        QCOMPARE(accounts.value("ai_cookie"), QString("XSRF-TOKEN=CookieOne-7f3a;vaveziz_session=CookieTwo-91bc;"));
    }

    // While the account server has not yet answered the hand-over, Google's
    // and Microsoft's tokens and names are in the database already; Apple's
    // are only in the cache until the sign-in result is handled.
    void storedBeforeTheHandOverIsAnswered_data()
    {
        QTest::addColumn<QString>("provider");
        QTest::addColumn<QString>("nameKey");
        QTest::addColumn<bool>("saved");
        QTest::newRow("Google") << "Google" << "ai_google_user_name" << true;
        QTest::newRow("Microsoft") << "Microsoft" << "ai_microsoft_user_name" << true;
        QTest::newRow("Apple") << "Apple" << "ai_apple_user_name" << false;
    }

    void storedBeforeTheHandOverIsAnswered()
    {
        QFETCH(QString, provider);
        QFETCH(QString, nameKey);
        QFETCH(bool, saved);
        Bed bed;
        // The hand-over never gets an answer. The flow stops after sending it and before any
        // result, which freezes the state under test.
        bed.f.server().enqueue("POST", ssoLogin(), FixtureReply::hang());
        start(bed.f.store(), provider);
        // Apple has no browser step here. The test hands over the code directly, as Apple's
        // sign-in page would.
        if (provider == "Apple")
            bed.f.store().handleAppleSignin("fake-code-1");
        QVERIFY(bed.f.server().waitForRequests(ssoLogin(), 1, 15000));
        // Still no result, proving the check below sees the state before the hand-over is
        // answered.
        QCOMPARE(bed.f.loginResults().size(), 0);

        // For Apple the name key is expected to hold the account's e-mail address, not the profile
        // name.
        const QString name = provider == "Apple" ? QString("staff@example.jp") : QString("山田 太郎");
        const auto cached = bed.f.store().get_accounts();
        QCOMPARE(cached.value(nameKey), name);
        QCOMPARE(cached.value("ai_accesstoken"), QString("fake-access-Tk1"));
        const auto stored = storedAccounts();
        QCOMPARE(stored.value("ai_server_addr"), bed.f.server().hostPort()); // the table that is read
        // When saved is false, the database must have no value for these keys, while the cache
        // above already has them.
        QCOMPARE(stored.value(nameKey), saved ? name : QString());
        QCOMPARE(stored.value("ai_account_email"), saved ? QString("staff@example.jp") : QString());
        QCOMPARE(stored.value("ai_accesstoken"), saved ? QString("fake-access-Tk1") : QString());
        QCOMPARE(stored.value("ai_refreshtoken"), saved ? QString("fake-refresh-Tk1") : QString());
    }

    // A code that arrives percent-encoded reaches the token endpoint as the
    // provider issued it.
    void encodedCode_data()
    {
        QTest::addColumn<QString>("provider");
        QTest::addColumn<QString>("code");
        for (const char* p : {"Google", "Microsoft"}) {
            // Each provider gets a code with a slash, one with '+' signs, and one with an
            // encoded-looking sequence and a bare trailing '%'.
            QTest::addRow("%s slash", p) << p << "4/0AbC-dEf";
            QTest::addRow("%s plus", p) << p << "ab+cd+ef";
            QTest::addRow("%s percent", p) << p << "ab%41cd%";
        }
    }

    void encodedCode()
    {
        QFETCH(QString, provider);
        QFETCH(QString, code);
        m_secrets.clear();
        Bed bed;
        // Overrides the code the fake consent page sends back in the redirect.
        bed.fakes.code = code;
        start(bed.f.store(), provider);
        QVERIFY(waitForResult(bed.f));
        QCOMPARE(bed.f.lastLoginResult().value("success"), QString("true"));
        // The fully decoded form value must equal the issued code exactly. For example, "ab%41cd%"
        // must not arrive as "abAcd%", so the redirect value is decoded once and form-encoded
        // once.
        QCOMPARE(FakeProviders::form(bed.f.server().requests(tokenPath(provider)).first()).queryItemValue("code",
                                                                                                     QUrl::FullyDecoded),
                 code);
    }

    // How a sign-in ends after the browser: each failure ends the waiting
    // login screen with a failure result and stores no token; a profile that
    // is usable, even with empty arrays, is handed over.
    void endings_data()
    {
        QTest::addColumn<QString>("provider");
        QTest::addColumn<int>("consent");
        QTest::addColumn<QString>("stage"); // whose answer `reply` replaces: "token", "profile" or "" (none)
        QTest::addColumn<FixtureReply>("reply");
        QTest::addColumn<QString>("message"); // part of the failure's message; "" when it hands over
        QTest::addColumn<QString>("debugLine");
        for (const char* p : {"Google", "Microsoft"}) {
            // Refused consent must produce a failure whose message contains access_denied. The
            // stage is empty, so no endpoint answer is replaced.
            QTest::addRow("%s consent refused", p)
                << p << int(FakeProviders::Consent::Refuse) << "" << FixtureReply() << "access_denied" << "";
            // A 400 from the token endpoint must produce a message containing "Bad Request".
            QTest::addRow("%s token error", p)
                << p << int(FakeProviders::Consent::Grant) << "token"
                << FixtureReply::json(QJsonObject{{"error", "invalid_grant"}}, 400) << "Bad Request" << "";
            // A browser that never returns must end with a timeout message within the shortened
            // sign-on wait set in endings.
            QTest::addRow("%s browser never returns", p)
                << p << int(FakeProviders::Consent::Silent) << "" << FixtureReply() << "timeout" << "";
        }
        const QJsonArray names{QJsonObject{{"displayName", "山田 太郎"}}};
        const FixtureReply refused = FixtureReply::json(QJsonObject{{"error", QJsonObject{{"code", 401}}}}, 401);
        // A profile with names but no emailAddresses array fails. A debug line starting "Google
        // profile unusable:" is also required.
        QTest::newRow("Google profile without e-mail addresses")
            << "Google" << int(FakeProviders::Consent::Grant) << "profile"
            << FixtureReply::json(QJsonObject{{"names", names}}) << "no profile" << "Google profile unusable:";
        QTest::newRow("Google profile refused with HTTP 401")
            << "Google" << int(FakeProviders::Consent::Grant) << "profile" << refused << "authentication"
            << "Google profile unusable:";
        // Microsoft's profile comes from /v1.0/me. Its 401 must be logged with "Request error:".
        QTest::newRow("Microsoft Graph refused") << "Microsoft" << int(FakeProviders::Consent::Grant) << "profile"
                                                 << refused << "authentication" << "Request error:";
        // Both arrays present but empty is still usable. The empty message selects the success
        // checks.
        QTest::newRow("Google profile with both arrays empty")
            << "Google" << int(FakeProviders::Consent::Grant) << "profile"
            << FixtureReply::json(QJsonObject{{"names", QJsonArray{}}, {"emailAddresses", QJsonArray{}}}) << ""
            << "";
    }

    void endings()
    {
        QFETCH(QString, provider);
        QFETCH(int, consent);
        QFETCH(QString, stage);
        QFETCH(FixtureReply, reply);
        QFETCH(QString, message);
        QFETCH(QString, debugLine);
        // Left from an earlier user of this computer.
        Bed bed({{"ai_account_email", "earlier@example.jp"}, {"ai_google_user_name", "前の人"}});
        // The column holds an int, because Consent is registered with QTest only as an int. It is
        // cast back here.
        bed.fakes.consent = FakeProviders::Consent(consent);
        // The queued reply replaces the fake's answer only for the given stage: the token POST, or
        // the profile GET at Google's or Microsoft's path.
        if (stage == "token")
            bed.f.server().enqueue("POST", tokenPath(provider), reply);
        else if (stage == "profile")
            bed.f.server().enqueue("GET", provider == "Google" ? "/v1/people/me" : "/v1.0/me", reply);
        // Shortens the store's wait for the browser redirect, so the "browser never returns" rows
        // end well inside waitForResult's 15000 ms.
        bed.f.store().setSignOnWait(1500);
        // Remembers how many debug lines exist already, so that only lines written during this row
        // are searched.
        const qsizetype debugBefore = AccountFixture::debugLines().size();
        start(bed.f.store(), provider);
        QVERIFY(waitForResult(bed.f));
        const auto result = bed.f.lastLoginResult();
        QCOMPARE(result.value("type"), provider);
        const auto accounts = bed.f.store().get_accounts();
        // An empty expected message means the flow must hand over and succeed. The early return
        // skips the failure checks.
        if (message.isEmpty()) {
            QCOMPARE(result.value("success"), QString("true"));
            QCOMPARE(bed.f.server().requests(ssoLogin()).size(), 1);
            // The success row is a Google profile with empty arrays, so the earlier user's name
            // and e-mail must be cleared rather than kept.
            QCOMPARE(accounts.value("ai_google_user_name"), QString());
            QCOMPARE(accounts.value("ai_account_email"), QString());
            QCOMPARE(accounts.value("ai_accesstoken"), QString("fake-access-Tk1"));
            return;
        }
        QCOMPARE(result.value("success"), QString("false"));
        // A case-insensitive substring match. The full message is printed if it fails.
        QVERIFY2(result.value("message").contains(message, Qt::CaseInsensitive), qPrintable(result.value("message")));
        // A failure must never reach the account server's hand-over.
        QVERIFY(bed.f.server().requests(ssoLogin()).isEmpty());
        QVERIFY(TestEnv::readLog().contains("[handle_registerSSOAccount_Failed]"));
        QCOMPARE(accounts.value("ai_accesstoken"), QString());
        QCOMPARE(accounts.value("ai_account_email"), QString("earlier@example.jp"));
        if (!debugLine.isEmpty())
            QVERIFY(AccountFixture::debugLines().mid(debugBefore).join('\n').contains(debugLine));
        // Nothing more comes afterwards (the flow's own late outcomes stay quiet).
        QTest::qWait(300);
        // Still exactly one result after waiting, so no later timeout or callback reports a second
        // outcome.
        QCOMPARE(bed.f.loginResults().size(), 1);
    }

    // A signed-in account whose cookie expired renews with the stored provider
    // token, without a browser, and the refused request is repeated; the
    // account stays signed in: a renewal leaves nothing waiting for a browser
    // behind.
    void silentRenewal_data()
    {
        QTest::addColumn<QString>("provider");
        QTest::addColumn<QString>("refreshToken");
        QTest::newRow("Google") << "Google" << "old-refresh-Tk0";
        QTest::newRow("Microsoft") << "Microsoft" << "old-refresh-Tk0";
        QTest::newRow("Apple") << "Apple" << "old-refresh-Tk0";
        // A token may hold any printable character; the form keeps it whole.
        QTest::newRow("Microsoft, form characters") << "Microsoft" << "old+refresh&Tk0==/x y";
        QTest::newRow("Apple, form characters") << "Apple" << "old+refresh&Tk0==/x y";
    }

    void silentRenewal()
    {
        QFETCH(QString, provider);
        QFETCH(QString, refreshToken);
        // A signed-in account from the fixture, with the provider and tokens for this row put on
        // top.
        QMap<QString, QString> accounts = AccountFixture::signedIn();
        accounts["ai_signin_type"] = provider;
        accounts["ai_accesstoken"] = "old-access-Tk0";
        accounts["ai_refreshtoken"] = refreshToken;
        // Apple's client secret is read from the stored accounts. Both it and the row's refresh
        // token go into the leak check.
        accounts["appleClientSecret"] = "apple-Secret-9";
        m_secrets << "apple-Secret-9" << refreshToken;
        Bed bed(accounts);
        // A short redirect wait, so the check after the renewal can wait past it.
        bed.f.store().setSignOnWait(300);
        const QString numbers = AccountServer::api("getPhoneNumber");
        // The first getPhoneNumber is refused with 401, which starts the renewal. The standing
        // reply below answers the repeated request successfully.
        bed.f.server().enqueue("POST", numbers, FixtureReply::unauthenticated(401));
        bed.f.server().on("POST", numbers, FixtureReply::envelope(true, "", QJsonArray{}));

        bed.f.store().getOutlinePhoneNumber();
        QVERIFY(bed.f.server().waitForRequests(ssoLogin(), 1, 15000));
        // A second getPhoneNumber request proves the refused request is sent again after renewing.
        QVERIFY(bed.f.server().waitForRequests(numbers, 2, 15000));
        // Polls until the store's refreshing flag is cleared at the end of the renewal.
        QTRY_VERIFY(!bed.f.store().m_isRefreshing);

        QVERIFY(m_browser.opened.isEmpty());
        const QUrlQuery form = FakeProviders::form(bed.f.server().requests(tokenPath(provider)).first());
        // The renewal uses the refresh_token grant with the stored token, not a new consent.
        QCOMPARE(form.queryItemValue("grant_type"), QString("refresh_token"));
        QCOMPARE(form.queryItemValue("refresh_token"), refreshToken);
        // Field counts pin the form exactly: 4 fields for Apple, 6 for Microsoft. Google's count
        // is not checked.
        if (provider != "Google")
            QCOMPARE(form.queryItems().size(), provider == "Apple" ? 4 : 6);
        const QJsonObject handOver = bed.f.server().requests(ssoLogin()).first().json();
        QCOMPARE(handOver.value("provider").toString(), provider.toLower());
        const auto after = bed.f.store().get_accounts();
        QCOMPARE(after.value("ai_account_login"), QString("true"));
        QCOMPARE(after.value("ai_accesstoken"), QString("fake-access-Tk1"));
        // Apple hands over the identity token the fake issues for the account's e-mail. The other
        // providers hand over the new access token.
        if (provider == "Apple")
            QCOMPARE(handOver.value("accesstoken").toString(), FakeProviders::idToken("staff@example.jp"));
        else
            QCOMPARE(handOver.value("accesstoken").toString(), QString("fake-access-Tk1"));
        // Microsoft keeps the refresh token it had; a renewal tells the login screen nothing.
        if (provider == "Microsoft")
            QCOMPARE(after.value("ai_refreshtoken"), refreshToken);
        QCOMPARE(bed.f.loginResults().size(), 0);

        // Past the sign-in's redirect wait: still signed in, nothing shown.
        QVERIFY(!TestEnv::waitFor([&] { return bed.f.setupViewsCalls > 0; }, 800));
        QCOMPARE(bed.f.store().get_accounts().value("ai_account_login"), QString("true"));
        QCOMPARE(bed.f.loginResults().size(), 0);
        QVERIFY(!TestEnv::readLog().contains("[handle_registerSSOAccount_Failed]"));
    }

    // A renewal with no stored access token: Google and Microsoft ask the user
    // again in the browser; a page left unfinished ends the re-login, so the
    // refused request goes on, but nobody refused the account and it stays
    // signed in. Apple refreshes whatever tokens are stored.
    void renewalWithoutStoredTokens_data()
    {
        QTest::addColumn<QString>("provider");
        QTest::addColumn<QString>("consentPage"); // "" for none
        QTest::newRow("Google") << "Google" << "/o/oauth2/auth";
        QTest::newRow("Microsoft") << "Microsoft" << "/common/oauth2/v2.0/authorize";
        QTest::newRow("Apple, no refresh token either") << "Apple" << "";
    }

    void renewalWithoutStoredTokens()
    {
        QFETCH(QString, provider);
        QFETCH(QString, consentPage);
        QMap<QString, QString> accounts = AccountFixture::signedIn();
        accounts["ai_signin_type"] = provider;
        // Empty access and refresh tokens select the re-login path for Google and Microsoft.
        accounts["ai_accesstoken"] = "";
        accounts["ai_refreshtoken"] = "";
        Bed bed(accounts);
        // The consent page is opened but never redirects, so the re-login can only end by its wait
        // running out.
        bed.fakes.consent = FakeProviders::Consent::Silent;
        // The wait after which the unfinished page ends the re-login.
        bed.f.store().setSignOnWait(700);
        const QString numbers = AccountServer::api("getPhoneNumber");
        bed.f.server().enqueue("POST", numbers, FixtureReply::unauthenticated(401));
        bed.f.server().on("POST", numbers, FixtureReply::envelope(true, "", QJsonArray{}));

        bed.f.store().getOutlinePhoneNumber();
        // Repeated once the re-login has ended, well before its watchdog.
        QVERIFY(bed.f.server().waitForRequests(numbers, 2, 10000));
        // Checked once, without polling: the flag must already be clear when the repeated request
        // has gone out.
        QVERIFY(!bed.f.store().m_isRefreshing);

        if (!consentPage.isEmpty()) {
            QCOMPARE(m_browser.opened.size(), 1);
            // The opened page must be the provider's consent page at the given path.
            QCOMPARE(m_browser.opened.first().path(), consentPage);
            // No code ever arrived, so no exchange and no hand-over were sent.
            QVERIFY(bed.f.server().requests(tokenPath(provider)).isEmpty());
            QVERIFY(bed.f.server().requests(ssoLogin()).isEmpty());
            // The redirect port is free again.
            QTcpServer port;
            // Listening on 3344 succeeds only if the store has closed its loopback listener.
            QVERIFY(port.listen(QHostAddress::LocalHost, 3344));
            QVERIFY(TestEnv::readLog().contains("[SettingData] " + provider
                                                + " renewal: the browser did not come back in time"));
        } else {
            QVERIFY(m_browser.opened.isEmpty());
            QVERIFY(TestEnv::readLog().contains("[SettingData] handleAppleRefreshToken"));
            QVERIFY(!TestEnv::readLog().contains("[SettingData] oAuth2->grant"));
            const QUrlQuery form = FakeProviders::form(bed.f.server().requests(tokenPath(provider)).first());
            QCOMPARE(form.queryItemValue("grant_type"), QString("refresh_token"));
            // hasQueryItem tells a present but empty refresh_token from a missing one. Apple must
            // send the field, even empty.
            QVERIFY(form.hasQueryItem("refresh_token"));
            QCOMPARE(form.queryItemValue("refresh_token"), QString());
            // Apple still hands over exactly once, even with nothing stored.
            QCOMPARE(bed.f.server().requests(ssoLogin()).size(), 1);
        }
        // Read from the database rather than the cache, to show the signed-in state was not
        // overwritten there.
        QCOMPARE(storedAccounts().value("ai_account_login"), QString("true"));
        QCOMPARE(bed.f.setupViewsCalls, 0);
        QCOMPARE(bed.f.loginResults().size(), 0);
        QVERIFY(!TestEnv::readLog().contains("[handle_registerSSOAccount_Failed]"));
    }

    // A sign-out while a renewal waits for its provider: once the provider
    // has answered, no token, login cookie or SIP account is stored again.
    void signOutDuringRenewal_data()
    {
        QTest::addColumn<QString>("provider");
        QTest::newRow("Google") << "Google";
        QTest::newRow("Microsoft") << "Microsoft";
        QTest::newRow("Apple") << "Apple";
    }

    void signOutDuringRenewal()
    {
        QFETCH(QString, provider);
        QMap<QString, QString> accounts = AccountFixture::signedIn();
        accounts["ai_signin_type"] = provider;
        accounts["ai_accesstoken"] = "old-access-Tk0";
        accounts["ai_refreshtoken"] = "old-refresh-Tk0";
        Bed bed(accounts);
        // The delayed answer gives the sign-out time to happen while the renewal is still waiting
        // on the provider.
        bed.f.server().enqueue("POST", tokenPath(provider),
                               FixtureReply::json(QJsonObject{{"access_token", "fake-access-Tk1"},
                                                              {"refresh_token", "fake-refresh-Tk1"},
                                                              {"id_token", FakeProviders::idToken("a@example.jp")}})
                                   .withDelay(600));
        // Signed out the moment the provider has the request: the Microsoft
        // and Apple renewals wait for its answer inside update_account_token.
        QObject::connect(&bed.f.server(), &AccountServer::requestReceived, &bed.f.server(),
                         [&](const FixtureRequest& r) {
                             // Fires as soon as the server records the token request, before the
                             // delayed reply is sent. The server is the connection's context
                             // object.
                             if (r.path == tokenPath(provider))
                                 bed.f.signOut();
                         });
        // Starts the renewal directly instead of through a refused request.
        bed.f.store().update_account_token();
        QVERIFY(bed.f.server().waitForRequests(tokenPath(provider), 1, 10000));
        QTRY_VERIFY(!bed.f.store().m_isRefreshing);

        // True if any token, the cookie, the SIP account name or any hand-over shows up after the
        // sign-out.
        const auto written = [&] {
            const auto a = bed.f.store().get_accounts();
            return !a.value("ai_accesstoken").isEmpty() || !a.value("ai_refreshtoken").isEmpty()
                   || !a.value("ai_cookie").isEmpty() || !a.value("ai_sip_account_name").isEmpty()
                   || !bed.f.server().requests(ssoLogin()).isEmpty();
        };
        // None of them may appear for 2000 ms, which is well past the 600 ms delay.
        QVERIFY(!TestEnv::waitFor(written, 2000));
        QCOMPARE(bed.f.store().get_accounts().value("ai_account_login"), QString("false"));
        QCOMPARE(bed.f.loginResults().size(), 0);
    }

    // The redirect port taken by another program: the sign-in fails at once,
    // without sending the user to a page whose answer could never arrive.
    void redirectPortTaken_data()
    {
        QTest::addColumn<QString>("provider");
        QTest::newRow("Google") << "Google";
        QTest::newRow("Microsoft") << "Microsoft";
    }

    void redirectPortTaken()
    {
        QFETCH(QString, provider);
        Bed bed;
        QTcpServer other;
        // The port must already be bound here, or the row would test nothing.
        QVERIFY(other.listen(QHostAddress::LocalHost, 3344));
        start(bed.f.store(), provider);
        // Checked without waiting: the failure result must exist as soon as start returns.
        QCOMPARE(bed.f.loginResults().size(), 1);
        QCOMPARE(bed.f.lastLoginResult().value("success"), QString("false"));
        // The message must name the port. It is printed if the check fails.
        QVERIFY2(bed.f.lastLoginResult().value("message").contains("3344"),
                 qPrintable(bed.f.lastLoginResult().value("message")));
        QVERIFY(m_browser.opened.isEmpty());
        QVERIFY(TestEnv::readLog().contains("[SettingData] the sign-in redirect port cannot be opened"));
    }

    // A build without the provider's client identifier says so at start and
    // fails the sign-in at once instead of opening a page that will refuse.
    void notConfigured_data()
    {
        QTest::addColumn<QString>("provider");
        QTest::addColumn<QByteArray>("variable");
        QTest::newRow("Google") << "Google" << QByteArray("VAVEZIZ_GOOGLE_CLIENT_ID");
        QTest::newRow("Microsoft") << "Microsoft" << QByteArray("VAVEZIZ_MICROSOFT_CLIENT_ID");
        QTest::newRow("Apple") << "Apple" << QByteArray("VAVEZIZ_APPLE_SERVICE_ID");
    }

    void notConfigured()
    {
        QFETCH(QString, provider);
        QFETCH(QByteArray, variable);
        // Saves the variable and unsets it for this row. The scope guard puts the saved value back
        // even when a check returns early.
        const QByteArray configured = qgetenv(variable);
        qunsetenv(variable);
        const auto restore = qScopeGuard([&] { qputenv(variable, configured); });
        // Built after unsetting, because the "not configured" line must be logged when the store
        // starts.
        Bed bed;
        const QString text = provider + " sign-in is not configured in this build (no client identifier)";
        QVERIFY(TestEnv::readLog().contains("[SettingData] " + text));
        start(bed.f.store(), provider);
        QCOMPARE(bed.f.loginResults().size(), 1);
        // The exact result, with the logged text as its message.
        QCOMPARE(bed.f.lastLoginResult(),
                 (QMap<QString, QString>{{"type", provider}, {"success", "false"}, {"message", text}}));
        QVERIFY(m_browser.opened.isEmpty());
        // requests() without a path covers every endpoint, so nothing at all may be sent.
        QVERIFY(bed.f.server().requests().isEmpty());
    }

    // A renewal the provider refuses signs the account out.
    void failedRenewal_data()
    {
        QTest::addColumn<QString>("provider");
        QTest::addColumn<QString>("refreshToken");
        QTest::newRow("Google refused") << "Google" << "old-refresh-Tk0";
        QTest::newRow("Google without a refresh token") << "Google" << "";
        QTest::newRow("Microsoft refused") << "Microsoft" << "old-refresh-Tk0";
        QTest::newRow("Apple refused") << "Apple" << "old-refresh-Tk0";
    }

    void failedRenewal()
    {
        QFETCH(QString, provider);
        QFETCH(QString, refreshToken);
        QMap<QString, QString> accounts = AccountFixture::signedIn();
        accounts["ai_signin_type"] = provider;
        accounts["ai_accesstoken"] = "old-access-Tk0";
        accounts["ai_refreshtoken"] = refreshToken;
        Bed bed(accounts);
        // A standing 400 on the token endpoint, so every attempt in the renewal is refused.
        bed.f.server().on("POST", tokenPath(provider),
                          FixtureReply::json(QJsonObject{{"error", "invalid_grant"}}, 400));
        bed.f.store().update_account_token();
        // Up to 15000 ms for the renewal to finish.
        QTRY_VERIFY_WITH_TIMEOUT(!bed.f.store().m_isRefreshing, 15000);
        QCOMPARE(bed.f.store().get_accounts().value("ai_account_login"), QString("false"));
        // A refused renewal signs out and sets up the views exactly once. It sends no hand-over
        // and opens no browser, including the Google row with no refresh token.
        QCOMPARE(bed.f.setupViewsCalls, 1);
        QVERIFY(bed.f.server().requests(ssoLogin()).isEmpty());
        QVERIFY(m_browser.opened.isEmpty());
    }

    // A second sign-in while the first waits for its browser releases the
    // first: its late redirect is not answered, the second completes.
    void secondSignInReplacesFirst()
    {
        Bed bed;
        // The first sign-in opens its consent page, which never redirects, so it stays waiting.
        bed.fakes.consent = FakeProviders::Consent::Silent;
        bed.f.store().onGoogleSignin();
        // Waits until the first consent page has been opened, so the second sign-in really starts
        // while the first one is pending.
        QTRY_COMPARE(m_browser.opened.size(), 1);
        const QString firstState = QUrlQuery(m_browser.opened.first()).queryItemValue("state");
        // Set before the second sign-in, so only Microsoft's consent redirects.
        bed.fakes.consent = FakeProviders::Consent::Grant;
        bed.f.store().onMicrosoftSignin();
        QVERIFY(waitForResult(bed.f));
        QCOMPARE(bed.f.lastLoginResult().value("type"), QString("Microsoft"));
        QCOMPARE(bed.f.lastLoginResult().value("success"), QString("true"));
        // The second consent page must carry a different state than the first.
        QVERIFY(firstState != QUrlQuery(m_browser.opened.last()).queryItemValue("state"));
    }

    // The Apple code exchange with the code the sign-in page read: the e-mail
    // from the identity token, the tokens in the cache, the identity token
    // handed over.
    void appleCodeExchange_data()
    {
        QTest::addColumn<QString>("idToken");
        QTest::addColumn<QString>("email");
        QTest::newRow("e-mail in the token") << FakeProviders::idToken("apple.user@example.jp") << "apple.user@example.jp";
        // Identity tokens without exactly three parts give no e-mail. The store is expected to
        // fall back to the literal "apple_email".
        QTest::newRow("two parts") << "abc.def" << "apple_email";
        QTest::newRow("four parts") << "a.b.c.d" << "apple_email";
    }

    void appleCodeExchange()
    {
        QFETCH(QString, idToken);
        QFETCH(QString, email);
        // The Apple exchange sends this stored value as client_secret.
        Bed bed({{"appleClientSecret", "apple-Secret-9"}});
        m_secrets << "apple-Secret-9";
        bed.f.server().enqueue("POST", FakeProviders::appleToken(),
                               FixtureReply::json(QJsonObject{{"access_token", "fake-access-Tk1"},
                                                              {"refresh_token", "fake-refresh-Tk1"},
                                                              {"id_token", idToken}}));
        bed.f.store().onAppleSignin(); // no main window: nothing is shown
        bed.f.store().handleAppleSignin("fake-code-1");
        QVERIFY(waitForResult(bed.f));
        QCOMPARE(bed.f.lastLoginResult().value("success"), QString("true"));
        const QByteArray body = bed.f.server().requests(FakeProviders::appleToken()).first().body;
        // Byte-for-byte body: the fixed field order, an https redirect on the fixture's host:port
        // with the callback path, and the stored client secret last.
        QCOMPARE(body, QByteArray("client_id=test-apple-service&scope=email&code=fake-code-1&redirect_uri=https://"
                                  + bed.f.server().hostPort().toUtf8()
                                  + "/api/mobile/oauth-callback&grant_type=authorization_code"
                                    "&client_secret=apple-Secret-9"));
        // Apple hands over the identity token, whatever its shape, as accesstoken with provider
        // "apple".
        QCOMPARE(bed.f.server().requests(ssoLogin()).first().json(),
                 (QJsonObject{{"accesstoken", idToken}, {"provider", "apple"}}));
        const auto accounts = bed.f.store().get_accounts();
        QCOMPARE(accounts.value("ai_apple_user_name"), email);
        QCOMPARE(accounts.value("ai_account_email"), email);
        QCOMPARE(accounts.value("ai_refreshtoken"), QString("fake-refresh-Tk1"));
    }

    // An Apple code goes to the token endpoint once: a second hand-over,
    // whether during the exchange, after it or after the sign-in was given
    // up, sends nothing.
    void appleCodeRedeemedOnce_data()
    {
        QTest::addColumn<QString>("when");
        QTest::newRow("during the exchange") << "during";
        QTest::newRow("after the hand-over") << "after";
        QTest::newRow("given up") << "released";
    }

    void appleCodeRedeemedOnce()
    {
        QFETCH(QString, when);
        Bed bed({{"appleClientSecret", "apple-Secret-9"}});
        m_secrets << "apple-Secret-9";
        SettingData& store = bed.f.store();
        store.onAppleSignin();
        if (when == "during") {
            // Delays the answer 300 ms, so the second hand-over lands while the first exchange
            // waits.
            bed.f.server().enqueue("POST", FakeProviders::appleToken(),
                                   FixtureReply::json(QJsonObject{{"access_token", "fake-access-Tk1"},
                                                                  {"refresh_token", "fake-refresh-Tk1"},
                                                                  {"id_token", FakeProviders::idToken("a@example.jp")}})
                                       .withDelay(300));
            // The page hands the code over once more while the first exchange waits.
            QObject::connect(&bed.f.server(), &AccountServer::requestReceived, &bed.f.server(),
                             [&store, again = 0](const FixtureRequest& r) mutable {
                                 if (r.path == FakeProviders::appleToken() && again++ == 0)
                                     store.handleAppleSignin("fake-code-1");
                             });
        }
        // The pending sign-in is given up before any code arrives.
        if (when == "released")
            store.releaseoAuth2();
        store.handleAppleSignin("fake-code-1");
        if (when == "after")
            store.handleAppleSignin("fake-code-1");
        // waitForRequests must time out within 500 ms: 1 token request for the released row, 2 for
        // the others.
        QVERIFY(!bed.f.server().waitForRequests(FakeProviders::appleToken(), when == "released" ? 1 : 2, 500));
        // Exact counts: released sends nothing, and the other rows exchange and hand over exactly
        // once.
        QCOMPARE(bed.f.server().requests(FakeProviders::appleToken()).size(), when == "released" ? 0 : 1);
        QCOMPARE(bed.f.server().requests(ssoLogin()).size(), when == "released" ? 0 : 1);
    }

    void appleCodeExchangeFails()
    {
        Bed bed;
        // A single 400 for the exchange.
        bed.f.server().enqueue("POST", FakeProviders::appleToken(),
                               FixtureReply::json(QJsonObject{{"error", "invalid_client"}}, 400));
        bed.f.store().onAppleSignin();
        bed.f.store().handleAppleSignin("fake-code-1");
        QVERIFY(waitForResult(bed.f));
        QCOMPARE(bed.f.lastLoginResult().value("success"), QString("false"));
        // The failure is logged with this prefix, and no hand-over follows.
        QVERIFY(TestEnv::readLog().contains("[SettingData] handleAppleSignin : Token request error: "));
        QVERIFY(bed.f.server().requests(ssoLogin()).isEmpty());
    }

    void appleCancel()
    {
        Bed bed;
        // Spies on the store's cancel signal, so the number of emissions can be counted.
        QSignalSpy cancelled(&bed.f.store(), &SettingData::signal_login_cancel);
        bed.f.store().handleAppleSigninCancel();
        // Exactly one cancel signal per handled cancel.
        QCOMPARE(cancelled.size(), 1);
        QVERIFY(TestEnv::readLog().contains("[SettingData] handleAppleSigninCancel"));
    }
};

// The class with Q_OBJECT is declared in this .cpp file, so the moc output included after this
// line must be compiled here.
VAVEZIZ_TEST_MAIN(TestSingleSignOn)
#include "tst_singlesignon.moc"
