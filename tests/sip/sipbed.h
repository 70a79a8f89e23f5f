#pragma once
// The client's engine inside a SIP test: a settings store of its own, file
// audio in place of a sound card, the registration states it reports, and a
// wait that keeps peer cores and the Qt event loop working.

#include "sip/registrar.h"

#include <QList>
#include <QMap>
#include <QObject>
#include <QString>
#include <QStringList>

#include <linphone/core.h>

#include <chrono>
#include <functional>
#include <initializer_list>
#include <memory>

class PeerCore;
class PopupWindow;
class Sipp;
class SettingData;
class SipPhone;

namespace SipBed {
// Waits until pred holds or ms pass, iterating the peers and processing
// events meanwhile.
bool waitFor(const std::function<bool()>& pred, int ms, std::initializer_list<PeerCore*> peers = {});
// A peer with a data folder of its own under the test's root, registering
// at the test's registrar (it registers while the test iterates it).
std::unique_ptr<PeerCore> registeredPeer(const QString& user, const QString& password);
// For a benchmark's main once its application object exists: the client's
// data folders made and the registrar started; false, with a message, when
// kamailio does not start (as outside the network namespace).
bool startBenchBed(Registrar& registrar);
// The engine the main window started, once it and every one of `peers` are
// registered; null when that takes longer than `ms`.
SipPhone* registeredEngine(std::initializer_list<PeerCore*> peers, int ms = 10000);
// Where each of `peers` stands with its registration, and how it got there:
// what a test says when a registration does not come in time.
QString standing(std::initializer_list<PeerCore*> peers);
// The registrar's users of the call tests: the client's "alice", the peers
// "bob" and "carol", and "dave" for peers a test makes of its own.
QMap<QString, QString> callUsers();
// A client process's accounts: signed in as "alice" at the test's registrar,
// the terms agreed, one outbound number (0501112222, "受付").
QMap<QString, QString> clientAccounts();
// The engine calls `user` as the dial pad does, with the outbound number as
// the address's "callout_number" when one is given; what startCall answered.
bool dial(SipPhone* phone, const QString& user, const QString& callout = QString());
// The consultation call to `user` (shown as `displayName` when given) while
// the current call is on hold; what the engine answered.
bool consult(SipPhone* phone, const QString& user, const QString& displayName = QString());
// Hands the current call on to `user` (shown as `displayName` when given).
void blindTransfer(SipPhone* phone, const QString& user, const QString& displayName = QString());
// The client's contact as registered for "alice" at `registrar`, and its SIP
// port in `port` (empty and 0 unless it has exactly one).
QString engineContact(const Registrar& registrar, int* port = nullptr);
// The UDP port of this process's sipp: 5070, or elsewhere than in the test's
// own network namespace the first free one from there on
// (TestEnv::listenPort).
int sippPort();
// sipp on 127.0.0.1:sippPort() running `scenario` (tests/sip/scenarios) as a
// caller of that contact (its "ruri" key), with `args` added; false when the
// client has no contact or sipp does not start.
bool callFromSipp(Sipp& sipp, const Registrar& registrar, const QString& scenario, const QStringList& args = {},
                  int timeLimitS = 20);
// Whether a datagram waits, unread, at UDP port `port` of this host (the
// test's network namespace): a message that has reached a core kept idle.
bool datagramWaiting(int port);
// The UDP ports of this host held by more than one socket: a port two parties
// share delivers each datagram to one of them only.
QList<int> sharedUdpPorts();
}

class EngineHarness : public QObject
{
    Q_OBJECT
public:
    // The settings store opens the test's own database; dataDir empty means
    // the client's data folder.
    explicit EngineHarness(const QString& dataDir = QString());
    ~EngineHarness() override;

    SettingData& settings() { return *m_settings; }
    // Stores a signed-in account the way sign-in leaves it.
    void signIn(const QString& user, const QString& password, const QString& host = Registrar::Host,
                const QString& port = QString::number(Registrar::bedPort()));
    // Sign-out as the main window does it: the flag first, then the task.
    void signOut();
    void setAccountValue(const QString& key, const QString& value);

    // The call window the engine plays its sounds in (none by default); set
    // before start().
    void setCallWindow(PopupWindow* window) { m_callWindow = window; }
    // Runs on the engine's thread as it makes its core, before the core
    // starts; set before start().
    void setCoreHook(const std::function<void(LinphoneCore*)>& hook) { m_coreHook = hook; }
    // How long a transfer waits for the far end to say anything, and then
    // for its outcome (0 leaves the engine's own); set before start().
    void setTransferTimeout(std::chrono::milliseconds timeout,
                            std::chrono::milliseconds ringTimeout = std::chrono::milliseconds(0))
    {
        m_transferTimeout = timeout;
        m_transferRingTimeout = ringTimeout;
    }
    // Creates and starts the engine through SipPhone::instance().
    SipPhone* start();
    // Releases the engine (ends its loop, stops the core).
    void release();
    // Waits until the engine's thread has made its core.
    bool waitForCore(int ms = 10000);
    SipPhone* phone() const { return m_phone; }

    // Registration states reported so far, oldest first, and the user names
    // that came with them.
    QList<int> states() const { return m_states; }
    QStringList userIds() const { return m_userIds; }
    // Waits for `state` to be reported at position `from` or later.
    bool waitForState(int state, int ms, int from = 0, std::initializer_list<PeerCore*> peers = {});

    // Call updates received so far, oldest first, and how often the engine
    // announced an incoming and an outgoing call.
    QList<QMap<QString, QString>> updates() const { return m_updates; }
    int incomingSignals() const { return m_incoming; }
    int outgoingSignals() const { return m_outgoing; }
    // The first update at position `from` or later that has every given
    // key and value, or -1 once `ms` have passed.
    int waitForUpdate(const QMap<QString, QString>& match, int ms, int from = 0,
                      std::initializer_list<PeerCore*> peers = {});
    int findUpdate(const QMap<QString, QString>& match, int from = 0) const;
    // Drops the updates received so far (a long run keeps only what it needs).
    void forgetUpdates() { m_updates.clear(); }

    static constexpr const char* AccountName = "山田 太郎";

private:
    std::unique_ptr<SettingData> m_settings;
    QString m_dataDir;
    SipPhone* m_phone = nullptr;
    QList<int> m_states;
    QStringList m_userIds;
    PopupWindow* m_callWindow = nullptr;
    std::function<void(LinphoneCore*)> m_coreHook;
    std::chrono::milliseconds m_transferTimeout{0};
    std::chrono::milliseconds m_transferRingTimeout{0};
    QList<QMap<QString, QString>> m_updates;
    int m_incoming = 0;
    int m_outgoing = 0;
};

// The set-up of a call test: a fresh store, a call window of its own, the
// peers "bob" and "carol" and the engine signed in as "alice", all registered
// at the test's registrar (started with SipBed::callUsers()).
class CallBed
{
public:
    CallBed();
    ~CallBed();

    // For initTestCase(): the client's log, and the registrar with
    // SipBed::callUsers() (its output tells why when it does not start).
    bool startRegistrar();
    // For init(); `started` sees the engine before it registers (to connect
    // to its signals). True once the engine and both peers are registered.
    // A transferTimeout or ringTimeout other than 0 replaces the engine's own
    // (see EngineHarness::setTransferTimeout).
    bool start(const std::function<void(SipPhone*)>& started = {},
               std::chrono::milliseconds transferTimeout = std::chrono::milliseconds(0),
               std::chrono::milliseconds ringTimeout = std::chrono::milliseconds(0));
    // For cleanup(): the engine first, then the peers and the window.
    void stop();

    // SipBed::waitFor with both peers.
    bool waitFor(const std::function<bool()>& pred, int ms = 10000);
    // The engine calls `user`, whose `peer` answers; true once both talk.
    bool callAndTalk(const QString& user, PeerCore* peer);
    // True once the current call is held.
    bool holdCurrentCall();

    std::unique_ptr<Registrar> registrar;
    std::unique_ptr<PopupWindow> window;
    std::unique_ptr<EngineHarness> engine;
    std::unique_ptr<PeerCore> bob;
    std::unique_ptr<PeerCore> carol;
    SipPhone* phone = nullptr;
};
