// The presence status the account server keeps for the signed-in member of
// staff: read, set for a number of minutes, or cleared. The server's answer is
// mirrored in three accounts keys for the status bar.

#include "settings/settingdata.h"

#include "app/mainwindow.h"

#include <QJsonDocument>
#include <QNetworkReply>

namespace {
const char kAvailable[] = "着信可";

QString tagOf(int op)
{
    static const char* const tags[] = {"[clearOnLineStatus]", "[setOnLineStatus]", "[getOnLineStatus]"};
    return QString::fromLatin1(tags[op]);
}
} // namespace

void SettingData::clearOnLineStatus()
{
    sendPresenceRequest(Presence::Clear, QString(), QString(), false);
}

void SettingData::setOnLineStatus(QString name, QString duration)
{
    sendPresenceRequest(Presence::Set, name, duration, false);
}

void SettingData::getOnLineStatus()
{
    sendPresenceRequest(Presence::Get, QString(), QString(), false);
}

void SettingData::sendPresenceRequest(Presence op, const QString& name, const QString& duration, bool isRepeat)
{
    const QString tag = tagOf(int(op));
    if (!isSignedIn()) {
        MainWindow::log(tag + " account not loggin, return", 1);
        return;
    }
    QString method = "GET", body;
    if (op == Presence::Clear) {
        method = "DELETE";
    } else if (op == Presence::Set) {
        method = "PATCH";
        // Members in name order: {"duration":"<minutes>","name":"<status>"}.
        body = QString::fromUtf8(
            QJsonDocument(QJsonObject{{"duration", duration}, {"name", name}}).toJson(QJsonDocument::Compact));
    }
    const Ticket request = m_presenceGate.issue();
    sendAccountRequest(tag, serviceUrl("staffOfflineStatus"), body, method,
                       [this, op, name, duration, request, isRepeat](QNetworkReply* reply) {
                           handlePresenceReply(reply, op, name, duration, request, isRepeat);
                       });
}

void SettingData::handlePresenceReply(QNetworkReply* reply, Presence op, const QString& name,
                                      const QString& duration, Ticket request, bool isRepeat)
{
    const QString tag = tagOf(int(op));
    // The three requests share one status: an answer older than the one shown
    // would bring back a status the user has already changed.
    if (!m_presenceGate.admitsReply(request, tag))
        return;
    // Sending an older choice again would undo the user's newer one.
    const ServiceReply r = readServiceReply(reply, tag, isRepeat, [this, op, name, duration, request, tag] {
        if (m_presenceGate.admitsRepeat(request, tag))
            sendPresenceRequest(op, name, duration, true);
    });
    if (r.kind != ReplyKind::Success)
        return; // failures change nothing and tell nobody
    m_presenceGate.applied(request);
    QMap<QString, QString> accounts = get_accounts();
    if (op == Presence::Clear) {
        accounts["ai_status_name"] = QString::fromUtf8(kAvailable);
        accounts["ai_status_start_time"] = QString();
        accounts["ai_status_end_time"] = QString();
    } else {
        const QJsonObject data = r.object.value("data").toObject();
        accounts["ai_status_name"] = jsonText(data.value("name"));
        accounts["ai_status_start_time"] = jsonText(data.value("start_at"));
        accounts["ai_status_end_time"] = jsonText(data.value("end_at"));
    }
    save_accounts(accounts);
    emit signal_onlinestatus_update();
}
