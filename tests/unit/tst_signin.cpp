/*
 * Drives the client's sign-in through AccountFixture, which pairs a local account server with the
 * settings store. Each test registers a canned reply on the server and starts a sign-in or
 * re-login on the store. It then waits for the login screen's result and checks the request the
 * server saw, the result map and the stored account keys. init resets the list of secrets for
 * every row, and rows may add to it; cleanup fails the row if any listed secret has leaked. SIP
 * ciphertext is made by the openssl command, outside the client, so its decryption is checked
 * against it.
 */
#include "settings/settingdata.h"
#include "support/accountfixture.h"
#include "support/testenv.h"

#include <QJsonArray>
#include <QJsonDocument>
#include <QProcess>

// Password and single sign-on against the local account server: what is
// sent, what is stored, what the login screen is told.
class TestSignIn : public QObject
{
    Q_OBJECT

    QStringList m_secrets; // must never reach the log or the debug output

    // Path of the password login endpoint on the fixture's server; single sign-on uses the
    // "ssoLogin" path instead.
    static const QString login() { return AccountServer::api("login"); }

    // The SIP password as the server sends it: AES-256-CBC by the openssl
    // command, Base64.
    static QString serverCipher(const QByteArray& key, const QByteArray& plain, bool pad = true)
    {
        // The key is passed to openssl as hex, so it must already be exactly 32 bytes for AES-256.
        // The IV is a fixed 16-byte value, also as hex. "-A" keeps the Base64 output on one line,
        // the form a JSON field holds.
        QStringList args{"enc", "-aes-256-cbc", "-base64", "-A", "-K", QString::fromLatin1(key.toHex()), "-iv",
                         QString::fromLatin1(QByteArray("tesk9_#Vq4%Lmw2R").toHex())};
        // Without padding the plain text must be whole 16-byte blocks. This lets a row plant a
        // last byte that is not a valid pad.
        if (!pad)
            args << "-nopad";
        QProcess p;
        p.start("openssl", args);
        p.write(plain);
        p.closeWriteChannel();
        // Waits up to 20 s. On failure the marker text becomes the cipher, which the client cannot
        // decrypt, so the row fails at its comparisons rather than here.
        if (!p.waitForFinished(20000) || p.exitCode() != 0)
            return "<openssl failed>";
        return QString::fromLatin1(p.readAllStandardOutput()).trimmed();
    }

    // Account object in the shape the server sends on success. The id and port are JSON numbers,
    // and the store is expected to keep them as the texts "42" and "5060".
    static QJsonObject account(const QString& sipUser, const QString& sipCipher)
    {
        return {{"id", 42},        {"name", "山田 太郎"},       {"sipUsername", sipUser},
                {"sipPort", 5060}, {"sipServer", "sip.example.jp"}, {"sipPassword", sipCipher}};
    }

    static FixtureReply signedInReply(const QJsonValue& data)
    {
        // Two Set-Cookie headers with attributes. The store is expected to keep only the
        // name=value pairs, each followed by ";", as in
        // "XSRF-TOKEN=CookieOne-7f3a;vaveziz_session=CookieTwo-91bc;".
        return FixtureReply::envelope(true, "", data)
            .withCookie("XSRF-TOKEN=CookieOne-7f3a; Path=/; Secure")
            .withCookie("vaveziz_session=CookieTwo-91bc; Path=/; Secure; HttpOnly");
    }

    static bool waitForResult(AccountFixture& f, int count = 1)
    {
        // Sign-in answers asynchronously. This polls up to 15 s until at least count results have
        // reached the login screen.
        return TestEnv::waitFor([&] { return f.loginResults().size() >= count; }, 15000);
    }

private Q_SLOTS:
    void init()
    {
        // QtTest calls init before every data row, so secrets a row appends do not carry over to
        // the next.
        m_secrets = QStringList{"pw-Secret-1", "CookieOne-7f3a", "CookieTwo-91bc", "session=old"};
    }

    void cleanup()
    {
        // Runs after every row, also after a failed one, so a leak is reported even when the row's
        // own checks fail.
        const QStringList leaks = AccountFixture::leakedSecrets(m_secrets);
        QVERIFY2(leaks.isEmpty(), qPrintable(leaks.join("; ")));
    }

    // The SIP password decrypted with the key made from the SIP user name.
    void passwordSignIn_data()
    {
        QTest::addColumn<QString>("sipUser");
        QTest::addColumn<QByteArray>("key");
        QTest::addColumn<QString>("sipPassword");
        // The key is the user name split at "_", its parts reversed and joined by "_" again, then
        // repeated and cut to 32 bytes. For "1001_ab_cdefgh" that gives "cdefgh_ab_1001" (14),
        // repeated to 42 and cut to 32.
        QTest::newRow("parts reversed") << "1001_ab_cdefgh" << QByteArray("cdefgh_ab_1001cdefgh_ab_1001cdef")
                                        << "sip-Pass_1";
        QTest::newRow("no underscore") << "plainusername1" << QByteArray("plainusername1plainusername1plai")
                                       << "パス🔑word";
        // Parts "", "lead", "trail", "" reverse to "", "trail", "lead", "", so the outer
        // underscores survive: "_trail_lead_".
        QTest::newRow("empty parts keep their place")
            << "_lead_trail_" << QByteArray("_trail_lead__trail_lead__trail_l") << "x";
        // Eleven characters repeated three times give 33, cut to 32. The ten-character name in
        // unreadableSipPassword_data gives only 30 and counts as too short.
        QTest::newRow("eleven characters just reach the key")
            << "abcdefghijk" << QByteArray("abcdefghijkabcdefghijkabcdefghij") << "0123456789abcdef";
    }

    void passwordSignIn()
    {
        QFETCH(QString, sipUser);
        QFETCH(QByteArray, key);
        QFETCH(QString, sipPassword);
        m_secrets << sipPassword;
        AccountFixture f({{"ai_account_email", "staff@example.jp"}, {"ai_account_password", "pw-Secret-1"}});
        // The cipher is made from the row's key, not from the user name, so a wrong key derivation
        // in the client shows up as a wrong stored password.
        f.server().on("POST", login(), signedInReply(account(sipUser, serverCipher(key, sipPassword.toUtf8()))));

        f.store().registerAccount(false);
        QVERIFY(waitForResult(f));
        QCOMPARE(f.lastLoginResult(),
                 (QMap<QString, QString>{{"type", "Manual"}, {"success", "true"}, {"message", ""}}));

        const FixtureRequest sent = f.server().requests(login()).first();
        QCOMPARE(sent.method, QByteArray("POST"));
        // The stored email and password are sent as the JSON body in this key order.
        QCOMPARE(sent.body, QByteArray(R"({"email":"staff@example.jp","password":"pw-Secret-1"})"));
        // A fresh password sign-in sends no earlier cookie.
        QVERIFY(!sent.hasHeader("Cookie"));

        // The account map is read after the result was recorded; the store has written it by then.
        const auto accounts = f.store().get_accounts();
        QCOMPARE(accounts.value("ai_cookie"), QString("XSRF-TOKEN=CookieOne-7f3a;vaveziz_session=CookieTwo-91bc;"));
        QCOMPARE(accounts.value("ai_account_id"), QString("42"));
        QCOMPARE(accounts.value("ai_account_name"), QString("山田 太郎"));
        QCOMPARE(accounts.value("ai_sip_account_name"), sipUser);
        QCOMPARE(accounts.value("ai_sip_account_pw"), sipPassword);
        QCOMPARE(accounts.value("ai_sip_server_addr"), QString("sip.example.jp"));
        QCOMPARE(accounts.value("ai_sip_port_number"), QString("5060"));
        // The login flag and type are the login screen's to write.
        QCOMPARE(accounts.value("ai_account_login"), QString());
    }

    // A success without account data is still a sign-in: the cookie is
    // stored, and every account and SIP key becomes empty (nothing of an
    // earlier account stays).
    void successWithoutData_data()
    {
        QTest::addColumn<QJsonValue>("data");
        QTest::newRow("missing") << QJsonValue(QJsonValue::Undefined);
        QTest::newRow("null") << QJsonValue(QJsonValue::Null);
        // An array, even one holding an account-like object, is treated like missing data.
        QTest::newRow("an array") << QJsonValue(QJsonArray{QJsonObject{{"sipUsername", "1001_ab_cdefgh"}}});
    }

    void successWithoutData()
    {
        QFETCH(QJsonValue, data);
        const QStringList keys{"ai_account_id",      "ai_account_name",    "ai_sip_account_name",
                               "ai_sip_account_pw",  "ai_sip_server_addr", "ai_sip_port_number"};
        QMap<QString, QString> accounts{{"ai_account_email", "staff@example.jp"}, {"ai_account_password", "pw-Secret-1"}};
        // Seeds every account key with an old value, so each check below proves the key was
        // cleared, not just never set.
        for (const QString& key : keys)
            accounts[key] = "earlier-" + key;
        AccountFixture f(accounts);
        f.server().on("POST", login(), signedInReply(data));
        f.store().registerAccount(false);
        QVERIFY(waitForResult(f));
        QCOMPARE(f.lastLoginResult(), (QMap<QString, QString>{{"type", "Manual"}, {"success", "true"}, {"message", ""}}));
        const auto stored = f.store().get_accounts();
        QCOMPARE(stored.value("ai_cookie"), QString("XSRF-TOKEN=CookieOne-7f3a;vaveziz_session=CookieTwo-91bc;"));
        for (const QString& key : keys) {
            // The key must be present and empty, not removed.
            QVERIFY2(stored.contains(key), qPrintable(key));
            QVERIFY2(stored.value(key).isEmpty(), qPrintable(key + "=" + stored.value(key)));
        }
    }

    // Replies that are not a usable sign-in, each with what the login screen
    // is told; nothing of the account is stored.
    void failedSignIn_data()
    {
        QTest::addColumn<FixtureReply>("reply");
        QTest::addColumn<QString>("message");
        // When exact is false the message only has to contain the text, ignoring case, because
        // network error texts vary.
        QTest::addColumn<bool>("exact"); // else: the message contains it

        // A known server text is mapped to the screen's Japanese message; an unknown text such as
        // "Unauthenticated" is passed on unchanged.
        QTest::newRow("wrong password") << FixtureReply::envelope(false, "Incorrect Email or Password")
                                        << "パスワードまたはメールアドレスが正しくありません" << true;
        QTest::newRow("unknown server text unchanged")
            << FixtureReply::unauthenticated(401) << "Unauthenticated" << true;
        QTest::newRow("HTTP 500 with an envelope")
            << FixtureReply::envelope(false, "Internal Error", {}, 500) << "内部エラー" << true;
        QTest::newRow("HTTP 500 page") << FixtureReply::raw(500, "<html>oops</html>", "text/html")
                                       << "Internal Server Error" << false;
        // The cut-off JSON, the top-level array and "success" as the number 1 all fail with an
        // empty message. Only a JSON boolean true counts as success.
        QTest::newRow("malformed JSON") << FixtureReply::raw(200, "{\"success\":true,", "application/json") << ""
                                        << true;
        QTest::newRow("array") << FixtureReply::raw(200, "[]", "application/json") << "" << true;
        QTest::newRow("success 1 is not success") << FixtureReply::json(QJsonObject{{"success", 1}}) << "" << true;
        // A success reply without any cookie is still a failed sign-in.
        QTest::newRow("no cookie") << FixtureReply::envelope(true, "", account("1001_ab_cdefgh", "")) << "サインインエラー"
                                   << true;
        // A cookie that has already expired does not count as a cookie.
        QTest::newRow("expired cookie only")
            << FixtureReply::envelope(true, "", QJsonObject{})
                   .withCookie("gone=1; Expires=Thu, 01 Jan 1970 00:00:00 GMT")
            << "サインインエラー" << true;
        QTest::newRow("connection dropped") << FixtureReply::drop() << "closed" << false;
    }

    void failedSignIn()
    {
        QFETCH(FixtureReply, reply);
        QFETCH(QString, message);
        QFETCH(bool, exact);
        AccountFixture f({{"ai_account_email", "staff@example.jp"}, {"ai_account_password", "pw-Secret-1"}});
        f.server().on("POST", login(), reply);
        f.store().registerAccount(false);
        QVERIFY(waitForResult(f));
        const auto result = f.lastLoginResult();
        QCOMPARE(result.value("type"), QString("Manual"));
        QCOMPARE(result.value("success"), QString("false"));
        if (exact)
            QCOMPARE(result.value("message"), message);
        else
            QVERIFY2(result.value("message").contains(message, Qt::CaseInsensitive), qPrintable(result.value("message")));
        // After any failure neither the cookie nor the SIP user may be stored.
        QCOMPARE(f.store().get_accounts().value("ai_cookie"), QString());
        QCOMPARE(f.store().get_accounts().value("ai_sip_account_name"), QString());
    }

    // Failures below the HTTP level: no server, no answer in time, a
    // certificate nobody here trusts.
    void unreachableServer_data()
    {
        QTest::addColumn<QString>("situation");
        QTest::addColumn<QString>("message");
        QTest::newRow("closed port") << "closed" << "refused";
        QTest::newRow("time-out") << "slow" << "cancel";
        QTest::newRow("untrusted certificate") << "untrusted" << "SSL";
    }

    void unreachableServer()
    {
        QFETCH(QString, situation);
        QFETCH(QString, message);
        AccountFixture f({{"ai_account_email", "staff@example.jp"}, {"ai_account_password", "pw-Secret-1"}});
        // A second CA that the client was never given; the server built on it presents a
        // certificate the client rejects during the TLS handshake.
        TestPki otherCa;
        QVERIFY(otherCa.create(TestEnv::root() + "/untrusted-ca"));
        AccountServer untrusted(otherCa);
        QVERIFY(untrusted.listen());
        untrusted.on("POST", login(), signedInReply(account("1001_ab_cdefgh", "")));

        auto accounts = f.store().get_accounts();
        if (situation == "closed")
            accounts["ai_server_addr"] = QStringLiteral("127.0.0.1:%1").arg(AccountServer::closedPort());
        if (situation == "untrusted")
            accounts["ai_server_addr"] = untrusted.hostPort();
        f.store().save_accounts(accounts);
        if (situation == "slow") {
            // The reply is held back 5000 ms while the store's transfer timeout is 500 ms, so the
            // store cancels the request first.
            f.server().on("POST", login(), signedInReply(account("1001_ab_cdefgh", "")).withDelay(5000));
            f.store().setTransferTimeout(500);
        }

        f.store().registerAccount(false);
        QVERIFY(waitForResult(f));
        QCOMPARE(f.lastLoginResult().value("success"), QString("false"));
        QVERIFY2(f.lastLoginResult().value("message").contains(message, Qt::CaseInsensitive),
                 qPrintable(f.lastLoginResult().value("message")));
        // All three situations are logged as a reply error, not as an HTTP status.
        QVERIFY(TestEnv::readLog().contains("[registerAccount] reply error : :"));
        QCOMPARE(f.store().get_accounts().value("ai_cookie"), QString());
        // The untrusted server never saw the request: the handshake ended first.
        QVERIFY(untrusted.requests().isEmpty());
    }

    // A SIP password that cannot be read is stored empty on sign-in (the
    // registration then fails), logged as an error without the secret.
    void unreadableSipPassword_data()
    {
        QTest::addColumn<QString>("sipUser");
        QTest::addColumn<QString>("cipher");
        // Any 32-byte key works here, because the client derives its own key from the user name
        // and cannot decrypt with it.
        const QByteArray anyKey(32, 'k');
        QTest::newRow("user name too short for a key") << "abcdefghij" << serverCipher(anyKey, "secret-short");
        QTest::newRow("key longer than 32 bytes")
            << "山田太郎_staff_01" << serverCipher(anyKey, "secret-multibyte");
        // 20 bytes is not a multiple of the 16-byte block size.
        QTest::newRow("not whole blocks") << "1001_ab_cdefgh" << QString::fromLatin1(QByteArray(20, 'z').toBase64());
        // The key is the one this user name gives, and 15 bytes plus a zero byte make one whole
        // block. The last byte, 0, lies outside the pad range 1 to 16.
        QTest::newRow("padding out of range")
            << "1001_ab_cdefgh"
            << serverCipher("cdefgh_ab_1001cdefgh_ab_1001cdef", QByteArray("0123456789abcde") + char(0), false);
        QTest::newRow("missing") << "1001_ab_cdefgh" << "";
    }

    void unreadableSipPassword()
    {
        QFETCH(QString, sipUser);
        QFETCH(QString, cipher);
        // The earlier "stale" password must be overwritten with an empty one on a full sign-in.
        AccountFixture f({{"ai_sip_account_pw", "stale"}});
        f.server().on("POST", login(), signedInReply(account(sipUser, cipher)));
        f.store().registerAccount(false);
        QVERIFY(waitForResult(f));
        // An unreadable SIP password does not fail the sign-in itself.
        QCOMPARE(f.lastLoginResult().value("success"), QString("true"));
        QCOMPARE(f.store().get_accounts().value("ai_sip_account_pw"), QString());
        QCOMPARE(f.store().get_accounts().value("ai_sip_account_name"), sipUser);
        QVERIFY(TestEnv::readLog().contains("[registerAccount] the SIP password could not be decrypted"));
    }

    // A silent re-login stores the new cookie, tells the login screen nothing,
    // and keeps a working SIP password when the new one cannot be read.
    void renewalKeepsWorkingSipPassword()
    {
        auto accounts = AccountFixture::signedIn();
        accounts["ai_sip_account_pw"] = "good-sip-pw";
        m_secrets << "good-sip-pw";
        AccountFixture f(accounts);
        // The user name "abc" is too short for a key, so the client cannot read the new SIP
        // password during this silent re-login.
        f.server().on("POST", login(), signedInReply(account("abc", "bm90IGEgY2lwaGVy")));
        f.store().update_account_token();
        // The refresh flag is set as soon as the re-login starts; the wait below ends when the
        // flag is cleared.
        QVERIFY(f.store().checkIsRefreshAccount());
        QVERIFY(TestEnv::waitFor([&] { return !f.store().checkIsRefreshAccount(); }, 15000));
        const auto stored = f.store().get_accounts();
        QCOMPARE(stored.value("ai_cookie"), QString("XSRF-TOKEN=CookieOne-7f3a;vaveziz_session=CookieTwo-91bc;"));
        QCOMPARE(stored.value("ai_sip_account_pw"), QString("good-sip-pw"));
        QCOMPARE(stored.value("ai_sip_account_name"), QString("abc"));
        QCOMPARE(stored.value("ai_account_login"), QString("true"));
        // A silent re-login reports nothing to the login screen and does not rebuild the views.
        QCOMPARE(f.loginResults().size(), 0);
        QCOMPARE(f.setupViewsCalls, 0);
    }

    // The token a provider gave is handed over with the provider's name.
    void singleSignOn_data()
    {
        QTest::addColumn<QString>("provider");
        QTest::addColumn<QByteArray>("body");
        // Apple sends the stored id token, while Google and Microsoft send the access token. The
        // provider name goes in lower case.
        QTest::newRow("Apple") << "Apple" << QByteArray(R"({"accesstoken":"id-tok-A","provider":"apple"})");
        QTest::newRow("Google") << "Google" << QByteArray(R"({"accesstoken":"acc-tok-G","provider":"google"})");
        QTest::newRow("Microsoft") << "Microsoft" << QByteArray(R"({"accesstoken":"acc-tok-G","provider":"microsoft"})");
        // Provider names match case-sensitively. An unknown one fails at once with no request
        // sent.
        QTest::newRow("lower case is unknown") << "google" << QByteArray();
    }

    void singleSignOn()
    {
        QFETCH(QString, provider);
        QFETCH(QByteArray, body);
        m_secrets << "id-tok-A" << "acc-tok-G";
        AccountFixture f({{"ai_id_token", "id-tok-A"}, {"ai_accesstoken", "acc-tok-G"}});
        f.server().on("POST", AccountServer::api("ssoLogin"),
                      signedInReply(account("1001_ab_cdefgh",
                                            serverCipher("cdefgh_ab_1001cdefgh_ab_1001cdef", "sso-sip-pw"))));
        m_secrets << "sso-sip-pw";
        f.store().registerSSOAccount(provider, false);
        QVERIFY(waitForResult(f));
        if (body.isEmpty()) {
            QCOMPARE(f.lastLoginResult(), (QMap<QString, QString>{{"type", provider},
                                                                  {"success", "false"},
                                                                  {"message", "Provider not support"}}));
            // No request was made at all, not even to the login endpoint.
            QVERIFY(f.server().requests().isEmpty());
            return;
        }
        QCOMPARE(f.lastLoginResult(),
                 (QMap<QString, QString>{{"type", provider}, {"success", "true"}, {"message", ""}}));
        QCOMPARE(f.server().requests().first().body, body);
        QCOMPARE(f.store().get_accounts().value("ai_sip_account_pw"), QString("sso-sip-pw"));
    }

    // A provider flow that failed during a silent re-login signs the user out.
    void failedSingleSignOnRenewalSignsOut()
    {
        auto accounts = AccountFixture::signedIn();
        accounts["ai_signin_type"] = "Microsoft";
        AccountFixture f(accounts);
        // Calls the failure handler directly, as a failed provider flow would, with the last
        // argument marking a silent re-login. The checks follow at once because the handler acts
        // synchronously.
        f.store().handle_registerSSOAccount_Failed("token endpoint refused", "Microsoft", true);
        QCOMPARE(f.lastLoginResult(), (QMap<QString, QString>{{"type", "Microsoft"},
                                                              {"success", "false"},
                                                              {"message", "token endpoint refused"}}));
        // Unlike a failed password re-login here, this signs the user out, rebuilds the views once
        // and clears the refresh flag.
        QCOMPARE(f.store().get_accounts().value("ai_account_login"), QString("false"));
        QCOMPARE(f.setupViewsCalls, 1);
        QVERIFY(!f.store().checkIsRefreshAccount());
    }
};

// Builds the test binary's entry point for this class; the moc include supplies the code Q_OBJECT
// needs.
VAVEZIZ_TEST_MAIN(TestSignIn)
#include "tst_signin.moc"
