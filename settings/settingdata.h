#pragma once
// The one settings store of the process and the one client of the account
// server's REST API.
//
// Store: a SQLite table of text key/value pairs in three categories
// (1 accounts, 3 devices, 4 others), each mirrored in memory. Callers copy a
// whole category, change it and save it back.
//
// Requests: every request goes through httpServiceAPI (fixed headers, a
// 30 s transfer time-out, TLS verified). Data requests of the signed-in
// account use sendAccountRequest and readServiceReply, which renew an expired
// login cookie once and repeat the request once.

#include "settings/addresscontact.h"
#include "settings/historyinfo.h"
#include "settings/replygate.h"

#include <QJsonObject>
#include <QList>
#include <QMap>
#include <QMutex>
#include <QNetworkAccessManager>
#include <QObject>
#include <QSqlDatabase>
#include <QString>
#include <QTimer>

#include <functional>

class QNetworkReply;
class QUrl;
class QOAuth2AuthorizationCodeFlow;
class SignOnAttempt;

class SettingData : public QObject
{
    Q_OBJECT
public:
    enum Category { Accounts = 1, Devices = 3, Others = 4 };

    explicit SettingData(QObject* parent = nullptr);
    ~SettingData() override;

    // Copies of the caches; safe to call from any thread.
    QMap<QString, QString> get_accounts() const;
    QMap<QString, QString> get_devices() const;
    QMap<QString, QString> get_others() const;

    // Write every key of the map into its category, in one transaction.
    // Always true (failures are logged).
    bool save_accounts(QMap<QString, QString> map);
    bool save_devices(QMap<QString, QString> map);
    bool save_others(QMap<QString, QString> map);

    QSqlDatabase get_db() const { return m_db; }

    static QString databasePath();
    static QString connectionName() { return QStringLiteral("vaveziz_settings"); }

    // --- Requests ---------------------------------------------------------
    // Sends one request and returns at once; `callback` runs once with the
    // finished reply (which it must not delete). Arguments: URL, origin,
    // body, method ("POST", "GET", "PUT", "DELETE", anything else "PATCH"),
    // cookie ("" sends none) and callback.
    void httpServiceAPI(QString url, QString origin, QString body, QString method, QString cookie,
                        std::function<void(QNetworkReply*)> callback);
    // The JSON object the text holds, or an empty object.
    static QJsonObject ObjectFromString(const QString& in);
    // The fixed client credential ("Authorization") and user agent every
    // request to the account server carries, the detail pages' too.
    static QByteArray basicCredential();
    static QByteArray userAgent();
    // True when `url` is https on the configured server `server` ("host" or
    // "host:port"): the only address the login cookie may go to.
    static bool isAccountServer(const QUrl& url, const QString& server);

    // Silent re-login of the signed-in account, by the way it signed in.
    void update_account_token();
    // True while a silent re-login runs.
    bool checkIsRefreshAccount();
    // Starts a silent re-login unless one runs already.
    void refreshTokenIfIdle();
    // For a request the server refused as "Unauthenticated" after it carried
    // `cookieSent`: 200 ms later a silent re-login starts, unless a newer
    // login cookie is stored by then or a re-login runs already; `resume`
    // runs once no re-login runs any more (not when `context` is gone).
    // The data requests and the detail pages share it.
    void afterExpiredLogin(const QByteArray& cookieSent, QObject* context, std::function<void()> resume);

    // Sign-in: password ("login") and single sign-on token ("ssoLogin").
    // The outcome arrives as signal_login_result unless isRefresh.
    void registerAccount(bool isRefresh);
    void registerSSOAccount(QString provider, bool isRefresh);
    void handle_registerSSOAccount_Failed(QString message, QString provider, bool isRefresh);

    // Asks whether this version may still be used; caches the Apple client secret.
    void checkVersion();

    // The whole directory into m_addressList, page after page from page 1;
    // the end is signal_get_address_result with fetchAddressContact_status.
    void getAddressContactList(int page);
    // One page of the call history into m_historyList: "" the first page,
    // else the next-page URL the server gave. Ends in signal_get_history_result.
    void getHistoryDataList(QString url);
    // The outbound caller numbers into the accounts keys
    // "ai_outline_phone_number_*"; ends in signal_getOutlinePhoneNumber_result.
    void getOutlinePhoneNumber();
    // Presence: the server's answer lands in "ai_status_name",
    // "ai_status_start_time" and "ai_status_end_time", then
    // signal_onlinestatus_update. `duration` is in minutes, decimal text.
    void clearOnLineStatus();
    void setOnLineStatus(QString name, QString duration);
    void getOnLineStatus();

    // Single sign-on entry points; also the renewal of such a sign-in.
    void onGoogleSignin();
    void onMicrosoftSignin();
    void onAppleSignin();
    void releaseoAuth2();
    // Steps of the provider flows; the Apple page calls handleAppleSignin
    // with the code its callback page shows, and handleAppleSigninCancel.
    void handleGoogleSignin();
    void handleMicrosoftSignin(QString code);
    void handleMicrosoftRefreshToken();
    void handleMicrosoftSignin2(QString accessToken);
    void handleAppleSignin(QString code);
    void handleAppleSigninCancel();
    void handleAppleRefreshToken();
    // How long a sign-in waits for the browser to come back; only tests change it.
    void setSignOnWait(int ms) { m_signOnWaitMs = ms; }
    // Logs, at level 2, each provider this build has no client identifier for.
    static void logSignOnConfiguration();

    // Where the store reaches the main window. By default the main window of
    // the process (nothing when there is none); a test supplies its own.
    void setVersionAlertHandler(std::function<void(const QString& text, const QString& link, bool forced)> f);
    // The client's sign-out, once the store has signed a refused account out.
    void setSignOutHandler(std::function<void()> f);

    // Transfer time-out of every request and the longest a silent re-login may
    // take; only tests change them.
    void setTransferTimeout(int ms) { m_transferTimeoutMs = ms; }
    void setRenewalTimeout(int ms) { m_renewalTimeoutMs = ms; }

    bool m_isRefreshing = false;
    int fetchAddressContact_status = 0;
    int fetchHistory_status = 0;
    QList<AddressContact> m_addressList;
    QList<HistoryInfo> m_historyList;

Q_SIGNALS:
    void signal_login_result(QMap<QString, QString> userInfo);
    void signal_login_cancel();
    void signal_getOutlinePhoneNumber_result();
    void signal_get_address_result();
    void signal_get_history_result(QString next_page_url);
    void signal_onlinestatus_update();

protected:
    // One value of the accounts cache, without touching the database; the next
    // whole-map save of accounts persists it.
    void setCachedAccount(const QString& key, const QString& value);
    QString cachedAccount(const QString& key) const;
    bool isSignedIn() const { return cachedAccount("ai_account_login") == QLatin1String("true"); }

    // "https://<server>/api/mobile/<path>" for the configured server.
    QString serviceUrl(const QString& path) const;
    // Sends a request of the signed-in account: the configured server as
    // origin, the stored login cookie. A reply that arrives after sign-out is
    // dropped (logged under `tag`, the handler is not called).
    void sendAccountRequest(const QString& tag, const QString& url, const QString& body, const QString& method,
                            std::function<void(QNetworkReply*)> handler);

    // The common handling of a data request's reply, logged under `tag`.
    enum class ReplyKind {
        NetworkError, // no JSON body and a network error; errorText says why
        Success,
        Failure,      // the server refused; message says why
        Renewing      // "Unauthenticated": renewal and one repeat are scheduled
    };
    struct ServiceReply
    {
        ReplyKind kind = ReplyKind::Failure;
        QJsonObject object;
        QString message;
        QString errorText;
    };
    // `repeat` sends the same request again, once the renewal has ended (see
    // afterExpiredLogin). On a repeat (`isRepeat`) "Unauthenticated" is a
    // plain Failure. `strictSuccess`: only the JSON value true succeeds.
    ServiceReply readServiceReply(QNetworkReply* reply, const QString& tag, bool isRepeat,
                                  std::function<void()> repeat, bool strictSuccess = false);

    // The whole body of a finished reply (nothing after a time-out).
    static QByteArray readBody(QNetworkReply* reply);
    // Text form of a reply member: strings as they are, numbers in shortest
    // decimal, "true"/"false", "" for null, missing, arrays and objects.
    static QString jsonText(const QJsonValue& value);
    // "success" is the JSON value true or the text "true".
    static bool isSuccess(const QJsonObject& reply);
    // A number, or a text holding one, as an int; 0 otherwise.
    static int jsonInt(const QJsonValue& value);
    // true, a non-zero number, or a text other than "", "0" and "false".
    static bool jsonTruth(const QJsonValue& value);

    // Appends the entries of a directory reply's "data" to `list` and sets
    // `total` to the directory's size; returns the number of entries the page held.
    static int appendDirectoryPage(const QJsonObject& data, QList<AddressContact>& list, int& total);
    // Appends the items of a call-history reply's "data" to `list`; returns
    // the next page's URL ("" on the last page).
    static QString appendHistoryPage(const QJsonObject& data, QList<HistoryInfo>& list);

private:
    // The fuzz harness feeds server replies to the handlers below directly.
    friend struct SettingDataFuzzAccess;

    void init_db();
    bool openDatabase(const QString& tag);
    void read_accounts();
    void read_devices();
    void read_others();
    void readCategory(int category, const char* tag, QMap<QString, QString>& cache);
    bool saveCategory(int category, const char* tag, const QMap<QString, QString>& map,
                      QMap<QString, QString>& cache);
    void setAsideCorruptDatabase();
    // Whether the login flag has just left "true"; the caller holds m_cacheLock.
    bool noteLoginFlag(const QString& before);
    // After a sign-out: the sign-on attempt and the re-login of the ended
    // session stop.
    void endSession();

    // Sign-in replies.
    void handleRegisterAccountReply(QNetworkReply* reply, bool isRefresh, quint64 renewal, quint64 session);
    void handleRegisterSSOAccountReply(QNetworkReply* reply, const QString& provider, bool isRefresh,
                                       quint64 renewal, quint64 session);
    void handleLoginReply(QNetworkReply* reply, const QString& type, bool isRefresh, quint64 renewal,
                          quint64 session);
    void loginFailed(const QString& type, const QString& message, bool isRefresh, quint64 renewal);
    // What signal_login_result carries: "type", "success" ("true"/"false"), "message".
    static QMap<QString, QString> loginResult(const QString& type, bool success, const QString& message);
    QString decryptSipPassword(const QString& sipUsername, const QString& cipherText) const;
    void handleCheckVersionReply(QNetworkReply* reply);

    // List, number and presence requests and replies. The ticket tells
    // whether a reply still counts (see ReplyGate); `isRepeat` marks the one
    // repeat after a renewal.
    using Ticket = ReplyGate::Ticket;
    void requestDirectoryPage(int page, Ticket fetch, bool isRepeat);
    void handleAddressContactListReply(QNetworkReply* reply, int page, Ticket fetch, bool isRepeat);
    void takeIncomingDirectory();
    // `url` as sent: the first page's address too.
    void requestHistoryPage(const QString& url, Ticket fetch, bool isRepeat);
    void handleHistoryDataListReply(QNetworkReply* reply, const QString& url, Ticket fetch, bool isRepeat);
    void requestOutlinePhoneNumber(bool isRepeat);
    void handleOutlinePhoneNumberReply(QNetworkReply* reply, Ticket request, bool isRepeat);
    enum class Presence { Clear, Set, Get };
    void sendPresenceRequest(Presence op, const QString& name, const QString& duration, bool isRepeat);
    void handlePresenceReply(QNetworkReply* reply, Presence op, const QString& name, const QString& duration,
                             Ticket request, bool isRepeat);

    // Renewal bookkeeping.
    void finishRenewal(quint64 renewal);
    void whenNotRenewing(std::function<void()> f);

    // Single sign-on plumbing.
    struct TokenReply
    {
        bool ok = false;
        QString errorText;
        int status = 0;
        QJsonObject object;
    };
    // One request of its own, waited for in a local event loop, bounded by
    // the transfer time-out. A form body makes it a POST, else a GET with
    // the bearer token.
    TokenReply syncRequest(const QUrl& url, const QByteArray& form, const QString& bearer = QString());
    // A new attempt with `provider`, after the current one is released: a
    // renewal when an account is signed in, else a sign-in. 0 when it failed
    // at once (this build has no client identifier for the provider).
    quint64 beginSignOn(const QString& provider);
    // The attempt `serial` while it runs; null once it is over.
    SignOnAttempt* liveSignOn(quint64 serial) const;
    quint64 currentSignOn() const;
    // The flow of the current attempt; `manager` becomes the flow's.
    void buildFlow(quint64 attempt, const QString& scope, const QUrl& authorize, const QUrl& token,
                   const QString& secret, QNetworkAccessManager* manager);
    // The interactive path: the loopback listener of the browser's redirect,
    // on 127.0.0.1 only, for a bounded time. False (and reported) when the
    // port cannot be opened.
    bool listenForRedirect(quint64 attempt);
    // The stored access token taken up; whether it is to be renewed (the
    // attempt is a renewal and there is one) rather than a new one granted.
    bool renewsStoredToken();
    // Ends the attempt with a failure, reported once in its mode.
    void signOnFailed(quint64 attempt, const QString& message);
    // Ends the attempt by handing its token to the account server.
    void handOver(quint64 attempt);
    // Whether `reply` carries `attempt` on: not when it is over meanwhile,
    // nor when the request failed, which is logged after `what` and reported.
    bool signOnReplyOk(quint64 attempt, const TokenReply& reply, const char* what);
    void handleGoogleUserInfoReply(QNetworkReply* reply, quint64 attempt);
    void retireFlows();

    QSqlDatabase m_db;
    mutable QMutex m_cacheLock; // the engine thread copies while the GUI thread saves
    QMap<QString, QString> m_accounts;
    QMap<QString, QString> m_devices;
    QMap<QString, QString> m_others;

    quint64 m_session = 0;        // bumped at every sign-out
    quint64 m_renewal = 0;        // serial of the latest silent re-login
    // Stale replies: a directory or history fetch started anew drops the
    // replies of the earlier one; a number or presence reply older than one
    // already applied is dropped.
    ReplyGate m_directoryGate{ReplyGate::Rule::NewestOnly, m_session};
    ReplyGate m_historyGate{ReplyGate::Rule::NewestOnly, m_session};
    ReplyGate m_outlineGate{ReplyGate::Rule::NotOlderThanApplied, m_session};
    ReplyGate m_presenceGate{ReplyGate::Rule::NotOlderThanApplied, m_session};
    // The pages of the directory fetch under way, and the sign-in whose
    // directory m_addressList holds.
    QList<AddressContact> m_addressIncoming;
    quint64 m_addressSession = 0;
    QTimer m_renewalWatchdog;
    QList<std::function<void()>> m_afterRenewal;
    int m_transferTimeoutMs = 30000;
    int m_renewalTimeoutMs = 60000;
    std::function<void(const QString&, const QString&, bool)> m_versionAlert;
    std::function<void()> m_signOut;
    SignOnAttempt* m_signOn = nullptr; // the current attempt; older ones stay quiet
    quint64 m_signOnSerial = 0;
    int m_signOnBusy = 0;        // depth of flow hooks waiting on a request
    QList<QObject*> m_retiredFlows; // released while their hook still runs
    int m_signOnWaitMs = 300000;

public:
    QNetworkAccessManager m_manager;
    QOAuth2AuthorizationCodeFlow* oAuth2 = nullptr;
};
