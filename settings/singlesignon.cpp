// Single sign-on with Google, Microsoft and Apple: an OAuth 2.0
// authorization-code grant against the provider, a look-up of the user's name
// and e-mail, and the hand-over of the provider's token to "ssoLogin". The
// same entry points renew a signed-in account silently with the stored tokens.
//
// Qt 6.4's flow reports no failure of its own (no requestFailed, nothing for a
// refused consent or a refresh without a refresh token), so every failure is
// detected here and ends in handle_registerSSOAccount_Failed: a sign-in ends
// on the login screen, a renewal ends. Tokens, codes and secrets are never
// written to the log or the debug output.

#include "settings/settingdata.h"
#include "settings/signonattempt.h"

#include "app/mainwindow.h"
#include "app/utility.h"

#include <QDebug>
#include <QDesktopServices>
#include <QEventLoop>
#include <QHostAddress>
#include <QJsonArray>
#include <QJsonDocument>
#include <QNetworkAccessManager>
#include <QNetworkReply>
#include <QOAuth2AuthorizationCodeFlow>
#include <QOAuthHttpServerReplyHandler>
#include <QOAuthOobReplyHandler>
#include <QRandomGenerator>
#include <QTimer>
#include <QUrlQuery>

namespace {
const char kGoogleSecret[] = "WEHYHX-Cc2eTf6Mp3Sl7Ta_Dl8Iq8Hr9Ws1";
const char kMicrosoftSecret[] = "Hb3Z~9kPq_Rw2Lx7Vt~Nm4Ys8Jd1Gf5Cc6Ua~Eeq";
const char kMicrosoftScope[] = "User.Read+openid+profile+offline_access";
// Google's and Microsoft's redirect URIs both name this port, and listenForRedirect binds it on
// the local host, so only one interactive attempt can listen at a time; SignOnAttempt::end closes
// it so the next one can bind it at once.
const quint16 kLoopbackPort = 3344;

// A build option, replaced by the environment when set there.
QString configured(const char* variable, const char* builtIn)
{
    // A variable that is unset, empty or only blanks falls back to the built-in value; anything
    // else replaces it after trimming.
    const QString value = qEnvironmentVariable(variable).trimmed();
    return value.isEmpty() ? QString::fromUtf8(builtIn) : value;
}

// Every provider host can be pointed at one other host ("host:port"), which
// is how tests reach their fake providers.
QUrl providerUrl(const char* builtInHost, const QString& path)
{
    return QUrl("https://" + configured("VAVEZIZ_SSO_HOST", builtInHost) + path);
}

QUrl googleAuthUrl(const QString& path) { return providerUrl(VAVEZIZ_GOOGLE_AUTH_HOST, path); }
QUrl googleApiUrl(const QString& path) { return providerUrl(VAVEZIZ_GOOGLE_API_HOST, path); }
QUrl microsoftLoginUrl(const QString& path) { return providerUrl(VAVEZIZ_MICROSOFT_LOGIN_HOST, path); }
QUrl microsoftGraphUrl(const QString& path) { return providerUrl(VAVEZIZ_MICROSOFT_GRAPH_HOST, path); }
QUrl appleUrl(const QString& path) { return providerUrl(VAVEZIZ_APPLE_HOST, path); }

QString googleClientId() { return configured("VAVEZIZ_GOOGLE_CLIENT_ID", VAVEZIZ_GOOGLE_CLIENT_ID); }
QString microsoftClientId() { return configured("VAVEZIZ_MICROSOFT_CLIENT_ID", VAVEZIZ_MICROSOFT_CLIENT_ID); }
QString appleServiceId() { return configured("VAVEZIZ_APPLE_SERVICE_ID", VAVEZIZ_APPLE_SERVICE_ID); }

// This client's identifier registered with the provider.
QString clientIdOf(const QString& provider)
{
    // Any name other than Google or Microsoft gets Apple's service identifier, so beginSignOn
    // checks an unknown provider against Apple's configuration.
    if (provider == QLatin1String("Google"))
        return googleClientId();
    if (provider == QLatin1String("Microsoft"))
        return microsoftClientId();
    return appleServiceId();
}

QString notConfigured(const QString& provider)
{
    // The same text goes to the log and, through signOnFailed, to the login result's message.
    return QStringLiteral("%1 sign-in is not configured in this build (no client identifier)").arg(provider);
}

// The same string is the redirect_uri of both Google's authorization request and its token
// request; replaceParameter puts it into both stages.
QString googleRedirectUri() { return QStringLiteral("http://127.0.0.1:%1/").arg(kLoopbackPort); }
// Sent in the authorization request and in both Microsoft token forms, so all three carry the same
// redirect.
QString microsoftRedirectUri() { return QStringLiteral("http://localhost:%1/").arg(kLoopbackPort); }

// The flow's own state comes from a time-seeded generator; the redirect is
// checked against this one instead.
QString strongState()
{
    // 32 bytes from the system generator become 43 base64url characters without padding (256 bits
    // / 6 bits per character, rounded up).
    QByteArray bytes(32, Qt::Uninitialized);
    QRandomGenerator::system()->generate(bytes.begin(), bytes.end());
    return QString::fromLatin1(bytes.toBase64(QByteArray::Base64UrlEncoding | QByteArray::OmitTrailingEquals));
}

// What the debug output may say about a secret value: that it came.
QString hidden(const QString& secret)
{
    // Only the length is shown: a 3-character code prints as "(3 characters)", an empty one as
    // "(none)".
    return secret.isEmpty() ? QStringLiteral("(none)") : QStringLiteral("(%1 characters)").arg(secret.size());
}

// A plain insert on the multi-map would add a second value beside the flow's own, so the request
// would carry the key twice; removing first leaves exactly one.
void replaceParameter(QMultiMap<QString, QVariant>* parameters, const QString& key, const QVariant& value)
{
    parameters->remove(key);
    parameters->insert(key, value);
}

// A token request's form body: the fields in the order given, each value
// form-encoded, so that no "&", "=", "+" or "%" in a code, token or secret can
// change the form. A `formText` value is form text already (Microsoft's scope,
// whose plus signs are its blanks) and goes as it is.
struct FormField
{
    const char* name;
    QString value;
    bool formText = false;
};

// Fields are joined with "&" and have no leading separator: {"code", "a&b=c"} then {"grant_type",
// "refresh_token"} gives "code=a%26b%3Dc&grant_type=refresh_token". Any non-empty list yields a
// non-null body, which syncRequest needs to send a POST.
QByteArray formBody(std::initializer_list<FormField> fields)
{
    QByteArray body;
    for (const FormField& f : fields) {
        if (!body.isEmpty())
            body += '&';
        body += f.name;
        body += '=';
        body += f.formText ? f.value.toUtf8() : QUrl::toPercentEncoding(f.value, ":/");
    }
    return body;
}

// A request that is never sent and never reports: it is finished, with an
// error, before anyone could connect to it.
class UnsentReply : public QNetworkReply
{
public:
    // Everything is set in the constructor: the reply is open, carries OperationCanceledError and
    // is finished before it is returned, and no network traffic happens.
    UnsentReply(const QNetworkRequest& request, QObject* parent) : QNetworkReply(parent)
    {
        setRequest(request);
        setUrl(request.url());
        setError(QNetworkReply::OperationCanceledError, QStringLiteral("not sent"));
        open(QIODevice::ReadOnly);
        setFinished(true);
    }
    // Nothing runs, so there is nothing to stop.
    void abort() override {}

protected:
    // No body exists; every read reports the end of the data.
    qint64 readData(char*, qint64) override { return -1; }
};

// The network access of a flow that only drives the authorization: Qt's flow
// would post the code once more after the token-stage hook has redeemed it.
class NoExchangeManager : public QNetworkAccessManager
{
public:
    using QNetworkAccessManager::QNetworkAccessManager;

protected:
    // Every operation the flow makes through this manager, the code post included, gets an unsent
    // reply owned by the manager, so the flow never reaches the token endpoint itself.
    QNetworkReply* createRequest(Operation, const QNetworkRequest& request, QIODevice*) override
    {
        return new UnsentReply(request, this);
    }
};

// Keeps the hooks of a flow from having the flow deleted under them while
// they wait on a request.
struct BusyGuard
{
    // The depth counts nested guards: the first one takes it from 0 to 1, and only the destructor
    // that brings it back to 0 calls the callback, so inner guards never retire flows early.
    explicit BusyGuard(int& depth, std::function<void()> done) : m_depth(depth), m_done(std::move(done)) { ++m_depth; }
    ~BusyGuard()
    {
        if (--m_depth == 0)
            m_done();
    }
    int& m_depth;
    std::function<void()> m_done;
};
} // namespace

// --- Shared ----------------------------------------------------------------

SignOnAttempt::SignOnAttempt(quint64 serial, const QString& provider, Mode mode, quint64 session, QObject* parent)
    : QObject(parent), serial(serial), provider(provider), mode(mode), session(session)
{
    // Single shot: one expiry ends the wait; a redirect stops it before then.
    wait.setSingleShot(true);
}

void SignOnAttempt::end()
{
    // Set first, so that liveSignOn rejects the attempt in every later callback, including ones
    // the steps below trigger.
    over = true;
    wait.stop();
    // The port closes now, so the next attempt can listen on it at once.
    if (listener)
        listener->close();
}

void SettingData::logSignOnConfiguration()
{
    for (const char* provider : {"Google", "Microsoft", "Apple"})
        if (clientIdOf(provider).isEmpty())
            MainWindow::log("[SettingData] " + notConfigured(provider), 2);
}

void SettingData::releaseoAuth2()
{
    // deleteLater instead of delete, since this can run inside one of the attempt's own callbacks,
    // such as its wait timer's.
    if (m_signOn) {
        m_signOn->end();
        m_signOn->deleteLater();
        m_signOn = nullptr;
    }
    if (!oAuth2)
        return;
    QOAuth2AuthorizationCodeFlow* flow = oAuth2;
    // Cleared before anything else, so code reached from the disconnects or closes below sees no
    // flow and returns.
    oAuth2 = nullptr;
    // No granted, authorizeWithBrowser or requestFailed of a released flow can reach the lambdas
    // that still name its attempt.
    QObject::disconnect(flow, nullptr, nullptr, nullptr);
    QAbstractOAuthReplyHandler* handler = flow->replyHandler();
    flow->setReplyHandler(nullptr);
    // The handlers made in this file (loopback and out-of-band) are parented to this object; any
    // other handler belongs to the flow and is deleted with it.
    if (handler && handler->parent() != this)
        handler = nullptr; // not one of ours: the flow's own default goes with it
    if (handler) {
        QObject::disconnect(handler, nullptr, nullptr, nullptr);
        if (auto* http = qobject_cast<QOAuthHttpServerReplyHandler*>(handler))
            http->close();
    }
    // A token-stage hook is inside syncRequest's event loop with the flow on its call stack; the
    // flow and handler are parked and retireFlows deletes them once the outermost BusyGuard ends.
    if (m_signOnBusy > 0) {
        m_retiredFlows << flow;
        if (handler)
            m_retiredFlows << handler;
        return;
    }
    if (handler)
        handler->deleteLater();
    flow->deleteLater();
}

void SettingData::retireFlows()
{
    // Called from BusyGuard when the last busy hook returns; deferred deletion still waits for the
    // event loop.
    for (QObject* o : std::as_const(m_retiredFlows))
        o->deleteLater();
    m_retiredFlows.clear();
}

quint64 SettingData::beginSignOn(const QString& provider)
{
    // Any earlier attempt and its flow are released first, so at most one attempt and one flow
    // exist.
    releaseoAuth2();
    // Chosen once, at the start: a signed-in account makes this a renewal, and every failure and
    // hand-over later is reported in that mode.
    const auto mode = isSignedIn() ? SignOnAttempt::Mode::Renewal : SignOnAttempt::Mode::SignIn;
    // The serial grows with each attempt, so callbacks holding an older serial no longer match;
    // the session is recorded so a sign-out makes the attempt stale.
    m_signOn = new SignOnAttempt(++m_signOnSerial, provider, mode, m_session, this);
    if (clientIdOf(provider).isEmpty()) {
        MainWindow::log("[SettingData] " + notConfigured(provider), 2);
        // The attempt exists and is live at this point, so the missing configuration is reported
        // through the usual failure path, in the attempt's mode; 0 then tells the caller not to go
        // on.
        signOnFailed(m_signOnSerial, notConfigured(provider));
        return 0;
    }
    return m_signOnSerial;
}

SignOnAttempt* SettingData::liveSignOn(quint64 serial) const
{
    // Any one of four checks makes it stale: no attempt, a newer serial (attempt 5 answering while
    // attempt 6 runs), ended, or begun in a session that a sign-out has since replaced.
    if (!m_signOn || m_signOn->serial != serial || m_signOn->over || m_signOn->session != m_session)
        return nullptr;
    return m_signOn;
}

quint64 SettingData::currentSignOn() const
{
    // The newest attempt's serial even when it is over; callers still pass it through liveSignOn
    // before acting.
    return m_signOn ? m_signOn->serial : 0;
}

void SettingData::buildFlow(quint64 attempt, const QString& scope, const QUrl& authorize, const QUrl& token,
                            const QString& secret, QNetworkAccessManager* manager)
{
    // Needs the attempt beginSignOn has just made.
    const QString provider = m_signOn->provider;
    oAuth2 = new QOAuth2AuthorizationCodeFlow(this);
    oAuth2->setScope(scope);
    oAuth2->setAuthorizationUrl(authorize);
    oAuth2->setAccessTokenUrl(token);
    oAuth2->setClientIdentifier(clientIdOf(provider));
    oAuth2->setClientIdentifierSharedKey(secret);
    // Replaces the state the flow made for itself; listenForRedirect compares redirects against
    // this value.
    oAuth2->setState(strongState());
    // Parented to the flow, the manager goes when releaseoAuth2 deletes the flow.
    manager->setParent(oAuth2);
    manager->setTransferTimeout(m_transferTimeoutMs);
    oAuth2->setNetworkAccessManager(manager);
    connect(oAuth2, &QAbstractOAuth2::requestFailed, this,
            [](QAbstractOAuth::Error error) { qDebug() << "requestFailed!" << int(error); });

    // The flow's code exchange and refresh: when a finished token reply has
    // not granted, the exchange failed.
    const QUrl tokenUrl = token;
    connect(manager, &QNetworkAccessManager::finished, this, [this, attempt, tokenUrl](QNetworkReply* reply) {
        // Only the token endpoint's replies count; the user-info reply of the same manager passes
        // through.
        if (reply->url() != tokenUrl)
            return;
        // Taken now, since the reply may be gone when the deferred check runs.
        const QString error = reply->error() != QNetworkReply::NoError ? reply->errorString() : QString();
        // The deferred check runs after the flow has handled the same reply: a token reply that
        // granted has set a->granted by then and nothing happens; an HTTP 400 reply leaves granted
        // false and fails the attempt with its error text.
        QTimer::singleShot(0, this, [this, attempt, error] {
            const SignOnAttempt* a = liveSignOn(attempt);
            if (!a || a->granted)
                return;
            qDebug().noquote() << "requestFailed!" << Utility::logSafe(error);
            signOnFailed(attempt, error.isEmpty() ? QStringLiteral("token request failed") : error);
        });
    });
}

bool SettingData::listenForRedirect(quint64 attempt)
{
    SignOnAttempt* a = m_signOn;
    auto* handler = new QOAuthHttpServerReplyHandler(QHostAddress(QHostAddress::LocalHost), kLoopbackPort, this);
    // The flow reads the redirect through this handler; a->listener is a QPointer and turns null
    // if the handler is deleted.
    oAuth2->setReplyHandler(handler);
    a->listener = handler;
    // Binding fails when the port is taken, for example by another program; false keeps the caller
    // from calling grant.
    if (!handler->isListening()) {
        MainWindow::log("[SettingData] the sign-in redirect port cannot be opened", 2);
        signOnFailed(attempt, QStringLiteral("the sign-in redirect port %1 cannot be opened").arg(kLoopbackPort));
        return false;
    }

    // One connection per attempt, bound to its serial, so the timer of a replaced attempt can do
    // nothing.
    connect(&a->wait, &QTimer::timeout, this, [this, attempt] {
        SignOnAttempt* a = liveSignOn(attempt);
        if (!a)
            return;
        if (a->isRenewal()) {
            // An unfinished consent page is no refusal of the account: it stays
            // signed in. The port is freed and the re-login ends, so what
            // waited for it goes on and a later one can run.
            MainWindow::log("[SettingData] " + a->provider + " renewal: the browser did not come back in time", 1);
            a->end();
            // The current renewal is finished, not one recorded with the attempt.
            finishRenewal(m_renewal);
            return;
        }
        MainWindow::log("[SettingData] " + a->provider + " sign-in: the browser did not come back in time", 1);
        signOnFailed(attempt, QStringLiteral("timeout"));
    });
    // Started before grant opens the browser, so the whole visit to the provider's page counts.
    a->wait.start(m_signOnWaitMs);

    // Taken from the flow after buildFlow replaced it, so only a redirect carrying this attempt's
    // state is acted on.
    const QString state = oAuth2->state();
    connect(handler, &QAbstractOAuthReplyHandler::callbackReceived, this,
            [this, attempt, state](const QVariantMap& values) {
                SignOnAttempt* a = liveSignOn(attempt);
                if (!a || values.value("state").toString() != state)
                    return; // not this attempt's redirect; the flow ignores it too
                // Any matching redirect stops the wait; without an error the flow goes on to
                // redeem the code.
                a->wait.stop();
                const QString error = values.value("error").toString();
                if (!error.isEmpty()) {
                    qDebug().noquote() << "[SettingData]" << a->provider << "consent refused:" << Utility::logSafe(error);
                    signOnFailed(attempt, error);
                }
            });
    return true;
}

bool SettingData::renewsStoredToken()
{
    // A stored token is set on the flow in either mode; only a renewal then uses it.
    const QString stored = cachedAccount("ai_accesstoken");
    if (!stored.isEmpty())
        oAuth2->setToken(stored);
    // True only for a renewal with a token: a renewal with no stored token, and every sign-in,
    // goes through the browser instead.
    return !oAuth2->token().isEmpty() && m_signOn->isRenewal();
}

void SettingData::signOnFailed(quint64 attempt, const QString& message)
{
    SignOnAttempt* a = liveSignOn(attempt);
    if (!a)
        return;
    // Ending before the report means a second failure of the same attempt finds it not live and is
    // dropped.
    a->end(); // one report per attempt
    // The report may sign the account out, which releases the attempt.
    const QString provider = a->provider;
    const bool renewal = a->isRenewal();
    handle_registerSSOAccount_Failed(message, provider, renewal);
}

void SettingData::handOver(quint64 attempt)
{
    SignOnAttempt* a = liveSignOn(attempt);
    if (!a)
        return;
    // The attempt ends before the account server is called, so its wait and any late callback can
    // no longer act; a->provider is still readable since nothing has released it.
    a->end();
    // isRenewal picks handleLoginReply's re-login path, where a refused token signs the account
    // out.
    registerSSOAccount(a->provider, a->isRenewal());
}

bool SettingData::signOnReplyOk(quint64 attempt, const TokenReply& reply, const char* what)
{
    if (!liveSignOn(attempt))
        return false; // over meanwhile: a newer attempt, a cancel or a sign-out
    if (reply.ok)
        return true;
    // The error text only reaches the debug output through logSafe.
    qDebug().noquote() << what << Utility::logSafe(reply.errorText);
    signOnFailed(attempt, reply.errorText);
    return false;
}

SettingData::TokenReply SettingData::syncRequest(const QUrl& url, const QByteArray& form, const QString& bearer)
{
    // A manager of its own per call, living on the stack until the result is built.
    QNetworkAccessManager manager;
    QNetworkRequest request(url);
    request.setTransferTimeout(m_transferTimeoutMs);
    QNetworkReply* reply;
    // A null form means a GET with a bearer token; any body, even an empty one, means a form POST.
    if (!form.isNull()) {
        request.setHeader(QNetworkRequest::ContentTypeHeader, "application/x-www-form-urlencoded");
        reply = manager.post(request, form);
    } else {
        request.setRawHeader("Authorization", QStringLiteral("Bearer %1").arg(bearer).toUtf8());
        reply = manager.get(request);
    }
    QEventLoop loop;
    connect(reply, &QNetworkReply::finished, &loop, &QEventLoop::quit);
    // Without this check a reply already finished would leave the loop waiting for a signal it has
    // already emitted.
    if (!reply->isFinished())
        loop.exec();
    TokenReply out;
    // 0 when no HTTP response arrived, for example on a timeout.
    out.status = reply->attribute(QNetworkRequest::HttpStatusCodeAttribute).toInt();
    out.ok = reply->error() == QNetworkReply::NoError;
    out.errorText = reply->errorString();
    if (out.ok)
        out.object = QJsonDocument::fromJson(reply->readAll()).object();
    // Deleted right away, since its manager is also destroyed on return.
    delete reply;
    return out;
}

// --- Google ----------------------------------------------------------------

void SettingData::onGoogleSignin()
{
    // 0 means no attempt was made; beginSignOn has already reported why.
    const quint64 attempt = beginSignOn("Google");
    if (!attempt)
        return;
    // A plain manager: the flow redeems Google's code and refreshes itself, and buildFlow's
    // watcher reports a failed exchange.
    buildFlow(attempt, "profile email", googleAuthUrl("/o/oauth2/auth"), googleAuthUrl("/o/oauth2/token"),
              kGoogleSecret, new QNetworkAccessManager);
    connect(oAuth2, &QAbstractOAuth2::authorizeWithBrowser, this, [](QUrl url) {
        QUrlQuery query(url);
        // prompt=consent together with access_type=offline asks Google for a refresh token on each
        // sign-in, which the renewal path below needs.
        query.addQueryItem("prompt", "consent");
        query.addQueryItem("access_type", "offline");
        url.setQuery(query);
        QDesktopServices::openUrl(url);
    });
    const QString redirectUri = googleRedirectUri();
    oAuth2->setModifyParametersFunction([redirectUri](QAbstractOAuth::Stage stage,
                                                      QMultiMap<QString, QVariant>* parameters) {
        if (stage == QAbstractOAuth::Stage::RequestingAuthorization) {
            // Both stages carry the same loopback URI, since the token request is refused when its
            // redirect_uri differs from the authorization request's.
            replaceParameter(parameters, "redirect_uri", redirectUri);
        } else if (stage == QAbstractOAuth::Stage::RequestingAccessToken) {
            // The flow percent-encodes the code it received; send it decoded once.
            const QByteArray code = parameters->value("code").toByteArray();
            replaceParameter(parameters, "code", QUrl::fromPercentEncoding(code));
            // Only the length of the code reaches the debug output.
            qDebug().noquote() << "new Code: " << hidden(QString::fromUtf8(code));
            replaceParameter(parameters, "redirect_uri", redirectUri);
        }
    });
    connect(oAuth2, &QAbstractOAuth::granted, this, [this, attempt] {
        SignOnAttempt* a = liveSignOn(attempt);
        if (!a)
            return;
        // Set before anything else, so buildFlow's deferred token check sees the grant and stays
        // silent.
        a->granted = true;
        qDebug().noquote() << "Access Token Granted: " << hidden(oAuth2->token()) << "refreshtoken"
                           << hidden(oAuth2->refreshToken());
        handleGoogleSignin();
    });
    if (renewsStoredToken()) {
        const QString refreshToken = cachedAccount("ai_refreshtoken");
        if (refreshToken.isEmpty()) {
            // The flow would do nothing at all with it.
            signOnFailed(attempt, QStringLiteral("no refresh token"));
            return;
        }
        // The flow reads its refresh reply through a reply handler; this one
        // opens no port.
        oAuth2->setReplyHandler(new QOAuthOobReplyHandler(this));
        oAuth2->setRefreshToken(refreshToken);
        // A successful refresh emits granted, which takes the same user-info path as a sign-in.
        oAuth2->refreshAccessToken();
    } else if (listenForRedirect(attempt)) {
        // grant emits authorizeWithBrowser, which opens the consent page with the added
        // parameters.
        oAuth2->grant();
    }
}

void SettingData::handleGoogleSignin()
{
    // The attempt is not passed in; the current one is used and must still be live.
    const quint64 attempt = currentSignOn();
    if (!oAuth2 || !liveSignOn(attempt))
        return;
    QUrl url = googleApiUrl("/v1/people/me");
    url.setQuery("personFields=emailAddresses,names");
    // The flow's get carries its access token in the request, so the profile is read for the
    // account just granted.
    QNetworkReply* reply = oAuth2->get(url);
    connect(reply, &QNetworkReply::finished, this, [this, reply, attempt] {
        // deleteLater lets the handler below still read the reply.
        reply->deleteLater();
        handleGoogleUserInfoReply(reply, attempt);
    });
}

void SettingData::handleGoogleUserInfoReply(QNetworkReply* reply, quint64 attempt)
{
    if (!liveSignOn(attempt) || !oAuth2)
        return;
    const QJsonDocument doc = QJsonDocument::fromJson(reply->readAll());
    const QJsonObject object = doc.object();
    // Both arrays must be present, even when the HTTP status was an error: a JSON error body fails
    // with the network error text, a reply without them and without an error fails with "no
    // profile".
    if (!doc.isObject() || !object.value("names").isArray() || !object.value("emailAddresses").isArray()) {
        const QString error = reply->error() != QNetworkReply::NoError ? reply->errorString()
                                                                       : QStringLiteral("no profile");
        qDebug().noquote() << "[SettingData] Google profile unusable:" << Utility::logSafe(error);
        signOnFailed(attempt, error);
        return;
    }
    // at(0) of an empty array is undefined, so an empty list gives an empty name here rather than
    // a failure.
    const QString name = object.value("names").toArray().at(0).toObject().value("displayName").toString();
    const QString email = object.value("emailAddresses").toArray().at(0).toObject().value("value").toString();
    setCachedAccount("ai_google_user_name", name);
    setCachedAccount("ai_account_email", email);
    // ssoLogin reads ai_accesstoken, and the next renewal reads both tokens from the cache.
    setCachedAccount("ai_accesstoken", oAuth2->token());
    setCachedAccount("ai_refreshtoken", oAuth2->refreshToken());
    save_accounts(get_accounts());
    handOver(attempt);
}

// --- Microsoft -------------------------------------------------------------

void SettingData::onMicrosoftSignin()
{
    const quint64 attempt = beginSignOn("Microsoft");
    if (!attempt)
        return;
    // The flow only drives the authorization; the code exchange is ours.
    buildFlow(attempt, kMicrosoftScope, microsoftLoginUrl("/common/oauth2/v2.0/authorize"),
              microsoftLoginUrl("/common/oauth2/v2.0/token"), kMicrosoftSecret, new NoExchangeManager);
    connect(oAuth2, &QAbstractOAuth2::authorizeWithBrowser, this, [](const QUrl& url) {
        QDesktopServices::openUrl(url);
    });
    const QString redirectUri = microsoftRedirectUri();
    oAuth2->setModifyParametersFunction([this, redirectUri, attempt](QAbstractOAuth::Stage stage,
                                                                     QMultiMap<QString, QVariant>* parameters) {
        if (stage == QAbstractOAuth::Stage::RequestingAuthorization) {
            replaceParameter(parameters, "redirect_uri", redirectUri);
            // Microsoft's page then lets the user pick an account instead of reusing the signed-in
            // one.
            parameters->insert("prompt", "select_account");
        } else if (stage == QAbstractOAuth::Stage::RequestingAccessToken && liveSignOn(attempt)) {
            // The token requests below block inside this hook; a release meanwhile parks the flow
            // instead of deleting it under the hook.
            BusyGuard busy(m_signOnBusy, [this] { retireFlows(); });
            // The flow percent-encodes the code as the redirect's query held
            // it, still encoded there: decoded twice it is the provider's code.
            const QString code = QUrl::fromPercentEncoding(parameters->value("code").toByteArray());
            // Example: a code containing "/" reaches the query as "%2F", the flow encodes it to
            // "%252F", the first decode gives "%2F" and the second "/".
            handleMicrosoftSignin(QUrl::fromPercentEncoding(code.toUtf8()));
        }
    });
    connect(oAuth2, &QAbstractOAuth::granted, this, [] { qDebug() << "Access Granted!"; });
    // A renewal with a stored token refreshes without a browser; otherwise the page opens after
    // the port is bound.
    if (renewsStoredToken())
        handleMicrosoftRefreshToken();
    else if (listenForRedirect(attempt))
        oAuth2->grant();
}

void SettingData::handleMicrosoftSignin(QString code)
{
    // Called from the token-stage hook after its live check, so this is the attempt whose page
    // sent the code.
    const quint64 attempt = currentSignOn();
    // Scope goes as form text; the code, redirect URI and secret are form-encoded.
    const QByteArray form = formBody({{"client_id", microsoftClientId()},
                                      {"scope", kMicrosoftScope, true},
                                      {"code", code},
                                      {"redirect_uri", microsoftRedirectUri()},
                                      {"grant_type", "authorization_code"},
                                      {"client_secret", kMicrosoftSecret}});
    const TokenReply reply = syncRequest(microsoftLoginUrl("/common/oauth2/v2.0/token"), form);
    if (!signOnReplyOk(attempt, reply, "Token request error:"))
        return;
    const QString accessToken = jsonText(reply.object.value("access_token"));
    qDebug().noquote() << "Access Token:" << hidden(accessToken);
    // Kept in the cache only; handleMicrosoftSignin2 saves the accounts once the profile has been
    // read. A reply without a refresh token stores an empty one.
    setCachedAccount("ai_refreshtoken", jsonText(reply.object.value("refresh_token")));
    qDebug().noquote() << "Refresh Token:" << hidden(cachedAccount("ai_refreshtoken"));
    handleMicrosoftSignin2(accessToken);
}

void SettingData::handleMicrosoftRefreshToken()
{
    const quint64 attempt = currentSignOn();
    const QByteArray form = formBody({{"client_id", microsoftClientId()},
                                      {"scope", kMicrosoftScope, true},
                                      {"refresh_token", cachedAccount("ai_refreshtoken")},
                                      {"redirect_uri", microsoftRedirectUri()},
                                      {"grant_type", "refresh_token"},
                                      {"client_secret", kMicrosoftSecret}});
    const TokenReply reply = syncRequest(microsoftLoginUrl("/common/oauth2/v2.0/token"), form);
    // The HTTP status is logged before the success check, so failed refreshes show it too.
    qDebug() << "[handleMicrosoftRefreshToken] httpServiceAPI statusCode : " << reply.status;
    if (!signOnReplyOk(attempt, reply, "Token request error:"))
        return;
    const QString accessToken = jsonText(reply.object.value("access_token"));
    qDebug().noquote() << "Access Token:" << hidden(accessToken);
    handleMicrosoftSignin2(accessToken);
}

void SettingData::handleMicrosoftSignin2(QString accessToken)
{
    const quint64 attempt = currentSignOn();
    // QByteArray() is null, so syncRequest sends a GET with the new access token as bearer.
    const TokenReply reply = syncRequest(microsoftGraphUrl("/v1.0/me"), QByteArray(), accessToken);
    if (!signOnReplyOk(attempt, reply, "Request error:"))
        return;
    setCachedAccount("ai_microsoft_user_name", jsonText(reply.object.value("displayName")));
    // The user principal name serves as the account e-mail that ssoLogin's reply is matched with.
    setCachedAccount("ai_account_email", jsonText(reply.object.value("userPrincipalName")));
    setCachedAccount("ai_accesstoken", accessToken);
    // Also persists the refresh token cached by the code exchange.
    save_accounts(get_accounts());
    handOver(attempt);
}

// --- Apple -----------------------------------------------------------------

namespace {
QString appleRedirectUri(const QString& server) { return QStringLiteral("https://%1%2").arg(server, "/api/mobile/oauth-callback"); }
} // namespace

void SettingData::onAppleSignin()
{
    MainWindow::log("[SettingData] onAppleSignin", 1);
    const quint64 attempt = beginSignOn("Apple");
    if (!attempt)
        return;
    // Apple's client secret comes from the account cache under "appleClientSecret"; its token
    // requests below use the same value.
    buildFlow(attempt, "email", appleUrl("/auth/authorize"), appleUrl("/auth/token"),
              cachedAccount("appleClientSecret"), new QNetworkAccessManager);
    const QString redirectUri = appleRedirectUri(cachedAccount("ai_server_addr"));
    connect(oAuth2, &QAbstractOAuth2::authorizeWithBrowser, this, [redirectUri](QUrl url) {
        QUrlQuery query(url);
        // Asks Apple's page for Japanese; the URL then opens in the client's own web view, which
        // is also given the redirect URI.
        query.addQueryItem("locale", "ja_JP");
        url.setQuery(query);
        MainWindow::log("[SettingData] authorizeWithBrowser", 1);
        if (MainWindow::g_pMainWindow)
            MainWindow::g_pMainWindow->openWebView(url, redirectUri);
    });
    oAuth2->setModifyParametersFunction([redirectUri](QAbstractOAuth::Stage stage,
                                                      QMultiMap<QString, QVariant>* parameters) {
        if (stage == QAbstractOAuth::Stage::RequestingAuthorization) {
            replaceParameter(parameters, "redirect_uri", redirectUri);
            // form_post makes Apple post the code to the redirect in a form body instead of the
            // query string.
            parameters->insert("response_mode", "form_post");
        }
    });
    // Apple posts its answer to the account server, never to this client: no
    // listening port is opened.
    oAuth2->setReplyHandler(new QOAuthOobReplyHandler(this));

    // Apple has no loopback listener or wait timer: a sign-in waits on the web view, and a renewal
    // refreshes with the stored refresh token whether or not an access token is stored.
    if (!m_signOn->isRenewal()) {
        MainWindow::log("[SettingData] oAuth2->grant", 1);
        oAuth2->grant();
    } else {
        MainWindow::log("[SettingData] handleAppleRefreshToken", 1);
        handleAppleRefreshToken();
    }
}

void SettingData::handleAppleSignin(QString code)
{
    MainWindow::log("[SettingData] handleAppleSignin : " + hidden(code), 1);
    const quint64 attempt = currentSignOn();
    // A code is redeemed once, and only for the Apple sign-in that waits for
    // it: a provider may revoke what a code presented twice has given.
    SignOnAttempt* a = liveSignOn(attempt);
    // Rejects a stale or replaced attempt, another provider's sign-in, a renewal, and a code
    // arriving a second time.
    if (!a || a->provider != QLatin1String("Apple") || a->isRenewal() || a->codeRedeemed) {
        MainWindow::log("[SettingData] handleAppleSignin : no sign-in waits for this code, not sent", 1);
        return;
    }
    // Marked before the blocking request, so a code that arrives while it waits is turned away.
    a->codeRedeemed = true;
    const QString redirectUri = appleRedirectUri(cachedAccount("ai_server_addr"));
    const QByteArray form = formBody({{"client_id", appleServiceId()},
                                      {"scope", "email"},
                                      {"code", code},
                                      {"redirect_uri", redirectUri},
                                      {"grant_type", "authorization_code"},
                                      {"client_secret", cachedAccount("appleClientSecret")}});
    const TokenReply reply = syncRequest(appleUrl("/auth/token"), form);
    // The attempt may have ended while the request waited; its result is then dropped.
    if (!liveSignOn(attempt))
        return;
    if (!reply.ok) {
        MainWindow::log("[SettingData] handleAppleSignin : Token request error: " + Utility::logSafe(reply.errorText), 1);
        // The login view opens before the failure is reported.
        if (MainWindow::g_pMainWindow)
            MainWindow::g_pMainWindow->openLoginView();
        signOnFailed(attempt, reply.errorText);
        return;
    }
    const QString accessToken = jsonText(reply.object.value("access_token"));
    const QString idToken = jsonText(reply.object.value("id_token"));
    const QString refreshToken = jsonText(reply.object.value("refresh_token"));
    qDebug().noquote() << "Access Token:" << hidden(accessToken) << "id_token :" << hidden(idToken) << "refreshToken"
                       << hidden(refreshToken);

    // Stays as the e-mail when the id token does not have three parts or its payload has no
    // e-mail.
    QString email = "apple_email";
    const QStringList parts = idToken.split('.', Qt::KeepEmptyParts);
    if (parts.size() == 3) {
        // An id token has three dot-separated parts; the middle one is the base64url JSON payload,
        // read here only for its e-mail.
        const QJsonDocument payload = QJsonDocument::fromJson(Utility::base64UrlDecode(parts.at(1)).toUtf8());
        if (payload.isObject() && payload.object().contains("email")) {
            email = jsonText(payload.object().value("email"));
            qDebug().noquote() << "Email:" << Utility::logSafe(email);
        }
    }
    setCachedAccount("ai_apple_user_name", email);
    setCachedAccount("ai_account_email", email);

    // Brings the main window back in front of the web view after the page has answered.
    if (QWidget* window = MainWindow::g_pMainWindow) {
        Utility::bringToFront(window);
        window->show();
    }
    setCachedAccount("ai_accesstoken", accessToken);
    setCachedAccount("ai_refreshtoken", refreshToken);
    // registerSSOAccount sends ai_id_token as the token for Apple.
    setCachedAccount("ai_id_token", idToken);
    handOver(attempt);
}

void SettingData::handleAppleRefreshToken()
{
    const quint64 attempt = currentSignOn();
    // Unlike the code exchange, the refresh form carries no scope and no redirect URI.
    const QByteArray form = formBody({{"client_id", appleServiceId()},
                                      {"refresh_token", cachedAccount("ai_refreshtoken")},
                                      {"grant_type", "refresh_token"},
                                      {"client_secret", cachedAccount("appleClientSecret")}});
    const TokenReply reply = syncRequest(appleUrl("/auth/token"), form);
    // The HTTP status is logged before the success check.
    qDebug() << "[handleAppleRefreshToken] httpServiceAPI statusCode : " << reply.status;
    if (!signOnReplyOk(attempt, reply, "Token request error:"))
        return;
    const QString accessToken = jsonText(reply.object.value("access_token"));
    const QString idToken = jsonText(reply.object.value("id_token"));
    qDebug().noquote() << "Access Token:" << hidden(accessToken) << "id_token" << hidden(idToken);
    setCachedAccount("ai_accesstoken", accessToken);
    // The refresh token is not replaced; only the access and id tokens are.
    setCachedAccount("ai_id_token", idToken);
    save_accounts(get_accounts());
    handOver(attempt);
}

void SettingData::handleAppleSigninCancel()
{
    MainWindow::log("[SettingData] handleAppleSigninCancel", 1);
    // The login view opens first, then listeners of signal_login_cancel are told.
    if (MainWindow::g_pMainWindow)
        MainWindow::g_pMainWindow->openLoginView();
    emit signal_login_cancel();
}
