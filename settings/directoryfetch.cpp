// The company directory: fetched page by page (20 entries each) until the
// server's total is held, then announced once. The pages gather aside and
// replace the directory only when the whole of it has arrived: a refresh that
// fails leaves the client the directory it had.

#include "settings/settingdata.h"

#include "app/mainwindow.h"

#include <QJsonArray>
#include <QJsonDocument>
#include <QNetworkReply>

namespace {
const char kTag[] = "[getAddressContactList]";
const int kPageSize = 20;
} // namespace

void SettingData::getAddressContactList(int page)
{
    if (!isSignedIn()) {
        fetchAddressContact_status = 0;
        MainWindow::log(QStringLiteral("%1 account not loggin, return").arg(kTag), 1);
        emit signal_get_address_result();
        return;
    }
    if (page != 1) {
        requestDirectoryPage(page, m_directoryGate.newest(), false);
        return;
    }
    if (!m_addressList.isEmpty() && fetchAddressContact_status != 0) {
        MainWindow::log(QStringLiteral("%1 already initial").arg(kTag), 1);
        emit signal_get_address_result();
        return;
    }
    // A new fetch: whatever an earlier one still receives is not ours.
    m_addressIncoming.clear();
    // The directory of an earlier sign-in is not kept for this one.
    if (m_addressSession != m_session)
        m_addressList.clear();
    requestDirectoryPage(1, m_directoryGate.issue(), false);
}

void SettingData::requestDirectoryPage(int page, Ticket fetch, bool isRepeat)
{
    fetchAddressContact_status = 1;
    // Members in name order: {"limit":20,"page":"<n>"}.
    const QJsonObject body{{"limit", kPageSize}, {"page", QString::number(page)}};
    sendAccountRequest(kTag, serviceUrl("getDirectories"),
                       QString::fromUtf8(QJsonDocument(body).toJson(QJsonDocument::Compact)), "POST",
                       [this, page, fetch, isRepeat](QNetworkReply* reply) {
                           handleAddressContactListReply(reply, page, fetch, isRepeat);
                       });
}

void SettingData::handleAddressContactListReply(QNetworkReply* reply, int page, Ticket fetch, bool isRepeat)
{
    if (!m_directoryGate.admitsReply(fetch, kTag))
        return;
    // The repeat goes to the page itself: a refresh of page 1 while a
    // directory is held would otherwise answer "already initial".
    const ServiceReply r = readServiceReply(reply, kTag, isRepeat, [this, page, fetch] {
        if (!isSignedIn())
            getAddressContactList(page); // status 0, and the screens hear of it
        else if (m_directoryGate.admitsRepeat(fetch, kTag))
            requestDirectoryPage(page, fetch, true);
    });
    switch (r.kind) {
    case ReplyKind::Renewing:
        return; // still loading; the repeat answers
    case ReplyKind::NetworkError:
    case ReplyKind::Failure:
        // The directory held stays; without one, the pages received are
        // shown. The screens reset the status to ask again.
        if (m_addressList.isEmpty())
            takeIncomingDirectory();
        m_addressIncoming.clear();
        fetchAddressContact_status = 3;
        emit signal_get_address_result();
        return;
    case ReplyKind::Success:
        break;
    }

    int total = 0;
    const int entries = appendDirectoryPage(r.object.value("data").toObject(), m_addressIncoming, total);
    if (m_addressIncoming.size() < total && entries > 0) {
        requestDirectoryPage(page + 1, fetch, false);
        return;
    }
    // A page without entries ends the fetch even short of the total: asking
    // further would never end against such a server.
    if (m_addressIncoming.size() < total)
        MainWindow::log(QStringLiteral("%1 page %2 is empty, %3 of %4 entries held")
                            .arg(kTag)
                            .arg(page)
                            .arg(m_addressIncoming.size())
                            .arg(total),
                        1);
    takeIncomingDirectory();
    fetchAddressContact_status = 2;
    emit signal_get_address_result();
}

void SettingData::takeIncomingDirectory()
{
    m_addressList = std::move(m_addressIncoming);
    m_addressIncoming.clear();
    m_addressSession = m_session;
}

int SettingData::appendDirectoryPage(const QJsonObject& data, QList<AddressContact>& list, int& total)
{
    total = jsonInt(data.value(QLatin1String("total")));
    const QJsonArray directory = data.value(QLatin1String("directory")).toArray();
    for (const QJsonValue& value : directory) {
        // The server sends objects; anything else is no contact.
        if (!value.isObject())
            continue;
        const QJsonObject entry = value.toObject();
        AddressContact c;
        c.id = jsonInt(entry.value(QLatin1String("id")));
        c.family_name = jsonText(entry.value(QLatin1String("family_name")));
        c.family_name_kana = jsonText(entry.value(QLatin1String("family_name_kana")));
        c.given_name = jsonText(entry.value(QLatin1String("given_name")));
        c.given_name_kana = jsonText(entry.value(QLatin1String("given_name_kana")));
        const QJsonArray numbers = entry.value(QLatin1String("phone_numbers")).toArray();
        c.phone_numbers.reserve(numbers.size());
        for (const QJsonValue& n : numbers)
            c.phone_numbers << jsonText(n);
        c.sublabel = jsonText(entry.value(QLatin1String("sublabel")));
        c.status = jsonText(entry.value(QLatin1String("status")));
        c.category = jsonText(entry.value(QLatin1String("category")));
        list.append(std::move(c));
    }
    return directory.size();
}
