// The main window's audio-device policy: a first start takes the system's
// devices; whenever the system's inputs or outputs change, the devices in
// effect are chosen again, stored, and applied by the engine 100 ms after the
// last change; the screens that show devices are told.

#include "app/mainwindow.h"
#include "app/utility.h"

#include "settings/settingdata.h"
#include "sip/sipphone.h"

#include <QDebug>
#include <QMediaDevices>
#include <QTimer>

// The timer is single-shot, so each restart within 100 ms pushes the apply back: a burst of device
// changes leads to one init_sound_devices call, 100 ms after the last change.
void MainWindow::setupAudioDevices()
{
    m_audioSource = AudioDevicePolicy::Source::system();
    m_audioTimer = new QTimer(this);
    m_audioTimer->setSingleShot(true);
    connect(m_audioTimer, &QTimer::timeout, this, &MainWindow::reinitializeAudioDevices);
    m_mediaDevices = new QMediaDevices(this);
    connect(m_mediaDevices, &QMediaDevices::audioInputsChanged, this, &MainWindow::slot_audio_input_changed);
    connect(m_mediaDevices, &QMediaDevices::audioOutputsChanged, this, &MainWindow::slot_audio_output_changed);
}

void MainWindow::slot_core_ready()
{
    // A first start: the devices the engine lists are known only now.
    if (m_settingData->get_devices().isEmpty())
        useDefaultDevices();
}

void MainWindow::setAudioDeviceSource(const AudioDevicePolicy::Source& source)
{
    m_audioSource = source;
}

// Each role takes the row that AudioDevicePolicy::defaultRow finds for the system default in the
// source's list. A negative row leaves that role out of the map.
void MainWindow::useDefaultDevices()
{
    const QMap<QString, QStringList> lists = m_audioSource.devices();
    const QString input = m_audioSource.defaultInput();
    const QString output = m_audioSource.defaultOutput();
    qDebug().noquote() << "[device] default audio input = " + input + ", output =" + output;
    QMap<QString, QString> devices;
    const QStringList playback = lists.value("playback");
    const int out = AudioDevicePolicy::defaultRow(playback, output);
    if (out >= 0) {
        devices["playback"] = playback.at(out);
        // Ringback follows the same output device as playback.
        devices["ringback"] = playback.at(out);
    }
    const QStringList capture = lists.value("capture");
    const int in = AudioDevicePolicy::defaultRow(capture, input);
    if (in >= 0)
        devices["capture"] = capture.at(in);
    // If nothing matched, nothing is stored, so slot_core_ready tries again the next time the core
    // is ready.
    if (devices.isEmpty())
        return;
    log("[MainWindow] useDefaultDevices  playback/ringback" + Utility::logSafe(devices.value("playback")) + "capture" +
            Utility::logSafe(devices.value("capture")),
        1);
    m_settingData->save_devices(devices);
    // The devices are applied at once here, not through the 100 ms timer. Without an engine
    // instance they are only stored.
    if (SipPhone* phone = SipPhone::instance())
        phone->init_sound_devices();
}

// choose() weighs the stored preference, the current capture device, the devices now listed and
// the system default. Saving and scheduling the apply happen only when the result differs from the
// stored capture device.
void MainWindow::slot_audio_input_changed()
{
    const QString input = m_audioSource.defaultInput();
    QMap<QString, QString> devices = m_settingData->get_devices();
    const QMap<QString, QStringList> lists = m_audioSource.devices();
    const QString chosen =
        AudioDevicePolicy::choose(devices.value("prefer_capture"), devices.value("capture"), lists.value("capture"), input);
    if (chosen != devices.value("capture")) {
        devices["capture"] = chosen;
        log("[MainWindow] slot_audio_input_changed capture:" + Utility::logSafe(chosen), 1);
        m_settingData->save_devices(devices);
        m_audioTimer->start(100);
    }
    // This is emitted even when the choice is unchanged, because the list of devices shown on the
    // screens may have changed.
    emit signal_audio_devices_changed();
}

// Playback and ringback are chosen separately, each from its own preference, against the one
// playback list. A change in either causes one save and one timer restart.
void MainWindow::slot_audio_output_changed()
{
    const QString output = m_audioSource.defaultOutput();
    QMap<QString, QString> devices = m_settingData->get_devices();
    const QStringList playback = m_audioSource.devices().value("playback");
    const QString speaker =
        AudioDevicePolicy::choose(devices.value("prefer_playback"), devices.value("playback"), playback, output);
    const QString ringer =
        AudioDevicePolicy::choose(devices.value("prefer_ringback"), devices.value("ringback"), playback, output);
    if (speaker != devices.value("playback") || ringer != devices.value("ringback")) {
        devices["playback"] = speaker;
        devices["ringback"] = ringer;
        log("[MainWindow] slot_audio_output_changed playback:" + Utility::logSafe(speaker) + " ringback:" + Utility::logSafe(ringer), 1);
        m_settingData->save_devices(devices);
        m_audioTimer->start(100);
    }
    emit signal_audio_devices_changed();
}

// Without an engine instance nothing happens, and the saved devices stay stored.
void MainWindow::reinitializeAudioDevices()
{
    if (SipPhone* phone = SipPhone::instance())
        phone->init_sound_devices();
}

// This restarts the same timer that device changes use, so it merges with any apply that is
// already pending.
void MainWindow::triggerReinitialization()
{
    m_audioTimer->start(100);
}
