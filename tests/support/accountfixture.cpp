/*
 * Sets up account tests around a SettingData store under test and a local fake account server.
 * pki() makes and trusts the test certificates once per process and from then on captures every Qt
 * message, so leakedSecrets can search both the log file and the debug output for given strings.
 * The constructor drops any earlier store, starts from a fresh one, and adopt saves the caller's
 * accounts with ai_server_addr aimed at the fixture's server. A QSignalSpy records login results,
 * and handlers record version alerts and sign-outs. The static helpers build server replies for a
 * password login, a renewed login and phone numbers.
 */
#include "support/accountfixture.h"

#include "settings/aesencryption.h"
#include "settings/settingdata.h"
#include "support/testenv.h"

#include <QJsonArray>
#include <QJsonObject>
#include <QMutex>

namespace {
QMutex s_debugLock;
QStringList s_debugLines;
QtMessageHandler s_previous = nullptr;

// Appends under the lock because messages may come from any thread, then forwards to the earlier
// handler so normal output is kept.
void captureDebug(QtMsgType type, const QMessageLogContext& context, const QString& message)
{
    {
        QMutexLocker locker(&s_debugLock);
        s_debugLines << message;
    }
    if (s_previous)
        s_previous(type, context, message);
}
} // namespace

const TestPki& AccountFixture::pki()
{
    static TestPki pki;
    static bool made = false;
    // The flag keeps setup to the first call; messages logged before that call are not captured.
    if (!made) {
        QString error;
        if (!pki.create(TestEnv::root() + "/pki", &error))
            qFatal("test certificates: %s", qPrintable(error));
        pki.trustInThisProcess();
        made = true;
        s_previous = qInstallMessageHandler(captureDebug);
        TestEnv::useLogger(); // the store logs through the main window's entry
    }
    return pki;
}

QStringList AccountFixture::debugLines()
{
    QMutexLocker locker(&s_debugLock);
    return s_debugLines;
}

QStringList AccountFixture::leakedSecrets(const QStringList& secrets)
{
    const QString log = TestEnv::readLog();
    const QString debug = debugLines().join('\n');
    QStringList found;
    for (const QString& secret : secrets) {
        if (log.contains(secret))
            found << "in the log: " + secret;
        if (debug.contains(secret))
            found << "in the debug output: " + secret;
    }
    return found;
}

AccountFixture::AccountFixture(const QMap<QString, QString>& accounts)
{
    // Calling release first also makes the certificates and the capture exist before the first
    // store is built.
    release();
    adopt(new SettingData(), accounts);
}

AccountFixture::~AccountFixture() = default;

void AccountFixture::release()
{
    pki();
    // The spy goes before the store it watches.
    m_loginResults.reset();
    m_store.reset();
    TestEnv::freshStore();
}

void AccountFixture::adopt(SettingData* s, const QMap<QString, QString>& accounts)
{
    // One server per fixture, made and listening on the first adopt; later stores reuse its
    // address.
    if (!m_server) {
        m_server = std::make_unique<AccountServer>(pki());
        if (!m_server->listen())
            qFatal("account server: %s", qPrintable(m_server->errorString()));
    }
    m_store.reset(s);
    m_store->setVersionAlertHandler([this](const QString& text, const QString& link, bool forced) {
        alerts << VersionAlert{text, link, forced};
    });
    m_store->setSignOutHandler([this] { ++setupViewsCalls; });
    QMap<QString, QString> initial = accounts;
    // Overrides any ai_server_addr the caller passed.
    initial["ai_server_addr"] = m_server->hostPort();
    m_store->save_accounts(initial);
    // Made after save_accounts, so only results emitted after the initial save are recorded.
    m_loginResults = std::make_unique<QSignalSpy>(m_store.get(), &SettingData::signal_login_result);
}

QMap<QString, QString> AccountFixture::lastLoginResult() const
{
    // Empty map until a login result arrives; otherwise the first argument of the latest emission.
    if (m_loginResults->isEmpty())
        return {};
    return m_loginResults->last().first().value<QMap<QString, QString>>();
}

QString AccountFixture::sipPasswordCipher(const QString& sipUser, const QString& sipPassword)
{
    QStringList parts = sipUser.split('_');
    std::reverse(parts.begin(), parts.end());
    // Key from the user's underscore parts reversed, tripled, cut to 32 characters: "alice_1001"
    // gives "1001_alice" three times, 30 characters, so all 30 are kept.
    const QByteArray key = parts.join('_').repeated(3).left(32).toUtf8();
    AESEncryption aes(AESEncryption::AES_256, AESEncryption::CBC, AESEncryption::PKCS7);
    return QString::fromLatin1(aes.encode(sipPassword.toUtf8(), key, "tesk9_#Vq4%Lmw2R").toBase64());
}

QMap<QString, QString> AccountFixture::signedIn()
{
    return {{"ai_account_login", "true"},
            {"ai_signin_type", "Manual"},
            {"ai_account_email", "staff@example.jp"},
            {"ai_account_password", "pw-Secret-1"},
            {"ai_cookie", "session=old;"}};
}

void AccountFixture::servePasswordAccount(AccountServer& server, const PasswordAccount& account)
{
    const QJsonObject data{{"id", 42},
                           {"name", "山田 太郎"},
                           {"sipUsername", account.sipUser},
                           {"sipServer", "127.0.0.1"},
                           {"sipPort", account.sipPort},
                           {"sipPassword", sipPasswordCipher(account.sipUser, account.sipPassword)}};
    // Wrong email or password gets a failing envelope with status 401; a match gets the account
    // data with each cookie added in order.
    server.on("POST", AccountServer::api("login"), [account, data](const FixtureRequest& r) {
        const QJsonObject body = r.json();
        if (body.value("email").toString() != account.email || body.value("password").toString() != account.password)
            return FixtureReply::envelope(false, "Incorrect Email or Password", QJsonValue(QJsonValue::Undefined), 401);
        FixtureReply reply = FixtureReply::envelope(true, "", data);
        for (const QByteArray& cookie : account.cookies)
            reply = reply.withCookie(cookie);
        return reply;
    });
    // A fixed reply, whatever the request holds.
    server.on("POST", AccountServer::api("getPhoneNumber"),
              FixtureReply::envelope(true, "",
                                     QJsonObject{{"phone_numbers", QJsonArray{account.outboundNumber}},
                                                 {"scenario_names", QJsonArray{"受付"}}}));
}

FixtureReply AccountFixture::renewedLogin(const QByteArray& cookie)
{
    // The given cookie gains Path, Secure and HttpOnly attributes.
    return FixtureReply::envelope(true, "", QJsonObject{{"sipUsername", "1001"}})
        .withCookie(cookie + "; Path=/; Secure; HttpOnly");
}

void AccountFixture::signOut()
{
    // What MainWindow::handleLogout leaves in the store.
    QMap<QString, QString> accounts = m_store->get_accounts();
    // Keeps all other accounts entries as they are, so server settings survive the sign-out.
    accounts["ai_account_login"] = "false";
    accounts["ai_cookie"] = QString();
    accounts["ai_accesstoken"] = QString();
    accounts["ai_refreshtoken"] = QString();
    accounts["ai_outline_phone_number_count"] = "0";
    accounts["last_used_ai_outline_phone_number"] = QString();
    m_store->save_accounts(accounts);
}
