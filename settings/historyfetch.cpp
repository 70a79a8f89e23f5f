// The call history: one page per call; the reply names the next page's URL,
// which the history screen asks for when the user reaches the list's end.

#include "settings/settingdata.h"

#include "app/mainwindow.h"

#include <QDate>
#include <QJsonArray>
#include <QNetworkReply>
#include <QTime>

namespace {
const char kTag[] = "[getHistoryDataList]";

// "yyyy-MM-dd HH:mm:ss" as date and time texts, as written, with no time
// zone applied; anything else gives empty texts.
void splitStartAt(const QString& text, QString& date, QString& time)
{
    if (text.size() != 19 || text.at(10) != QLatin1Char(' '))
        return;
    const QDate d = QDate::fromString(text.left(10), QStringLiteral("yyyy-MM-dd"));
    const QTime t = QTime::fromString(text.mid(11), QStringLiteral("HH:mm:ss"));
    if (!d.isValid() || !t.isValid())
        return;
    date = d.toString(QStringLiteral("yyyy/MM/dd"));
    time = t.toString(QStringLiteral("HH:mm:ss"));
}
} // namespace

void SettingData::getHistoryDataList(QString url)
{
    if (!isSignedIn()) {
        fetchHistory_status = 0;
        MainWindow::log(QStringLiteral("%1 account not loggin, return").arg(kTag), 1);
        emit signal_get_history_result(QString());
        return;
    }
    if (!url.isEmpty()) {
        requestHistoryPage(url, m_historyGate.newest(), false);
        return;
    }
    if (fetchHistory_status != 0) {
        MainWindow::log(QStringLiteral("%1 already initial").arg(kTag), 1);
        emit signal_get_history_result(QString());
        return;
    }
    // A fresh first page: later pages still on their way are not ours.
    m_historyList.clear();
    requestHistoryPage(serviceUrl("callHistory"), m_historyGate.issue(), false);
}

void SettingData::requestHistoryPage(const QString& url, Ticket fetch, bool isRepeat)
{
    fetchHistory_status = 1;
    sendAccountRequest(kTag, url, QString(), "GET", [this, url, fetch, isRepeat](QNetworkReply* reply) {
        handleHistoryDataListReply(reply, url, fetch, isRepeat);
    });
}

void SettingData::handleHistoryDataListReply(QNetworkReply* reply, const QString& url, Ticket fetch, bool isRepeat)
{
    if (!m_historyGate.admitsReply(fetch, kTag))
        return;
    // The repeat goes to the page itself: a first page would otherwise
    // answer "already initial".
    const ServiceReply r = readServiceReply(reply, kTag, isRepeat, [this, url, fetch] {
        if (!isSignedIn())
            getHistoryDataList(url); // status 0, and the screen hears of it
        else if (m_historyGate.admitsRepeat(fetch, kTag))
            requestHistoryPage(url, fetch, true);
    });
    switch (r.kind) {
    case ReplyKind::Renewing:
        return;
    case ReplyKind::NetworkError:
    case ReplyKind::Failure:
        fetchHistory_status = 3;
        emit signal_get_history_result(QString());
        return;
    case ReplyKind::Success:
        break;
    }
    const QString next = appendHistoryPage(r.object.value("data").toObject(), m_historyList);
    fetchHistory_status = 2;
    emit signal_get_history_result(next);
}

QString SettingData::appendHistoryPage(const QJsonObject& data, QList<HistoryInfo>& list)
{
    const QJsonArray items = data.value(QLatin1String("items")).toArray();
    for (const QJsonValue& value : items) {
        // The server sends objects; anything else is no call.
        if (!value.isObject())
            continue;
        const QJsonObject item = value.toObject();
        HistoryInfo h;
        h.id = jsonInt(item.value(QLatin1String("id")));
        h.answered = jsonTruth(item.value(QLatin1String("answered")));
        h.dialout = jsonTruth(item.value(QLatin1String("dialout")));
        h.main = jsonText(item.value(QLatin1String("main")));
        h.secondary = jsonText(item.value(QLatin1String("secondary")));
        splitStartAt(jsonText(item.value(QLatin1String("startAt"))), h.startAtDate, h.startAtTime);
        h.lastAction = jsonText(item.value(QLatin1String("lastAction")));
        h.isNewContact = jsonTruth(item.value(QLatin1String("isAbleToCreateContact")));
        list.append(std::move(h));
    }
    return jsonText(data.value(QLatin1String("next_page_url")));
}
