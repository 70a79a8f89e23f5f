// At every start: may this client version still be used? The same reply
// carries the client secret of the Apple sign-in.

#include "settings/settingdata.h"

#include "app/mainwindow.h"
#include "app/utility.h"

#include <QJsonDocument>
#include <QNetworkReply>

void SettingData::checkVersion()
{
    const QString server = cachedAccount("ai_server_addr");
    httpServiceAPI(serviceUrl("checkVersion"), server, QString(), "GET", QString(),
                   [this](QNetworkReply* reply) { handleCheckVersionReply(reply); });
}

void SettingData::handleCheckVersionReply(QNetworkReply* reply)
{
    const QJsonDocument doc = QJsonDocument::fromJson(readBody(reply));
    if (!doc.isObject() && reply->error() != QNetworkReply::NoError) {
        MainWindow::log("[checkVersion] failed : " + Utility::logSafe(reply->errorString()), 1);
        return;
    }
    // No verdict at all: nothing to ask the user, and the secret we hold stays.
    const QJsonValue data = doc.object().value("data");
    if (!data.isObject()) {
        MainWindow::log("[checkVersion] failed : the reply holds no version information", 1);
        return;
    }
    const QJsonObject info = data.toObject();
    const QString information = info.value("information").toString();
    const QString downloadLink = info.value("downloadLink").toString();
    const QString versionInfo = info.value("versionInfo").toString();
    setCachedAccount("appleClientSecret", info.value("appleClientSecret").toString());
    MainWindow::log(QStringLiteral("[versionInfo] %1: '%2', %3")
                        .arg(Utility::logSafe(versionInfo), Utility::logSafe(information),
                             Utility::logSafe(downloadLink)),
                    1);
    if (versionInfo != QLatin1String("OK") && m_versionAlert)
        m_versionAlert(information, downloadLink, versionInfo == QLatin1String("ERROR"));
}
