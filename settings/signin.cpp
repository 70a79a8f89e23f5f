// Sign-in to the account server: by password ("login") or with a token of a
// single sign-on provider ("ssoLogin"). The reply's cookie becomes the login
// cookie of every later request; the SIP account arrives with it.

#include "settings/settingdata.h"

#include "app/mainwindow.h"
#include "app/utility.h"
#include "settings/aesencryption.h"
#include "sip/sipphone.h"

#include <QDebug>
#include <QJsonDocument>
#include <QNetworkReply>
#include <QStringDecoder>

#include <algorithm>

namespace {
const char kSipPasswordIv[] = "tesk9_#Vq4%Lmw2R";

QString compactJson(const QJsonObject& o)
{
    // QJsonObject keeps its members sorted by name.
    return QString::fromUtf8(QJsonDocument(o).toJson(QJsonDocument::Compact));
}
} // namespace

QMap<QString, QString> SettingData::loginResult(const QString& type, bool success, const QString& message)
{
    return {{"type", type}, {"success", success ? "true" : "false"}, {"message", message}};
}

void SettingData::registerAccount(bool isRefresh)
{
    MainWindow::log("[registerAccount]", 1);
    const QJsonObject body{{"email", cachedAccount("ai_account_email")},
                           {"password", cachedAccount("ai_account_password")}};
    const quint64 renewal = m_renewal, session = m_session;
    httpServiceAPI(serviceUrl("login"), cachedAccount("ai_server_addr"), compactJson(body), "POST", QString(),
                   [this, isRefresh, renewal, session](QNetworkReply* reply) {
                       handleRegisterAccountReply(reply, isRefresh, renewal, session);
                   });
}

void SettingData::registerSSOAccount(QString provider, bool isRefresh)
{
    QString name, token;
    if (provider == QLatin1String("Apple"))
        name = "apple", token = cachedAccount("ai_id_token");
    else if (provider == QLatin1String("Google"))
        name = "google", token = cachedAccount("ai_accesstoken");
    else if (provider == QLatin1String("Microsoft"))
        name = "microsoft", token = cachedAccount("ai_accesstoken");
    if (name.isEmpty()) {
        MainWindow::log("[registerSSOAccount] Provider not support :" + Utility::logSafe(provider), 1);
        if (isRefresh)
            finishRenewal(m_renewal);
        emit signal_login_result(loginResult(provider, false, "Provider not support"));
        return;
    }
    const QJsonObject body{{"accesstoken", token}, {"provider", name}};
    MainWindow::log("[registerSSOAccount]", 1);
    const quint64 renewal = m_renewal, session = m_session;
    httpServiceAPI(serviceUrl("ssoLogin"), cachedAccount("ai_server_addr"), compactJson(body), "POST", QString(),
                   [this, provider, isRefresh, renewal, session](QNetworkReply* reply) {
                       handleRegisterSSOAccountReply(reply, provider, isRefresh, renewal, session);
                   });
}

void SettingData::handleRegisterAccountReply(QNetworkReply* reply, bool isRefresh, quint64 renewal, quint64 session)
{
    handleLoginReply(reply, "Manual", isRefresh, renewal, session);
}

void SettingData::handleRegisterSSOAccountReply(QNetworkReply* reply, const QString& provider, bool isRefresh,
                                                quint64 renewal, quint64 session)
{
    handleLoginReply(reply, provider, isRefresh, renewal, session);
}

void SettingData::handleLoginReply(QNetworkReply* reply, const QString& type, bool isRefresh, quint64 renewal,
                                   quint64 session)
{
    const bool manual = type == QLatin1String("Manual");
    const QString tag = manual ? "[registerAccount]" : "[registerSSOAccount]";
    // A re-login that no longer counts: the user signed out, or a newer one runs.
    if (isRefresh && (renewal != m_renewal || session != m_session || !isSignedIn())) {
        MainWindow::log(tag + " reply of an ended session or re-login, dropped", 1);
        finishRenewal(renewal);
        return;
    }

    const QJsonObject object = ObjectFromString(QString::fromUtf8(readBody(reply)));
    if (object.isEmpty() && reply->error() != QNetworkReply::NoError) {
        if (manual)
            MainWindow::log(tag + " reply error : :" + Utility::logSafe(reply->errorString()), 1);
        else
            qDebug().noquote() << "Error: " << Utility::logSafe(reply->errorString());
        // A renewal that could not reach the server leaves the account signed
        // in; the next refused request tries again.
        if (isRefresh)
            finishRenewal(renewal);
        else
            emit signal_login_result(loginResult(type, false, reply->errorString()));
        return;
    }

    const bool success = isSuccess(object);
    MainWindow::log(QStringLiteral("%1 success:%2").arg(tag).arg(success ? 1 : 0), 1);
    if (!success) {
        const QString message = Utility::localize(jsonText(object.value("message")));
        MainWindow::log("[registerAccount] failed :" + Utility::logSafe(message), 1);
        loginFailed(type, message, isRefresh, renewal);
        return;
    }

    // Without a cookie no later request would be accepted: not a sign-in.
    const QString cookie = Utility::parseCookieAndCombine(reply);
    if (cookie.isEmpty()) {
        const QString message = Utility::localize("login failed");
        MainWindow::log(tag + " failed : the reply set no login cookie", 2);
        loginFailed(type, message, isRefresh, renewal);
        return;
    }

    const QJsonObject data = object.value("data").toObject();
    const QString sipUsername = jsonText(data.value("sipUsername"));
    const QString sipPassword = decryptSipPassword(sipUsername, jsonText(data.value("sipPassword")));
    QMap<QString, QString> accounts = get_accounts();
    accounts["ai_cookie"] = cookie;
    accounts["ai_account_id"] = jsonText(data.value("id"));
    accounts["ai_account_name"] = jsonText(data.value("name"));
    accounts["ai_sip_account_name"] = sipUsername;
    if (!sipPassword.isNull()) {
        accounts["ai_sip_account_pw"] = sipPassword;
    } else {
        MainWindow::log(tag + " the SIP password could not be decrypted", 2);
        // A renewal keeps the password that works; a new sign-in stores none,
        // and the registration reports the failure.
        if (!isRefresh)
            accounts["ai_sip_account_pw"] = QString();
    }
    accounts["ai_sip_server_addr"] = jsonText(data.value("sipServer"));
    accounts["ai_sip_port_number"] = jsonText(data.value("sipPort"));
    save_accounts(accounts);

    if (isRefresh)
        finishRenewal(renewal);
    else
        emit signal_login_result(loginResult(type, true, QString()));
}

void SettingData::loginFailed(const QString& type, const QString& message, bool isRefresh, quint64 renewal)
{
    if (isRefresh) {
        setCachedAccount("ai_account_login", "false");
        save_accounts(get_accounts());
        // Signed out, the re-registration only unregisters: a signed-out
        // client must not ring.
        if (SipPhone* phone = SipPhone::existingInstance())
            phone->set_redo_registration_task();
        finishRenewal(renewal);
        // The rest of the client's one sign-out: the account's lists,
        // presence and picker leave the screens, and the login screen shows.
        if (m_signOut)
            m_signOut();
    }
    emit signal_login_result(loginResult(type, false, message));
}

void SettingData::handle_registerSSOAccount_Failed(QString message, QString provider, bool isRefresh)
{
    MainWindow::log("[handle_registerSSOAccount_Failed] " + Utility::logSafe(message), 1);
    loginFailed(provider, message, isRefresh, m_renewal);
}

// The key is the SIP user name with its "_"-parts reversed, written three
// times and cut to 32 characters. Null when the password cannot be read.
QString SettingData::decryptSipPassword(const QString& sipUsername, const QString& cipherText) const
{
    QStringList parts = sipUsername.split('_', Qt::KeepEmptyParts, Qt::CaseSensitive);
    std::reverse(parts.begin(), parts.end());
    const QString key = parts.join('_').repeated(3).left(32);
    AESEncryption aes(AESEncryption::AES_256, AESEncryption::CBC, AESEncryption::PKCS7);
    const QByteArray plain =
        aes.removePadding(aes.decode(QByteArray::fromBase64(cipherText.toUtf8()), key.toUtf8(), kSipPasswordIv));
    if (plain.isEmpty())
        return QString();
    QStringDecoder utf8(QStringDecoder::Utf8);
    const QString password = utf8(plain);
    return utf8.hasError() ? QString() : password;
}
