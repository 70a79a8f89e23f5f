#pragma once
// The telephony engine: one liblinphone core, driven by a thread of its own
// that lets the core work every 20 ms and carries out the commands the screens
// post as task fields. liblinphone is not thread-safe: every call into it, on
// either thread, holds one recursive lock (recursive because the library calls
// back into the engine from inside calls the engine makes).

#include "sip/callinfo.h"

#include <QDeadlineTimer>
#include <QList>
#include <QMap>
#include <QSet>
#include <QString>
#include <QStringList>
#include <QThread>

#include <linphone/core.h>

#include <atomic>
#include <chrono>
#include <condition_variable>
#include <deque>
#include <functional>
#include <memory>
#include <mutex>
#include <optional>

class PopupWindow;
class SettingData;

class SipPhone : public QThread
{
    Q_OBJECT
public:
    // How long this client lets an incoming call ring before it gives up
    // (a colleague's phone, as the target of a transfer, rings this long).
    static constexpr std::chrono::seconds IncomingCallTimeout{600};
    // How long a transfer waits for the far end to say anything about it.
    // A far end that takes the REFER says at once that it is trying (a
    // NOTIFY); one that stays silent this long is not going to.
    static constexpr std::chrono::milliseconds DefaultTransferTimeout{60000};
    // Once the far end says it is trying, the target's phone rings: the
    // transfer then waits as long as a colleague's phone rings, and a little
    // more for the far end to pass the answer on, so a colleague who answers
    // late is reported once, as done. Only a target that rings longer than
    // this and is then answered still gives "transfer failed" first and
    // "transfer end" after it (the call has been handed on: that is said).
    static constexpr std::chrono::milliseconds DefaultTransferRingTimeout =
        std::chrono::milliseconds(IncomingCallTimeout) + DefaultTransferTimeout;
    // How long the hang-up of a call whose REFER is out waits for the far
    // end's hold (see endCall). A phone holds the call as soon as it takes
    // the REFER, one round trip after it went out; this leaves room for that
    // re-INVITE to be sent again once over UDP (500 ms, then 1 s more) and is
    // still short enough that hanging up never seems ignored.
    // While it waits the call is still there: check_curcall_is_end() is
    // false, so the dial pad does not dial and a new incoming call is
    // declined busy. That is accepted: it lasts at most this long, only
    // after a hang-up that crossed a REFER the far end has not answered
    // yet, and ending the call sooner crashes the library.
    static constexpr std::chrono::milliseconds HangUpHoldWait{2000};

    // What the engine takes from its surroundings. Members left empty fall back
    // to the main window's settings store and the client's data folder.
    struct Environment
    {
        SettingData* settings = nullptr;
        // Holds the core's own files ("linphone") and the log folder ("logs").
        QString dataDir;
        // Runs on the creating thread once the engine exists, before its thread
        // starts: connect the engine's signals here so no state is missed.
        std::function<void(SipPhone*)> beforeStart;
        // Adjusts the core just before it starts (tests switch to file audio);
        // runs on the engine's thread.
        std::function<void(LinphoneCore*)> configureCore;
        // The call window the engine plays its sounds in, asked on the GUI
        // thread each time; by default the main window's.
        std::function<PopupWindow*()> callWindow;
        // The thread is not started by instance() but by startEngine(): the
        // main window starts it once its first window has been asked to show.
        bool startLater = false;
        // How long a transfer waits for the other side to say anything about
        // it, and, once it says it is trying, for the outcome, before it
        // counts as failed.
        std::chrono::milliseconds transferTimeout = DefaultTransferTimeout;
        std::chrono::milliseconds transferRingTimeout = DefaultTransferRingTimeout;
    };
    // Takes effect for the next engine instance() creates. After
    // release_instance() instance() returns null (late callers at shutdown
    // must not start a new engine) until an environment is set again.
    static void setEnvironment(const Environment& env);

    // The engine of the process; created (and, unless the environment says
    // startLater, started) by the first call. The engine's thread makes the
    // SIP core: until it runs, every entry point below answers as an engine
    // that is not running, without waiting for it.
    static SipPhone* instance();
    // The engine if there is one; never creates it (screens that outlive the
    // engine at shutdown use this).
    static SipPhone* existingInstance();
    // Ends the engine. Its thread is waited for at most QuitWaitMs; one still
    // stuck in a library call then is left behind (logged), never deleted
    // under it. (Deleting the engine directly, as tests and benchmarks do,
    // waits for its thread without a bound.)
    static void release_instance();
    // True once release_instance() has had to leave a thread behind: the
    // process must then not tear down what that thread may still touch.
    static bool leftBehind();

    // Keeps the engine's core idle for as long as the returned lock lives.
    // Another liblinphone core in this process (a test's peer) works only
    // under it: belle-sip parses SDP with one parser object shared by every
    // core of the process, and two threads parsing at once corrupt it.
    std::unique_lock<std::recursive_mutex> lockCore() const;

    explicit SipPhone(QObject* parent = nullptr);
    ~SipPhone() override;

    // Starts the engine's thread (once; not after stop()).
    void startEngine();
    // True once the engine's thread has made the SIP core (whether or not the
    // core then started).
    bool isCoreReady() const { return m_coreReady.load(); }

    // Ends the loop after its current pass; the caller then waits for the thread.
    void stop();
    // stop(), then waits for the thread at most QuitWaitMs. False (and a log
    // line) when it did not end in time: it is stuck in a library call.
    // Once one wait has run out, later calls do not wait again; they answer
    // true only if the thread has ended meanwhile.
    bool stopAndWait();
    // How long quitting waits for the engine's thread. A pass takes one 20 ms
    // wait and one iterate, so the loop ends well within this even on a
    // loaded machine; a thread that takes longer is stuck in the library
    // (a look-up, a sound device) and must not keep the user from quitting.
    static constexpr int QuitWaitMs = 3000;

    // Commands for the engine thread: each only stores the task and wakes the
    // loop, which carries the tasks out in this order in its next pass.
    void set_answer_task();
    void set_pause_task();
    void set_hangup_task(int reason);
    // Hangs up only the call with this key (a call update's "call"): a
    // ringing one is declined with `reason`; a call that has gone meanwhile
    // is left alone, so a later call is never hit by an old request.
    void set_hangup_call_task(const QString& key, int reason);
    // Transfers of the current call. A transfer is pending from the moment
    // it is posted until the other side says how it went, the call ends, or
    // its bound passes (it then counts as failed). A request for a call
    // whose transfer is pending is ignored: nothing is sent and nothing
    // reported. The outcome comes once, as a call update "transfer end" or
    // "transfer failed" naming the target (see sip/sipphone_transfer.cpp).
    void set_attend_transfer_task();
    // The engine keeps a copy of the target.
    void set_blind_transfer_invite_task(LinphoneAddress* target);
    void set_redo_registration_task();

    // Task bodies.
    void answer();
    void pause();
    void hangup(int reason);
    void transfer(bool attended);
    // Drops the registration and registers again. The old account is
    // unregistered first: a REGISTER still in flight is let finish, then
    // undone, before the account now in the settings registers.
    void redo_registration();

    // Registers the signed-in account of the settings (engine thread).
    void registration();
    void refresh_registers();
    LinphoneAccount* get_default_account();
    // The registration state last reported (1 to 4) for the account signed
    // in now, 0 before its first report (also right after an account
    // change): a screen built after a report still shows it.
    int get_registration_state();
    QString get_user_id();

    // Sound devices able to play ("playback") and to record ("capture").
    QMap<QString, QStringList> get_sound_devices();
    // Applies the stored speaker, ring device, microphone and gain; asked
    // before the core runs, it is done once it runs.
    void init_sound_devices();
    // The microphone gain the core applies, in dB (0 before it runs).
    float get_mic_gain_db();
    // Applies the debug-mode setting to the library's own log; with debug mode
    // off and keepFiles false, the library's files of the log folder are
    // deleted. Asked before the core is made, it is done once it is made.
    void set_core_log(bool keepFiles);

    // The core's microphone switch (not the call's): it stays as set across
    // calls.
    bool isMicMute();
    void toggleMicrophone();
    // --- DTMF (GUI thread) ---------------------------------------------------
    // Sends a key ('0'-'9', '*', '#'; anything else is refused) on the
    // consultation call of an attended transfer unless it is on hold, else on
    // the current call unless it is on hold, else nowhere. Digits are queued
    // and the engine thread sends them one at a time, in order, spaced so
    // that each reaches the other side whole.
    void send_dtmf(char digit);

    void set_transfer_processing(bool on) { transferProcessing = on; }
    bool is_transfer_processing() const { return transferProcessing; }

    // --- Calls (GUI thread) ------------------------------------------------
    // Places a new call, or the consultation call of an attended transfer
    // while the current call is held. False when no call went out (no
    // account, no usable address, a call in the way, header text with a line
    // break or control character); the reason is logged.
    // The caller keeps its address.
    bool startCall(LinphoneAddress* address);
    // The consultation call, placed at once; false as for startCall.
    bool set_attend_transfer_invite_task(LinphoneAddress* address);
    // A SIP address for a typed number or address (owned by the caller), or
    // null.
    LinphoneAddress* normalizeSipOrPhoneAddress(const QString& text);
    // The caller record of a "caller" header; empty fields when there is none
    // or it is not JSON.
    CallerParamsData get_caller_params_data(const LinphoneCallParams* params);

    // Where the transfer of the call with this key stands; empty when the
    // call is gone.
    TransferState transfer_state(const QString& callKey);
    // The in-call page's transfer button held the current call for the
    // picker, which resumes it on its way back. It belongs to that call and
    // ends with it.
    bool transferMode();
    void set_transfer_mode(bool on);

    // True when neither slot holds a call that is still going.
    bool check_curcall_is_end();
    // Incoming calls always open the in-call screen.
    bool check_is_reception_call() const { return false; }
    bool is_incoming_ringing();
    void releaseCall(LinphoneCall* call);
    QString get_last_phone_number();
    // 1 Paused, 0 StreamsRunning, -1 any other state or no call.
    int iscurrentCallPaused();
    int istransferCallPaused();
    bool is_transfer_talking();
    bool is_transfer_paused();
    bool has_active_transfer_call();
    bool has_active_current_call();
    // The current call's transfer is pending.
    bool is_current_call_transfer_pending();
    bool is_current_call_streams_running();
    // -1 no current call, 0 incoming, 1 outgoing.
    int check_currentcall_direction();
    QString get_current_phone_number() const { return QString(); }

    // Screens follow calls by their keys (the "call" of a call update) and
    // read and write them only through these, so a call that ended meanwhile
    // is never touched.
    QString current_call_key();
    QString transfer_call_key();
    CallParty current_call_party();
    CallParty transfer_call_party();
    // A copy of the record of the call with this key; empty when it is gone.
    CallInfo call_info(const QString& key);
    // What the call screens show of the call: the number, the "x-unique-id"
    // the call arrived with, and the name (a transfer to it is reported under
    // that name). Empty values leave what was there. False when the call is
    // gone.
    bool set_call_display_info(const QString& key, const QString& displayNumber, const QString& uniqueId,
                               const QString& displayName = QString());

    static void call_state_changed(LinphoneCore* lc, LinphoneCall* call, LinphoneCallState state, const char* message);
    static void registration_state_changed(LinphoneCore* lc, LinphoneProxyConfig* cfg, LinphoneRegistrationState state,
                                           const char* message);
    static void transfer_state_changed(LinphoneCore* lc, LinphoneCall* transferred, LinphoneCallState state);
    void sip_call_state_changed(LinphoneCore* lc, LinphoneCall* call, LinphoneCallState state, const char* message);

    // Positions in phoneStatusTexts.
    enum PhoneStatus {
        StatusAuthenticating,
        StatusAuthFailed,
        StatusUnauthenticated,
        StatusConnected,
        StatusCalling,
        StatusIncoming,
        StatusTalking,
        StatusHolding,
        StatusHeldByRemote,
        StatusEnterTransferNumber,
        StatusTransferCalling,
        StatusTransferTalking,
        StatusTransferHolding,
        StatusTransferHeldByRemote,
        StatusNoTransferSource,
        StatusOnline,
        StatusMonitoring,
        PhoneStatusCount
    };

    // The call slots are written by the library's callbacks on either thread.
    std::atomic<LinphoneCall*> currentCall{nullptr};
    std::atomic<LinphoneCall*> transferCall{nullptr};
    const QString phoneStatusTexts[PhoneStatusCount] = {
        QStringLiteral("認証中・・・"),
        QStringLiteral("認証失敗"),
        QStringLiteral("未認証"),
        QStringLiteral("接続済み"),
        QStringLiteral("発信中"),
        QStringLiteral("着信中"),
        QStringLiteral("通話中"),
        QStringLiteral("保留中"),
        QStringLiteral("相手保留中"),
        QStringLiteral("転送番号を入力してください"),
        QStringLiteral("転送発信中"),
        QStringLiteral("転送先通話中"),
        QStringLiteral("転送先保留中"),
        QStringLiteral("転送先相手保留中"),
        QStringLiteral("転送元がありません"),
        QStringLiteral("オンライン"),
        QStringLiteral("モニタリング/ささやき"),
    };

Q_SIGNALS:
    void signal_registration_state(int state, QString userId);
    void signal_call_incoming();
    void signal_call_outcoming();
    void signal_LinphoneCallUpdate(QMap<QString, QString> map);
    // The engine's thread has made the SIP core: sound devices can be listed.
    void signal_core_ready();

protected:
    void run() override;

private:
    using Guard = std::lock_guard<std::recursive_mutex>;

    QMap<QString, QString> accounts() const;
    // Makes, configures and starts the SIP core (engine thread).
    void makeCore();
    // For the GUI-thread entry points: true once the core is made. Before,
    // logs that `what` found no running engine (when `what` is given).
    bool coreReady(const char* what = nullptr) const;
    void wake();
    void waitForWork();
    void reportRegistration(int state, const QString& why);
    // Keeps `state` as the last reported one and reports it.
    void emitRegistrationState(int state);
    void onRegistrationState(LinphoneProxyConfig* cfg, LinphoneRegistrationState state, const char* message);
    void retireAccounts();
    void settleRetiring();
    void releaseCallSlots();
    void hangupCalls();
    // The one way a call is ended on request: a ringing one is declined with
    // `reason`, any other terminated; a pending transfer of it is given up.
    // A call whose REFER is out is terminated only once the far end's hold
    // has come (or the transfer's outcome, or HangUpHoldWait has passed):
    // liblinphone 5.1 crashes on a re-INVITE that reaches a call it has
    // ended after a REFER, and the transferee holds on taking the REFER.
    void endCall(LinphoneCall* call, int reason);
    // Carries out the hang-ups endCall held back whose wait is over.
    void endWaitingHangUps();
    // Sends the queued DTMF digits whose turn has come (engine thread).
    void sendQueuedDtmf();
    // set_core_log's work (core lock held).
    void applyCoreLog(bool keepFiles);

    // Call handling (engine lock held).
    struct Transfer
    {
        bool pending = false;
        TransferState::Outcome outcome = TransferState::NoOutcome;
        // Failed for want of an answer: the library may still report it done.
        bool timedOut = false;
        // The REFER went out (the far end may be acting on it).
        bool referSent = false;
        // The far end has said it is carrying the transfer out (its
        // transfer state has passed OutgoingInit).
        bool farEndActed = false;
        // The far end has changed the call since (a transferee holds it).
        bool farEndUpdated = false;
        QString target; // the name the outcome is reported under
        QDeadlineTimer deadline;
    };
    struct CallRecord
    {
        CallInfo info;
        Transfer transfer;
        bool heldForPicker = false; // transferMode
        // Hung up while its REFER was out: the terminate waits until this
        // passes at the latest (endCall).
        std::optional<QDeadlineTimer> hangUpBy;
        // The "caller" header of an incoming call, read once when it arrives.
        CallerParamsData caller;
        // Tells this call apart from every other call of the engine's life,
        // also from a later call the library places at the same address.
        quint64 key = 0;
        // The key as the screens see it.
        QString keyText() const { return QString::number(key, 16); }
    };
    CallRecord* recordOf(LinphoneCall* call, bool create);
    QString keyOf(LinphoneCall* call);
    // The current or the transfer call whose key is `key`, the current one
    // when both are; null when neither is. Called with the core lock held.
    LinphoneCall* callOfKey(const QString& key);
    void freeRecord(LinphoneCall* call);
    void takeIncomingCall(LinphoneCall* call);
    QString releaseStep(LinphoneCall* call, LinphoneCallState state);
    CallParty partyOf(LinphoneCall* call);
    // Transfers (sip/sipphone_transfer.cpp).
    struct AddressRelease
    {
        void operator()(LinphoneAddress* address) const { linphone_address_unref(address); }
    };
    using AddressRef = std::unique_ptr<LinphoneAddress, AddressRelease>;
    // A transfer posted for the next pass (engine lock held while touched).
    struct PostedTransfer
    {
        QString key; // the call it is for
        QString target;
        AddressRef address; // blind: where to; the engine's own reference
        // Its call ended (or was hung up) before the REFER could go out,
        // and what that means was settled then: the pass sends and reports
        // nothing more.
        bool settled = false;
    };
    bool postTransfer(PostedTransfer& posted, const QString& target);
    // The call's transfer ended before its REFER went out: the transfer
    // posted for it, if its pass has not come, sends nothing.
    void settlePostedTransfer(const CallRecord* record);
    bool isTransferPending(LinphoneCall* call);
    // The call's REFER went out and its transfer has not failed: the end of
    // the call is not the held caller hanging up.
    bool isTransferAsked(LinphoneCall* call);
    // True while the terminate of `call` must wait for the far end's hold;
    // the first time, starts the wait.
    bool holdsOffHangUp(LinphoneCall* call, CallRecord* record);
    void onTransferState(LinphoneCall* transferred, LinphoneCallState state);
    // The call reached End or Error: what that means for its transfer.
    void onCallEnded(CallRecord* record, LinphoneCallState state);
    // A hang-up gives the call's pending transfer up: nothing is reported.
    void giveUpTransfer(CallRecord* record);
    void finishTransfer(CallRecord* record, bool done);
    void reportTransfer(bool done, const QString& target);
    void expireTransfers();
    QString targetName(LinphoneCall* consultation);

    // Everything the screens hear of calls goes through the GUI thread's
    // queue, in the order it happened: updates, sounds, window changes.
    void toGui(std::function<void()> f);
    void emitCallUpdate(const QMap<QString, QString>& map);
    void playSound(const QString& name, int loops);
    void stopRepeatSound();
    PopupWindow* callWindow() const;

    SettingData* settingData = nullptr;
    QString m_dataDir;
    LinphoneCore* core = nullptr;
    LinphoneCoreCbs* m_cbs = nullptr;
    bool m_coreStarted = false;
    // Set once `core` is made and published (under the lock); read without it.
    std::atomic<bool> m_coreReady{false};
    // A device set-up asked for before the core was made.
    std::atomic<bool> m_devicesPending{false};
    // A core log set-up asked for before the core was made, and whether one
    // of those asked for the files to go.
    std::atomic<bool> m_coreLogPending{false};
    std::atomic<bool> m_coreLogDeletion{false};
    std::atomic<bool> m_threadStarted{false};
    // The quit wait ran out once: later waits do not wait again.
    std::atomic<bool> m_stuck{false};
    LinphoneProxyConfig* proxyConfig = nullptr;
    // Accounts on their way out (one reference each), and whether the
    // account of the settings registers once they are gone.
    struct Retiring
    {
        LinphoneProxyConfig* cfg = nullptr;
        QDeadlineTimer deadline;
        bool unregistering = false;
    };
    QList<Retiring> m_retiring;
    bool m_registrationPending = false;
    bool m_retiredAny = false;
    std::atomic<int> m_registrationState{0}; // the last reported, 0 for none yet
    std::atomic<int> phoneRunAble{1};
    QString lastPhoneNumber;
    PostedTransfer m_blindTransfer;
    PostedTransfer m_attendTransfer;
    std::chrono::milliseconds m_transferTimeout = DefaultTransferTimeout;
    std::chrono::milliseconds m_transferRingTimeout = DefaultTransferRingTimeout;
    std::atomic<bool> answerTask{false};
    std::atomic<bool> transferProcessing{false};
    std::atomic<int> hangupTask{0};
    std::atomic<bool> pauseTask{false};
    std::atomic<bool> blindTransferTask{false};
    std::atomic<bool> attendTransferTask{false};
    std::atomic<bool> redoRegistrationTask{false};
    std::atomic<bool> hangupCallsTask{false};
    QList<QPair<QString, int>> m_hangupCalls; // call key and reason; engine lock

    std::function<PopupWindow*()> m_callWindow;
    std::function<void(LinphoneCore*)> m_configureCore;
    QSet<CallRecord*> m_records; // every record still attached to a call
    quint64 m_nextCallKey = 1;

    // DTMF digits waiting to go out, each with the key of the call it is for
    // (engine lock held).
    struct DtmfDigit
    {
        char digit;
        QString callKey;
    };
    std::deque<DtmfDigit> m_dtmfQueue;
    std::chrono::steady_clock::time_point m_dtmfNextAt;

    mutable std::recursive_mutex m_coreLock;
    std::mutex m_wakeLock;
    std::condition_variable m_wakeCondition;
    bool m_woken = false;
};
