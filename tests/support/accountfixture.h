#pragma once
// A SettingData that talks to a fresh local account server: the server on
// 127.0.0.1 with the test CA (trusted by this process only), the store on its
// own database, the log and the debug output captured for assertions, and
// the main-window calls of the store recorded instead of shown.

#include "accountserver.h"
#include "testpki.h"

#include <QMap>
#include <QSignalSpy>
#include <QStringList>

#include <memory>

class Logger;
class SettingData;

struct VersionAlert
{
    QString text;
    QString link;
    bool forced = false;
};

// An account the account server signs in by e-mail and password.
struct PasswordAccount
{
    QString email;
    QString password;
    QString sipUser;
    QString sipPassword;
    int sipPort = 0; // on 127.0.0.1
    // The Set-Cookie values of a sign-in that succeeds.
    QList<QByteArray> cookies;
    // The account's one outbound number, of the scenario "受付".
    QString outboundNumber;
};

class AccountFixture
{
public:
    // The CA of this test process, made once and trusted from then on.
    static const TestPki& pki();
    // Everything written to the debug output since the process started.
    static QStringList debugLines();
    // Where any of `secrets` was written down so far, as "in the log: <secret>"
    // and "in the debug output: <secret>"; empty when nowhere.
    static QStringList leakedSecrets(const QStringList& secrets);

    // Starts a new server and a new store with a fresh database holding
    // `accounts`, plus "ai_server_addr" pointing at the server. The log
    // starts empty.
    explicit AccountFixture(const QMap<QString, QString>& accounts = {});
    ~AccountFixture(); // the members in reverse: the store goes before its server

    // Makes `store()` of the given type (a subclass adding requests), on a
    // fresh database.
    template <class Store> Store* make(const QMap<QString, QString>& accounts = {})
    {
        release();
        auto* s = new Store();
        adopt(s, accounts);
        return s;
    }

    AccountServer& server() { return *m_server; }
    SettingData& store() { return *m_store; }
    QSignalSpy& loginResults() { return *m_loginResults; }
    // The last sign-in result (empty map when none came).
    QMap<QString, QString> lastLoginResult() const;

    QList<VersionAlert> alerts;
    int setupViewsCalls = 0;

    // A SIP password as the account server sends it at sign-in: AES-256-CBC
    // under the key made from the SIP user name, Base64.
    static QString sipPasswordCipher(const QString& sipUser, const QString& sipPassword);

    // A signed-in account: password sign-in, e-mail, password and a cookie.
    static QMap<QString, QString> signedIn();
    // Has `server` answer as the service does for `account`: its e-mail and
    // password sign in (山田 太郎, id 42, the SIP password encrypted as the
    // service sends it) and get its cookies, any other pair is refused with
    // "Incorrect Email or Password" (401); its outbound numbers are its one.
    static void servePasswordAccount(AccountServer& server, const PasswordAccount& account);
    // The server's answer to a silent re-login: success, and `cookie`
    // ("name=value") as the new login cookie.
    static FixtureReply renewedLogin(const QByteArray& cookie);
    // Leaves the store signed out the way the main window's sign-out does:
    // the flag, the cookie, the tokens and the outbound numbers cleared.
    void signOut();

private:
    void release(); // drops the store; the database and the log start afresh
    void adopt(SettingData* s, const QMap<QString, QString>& accounts);

    std::unique_ptr<AccountServer> m_server;
    std::unique_ptr<SettingData> m_store;
    std::unique_ptr<QSignalSpy> m_loginResults;
};
