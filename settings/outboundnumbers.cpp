// The company's AI phone numbers a call may present as caller number, each
// with its scenario name, kept as a counted family of accounts keys.

#include "settings/settingdata.h"

#include "app/mainwindow.h"

#include <QJsonArray>
#include <QNetworkReply>

namespace {
const char kTag[] = "[getOutlinePhoneNumber]";
} // namespace

void SettingData::getOutlinePhoneNumber()
{
    requestOutlinePhoneNumber(false);
}

void SettingData::requestOutlinePhoneNumber(bool isRepeat)
{
    if (!isSignedIn()) {
        MainWindow::log(QStringLiteral("%1 account not loggin, return").arg(kTag), 1);
        emit signal_getOutlinePhoneNumber_result();
        return;
    }
    const Ticket request = m_outlineGate.issue();
    sendAccountRequest(kTag, serviceUrl("getPhoneNumber"), QString(), "POST",
                       [this, request, isRepeat](QNetworkReply* reply) {
                           handleOutlinePhoneNumberReply(reply, request, isRepeat);
                       });
}

void SettingData::handleOutlinePhoneNumberReply(QNetworkReply* reply, Ticket request, bool isRepeat)
{
    // Numbers newer than this reply's are already stored.
    if (!m_outlineGate.admitsReply(request, kTag))
        return;
    // Only the JSON value true is a success here.
    const ServiceReply r = readServiceReply(
        reply, kTag, isRepeat,
        [this, request] {
            // Signed out meanwhile, the dial pad still hears that the request ended.
            if (!isSignedIn() || m_outlineGate.admitsRepeat(request, kTag))
                requestOutlinePhoneNumber(true);
        },
        true);
    if (r.kind == ReplyKind::Renewing)
        return;
    if (r.kind != ReplyKind::Success) {
        // The stored numbers stay; the dial pad rebuilds from them.
        emit signal_getOutlinePhoneNumber_result();
        return;
    }
    m_outlineGate.applied(request);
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
