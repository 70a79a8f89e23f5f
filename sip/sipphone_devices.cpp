#include "sip/sipphone.h"
#include "sip/sipphone_p.h"

#include "app/mainwindow.h"
#include "app/utility.h"
#include "settings/settingdata.h"

#include <QDebug>
#include <QDir>
#include <QFile>
#include <QRegularExpression>

#include <algorithm>
#include <cmath>

namespace {
constexpr size_t kCoreLogLimit = 31457280; // 30 MiB

QString deviceName(const LinphoneAudioDevice* device)
{
    return SipPhonePrivate::fromLibrary(linphone_audio_device_get_device_name(device));
}

// The two system aliases are never offered nor chosen.
bool isAlias(const QString& name)
{
    return name == QLatin1String("Default Playback") || name == QLatin1String("Default Capture");
}

bool canPlay(const LinphoneAudioDevice* device)
{
    return linphone_audio_device_has_capability(device, LinphoneAudioDeviceCapabilityPlay);
}

bool canRecord(const LinphoneAudioDevice* device)
{
    return linphone_audio_device_has_capability(device, LinphoneAudioDeviceCapabilityRecord);
}

void freeDevices(bctbx_list_t* list)
{
    bctbx_list_free_with_data(list, reinterpret_cast<bctbx_list_free_func>(linphone_audio_device_unref));
}
} // namespace

float SipPhonePrivate::micGain(const QString& stored, const char* where)
{
    if (stored.trimmed().isEmpty())
        return 0;
    bool ok = false;
    const float gain = stored.toFloat(&ok);
    if (!ok || !std::isfinite(gain)) {
        MainWindow::log(QStringLiteral("[SipPhone] %1 captureGain is not a number: ").arg(QLatin1String(where)) +
                            Utility::logSafe(stored),
                        2);
        return 0;
    }
    return std::clamp(gain, 1.0f, 10.0f);
}

QMap<QString, QStringList> SipPhone::get_sound_devices()
{
    QMap<QString, QStringList> lists{{"playback", {}}, {"capture", {}}};
    if (!coreReady("get_sound_devices"))
        return lists;
    Guard guard(m_coreLock);
    if (!core)
        return lists;
    linphone_core_reload_sound_devices(core);
    bctbx_list_t* devices = linphone_core_get_extended_audio_devices(core);
    for (bctbx_list_t* it = devices; it; it = bctbx_list_next(it)) {
        auto* device = static_cast<LinphoneAudioDevice*>(bctbx_list_get_data(it));
        const QString name = deviceName(device);
        if (isAlias(name))
            continue;
        if (canPlay(device))
            lists["playback"] << name;
        if (canRecord(device))
            lists["capture"] << name;
    }
    freeDevices(devices);
    return lists;
}

void SipPhone::init_sound_devices()
{
    const QMap<QString, QString> stored = settingData ? settingData->get_devices() : QMap<QString, QString>();
    if (stored.isEmpty())
        return;
    if (!coreReady()) {
        // The engine's thread applies them once it has made the core, unless
        // it has made it meanwhile.
        m_devicesPending = true;
        if (!coreReady("the devices are applied once the core runs") || !m_devicesPending.exchange(false))
            return;
    }
    Guard guard(m_coreLock);
    if (!core)
        return;
    bctbx_list_t* devices = linphone_core_get_extended_audio_devices(core);
    LinphoneAudioDevice* speaker = nullptr;
    LinphoneAudioDevice* ringer = nullptr;
    LinphoneAudioDevice* microphone = nullptr;
    // Each role: the last device of the stored name, else the first able one.
    for (bctbx_list_t* it = devices; it; it = bctbx_list_next(it)) {
        auto* device = static_cast<LinphoneAudioDevice*>(bctbx_list_get_data(it));
        const QString name = deviceName(device);
        if (isAlias(name))
            continue;
        if (canPlay(device)) {
            if (!ringer || name == stored.value("ringback"))
                ringer = device;
            if (!speaker || name == stored.value("playback"))
                speaker = device;
        }
        if (canRecord(device) && (!microphone || name == stored.value("capture")))
            microphone = device;
    }
    // Device names come from the system or the device itself: escaped.
    const auto named = [](LinphoneAudioDevice* device) {
        return device ? Utility::logSafe(deviceName(device)) : QString();
    };
    MainWindow::log("[SipPhone] init_sound_devices cur_playback_name:" + named(speaker) + " cur_ringer_name:"
                        + named(ringer) + " cur_capture_name:" + named(microphone),
                    1);
    if (speaker)
        linphone_core_set_default_output_audio_device(core, speaker);
    if (microphone)
        linphone_core_set_default_input_audio_device(core, microphone);
    if (speaker)
        linphone_core_set_output_audio_device(core, speaker);
    if (microphone)
        linphone_core_set_input_audio_device(core, microphone);
    if (ringer)
        linphone_core_set_ringer_device(core, linphone_audio_device_get_id(ringer));
    linphone_core_set_mic_gain_db(core, SipPhonePrivate::micGain(stored.value("captureGain"), "init_sound_devices"));
    freeDevices(devices);
}

float SipPhone::get_mic_gain_db()
{
    if (!coreReady())
        return 0;
    Guard guard(m_coreLock);
    return core ? linphone_core_get_mic_gain_db(core) : 0;
}

void SipPhone::set_core_log(bool keepFiles)
{
    if (!coreReady()) {
        // While the engine's thread makes the core it holds the lock for as
        // long as the library takes: it then applies the setting as it
        // stands once the core is made, unless it has made it meanwhile.
        // Nobody making it (the thread has not started), it is done now.
        std::unique_lock<std::recursive_mutex> idle(m_coreLock, std::try_to_lock);
        if (idle.owns_lock()) {
            applyCoreLog(keepFiles);
            return;
        }
        if (!keepFiles)
            m_coreLogDeletion = true;
        m_coreLogPending = true;
        if (!coreReady("the core log is set once the core runs") || !m_coreLogPending.exchange(false))
            return;
    }
    Guard guard(m_coreLock);
    const bool deletionAsked = m_coreLogDeletion.exchange(false);
    applyCoreLog(keepFiles && !deletionAsked);
}

void SipPhone::applyCoreLog(bool keepFiles)
{
    const QMap<QString, QString> others = settingData ? settingData->get_others() : QMap<QString, QString>();
    const QString folder = m_dataDir + "/logs";
    LinphoneLoggingService* service = linphone_logging_service_get();
    if (!others.isEmpty() && others.value("debugModel") == QLatin1String("1")) {
        linphone_logging_service_set_log_file(service, folder.toLocal8Bit().constData(), "core.log", kCoreLogLimit);
        linphone_logging_service_set_log_level(service, LinphoneLogLevelDebug);
        qDebug().noquote() << folder + "/core.log";
        return;
    }
    linphone_logging_service_set_log_level(service, LinphoneLogLevelFatal);
    if (keepFiles)
        return;
    // Leaving debug mode removes the library's detailed log files. The
    // client's own log ("logger") and its rotations ("logger1"...) stay:
    // they are written in every mode, hold no more in debug mode, and are
    // what support reads, this run's lines included; the rotation already
    // bounds them. Folders stay too.
    QDir dir(folder);
    if (!dir.exists())
        return;
    static const QRegularExpression clientLog(QStringLiteral("^logger[0-9]*$"));
    for (const QFileInfo& entry : dir.entryInfoList(QDir::Files | QDir::Hidden | QDir::System))
        if (!clientLog.match(entry.fileName()).hasMatch())
            QFile::remove(entry.absoluteFilePath());
}
