#include "sip/sipphone.h"

#include "app/mainwindow.h"
#include "app/platform.h"
#include "app/utility.h"
#include "settings/settingdata.h"
#include "sip/linphonesetup.h"
#include "sip/sipphone_p.h"

#include <QDebug>
#include <QFile>

#include <chrono>

namespace {
std::atomic<SipPhone*> g_SipPhone{nullptr};
std::mutex s_createLock;
SipPhone::Environment s_env;
bool s_mayCreate = true;
bool s_leftBehind = false;

const char kUserAgentVersion[] = VAVEZIZ_APP_VERSION;
constexpr auto kPass = std::chrono::milliseconds(20);
} // namespace

void SipPhone::setEnvironment(const Environment& env)
{
    std::lock_guard<std::mutex> lock(s_createLock);
    s_env = env;
    s_mayCreate = true;
    s_leftBehind = false;
}

SipPhone* SipPhone::instance()
{
    if (SipPhone* phone = g_SipPhone.load())
        return phone;
    SipPhone* phone = nullptr;
    Environment env;
    {
        std::lock_guard<std::mutex> lock(s_createLock);
        if ((phone = g_SipPhone.load()) || !s_mayCreate)
            return phone;
        s_mayCreate = false;
        env = s_env;
        MainWindow::log("[SipPhone] new SipPhone()", 1);
        phone = new SipPhone();
        g_SipPhone.store(phone);
    }
    if (env.beforeStart)
        env.beforeStart(phone);
    if (!env.startLater)
        phone->startEngine();
    return phone;
}

SipPhone* SipPhone::existingInstance()
{
    return g_SipPhone.load();
}

std::unique_lock<std::recursive_mutex> SipPhone::lockCore() const
{
    return std::unique_lock<std::recursive_mutex>(m_coreLock);
}

void SipPhone::release_instance()
{
    SipPhone* phone = g_SipPhone.load();
    if (!phone)
        return;
    g_SipPhone.store(nullptr);
    // A thread stuck in the library keeps its object: deleting it would pull
    // the core out from under that thread.
    if (phone->stopAndWait()) {
        delete phone;
    } else {
        std::lock_guard<std::mutex> lock(s_createLock);
        s_leftBehind = true;
    }
}

bool SipPhone::leftBehind()
{
    std::lock_guard<std::mutex> lock(s_createLock);
    return s_leftBehind;
}

SipPhone::SipPhone(QObject* parent) : QThread(parent)
{
    // instance() holds the creation lock while it constructs.
    const Environment env = s_env;
    settingData = env.settings;
    m_callWindow = env.callWindow;
    m_configureCore = env.configureCore;
    m_transferTimeout = env.transferTimeout;
    m_transferRingTimeout = env.transferRingTimeout;
    if (!settingData)
        settingData = MainWindow::settingStore();
    m_dataDir = env.dataDir.isEmpty() ? Platform::dataDir() : env.dataDir;
}

void SipPhone::startEngine()
{
    if (phoneRunAble.load() != 1 || m_threadStarted.exchange(true))
        return;
    MainWindow::log("[SipPhone]  g_SipPhone->start()", 1);
    start(QThread::InheritPriority);
}

// The core is made here, on the engine's thread, and only published once it
// is set up: until then the GUI thread's entry points see no core and answer
// at once rather than wait for the lock held meanwhile.
void SipPhone::makeCore()
{
    Guard guard(m_coreLock);
    MainWindow::log(QString::fromLatin1(linphone_core_get_version()), 1);
    MainWindow::log("before set core log", 1);
    applyCoreLog(true);
    MainWindow::log(QStringLiteral("Mac desktop app version:") + kUserAgentVersion, 1);
    MainWindow::log("before core new", 1);

    LinphoneFactory* factory = linphone_factory_get();
    const QString coreDir = m_dataDir + "/linphone";
    if (!LinphoneSetup::prepareFactory(coreDir))
        MainWindow::log("[SipPhone] cannot create the folder " + coreDir, 2);
    LinphoneCore* made = linphone_factory_create_core_3(factory, nullptr, nullptr, nullptr);

    const QString agent = "VavezIZ - Mac Identifier:" + Utility::generateMachineIdentifier();
    linphone_core_set_user_agent(made, agent.toLatin1().constData(), kUserAgentVersion);

    // The callbacks find this engine through their user data, so a callback
    // never depends on the process-wide pointer.
    m_cbs = linphone_factory_create_core_cbs(factory);
    linphone_core_cbs_set_user_data(m_cbs, this);
    linphone_core_cbs_set_call_state_changed(m_cbs, &SipPhone::call_state_changed);
    linphone_core_cbs_set_registration_state_changed(m_cbs, &SipPhone::registration_state_changed);
    linphone_core_cbs_set_transfer_state_changed(m_cbs, &SipPhone::transfer_state_changed);
    linphone_core_add_callbacks(made, m_cbs);
    MainWindow::log("after core new", 1);

    const QString ringback = Platform::resourceFile("share/sounds/ringback.wav");
    if (!ringback.isEmpty())
        linphone_core_set_ringback(made, QFile::encodeName(ringback).constData());
    const QString ring = Platform::resourceFile("share/sounds/ring.wav");
    if (!ring.isEmpty())
        linphone_core_set_ring(made, QFile::encodeName(ring).constData());
    linphone_core_set_inc_timeout(made, int(IncomingCallTimeout.count()));

    // SIP over UDP only, from a port the system picks.
    LinphoneTransports* transports = linphone_factory_create_transports(factory);
    linphone_transports_set_udp_port(transports, LC_SIP_TRANSPORT_RANDOM);
    linphone_core_set_transports(made, transports);
    linphone_transports_unref(transports);
    linphone_core_enable_lime_x3dh(made, false);

    MainWindow::log("before get devices", 1);
    const QMap<QString, QString> devices = settingData ? settingData->get_devices() : QMap<QString, QString>();
    MainWindow::log("complete get devices", 1);
    linphone_core_set_mic_gain_db(made, SipPhonePrivate::micGain(devices.value("captureGain"), "start-up"));
    MainWindow::log("complete set mic gain db", 1);
    linphone_core_enable_echo_cancellation(made, true);
    linphone_core_enable_audio_adaptive_jittcomp(made, true);

    if (m_configureCore)
        m_configureCore(made);
    const int started = linphone_core_start(made);
    core = made;
    m_coreStarted = started == 0;
    m_coreReady = true;
    if (!m_coreStarted)
        MainWindow::log(QString("[SipPhone] linphone_core_start failed: %1").arg(started), 2);
    // Devices chosen and debug mode switched while the core was being made.
    if (m_devicesPending.exchange(false))
        init_sound_devices();
    if (m_coreLogPending.exchange(false))
        applyCoreLog(!m_coreLogDeletion.exchange(false));
}

bool SipPhone::coreReady(const char* what) const
{
    if (m_coreReady.load())
        return true;
    if (what)
        MainWindow::log(QStringLiteral("[SipPhone] %1: the SIP core is not running yet").arg(QLatin1String(what)), 1);
    return false;
}

SipPhone::~SipPhone()
{
    qDebug() << "~SipPhone";
    // release_instance() has waited (bounded); a direct delete waits here.
    stop();
    wait();
    Guard guard(m_coreLock);
    if (core) {
        // Nothing may call back into an engine that is going away.
        linphone_core_remove_callbacks(core, m_cbs);
        for (const bctbx_list_t* it = linphone_core_get_calls(core); it; it = bctbx_list_next(it))
            linphone_call_set_user_data(static_cast<LinphoneCall*>(bctbx_list_get_data(it)), nullptr);
        linphone_core_stop(core);
        releaseCallSlots();
        linphone_core_unref(core);
        core = nullptr;
    }
    if (m_cbs)
        linphone_core_cbs_unref(m_cbs);
    if (proxyConfig)
        linphone_proxy_config_unref(proxyConfig);
    for (const Retiring& r : std::as_const(m_retiring))
        linphone_proxy_config_unref(r.cfg);
    m_retiring.clear();
    m_blindTransfer.address.reset();
    qDeleteAll(m_records);
    m_records.clear();
    qDebug() << "~SipPhone end";
}

void SipPhone::releaseCallSlots()
{
    for (std::atomic<LinphoneCall*>* slot : {&currentCall, &transferCall}) {
        if (LinphoneCall* call = slot->exchange(nullptr))
            linphone_call_unref(call);
    }
}

void SipPhone::stop()
{
    int running = 1;
    if (phoneRunAble.compare_exchange_strong(running, 0))
        wake();
}

bool SipPhone::stopAndWait()
{
    stop();
    // A thread given up on once may have come back since: it is then
    // stopped as usual (its core stopped, its account unregistered).
    if (m_stuck.load()) {
        if (!isFinished())
            return false;
        MainWindow::log("[SipPhone] the engine's thread has ended after all", 1);
        return true;
    }
    if (wait(QuitWaitMs))
        return true;
    m_stuck = true;
    MainWindow::log(QStringLiteral("[SipPhone] the engine's thread did not end within %1 ms; it is left behind")
                        .arg(QuitWaitMs),
                    2);
    return false;
}

QMap<QString, QString> SipPhone::accounts() const
{
    return settingData ? settingData->get_accounts() : QMap<QString, QString>();
}

void SipPhone::wake()
{
    {
        std::lock_guard<std::mutex> lock(m_wakeLock);
        m_woken = true;
    }
    m_wakeCondition.notify_one();
}

void SipPhone::waitForWork()
{
    std::unique_lock<std::mutex> lock(m_wakeLock);
    m_wakeCondition.wait_for(lock, kPass, [this] { return m_woken; });
    m_woken = false;
}

void SipPhone::run()
{
    MainWindow::log("[SipPhone]  run", 1);
    makeCore();
    emit signal_core_ready();
    // Quit asked while the core was being made: no registration.
    if (phoneRunAble.load() == 1)
        registration();
    while (phoneRunAble.load() == 1) {
        {
            Guard guard(m_coreLock);
            if (m_coreStarted)
                linphone_core_iterate(core);
            if (answerTask.exchange(false))
                answer();
            if (pauseTask.exchange(false))
                pause();
            if (const int reason = hangupTask.exchange(0))
                hangup(reason);
            if (hangupCallsTask.exchange(false))
                hangupCalls();
            if (attendTransferTask.exchange(false))
                transfer(true);
            if (blindTransferTask.exchange(false))
                transfer(false);
            expireTransfers();
            endWaitingHangUps();
            redo_registration();
            sendQueuedDtmf();
        }
        // A posted task cuts the wait short.
        waitForWork();
    }
    qDebug() << "SipPhone::run end";
    {
        Guard guard(m_coreLock);
        for (LinphoneCall* call : {currentCall.load(), transferCall.load()}) {
            if (call && linphone_call_get_state(call) != LinphoneCallEnd)
                linphone_call_terminate(call);
        }
    }
    phoneRunAble = -1;
    qDebug() << "phoneRunAble = -1";
}

void SipPhone::set_answer_task()
{
    answerTask = true;
    wake();
}

void SipPhone::set_pause_task()
{
    pauseTask = true;
    wake();
}

void SipPhone::set_hangup_task(int reason)
{
    hangupTask = reason;
    if (reason != 0)
        wake();
}

void SipPhone::set_hangup_call_task(const QString& key, int reason)
{
    // Before the core runs there is no call to end.
    if (key.isEmpty() || !coreReady("set_hangup_call_task"))
        return;
    {
        Guard guard(m_coreLock);
        m_hangupCalls.append({key, reason});
    }
    hangupCallsTask = true;
    wake();
}

void SipPhone::set_redo_registration_task()
{
    // The account changed: what the old one reported no longer holds.
    m_registrationState = LinphoneRegistrationNone;
    redoRegistrationTask = true;
    wake();
}

void SipPhone::answer()
{
    Guard guard(m_coreLock);
    LinphoneCall* call = currentCall;
    if (SipPhonePrivate::isRinging(call))
        linphone_call_accept(call);
}

void SipPhone::pause()
{
    Guard guard(m_coreLock);
    // During a consultation call only that call is toggled.
    LinphoneCall* target = transferCall ? transferCall.load() : currentCall.load();
    if (!target)
        return;
    // A call being handed over to another party is neither held nor resumed.
    if (isTransferPending(target)) {
        qDebug() << "[SipPhone] pause: the call is being transferred";
        return;
    }
    switch (linphone_call_get_state(target)) {
    case LinphoneCallStreamsRunning:
        linphone_call_pause(target);
        break;
    case LinphoneCallPaused:
        linphone_call_resume(target);
        // Resumed by the user (after a transfer that failed, say): a later
        // hold is the user's own, not the transfer button's.
        if (CallRecord* record = recordOf(target, false))
            record->heldForPicker = false;
        break;
    default:
        break;
    }
}
