/*
 * Serves the demo account's replies: a fixed table of people as a paged directory, sixty made-up
 * history entries, two phone numbers and scenario names, a presence that PATCH and DELETE change,
 * and small HTML detail pages. DemoAccount::serve registers every handler on the AccountServer it
 * is given. Login hands out a session cookie when the demo e-mail and password match. The
 * directory, history, phone-number and presence handlers answer 401 without that cookie, and the
 * detail pages do not check it. Directory and history share one page size.
 */
#include "demoaccount.h"

#include "accountserver.h"
#include "support/accountfixture.h"

#include <QDateTime>
#include <QJsonArray>
#include <QJsonObject>
#include <QMutex>
#include <QUrlQuery>

namespace {
// With the 33 people in kPeople, page 1 holds indexes 0–19, page 2 holds 20–32, and page 3 is
// empty.
const int kPageSize = 20;

// One row of the directory; the kana fields are empty for names in Latin letters.
struct Person
{
    const char* family;
    const char* familyKana;
    const char* given;
    const char* givenKana;
    const char* department; // staff: the department; contacts: the company
    const char* phone;
    // An empty string means no second number; entry tests only its first character.
    const char* phone2;
    // Chooses the category ("staffs" or "contacts") and whether a status is given.
    bool staff;
};

// Staff of the demo company, then outside contacts.
const Person kPeople[] = {
    {"相川", "あいかわ", "誠", "まこと", "営業部", "0312340001", "", true},
    {"石田", "いしだ", "由美", "ゆみ", "営業部", "0312340002", "09011110002", true},
    {"上野", "うえの", "健太", "けんた", "営業部第二課", "0312340003", "", true},
    {"江口", "えぐち", "真理", "まり", "総務部", "0312340004", "", true},
    {"大西", "おおにし", "翔", "しょう", "総務部", "0312340005", "", true},
    {"加藤", "かとう", "陽子", "ようこ", "経理部", "0312340006", "", true},
    {"木村", "きむら", "大輔", "だいすけ", "経理部", "0312340007", "09011110007", true},
    {"佐々木", "ささき", "恵", "めぐみ", "カスタマーサポート", "0312340008", "", true},
    {"清水", "しみず", "拓也", "たくや", "カスタマーサポート", "0312340009", "", true},
    {"田中", "たなか", "花子", "はなこ", "カスタマーサポート", "0312340010", "", true},
    {"中村", "なかむら", "亮", "りょう", "開発部", "0312340011", "", true},
    {"西川", "にしかわ", "彩", "あや", "開発部", "0312340012", "", true},
    {"橋本", "はしもと", "優", "ゆう", "開発部", "0312340013", "", true},
    {"松本", "まつもと", "直樹", "なおき", "人事部", "0312340014", "", true},
    {"山田", "やまだ", "太郎", "たろう", "人事部", "0312340015", "", true},
    {"吉田", "よしだ", "美咲", "みさき", "受付", "0312340016", "", true},
    {"渡辺", "わたなべ", "蓮", "れん", "受付", "0312340017", "", true},
    {"Smith", "", "John", "", "開発部", "0312340018", "", true},
    {"阿部", "あべ", "隆", "たかし", "株式会社アルファ", "0355550001", "", false},
    {"井上", "いのうえ", "智子", "ともこ", "株式会社アルファ", "0355550002", "", false},
    {"岡田", "おかだ", "修", "おさむ", "ベータ商事", "0455550003", "09022220003", false},
    {"小林", "こばやし", "愛", "あい", "ベータ商事", "0455550004", "", false},
    {"斉藤", "さいとう", "浩", "ひろし", "ガンマ物流", "0655550005", "", false},
    {"鈴木", "すずき", "一郎", "いちろう", "ガンマ物流", "0655550006", "", false},
    {"高橋", "たかはし", "舞", "まい", "デルタ建設", "0555550007", "", false},
    {"中島", "なかじま", "悟", "さとる", "デルタ建設", "0555550008", "", false},
    {"野村", "のむら", "薫", "かおる", "イプシロン銀行", "0355550009", "", false},
    {"藤田", "ふじた", "剛", "つよし", "イプシロン銀行", "0355550010", "", false},
    {"前田", "まえだ", "静香", "しずか", "ゼータ病院", "0355550011", "", false},
    {"森", "もり", "健", "けん", "ゼータ病院", "0355550012", "", false},
    {"山本", "やまもと", "由紀", "ゆき", "エータ不動産", "0355550013", "", false},
    {"Brown", "", "Emily", "", "Theta Ltd.", "0355550014", "", false},
    {"Demo", "", "Peer", "", "VavezIZ デモ", "7002", "", false},
};
// Taken from the array's size, so a new row reaches the directory, the history and the detail
// pages' range.
const int kPeopleCount = int(sizeof kPeople / sizeof kPeople[0]);

// The id is index + 1, and personPage subtracts 1 again to find the row.
QJsonObject entry(int index)
{
    const Person& p = kPeople[index];
    QJsonArray phones{QString::fromUtf8(p.phone)};
    if (*p.phone2)
        phones.append(QString::fromUtf8(p.phone2));
    // Staff statuses repeat every eight indexes, so index 2 and index 10 get the same one;
    // contacts always get an empty status.
    static const char* const kStatuses[] = {"", "", "会議中", "", "外出中", "", "", "休暇中"};
    return {{"id", index + 1},
            {"family_name", QString::fromUtf8(p.family)},
            {"family_name_kana", QString::fromUtf8(p.familyKana)},
            {"given_name", QString::fromUtf8(p.given)},
            {"given_name_kana", QString::fromUtf8(p.givenKana)},
            {"phone_numbers", phones},
            {"sublabel", QString::fromUtf8(p.department)},
            {"status", p.staff ? QString::fromUtf8(kStatuses[index % 8]) : QString()},
            {"category", p.staff ? "staffs" : "contacts"}};
}

// Sixty calls over the last ten days, newest first.
QJsonArray historyItems()
{
    QJsonArray items;
    const QDateTime now = QDateTime::currentDateTime();
    // Each call is four hours before the one after it, and the newest is ten minutes old, so call
    // 59 is 236 h 10 min back.
    for (int i = 0; i < 60; ++i) {
        // Because 7 and 33 share no factor, the first 33 calls name each person once; for example,
        // i = 5 gives (35 % 33) = 2.
        const Person& p = kPeople[(i * 7) % kPeopleCount];
        const QDateTime at = now.addSecs(-qint64(i) * 4 * 3600 - 600);
        // Every third call is outgoing, and calls with i % 5 == 2 are unanswered; for i = 12 both
        // hold, and lastAction then shows the outgoing label.
        const bool dialout = i % 3 == 0;
        items.append(QJsonObject{{"id", 1000 + i},
                                 {"answered", i % 5 != 2},
                                 {"dialout", dialout},
                                 {"main", QString::fromUtf8(p.family) + " " + QString::fromUtf8(p.given)},
                                 {"secondary", QString::fromUtf8(p.department)},
                                 {"startAt", at.toString("yyyy-MM-dd HH:mm:ss")},
                                 {"lastAction", dialout ? "発信" : (i % 5 == 2 ? "不在着信" : "着信")},
                                 {"isAbleToCreateContact", i % 4 == 1}});
    }
    return items;
}

FixtureReply page(const QString& title, const QString& body)
{
    // Title and body go into the HTML as given, so a body may carry markup such as personPage's
    // <br>.
    const QByteArray html = "<!DOCTYPE html><html><head><meta charset=\"utf-8\"><title>" + title.toUtf8() +
                            "</title></head><body style=\"font-family:sans-serif\"><h2>" + title.toUtf8() +
                            "</h2><p>" + body.toUtf8() + "</p></body></html>";
    return FixtureReply::raw(200, html, "text/html; charset=utf-8");
}

// One 401 reply, shared by every handler that needs the session.
const FixtureReply kUnauthenticated = FixtureReply::unauthenticated(401);
} // namespace

void DemoAccount::serve(AccountServer& server, int sipPort)
{
    const QByteArray cookie = "vaveziz_session=demo-session";
    // A substring test on the Cookie header, so the session may sit among other cookies.
    auto signedIn = [cookie](const FixtureRequest& r) { return r.header("Cookie").contains(cookie); };

    server.on("GET", AccountServer::api("checkVersion"),
              FixtureReply::json(QJsonObject{{"data", QJsonObject{{"versionInfo", "OK"},
                                                                  {"information", ""},
                                                                  {"downloadLink", ""},
                                                                  {"appleClientSecret", ""}}}}));

    // The SIP password goes out enciphered through AccountFixture, and the port is the
    // registrar's.
    const QJsonObject account{{"id", 7001},
                              {"name", "デモ 利用者"},
                              {"sipUsername", SipUser},
                              {"sipServer", "127.0.0.1"},
                              {"sipPort", sipPort},
                              {"sipPassword", AccountFixture::sipPasswordCipher(SipUser, SipPassword)}};
    server.on("POST", AccountServer::api("login"), [account, cookie](const FixtureRequest& r) {
        const QJsonObject body = r.json();
        // Both fields must match exactly; any other pair gets a failed envelope with status 401
        // and no cookie.
        if (body.value("email").toString() == Email && body.value("password").toString() == Password)
            return FixtureReply::envelope(true, "", account).withCookie(cookie + "; Path=/; Secure; HttpOnly");
        return FixtureReply::envelope(false, "パスワードまたはメールアドレスが正しくありません",
                                      QJsonValue(QJsonValue::Undefined), 401);
    });

    server.on("POST", AccountServer::api("getDirectories"), [signedIn](const FixtureRequest& r) {
        if (!signedIn(r))
            return kUnauthenticated;
        // The page number arrives as a JSON string; a missing or non-numeric value gives 0, which
        // qMax raises to 1.
        const int pageNo = qMax(1, r.json().value("page").toString().toInt());
        QJsonArray entries;
        // The upper bound stops at the table's end, so a page past the last one returns an empty
        // list with the full total.
        for (int i = (pageNo - 1) * kPageSize; i < qMin(kPeopleCount, pageNo * kPageSize); ++i)
            entries.append(entry(i));
        return FixtureReply::envelope(true, "", QJsonObject{{"total", kPeopleCount}, {"directory", entries}});
    });

    const QJsonArray history = historyItems();
    // The history is made once at setup, so its times stay fixed while the demo runs; server is
    // captured by reference for building URLs.
    server.on("GET", AccountServer::api("callHistory"), [signedIn, history, &server](const FixtureRequest& r) {
        if (!signedIn(r))
            return kUnauthenticated;
        const int pageNo = qMax(1, r.query.queryItemValue("page").toInt());
        QJsonArray items;
        for (int i = (pageNo - 1) * kPageSize; i < qMin(int(history.size()), pageNo * kPageSize); ++i)
            items.append(history.at(i));
        // A next link exists only while entries remain: page 2 gives 40 < 60 and links page 3, and
        // page 3 gives 60 < 60, so the link is empty.
        const QString next = pageNo * kPageSize < history.size()
                                 ? server.url(AccountServer::api("callHistory") + "?page=" + QString::number(pageNo + 1))
                                 : QString();
        return FixtureReply::envelope(true, "", QJsonObject{{"items", items}, {"next_page_url", next}});
    });

    server.on("POST", AccountServer::api("getPhoneNumber"), [signedIn](const FixtureRequest& r) {
        if (!signedIn(r))
            return kUnauthenticated;
        return FixtureReply::envelope(true, "",
                                      QJsonObject{{"phone_numbers", QJsonArray{"0501234567", "0507654321"}},
                                                  {"scenario_names", QJsonArray{"代表受付", "サポート窓口"}}});
    });

    // Presence: what was set last, until it ends.
    auto presence = std::make_shared<QJsonObject>(QJsonObject{{"name", "着信可"}, {"start_at", ""}, {"end_at", ""}});
    // Any method is accepted; a GET, or any method other than PATCH and DELETE, just returns the
    // presence as it stands.
    server.on("*", AccountServer::api("staffOfflineStatus"), [signedIn, presence](const FixtureRequest& r) {
        if (!signedIn(r))
            return kUnauthenticated;
        if (r.method == "PATCH") {
            const QJsonObject body = r.json();
            const QDateTime start = QDateTime::currentDateTime();
            // The duration is a string of minutes; missing or non-numeric gives 0, and end_at then
            // equals start_at.
            const int minutes = body.value("duration").toString().toInt();
            *presence = {{"name", body.value("name").toString()},
                         {"start_at", start.toString("yyyy-MM-dd HH:mm:ss")},
                         {"end_at", start.addSecs(qint64(minutes) * 60).toString("yyyy-MM-dd HH:mm:ss")}};
        } else if (r.method == "DELETE") {
            *presence = {{"name", "着信可"}, {"start_at", ""}, {"end_at", ""}};
        }
        return FixtureReply::envelope(true, "", *presence);
    });

    // The detail pages.
    const auto personPage = [](const FixtureRequest& r) {
        // The last path segment is the id: "/api/mobile/staff/3" gives row 2, and a non-numeric
        // segment gives 0 − 1 = −1, so the not-found page.
        const int i = r.path.section('/', -1).toInt() - 1;
        if (i < 0 || i >= kPeopleCount)
            return page("見つかりません", "");
        const Person& p = kPeople[i];
        return page(QString::fromUtf8(p.family) + " " + QString::fromUtf8(p.given),
                    QString::fromUtf8(p.department) + "<br>" + QString::fromUtf8(p.phone));
    };
    // Staff and contact paths both look up the same table by id, without a session check.
    server.on("GET", "/api/mobile/staff/*", personPage);
    server.on("GET", "/api/mobile/contact/*", personPage);
    // The page is built once, when the handler is registered.
    server.on("GET", "/desktop/contact/post", page("連絡先の追加", "デモでは連絡先を追加できません。"));
    // Echoes the last path segment into the page, whatever it is.
    server.on("GET", "/api/mobile/callHistory/*", [](const FixtureRequest& r) {
        return page("通話の詳細", "通話 " + r.path.section('/', -1));
    });
}
