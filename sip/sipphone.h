#pragma once
// The telephony engine: one liblinphone core, driven by a thread of its own
// that lets the core work every 20 ms and carries out the commands the screens
// post as task fields. liblinphone is not thread-safe: every call into it, on
// either thread, holds one recursive lock (recursive because the library calls
// back into the engine from inside calls the engine makes).

#include <QMap>
#include <QString>
#include <QStringList>
#include <QThread>

#include <linphone/core.h>

#include <atomic>
#include <condition_variable>
#include <functional>
#include <mutex>

class SettingData;

class SipPhone : public QThread
{
    Q_OBJECT
public:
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
        // Adjusts the core just before it starts (tests switch to file audio).
        std::function<void(LinphoneCore*)> configureCore;
    };
    // Takes effect for the next engine instance() creates. After
    // release_instance() instance() returns null (late callers at shutdown
    // must not start a new engine) until an environment is set again.
    static void setEnvironment(const Environment& env);

    // The engine of the process; created and started by the first call.
    static SipPhone* instance();
    static void release_instance();

    explicit SipPhone(QObject* parent = nullptr);
    ~SipPhone() override;

    // Ends the loop after its current pass; the caller then waits for the thread.
    void stop();

    // Commands for the engine thread: each only stores the task and wakes the
    // loop, which carries the tasks out in this order in its next pass.
    void set_answer_task();
    void set_pause_task();
    void set_hangup_task(int reason);
    void set_attend_transfer_task();
    void set_blind_transfer_invite_task(LinphoneAddress* target);
    void set_redo_registration_task();

    // Task bodies.
    void answer();
    void pause();
    void hangup(int reason);
    void transfer(bool attended);
    // Drops the registration and registers again; acts only while the
    // re-registration task is posted.
    void redo_registration();

    // Registers the signed-in account of the settings (engine thread).
    void registration();
    void refresh_registers();
    LinphoneAccount* get_default_account();
    int get_registration_state();
    QString get_user_id();

    // Sound devices able to play ("playback") and to record ("capture").
    QMap<QString, QStringList> get_sound_devices();
    // Applies the stored speaker, ring device, microphone and gain.
    void init_sound_devices();
    // Applies the debug-mode setting to the library's own log; with debug mode
    // off and keepFiles false, the files of the log folder are deleted.
    void set_core_log(bool keepFiles);

    void set_transfer_processing(bool on) { transferProcessing = on; }
    bool is_transfer_processing() const { return transferProcessing; }

    static void call_state_changed(LinphoneCore* lc, LinphoneCall* call, LinphoneCallState state, const char* message);
    static void registration_state_changed(LinphoneCore* lc, LinphoneProxyConfig* cfg, LinphoneRegistrationState state,
                                           const char* message);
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
    bool transferMode = false;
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

protected:
    void run() override;

private:
    using Guard = std::lock_guard<std::recursive_mutex>;

    QMap<QString, QString> accounts() const;
    void wake();
    void waitForWork();
    void reportRegistration(int state, const QString& why);
    void onRegistrationState(LinphoneProxyConfig* cfg, LinphoneRegistrationState state, const char* message);
    void releaseCallSlots();

    SettingData* settingData = nullptr;
    QString m_dataDir;
    LinphoneCore* core = nullptr;
    LinphoneCoreCbs* m_cbs = nullptr;
    bool m_coreStarted = false;
    LinphoneProxyConfig* proxyConfig = nullptr;
    std::atomic<int> phoneRunAble{1};
    QString lastPhoneNumber;
    LinphoneAddress* blindTransferTarget = nullptr;
    std::atomic<bool> answerTask{false};
    std::atomic<bool> transferProcessing{false};
    std::atomic<int> hangupTask{0};
    std::atomic<bool> pauseTask{false};
    std::atomic<bool> blindTransferTask{false};
    std::atomic<bool> attendTransferTask{false};
    std::atomic<bool> redoRegistrationTask{false};
    bool transferRequested = false;

    mutable std::recursive_mutex m_coreLock;
    std::mutex m_wakeLock;
    std::condition_variable m_wakeCondition;
    bool m_woken = false;
};
