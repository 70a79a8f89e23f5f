#pragma once
// Another party of a SIP test: a liblinphone core of its own in the test
// process, with file audio (no sound card), ports of its own, no video and a data
// folder of its own. It works only while the test iterates it (SipBed::waitFor).

#include <QElapsedTimer>
#include <QHash>
#include <QList>
#include <QMap>
#include <QString>
#include <QStringList>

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
    const QString& user() const { return m_user; }
    bool started() const { return m_started; }
    // The UDP port of its SIP traffic: no other party of the test uses it.
    int sipPort() const { return m_sipPort; }
    // Lets the core work once; the engine's core, if any, stays idle meanwhile.
    void iterate();

    // Registers user@server ("host:port").
    void registerAt(const QString& server);
    LinphoneRegistrationState registrationState() const;
    // Sends its REGISTER again now.
    void refreshRegistration();
    // Each registration state the peer went through, with the library's
    // message and when ("2 Registration successful @14:02:03.120").
    QStringList registrationTrail() const { return m_registrationTrail; }
    // How often the peer was let work, and how long ago it last was (-1:
    // never): a peer that waits for an answer may simply not have been run.
    int iterations() const { return m_iterations; }
    qint64 msSinceIterated() const { return m_lastIterated.isValid() ? m_lastIterated.elapsed() : -1; }

    // Calls uri ("sip:bob@127.0.0.1") with the given custom headers; null
    // when no call could be placed.
    LinphoneCall* invite(const QString& uri, const QMap<QByteArray, QByteArray>& headers = {});
    // Every state the peer's calls went through, in order; those of one call.
    QList<LinphoneCallState> callStates() const { return m_callStates; }
    QList<LinphoneCallState> statesOf(LinphoneCall* call) const { return m_statesOf.value(call); }
    // Why the last call ended (LinphoneReasonNone while none has), and the
    // SIP status that ended it (0 when none did, as for a BYE).
    LinphoneReason lastReason() const { return m_lastReason; }
    int lastStatusCode() const { return m_lastStatusCode; }
    void terminateAll();

    // Incoming calls are answered at once while this is on.
    void setAutoAnswer(bool on) { m_autoAnswer = on; }
    // The peer's calls, oldest first (each held until the peer goes).
    QList<LinphoneCall*> calls() const { return m_calls; }
    LinphoneCall* lastCall() const { return m_calls.isEmpty() ? nullptr : m_calls.last(); }
    // Whether `call` has ended (or failed); how many of the peer's calls have not.
    static bool isOver(LinphoneCall* call);
    int liveCalls() const;
    // A call of this peer in `state` now, or null.
    LinphoneCall* callIn(LinphoneCallState state) const;
    // What the last incoming INVITE carried: the custom headers asked for
    // (absent ones missing), "To-display" for the To display name and "To"
    // for its user@domain.
    QMap<QString, QString> lastIncoming() const { return m_lastIncoming; }
    static inline const QStringList InspectedHeaders = {"x-unique-id", "AiPhoneNumber", "callout_number",
                                                        "organization", "caller", "X-Injected"};

private:
    static void onCallState(LinphoneCore* lc, LinphoneCall* call, LinphoneCallState state, const char* message);
    static void onRegistrationState(LinphoneCore* lc, LinphoneProxyConfig* proxy, LinphoneRegistrationState state,
                                    const char* message);

    QString m_user;
    QString m_password;
    LinphoneCore* m_core = nullptr;
    LinphoneCoreCbs* m_cbs = nullptr;
    LinphoneProxyConfig* m_proxy = nullptr;
    bool m_started = false;
    int m_slot = -1; // of the fixed ports (peercore.cpp); -1 while none is taken
    int m_sipPort = 0;
    QList<LinphoneCallState> m_callStates;
    QStringList m_registrationTrail;
    int m_iterations = 0;
    QElapsedTimer m_lastIterated;
    QHash<LinphoneCall*, QList<LinphoneCallState>> m_statesOf; // the calls are kept (m_calls)
    LinphoneReason m_lastReason = LinphoneReasonNone;
    int m_lastStatusCode = 0;
    bool m_autoAnswer = false;
    QList<LinphoneCall*> m_calls;
    QMap<QString, QString> m_lastIncoming;
};
