// The company's AI phone numbers a call may present as caller number, each
// with its scenario name, kept as a counted family of accounts keys.

#include "settings/settingdata.h"

#include "app/mainwindow.h"

#include <QJsonArray>
#include <QNetworkReply>

namespace {
const char kTag[] = "[getOutlinePhoneNumber]";
} // namespace

void SettingData::getOutlinePhoneNumber(bool isRepeat)
{
    if (!isSignedIn()) {
        MainWindow::log(QStringLiteral("%1 account not loggin, return").arg(kTag), 1);
        emit signal_getOutlinePhoneNumber_result();
        return;
    }
    const quint64 serial = ++m_outlineSent;
    sendAccountRequest(kTag, serviceUrl("getPhoneNumber"), QString(), "POST",
                       [this, serial, isRepeat](QNetworkReply* reply) {
                           handleOutlinePhoneNumberReply(reply, serial, isRepeat);
                       });
}

void SettingData::handleOutlinePhoneNumberReply(QNetworkReply* reply, quint64 serial, bool isRepeat)
{
    // Numbers newer than this reply's are already stored.
    if (serial < m_outlineApplied) {
        MainWindow::log(QStringLiteral("%1 reply older than the numbers held, dropped").arg(kTag), 1);
        return;
    }
    const quint64 session = m_session;
    // Only the JSON value true is a success here.
    const ServiceReply r = readServiceReply(
        reply, kTag, isRepeat,
        [this, serial, session] {
            if (serial != m_outlineSent || session != m_session) {
                MainWindow::log(QStringLiteral("%1 a newer request was made, no repeat").arg(kTag), 1);
                return;
            }
            getOutlinePhoneNumber(true);
        },
        true);
    if (r.kind == ReplyKind::Renewing)
        return;
    if (r.kind != ReplyKind::Success) {
        // The stored numbers stay; the dial pad rebuilds from them.
        emit signal_getOutlinePhoneNumber_result();
        return;
    }
    m_outlineApplied = serial;
    const QJsonObject data = r.object.value("data").toObject();
    const QJsonArray numbers = data.value("phone_numbers").toArray();
    const QJsonArray names = data.value("scenario_names").toArray();
    QMap<QString, QString> accounts = get_accounts();
    accounts["ai_outline_phone_number_count"] = QString::number(numbers.size());
    for (int i = 0; i < numbers.size(); ++i) {
        accounts[QStringLiteral("ai_outline_phone_number_%1_key").arg(i)] = numbers.at(i).toString();
        accounts[QStringLiteral("ai_outline_phone_number_%1_value").arg(i)] =
            i < names.size() ? names.at(i).toString() : QString();
    }
    save_accounts(accounts);
    emit signal_getOutlinePhoneNumber_result();
}
