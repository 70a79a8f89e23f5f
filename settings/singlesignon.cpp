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

#include "app/mainwindow.h"
#include "app/utility.h"

#include <QDebug>
#include <QDesktopServices>
#include <QEventLoop>
#include <QHostAddress>
#include <QJsonArray>
#include <QJsonDocument>
#include <QNetworkReply>
#include <QOAuth2AuthorizationCodeFlow>
#include <QOAuthHttpServerReplyHandler>
#include <QOAuthOobReplyHandler>
#include <QRandomGenerator>
#include <QTimer>
#include <QUrlQuery>

namespace {
const char kGoogleSecret[] = "WEUNCE-Ei9aCi6Dt6Oj5Yy_Km2Un9Hc9Ws4";
const char kMicrosoftSecret[] = "Hb3Z~9kPq_Rw2Lx7Vt~Nm4Ys8Jd1Gf5Cc6Ua~Eeq";
const char kMicrosoftScope[] = "User.Read+openid+profile+offline_access";
const quint16 kLoopbackPort = 3344;

// A build option, replaced by the environment when set there.
QString configured(const char* variable, const char* builtIn)
{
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

QString googleRedirectUri() { return QStringLiteral("http://127.0.0.1:%1/").arg(kLoopbackPort); }
QString microsoftRedirectUri() { return QStringLiteral("http://localhost:%1/").arg(kLoopbackPort); }

// The flow's own state comes from a time-seeded generator; the redirect is
// checked against this one instead.
QString strongState()
{
    QByteArray bytes(32, Qt::Uninitialized);
    QRandomGenerator::system()->generate(bytes.begin(), bytes.end());
    return QString::fromLatin1(bytes.toBase64(QByteArray::Base64UrlEncoding | QByteArray::OmitTrailingEquals));
}

// What the debug output may say about a secret value: that it came.
QString hidden(const QString& secret)
{
    return secret.isEmpty() ? QStringLiteral("(none)") : QStringLiteral("(%1 characters)").arg(secret.size());
}

void replaceParameter(QMultiMap<QString, QVariant>* parameters, const QString& key, const QVariant& value)
{
    parameters->remove(key);
    parameters->insert(key, value);
}

// Keeps the hooks of a flow from having the flow deleted under them while
// they wait on a request.
struct BusyGuard
{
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

void SettingData::releaseoAuth2()
{
    if (!oAuth2)
        return;
    QOAuth2AuthorizationCodeFlow* flow = oAuth2;
    oAuth2 = nullptr;
    ++m_signOnAttempt;
    QObject::disconnect(flow, nullptr, nullptr, nullptr);
    QAbstractOAuthReplyHandler* handler = flow->replyHandler();
    flow->setReplyHandler(nullptr);
    if (handler && handler->parent() == flow)
        handler = nullptr; // the flow's own default handler goes with it
    if (handler) {
        QObject::disconnect(handler, nullptr, nullptr, nullptr);
        // The port closes now, so the next flow can listen on it at once.
        if (auto* http = qobject_cast<QOAuthHttpServerReplyHandler*>(handler))
            http->close();
    }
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
    for (QObject* o : std::as_const(m_retiredFlows))
        o->deleteLater();
    m_retiredFlows.clear();
}

void SettingData::buildFlow(const QString& provider, const QString& scope, const QUrl& authorize,
                            const QUrl& token, const QString& clientId, const QString& secret)
{
    releaseoAuth2();
    const quint64 attempt = ++m_signOnAttempt;
    m_signOnGranted = false;
    oAuth2 = new QOAuth2AuthorizationCodeFlow(this);
    oAuth2->setScope(scope);
    oAuth2->setAuthorizationUrl(authorize);
    oAuth2->setAccessTokenUrl(token);
    oAuth2->setClientIdentifier(clientId);
    oAuth2->setClientIdentifierSharedKey(secret);
    oAuth2->setState(strongState());
    auto* manager = new QNetworkAccessManager(oAuth2);
    manager->setTransferTimeout(m_transferTimeoutMs);
    oAuth2->setNetworkAccessManager(manager);

    // The flow's code exchange and refresh: when a finished token reply has
    // not granted, the exchange failed.
    const QUrl tokenUrl = token;
    connect(manager, &QNetworkAccessManager::finished, this, [this, attempt, provider, tokenUrl](QNetworkReply* reply) {
        if (reply->url() != tokenUrl)
            return;
        const QString error = reply->error() != QNetworkReply::NoError ? reply->errorString() : QString();
        QTimer::singleShot(0, this, [this, attempt, provider, error] {
            if (attempt != m_signOnAttempt || m_signOnGranted)
                return;
            if (provider == QLatin1String("Microsoft"))
                return; // its own exchange has been made and reported already
            qDebug().noquote() << "requestFailed!" << Utility::logSafe(error);
            signOnFailed(attempt, provider, error.isEmpty() ? QStringLiteral("token request failed") : error);
        });
    });
}

// The loopback listener of the browser's redirect, on 127.0.0.1 only, for a
// bounded time.
void SettingData::listenForRedirect(const QString& provider)
{
    const quint64 attempt = m_signOnAttempt;
    auto* handler = new QOAuthHttpServerReplyHandler(QHostAddress(QHostAddress::LocalHost), kLoopbackPort, this);
    oAuth2->setReplyHandler(handler);
    if (!handler->isListening())
        MainWindow::log("[SettingData] the sign-in redirect port cannot be opened", 2);

    auto* wait = new QTimer(oAuth2);
    wait->setSingleShot(true);
    connect(wait, &QTimer::timeout, this, [this, attempt, provider] {
        if (attempt != m_signOnAttempt)
            return;
        MainWindow::log("[SettingData] " + provider + " sign-in: the browser did not come back in time", 1);
        releaseoAuth2();
        signOnFailed(m_signOnAttempt, provider, QStringLiteral("timeout"));
    });
    wait->start(m_signOnWaitMs);

    const QString state = oAuth2->state();
    connect(handler, &QAbstractOAuthReplyHandler::callbackReceived, this,
            [this, attempt, provider, state, wait](const QVariantMap& values) {
                if (attempt != m_signOnAttempt || values.value("state").toString() != state)
                    return; // not this flow's redirect; the flow ignores it too
                wait->stop();
                const QString error = values.value("error").toString();
                if (!error.isEmpty()) {
                    qDebug().noquote() << "[SettingData]" << provider << "consent refused:" << Utility::logSafe(error);
                    signOnFailed(attempt, provider, error);
                }
            });
}

bool SettingData::finishLoopbackFlow(const QString& provider)
{
    listenForRedirect(provider);
    connect(oAuth2, &QAbstractOAuth2::requestFailed, this,
            [](QAbstractOAuth::Error error) { qDebug() << "requestFailed!" << int(error); });
    const QString stored = cachedAccount("ai_accesstoken");
    if (!stored.isEmpty())
        oAuth2->setToken(stored);
    return !oAuth2->token().isEmpty() && isSignedIn();
}

void SettingData::signOnFailed(quint64 attempt, const QString& provider, const QString& message)
{
    if (attempt != m_signOnAttempt)
        return;
    ++m_signOnAttempt; // one report per attempt
    handle_registerSSOAccount_Failed(message, provider, isSignedIn());
}

bool SettingData::signOnReplyOk(quint64 attempt, const TokenReply& reply, const QString& provider, const char* what)
{
    if (attempt != m_signOnAttempt)
        return false; // a newer sign-in took over meanwhile
    if (reply.ok)
        return true;
    qDebug().noquote() << what << Utility::logSafe(reply.errorText);
    signOnFailed(attempt, provider, reply.errorText);
    return false;
}

SettingData::TokenReply SettingData::syncRequest(const QUrl& url, const QByteArray& form, const QString& bearer)
{
    QNetworkAccessManager manager;
    QNetworkRequest request(url);
    request.setTransferTimeout(m_transferTimeoutMs);
    QNetworkReply* reply;
    if (!form.isNull()) {
        request.setHeader(QNetworkRequest::ContentTypeHeader, "application/x-www-form-urlencoded");
        reply = manager.post(request, form);
    } else {
        request.setRawHeader("Authorization", QStringLiteral("Bearer %1").arg(bearer).toUtf8());
        reply = manager.get(request);
    }
    QEventLoop loop;
    connect(reply, &QNetworkReply::finished, &loop, &QEventLoop::quit);
    if (!reply->isFinished())
        loop.exec();
    TokenReply out;
    out.status = reply->attribute(QNetworkRequest::HttpStatusCodeAttribute).toInt();
    out.ok = reply->error() == QNetworkReply::NoError;
    out.errorText = reply->errorString();
    if (out.ok)
        out.object = QJsonDocument::fromJson(reply->readAll()).object();
    delete reply;
    return out;
}

// --- Google ----------------------------------------------------------------

void SettingData::onGoogleSignin()
{
    buildFlow("Google", "profile email", googleAuthUrl("/o/oauth2/auth"), googleAuthUrl("/o/oauth2/token"),
              googleClientId(), kGoogleSecret);
    const quint64 attempt = m_signOnAttempt;
    connect(oAuth2, &QAbstractOAuth2::authorizeWithBrowser, this, [](QUrl url) {
        QUrlQuery query(url);
        query.addQueryItem("prompt", "consent");
        query.addQueryItem("access_type", "offline");
        url.setQuery(query);
        QDesktopServices::openUrl(url);
    });
    const QString redirectUri = googleRedirectUri();
    oAuth2->setModifyParametersFunction([redirectUri](QAbstractOAuth::Stage stage,
                                                      QMultiMap<QString, QVariant>* parameters) {
        if (stage == QAbstractOAuth::Stage::RequestingAuthorization) {
            replaceParameter(parameters, "redirect_uri", redirectUri);
        } else if (stage == QAbstractOAuth::Stage::RequestingAccessToken) {
            // The flow percent-encodes the code it received; send it decoded once.
            const QByteArray code = parameters->value("code").toByteArray();
            replaceParameter(parameters, "code", QUrl::fromPercentEncoding(code));
            qDebug().noquote() << "new Code: " << hidden(QString::fromUtf8(code));
            replaceParameter(parameters, "redirect_uri", redirectUri);
        }
    });
    connect(oAuth2, &QAbstractOAuth::granted, this, [this, attempt] {
        if (attempt != m_signOnAttempt)
            return;
        m_signOnGranted = true;
        qDebug().noquote() << "Access Token Granted: " << hidden(oAuth2->token()) << "refreshtoken"
                           << hidden(oAuth2->refreshToken());
        handleGoogleSignin();
    });
    if (finishLoopbackFlow("Google")) {
        const QString refreshToken = cachedAccount("ai_refreshtoken");
        if (refreshToken.isEmpty()) {
            // The flow would do nothing at all with it.
            signOnFailed(attempt, "Google", QStringLiteral("no refresh token"));
            return;
        }
        oAuth2->setRefreshToken(refreshToken);
        oAuth2->refreshAccessToken();
    } else {
        oAuth2->grant();
    }
}

void SettingData::handleGoogleSignin()
{
    if (!oAuth2)
        return;
    const quint64 attempt = m_signOnAttempt;
    QUrl url = googleApiUrl("/v1/people/me");
    url.setQuery("personFields=emailAddresses,names");
    QNetworkReply* reply = oAuth2->get(url);
    connect(reply, &QNetworkReply::finished, this, [this, reply, attempt] {
        reply->deleteLater();
        handleGoogleUserInfoReply(reply, attempt);
    });
}

void SettingData::handleGoogleUserInfoReply(QNetworkReply* reply, quint64 attempt)
{
    if (attempt != m_signOnAttempt || !oAuth2)
        return;
    const QJsonDocument doc = QJsonDocument::fromJson(reply->readAll());
    const QJsonObject object = doc.object();
    if (!doc.isObject() || !object.value("names").isArray() || !object.value("emailAddresses").isArray()) {
        const QString error = reply->error() != QNetworkReply::NoError ? reply->errorString()
                                                                       : QStringLiteral("no profile");
        qDebug().noquote() << "[SettingData] Google profile unusable:" << Utility::logSafe(error);
        signOnFailed(attempt, "Google", error);
        return;
    }
    const QString name = object.value("names").toArray().at(0).toObject().value("displayName").toString();
    const QString email = object.value("emailAddresses").toArray().at(0).toObject().value("value").toString();
    setCachedAccount("ai_google_user_name", name);
    setCachedAccount("ai_account_email", email);
    setCachedAccount("ai_accesstoken", oAuth2->token());
    setCachedAccount("ai_refreshtoken", oAuth2->refreshToken());
    save_accounts(get_accounts());
    registerSSOAccount("Google", isSignedIn());
}

// --- Microsoft -------------------------------------------------------------

void SettingData::onMicrosoftSignin()
{
    buildFlow("Microsoft", kMicrosoftScope, microsoftLoginUrl("/common/oauth2/v2.0/authorize"),
              microsoftLoginUrl("/common/oauth2/v2.0/token"), microsoftClientId(), kMicrosoftSecret);
    const quint64 attempt = m_signOnAttempt;
    connect(oAuth2, &QAbstractOAuth2::authorizeWithBrowser, this, [](const QUrl& url) {
        QDesktopServices::openUrl(url);
    });
    const QString redirectUri = microsoftRedirectUri();
    oAuth2->setModifyParametersFunction([this, redirectUri, attempt](QAbstractOAuth::Stage stage,
                                                                     QMultiMap<QString, QVariant>* parameters) {
        if (stage == QAbstractOAuth::Stage::RequestingAuthorization) {
            replaceParameter(parameters, "redirect_uri", redirectUri);
            parameters->insert("prompt", "select_account");
        } else if (stage == QAbstractOAuth::Stage::RequestingAccessToken && attempt == m_signOnAttempt) {
            BusyGuard busy(m_signOnBusy, [this] { retireFlows(); });
            // The flow percent-encodes the code it received; send it decoded once.
            handleMicrosoftSignin(QUrl::fromPercentEncoding(parameters->value("code").toByteArray()));
            // The flow's own exchange that follows is of no interest.
            if (attempt == m_signOnAttempt)
                ++m_signOnAttempt;
        }
    });
    connect(oAuth2, &QAbstractOAuth::granted, this, [] { qDebug() << "Access Granted!"; });
    if (finishLoopbackFlow("Microsoft"))
        handleMicrosoftRefreshToken();
    else
        oAuth2->grant();
}

void SettingData::handleMicrosoftSignin(QString code)
{
    const quint64 attempt = m_signOnAttempt;
    const QByteArray form = ("client_id=" + microsoftClientId() + "&scope=" + kMicrosoftScope + "&code=" + code
                             + "&redirect_uri=" + microsoftRedirectUri() + "&grant_type=authorization_code"
                             + "&client_secret=" + kMicrosoftSecret)
                                .toUtf8();
    const TokenReply reply = syncRequest(microsoftLoginUrl("/common/oauth2/v2.0/token"), form);
    if (!signOnReplyOk(attempt, reply, "Microsoft", "Token request error:"))
        return;
    const QString accessToken = jsonText(reply.object.value("access_token"));
    qDebug().noquote() << "Access Token:" << hidden(accessToken);
    setCachedAccount("ai_refreshtoken", jsonText(reply.object.value("refresh_token")));
    qDebug().noquote() << "Refresh Token:" << hidden(cachedAccount("ai_refreshtoken"));
    handleMicrosoftSignin2(accessToken);
}

void SettingData::handleMicrosoftRefreshToken()
{
    const quint64 attempt = m_signOnAttempt;
    const QByteArray form = ("client_id=" + microsoftClientId() + "&scope=" + kMicrosoftScope
                             + "&refresh_token=" + cachedAccount("ai_refreshtoken") + "&redirect_uri="
                             + microsoftRedirectUri() + "&grant_type=refresh_token" + "&client_secret="
                             + kMicrosoftSecret)
                                .toUtf8();
    const TokenReply reply = syncRequest(microsoftLoginUrl("/common/oauth2/v2.0/token"), form);
    qDebug() << "[handleMicrosoftRefreshToken] httpServiceAPI statusCode : " << reply.status;
    if (!signOnReplyOk(attempt, reply, "Microsoft", "Token request error:"))
        return;
    const QString accessToken = jsonText(reply.object.value("access_token"));
    qDebug().noquote() << "Access Token:" << hidden(accessToken);
    handleMicrosoftSignin2(accessToken);
}

void SettingData::handleMicrosoftSignin2(QString accessToken)
{
    const quint64 attempt = m_signOnAttempt;
    const TokenReply reply = syncRequest(microsoftGraphUrl("/v1.0/me"), QByteArray(), accessToken);
    if (!signOnReplyOk(attempt, reply, "Microsoft", "Request error:"))
        return;
    setCachedAccount("ai_microsoft_user_name", jsonText(reply.object.value("displayName")));
    setCachedAccount("ai_account_email", jsonText(reply.object.value("userPrincipalName")));
    setCachedAccount("ai_accesstoken", accessToken);
    save_accounts(get_accounts());
    registerSSOAccount("Microsoft", isSignedIn());
}

// --- Apple -----------------------------------------------------------------

namespace {
QString appleRedirectUri(const QString& server) { return QStringLiteral("https://%1%2").arg(server, "/api/mobile/oauth-callback"); }
} // namespace

void SettingData::onAppleSignin()
{
    MainWindow::log("[SettingData] onAppleSignin", 1);
    buildFlow("Apple", "email", appleUrl("/auth/authorize"), appleUrl("/auth/token"), appleServiceId(),
              cachedAccount("appleClientSecret"));
    const QString redirectUri = appleRedirectUri(cachedAccount("ai_server_addr"));
    connect(oAuth2, &QAbstractOAuth2::authorizeWithBrowser, this, [redirectUri](QUrl url) {
        QUrlQuery query(url);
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
            parameters->insert("response_mode", "form_post");
        }
    });
    // Apple posts its answer to the account server, never to this client: no
    // listening port is opened.
    oAuth2->setReplyHandler(new QOAuthOobReplyHandler(this));

    if (!isSignedIn()) {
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
    const quint64 attempt = m_signOnAttempt;
    const QString secret = cachedAccount("appleClientSecret");
    const QString redirectUri = appleRedirectUri(cachedAccount("ai_server_addr"));
    const QByteArray form = ("client_id=" + appleServiceId() + "&scope=email" + "&code=" + code
                             + "&redirect_uri=" + redirectUri + "&grant_type=authorization_code"
                             + "&client_secret=" + secret)
                                .toUtf8();
    const TokenReply reply = syncRequest(appleUrl("/auth/token"), form);
    if (attempt != m_signOnAttempt)
        return;
    if (!reply.ok) {
        MainWindow::log("[SettingData] handleAppleSignin : Token request error: " + Utility::logSafe(reply.errorText), 1);
        if (MainWindow::g_pMainWindow)
            MainWindow::g_pMainWindow->openLoginView();
        signOnFailed(attempt, "Apple", reply.errorText);
        return;
    }
    const QString accessToken = jsonText(reply.object.value("access_token"));
    const QString idToken = jsonText(reply.object.value("id_token"));
    const QString refreshToken = jsonText(reply.object.value("refresh_token"));
    qDebug().noquote() << "Access Token:" << hidden(accessToken) << "id_token :" << hidden(idToken) << "refreshToken"
                       << hidden(refreshToken);

    QString email = "apple_email";
    const QStringList parts = idToken.split('.', Qt::KeepEmptyParts);
    if (parts.size() == 3) {
        const QJsonDocument payload = QJsonDocument::fromJson(Utility::base64UrlDecode(parts.at(1)).toUtf8());
        if (payload.isObject() && payload.object().contains("email")) {
            email = jsonText(payload.object().value("email"));
            qDebug().noquote() << "Email:" << Utility::logSafe(email);
        }
    }
    setCachedAccount("ai_apple_user_name", email);
    setCachedAccount("ai_account_email", email);

    if (QWidget* window = MainWindow::g_pMainWindow) {
        Utility::bringToFront(window);
        window->show();
    }
    setCachedAccount("ai_accesstoken", accessToken);
    setCachedAccount("ai_refreshtoken", refreshToken);
    setCachedAccount("ai_id_token", idToken);
    registerSSOAccount("Apple", false);
}

void SettingData::handleAppleRefreshToken()
{
    const quint64 attempt = m_signOnAttempt;
    const QByteArray form = ("client_id=" + appleServiceId() + "&refresh_token=" + cachedAccount("ai_refreshtoken")
                             + "&grant_type=refresh_token" + "&client_secret=" + cachedAccount("appleClientSecret"))
                                .toUtf8();
    const TokenReply reply = syncRequest(appleUrl("/auth/token"), form);
    qDebug() << "[handleAppleRefreshToken] httpServiceAPI statusCode : " << reply.status;
    if (!signOnReplyOk(attempt, reply, "Apple", "Token request error:"))
        return;
    const QString accessToken = jsonText(reply.object.value("access_token"));
    const QString idToken = jsonText(reply.object.value("id_token"));
    qDebug().noquote() << "Access Token:" << hidden(accessToken) << "id_token" << hidden(idToken);
    setCachedAccount("ai_accesstoken", accessToken);
    setCachedAccount("ai_id_token", idToken);
    save_accounts(get_accounts());
    registerSSOAccount("Apple", true);
}

void SettingData::handleAppleSigninCancel()
{
    MainWindow::log("[SettingData] handleAppleSigninCancel", 1);
    if (MainWindow::g_pMainWindow)
        MainWindow::g_pMainWindow->openLoginView();
    emit signal_login_cancel();
}
