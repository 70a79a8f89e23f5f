// Framing of every request to the account server, the reply envelope, and the
// silent re-login when the server no longer accepts the login cookie.

#include "settings/settingdata.h"

#include "app/mainwindow.h"
#include "app/utility.h"

#include <QDebug>
#include <QJsonDocument>
#include <QNetworkReply>
#include <QNetworkRequest>
#include <QPointer>
#include <QTimer>
#include <QUrl>

#include <limits>

namespace {
// Delay in ms after an "Unauthenticated" reply before the cookie is compared and a re-login may
// start.
const int kRenewAfterMs = 200;

// A request that is never sent: it finishes at once with an error, so the
// caller's reply handling runs as for any failed request.
class RefusedReply : public QNetworkReply
{
public:
    // Request, URL and error are set before the signals go out, so the handler sees them. The
    // signals are queued because httpServiceAPI connects to finished only after this constructor
    // returns.
    RefusedReply(const QNetworkRequest& request, const QString& why, QObject* parent) : QNetworkReply(parent)
    {
        setRequest(request);
        setUrl(request.url());
        setError(QNetworkReply::ProtocolInvalidOperationError, why);
        // Opened so that readBody's isOpen check passes. readData gives -1, so the body reads
        // empty and readServiceReply classes the reply as NetworkError, with `why` as its logged
        // error text.
        open(QIODevice::ReadOnly);
        setFinished(true);
        QMetaObject::invokeMethod(
            this,
            [this] {
                emit errorOccurred(error());
                emit finished();
            },
            Qt::QueuedConnection);
    }
    // Nothing is in flight, so abort has nothing to stop.
    void abort() override {}

protected:
    qint64 readData(char*, qint64) override { return -1; }
};
} // namespace

QByteArray SettingData::basicCredential()
{
    return QByteArrayLiteral("Basic Xq7LmZpR3tYv8WbN2kJd5HsG9fA=");
}

QByteArray SettingData::userAgent()
{
    return QByteArrayLiteral("deviceInfo:desktop-mac ver:" VAVEZIZ_APP_VERSION);
}

bool SettingData::isAccountServer(const QUrl& url, const QString& server)
{
    const QUrl expected(QStringLiteral("https://") + server);
    return !server.isEmpty() && url.scheme() == QLatin1String("https") && expected.isValid() &&
           url.host().compare(expected.host(), Qt::CaseInsensitive) == 0 && url.port(443) == expected.port(443);
}

void SettingData::httpServiceAPI(QString url, QString origin, QString body, QString method, QString cookie,
                                 std::function<void(QNetworkReply*)> callback)
{
    QNetworkRequest request(QUrl(url, QUrl::TolerantMode));
    request.setHeader(QNetworkRequest::ContentTypeHeader, "application/json");
    request.setRawHeader("Authorization", basicCredential());
    request.setRawHeader("Origin", origin.toUtf8());
    request.setRawHeader("User-Agent", userAgent());
    // On expiry the reply finishes with an error, which reaches the callback like any other
    // failure.
    request.setTransferTimeout(m_transferTimeoutMs);
    // The login cookie is ours to send: never the cookie jar's, never
    // followed to another address by a redirect.
    request.setAttribute(QNetworkRequest::CookieLoadControlAttribute, QNetworkRequest::Manual);
    request.setAttribute(QNetworkRequest::CookieSaveControlAttribute, QNetworkRequest::Manual);
    request.setAttribute(QNetworkRequest::RedirectPolicyAttribute, QNetworkRequest::ManualRedirectPolicy);
    if (!cookie.isEmpty())
        request.setRawHeader("Cookie", cookie.toUtf8());
    const QByteArray data = body.toUtf8();
    // The byte length of the UTF-8 body, which exceeds body.size() for non-ASCII text such as a
    // Japanese status name.
    request.setRawHeader("Content-Length", QByteArray::number(data.size()));

    QNetworkReply* reply = nullptr;
    // The address check runs only when a cookie would go out; requests without a cookie go to any
    // URL.
    if (!cookie.isEmpty() && !isAccountServer(request.url(), cachedAccount("ai_server_addr"))) {
        MainWindow::log("[httpServiceAPI] refused: the login cookie goes only to the account server over https, not to " +
                            Utility::logSafe(request.url().toString(QUrl::RemoveUserInfo | QUrl::RemoveQuery)),
                        2);
        // No request is sent, but the callback below still runs, through the queued signals.
        reply = new RefusedReply(request, QStringLiteral("Refused: not the account server"), &m_manager);
    } else if (method == QLatin1String("POST")) {
        reply = m_manager.post(request, data);
    } else if (method == QLatin1String("GET")) {
        reply = m_manager.get(request);
    } else if (method == QLatin1String("PUT")) {
        reply = m_manager.put(request, data);
    } else if (method == QLatin1String("DELETE")) {
        reply = m_manager.deleteResource(request);
    } else {
        // Any method other than the four above is sent as PATCH, whatever its text.
        reply = m_manager.sendCustomRequest(request, "PATCH", data);
    }
    // The callback runs directly as finished is emitted, in the reply's thread. The reply is then
    // freed later by the event loop, so callbacks must not keep the pointer.
    connect(
        reply, &QNetworkReply::finished, reply,
        [reply, callback] {
            if (callback)
                callback(reply);
            reply->deleteLater();
        },
        Qt::DirectConnection);
}

QJsonObject SettingData::ObjectFromString(const QString& in)
{
    const QJsonDocument doc = QJsonDocument::fromJson(in.toUtf8());
    // Only the size of a body that is not an object: it may hold account data.
    if (doc.isNull()) {
        qDebug().noquote() << "Invalid JSON...\n" << QStringLiteral("(%1 characters)").arg(in.size());
        return QJsonObject();
    }
    if (!doc.isObject()) {
        qDebug().noquote() << "Document is not an object" << QStringLiteral("(%1 characters)").arg(in.size());
        return QJsonObject();
    }
    return doc.object();
}

QByteArray SettingData::readBody(QNetworkReply* reply)
{
    // A reply that was never opened gives an empty body instead of a read on a closed device.
    return reply->isOpen() ? reply->readAll() : QByteArray();
}

// Numbers become text through QVariant, so 42 gives "42", and booleans become "true" or "false".
// Null, arrays and objects give an empty string.
QString SettingData::jsonText(const QJsonValue& value)
{
    switch (value.type()) {
    case QJsonValue::String:
        return value.toString();
    case QJsonValue::Double:
        return value.toVariant().toString();
    case QJsonValue::Bool:
        return value.toBool() ? QStringLiteral("true") : QStringLiteral("false");
    default:
        return QString();
    }
}

// Accepts the JSON true or the string "true"; a missing key or any other value is false.
bool SettingData::isSuccess(const QJsonObject& reply)
{
    const QJsonValue v = reply.value("success");
    return (v.isBool() && v.toBool()) || (v.isString() && v.toString() == QLatin1String("true"));
}

// Doubles in int range are truncated toward zero, so 3.9 gives 3. Strings are trimmed first, so "
// 12 " gives 12. Out-of-range numbers, unparsable strings and other types give 0.
int SettingData::jsonInt(const QJsonValue& value)
{
    if (value.isDouble()) {
        const double d = value.toDouble();
        return d >= double(std::numeric_limits<int>::min()) && d <= double(std::numeric_limits<int>::max()) ? int(d) : 0;
    }
    bool ok = false;
    const int i = value.isString() ? value.toString().trimmed().toInt(&ok) : 0;
    return ok ? i : 0;
}

// A string is false when empty, "0" or "false" in any case, so "no" counts as true. A number is
// true when non-zero.
bool SettingData::jsonTruth(const QJsonValue& value)
{
    switch (value.type()) {
    case QJsonValue::Bool:
        return value.toBool();
    case QJsonValue::Double:
        return value.toDouble() != 0;
    case QJsonValue::String: {
        const QString t = value.toString();
        return !t.isEmpty() && t != QLatin1String("0") && t.compare(QLatin1String("false"), Qt::CaseInsensitive) != 0;
    }
    default:
        return false;
    }
}

QString SettingData::serviceUrl(const QString& path) const
{
    return QStringLiteral("https://%1/api/mobile/").arg(cachedAccount("ai_server_addr")) + path;
}

void SettingData::sendAccountRequest(const QString& tag, const QString& url, const QString& body,
                                     const QString& method, std::function<void(QNetworkReply*)> handler)
{
    // The session is taken at sending time. A sign-out in between changes m_session, and the reply
    // is then dropped before the handler or its gate sees it.
    const quint64 session = m_session;
    httpServiceAPI(url, cachedAccount("ai_server_addr"), body, method, cachedAccount("ai_cookie"),
                   [this, tag, session, handler](QNetworkReply* reply) {
                       if (session != m_session) {
                           MainWindow::log(tag + " reply after sign-out, dropped", 1);
                           return;
                       }
                       handler(reply);
                   });
}

SettingData::ServiceReply SettingData::readServiceReply(QNetworkReply* reply, const QString& tag, bool isRepeat,
                                                        std::function<void()> repeat, bool strictSuccess)
{
    ServiceReply r;
    // The body is parsed before the error check, so an error status carrying a JSON object is read
    // as a server answer, not as a network error.
    r.object = ObjectFromString(QString::fromUtf8(readBody(reply)));
    if (r.object.isEmpty() && reply->error() != QNetworkReply::NoError) {
        r.kind = ReplyKind::NetworkError;
        r.errorText = reply->errorString();
        MainWindow::log(QStringLiteral("%1 Error:%2").arg(tag, Utility::logSafe(r.errorText)), 2);
        return r;
    }
    const QJsonValue success = r.object.value("success");
    // Strict mode accepts only the JSON true; the lenient check also takes the string "true".
    const bool ok = strictSuccess ? (success.isBool() && success.toBool()) : isSuccess(r.object);
    MainWindow::log(QStringLiteral("%1 success:%2").arg(tag).arg(ok ? 1 : 0), 1);
    if (ok) {
        r.kind = ReplyKind::Success;
        return r;
    }
    // Strict mode reads the message only when it is a string; the lenient path turns numbers and
    // booleans into text too.
    r.message = strictSuccess ? r.object.value("message").toString() : jsonText(r.object.value("message"));
    MainWindow::log(QStringLiteral("%1 ret_message :%2").arg(tag, Utility::logSafe(r.message)), 1);
    r.kind = ReplyKind::Failure;
    // One renewal and one repeat per request; refused again, it fails.
    if (r.message != QLatin1String("Unauthenticated") || isRepeat || !repeat)
        return r;
    // Renewing tells the caller to wait: the repeat, not this reply, ends the request.
    MainWindow::log(tag + " the cookie is expired", 1);
    r.kind = ReplyKind::Renewing;
    // The cookie this request carried decides whether a new re-login is needed.
    afterExpiredLogin(reply->request().rawHeader("Cookie"), this, std::move(repeat));
    return r;
}

void SettingData::refreshTokenIfIdle()
{
    if (!m_isRefreshing)
        update_account_token();
}

void SettingData::afterExpiredLogin(const QByteArray& cookieSent, QObject* context, std::function<void()> resume)
{
    // If the context is destroyed during the wait, the repeat is skipped.
    QPointer<QObject> alive(context);
    QTimer::singleShot(kRenewAfterMs, this, [this, cookieSent, alive, resume = std::move(resume)] {
        // A request sent before the last re-login stored its cookie needs no
        // re-login of its own: it goes again with the new cookie.
        if (cookieSent == cachedAccount("ai_cookie").toUtf8())
            refreshTokenIfIdle();
        // When the cookie was already replaced, no re-login starts here, and the repeat runs at
        // once unless another re-login is still running.
        whenNotRenewing([alive, resume] {
            if (alive)
                resume();
        });
    });
}

// Runs `f` now, or once the running re-login has ended, so a repeat carries
// the new cookie.
void SettingData::whenNotRenewing(std::function<void()> f)
{
    // Queued functions run in arrival order when finishRenewal releases them.
    if (m_isRefreshing)
        m_afterRenewal.append(std::move(f));
    else
        f();
}

void SettingData::update_account_token()
{
    // Without a stored login nothing starts and m_isRefreshing stays false, so waiting repeats run
    // at once.
    if (cachedAccount("ai_account_login") != QLatin1String("true"))
        return;
    m_isRefreshing = true;
    // Each re-login gets a new number, so finishRenewal ignores an outcome reported for an earlier
    // one.
    ++m_renewal;
    m_renewalWatchdog.start(m_renewalTimeoutMs);
    MainWindow::log("[update_account_token]", 1);
    const QString type = cachedAccount("ai_signin_type");
    // Any other sign-in type, empty included, renews through registerAccount(true).
    if (type == QLatin1String("Apple"))
        onAppleSignin();
    else if (type == QLatin1String("Google"))
        onGoogleSignin();
    else if (type == QLatin1String("Microsoft"))
        onMicrosoftSignin();
    else
        registerAccount(true);
}

// Ends the re-login `renewal` (an older one's outcome no longer counts) and
// lets the requests that waited for it go on.
void SettingData::finishRenewal(quint64 renewal)
{
    if (renewal != m_renewal || !m_isRefreshing)
        return;
    m_isRefreshing = false;
    m_renewalWatchdog.stop();
    // The list is swapped out before the calls, so anything queued while they run lands in a fresh
    // list, not in this loop.
    const QList<std::function<void()>> waiting = std::exchange(m_afterRenewal, {});
    for (const auto& f : waiting)
        f();
}

bool SettingData::checkIsRefreshAccount()
{
    // Only the exact value "false" ends the current renewal here, releasing the requests that wait
    // on it.
    if (cachedAccount("ai_account_login") == QLatin1String("false")) {
        finishRenewal(m_renewal);
        return false;
    }
    return m_isRefreshing;
}

// Replaces any earlier handler.
void SettingData::setVersionAlertHandler(std::function<void(const QString&, const QString&, bool)> f)
{
    m_versionAlert = std::move(f);
}

// Replaces any earlier handler.
void SettingData::setSignOutHandler(std::function<void()> f)
{
    m_signOut = std::move(f);
}
