#pragma once
// Another party of a SIP test: a liblinphone core of its own in the test
// process, with file audio (no sound card), random ports, no video and a data
// folder of its own. It works only while the test iterates it (SipBed::waitFor).

#include <QList>
#include <QString>

#include <linphone/core.h>

class PeerCore
{
public:
    // dataDir: a folder for this peer's files, created when missing.
    PeerCore(const QString& user, const QString& password, const QString& dataDir);
    ~PeerCore();
    PeerCore(const PeerCore&) = delete;
    PeerCore& operator=(const PeerCore&) = delete;

    LinphoneCore* core() const { return m_core; }
    bool started() const { return m_started; }
    void iterate();

    // Registers user@server ("host:port").
    void registerAt(const QString& server);
    LinphoneRegistrationState registrationState() const;

    // Calls uri ("sip:bob@127.0.0.1"); null when no call could be placed.
    LinphoneCall* invite(const QString& uri);
    // Every state the peer's calls went through, in order.
    QList<LinphoneCallState> callStates() const { return m_callStates; }
    // Why the last call ended (LinphoneReasonNone while none has).
    LinphoneReason lastReason() const { return m_lastReason; }
    void terminateAll();

private:
    static void onCallState(LinphoneCore* lc, LinphoneCall* call, LinphoneCallState state, const char* message);

    QString m_user;
    QString m_password;
    LinphoneCore* m_core = nullptr;
    LinphoneCoreCbs* m_cbs = nullptr;
    LinphoneProxyConfig* m_proxy = nullptr;
    bool m_started = false;
    QList<LinphoneCallState> m_callStates;
    LinphoneReason m_lastReason = LinphoneReasonNone;
};
