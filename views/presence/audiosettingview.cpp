/*
 * Keeps three list models (speaker, ring device and microphone) that the QML screen reads as
 * myPlayback, myRingback and myCapture. It refills them from m_source each time the view appears
 * or the main window reports a device change. Row 0 of each list is kSystem and stands for the
 * system's device, and the device names follow from row 1 in their listed order. The stored
 * prefer_* names pick the shown rows. Choosing a row writes both the prefer key and a concrete
 * device key, has the SIP engine reload its devices and tells the main window.
 */
#include "views/presence/audiosettingview.h"

#include "app/mainwindow.h"
#include "app/stringlistmodel.h"
#include "app/utility.h"
#include "settings/settingdata.h"
#include "sip/sipphone.h"

#include <QQmlContext>

namespace {
const QString kSystem = QStringLiteral("システム設定を使用する");
const int kDefaultGain = 5;
} // namespace

AudioSettingView::AudioSettingView(QQuickWidget* parent, SettingData* settings) : ScreenController(parent)
{
    m_settingData = settings ? settings : MainWindow::settingStore();
    m_playback = new StringListModel(this);
    m_ringback = new StringListModel(this);
    m_capture = new StringListModel(this);
    if (rootContext()) {
        rootContext()->setContextProperty("myPlayback", m_playback);
        rootContext()->setContextProperty("myRingback", m_ringback);
        rootContext()->setContextProperty("myCapture", m_capture);
    }
    setMinimumSize(270, 480);
    resize(270, 480);
    loadScreen("audiosettingView.qml");
    // Without a main window there is no device-change signal, so the lists are refilled only when
    // the view appears.
    if (MainWindow::g_pMainWindow)
        connect(MainWindow::g_pMainWindow, &MainWindow::signal_audio_devices_changed, this,
                &AudioSettingView::slot_audio_device_list_changed);
    // Until setDeviceSource replaces it, names and defaults come from the system source.
    m_source = AudioDevicePolicy::Source::system();
}

void AudioSettingView::viewWillAppear()
{
    initAudioCombo();
}

void AudioSettingView::slot_audio_device_list_changed()
{
    initAudioCombo();
}

void AudioSettingView::initAudioCombo()
{
    const QMap<QString, QString> devices = m_settingData ? m_settingData->get_devices() : QMap<QString, QString>();
    const QMap<QString, QStringList> lists = m_source.devices();
    const QString defaultInput = m_source.defaultInput();
    const QString defaultOutput = m_source.defaultOutput();
    m_defaultInputRow = -1;
    m_defaultOutputRow = -1;
    // Each list is emptied and then given its kSystem row first, so device rows start at 1 and the
    // row counters below count from there.
    for (StringListModel* list : {m_playback, m_ringback, m_capture})
        list->clear();
    for (StringListModel* list : {m_playback, m_ringback, m_capture})
        list->appendData(kSystem, QString());
    // The chosen rows and the gain drop to -1 while the lists are rebuilt, so the screen holds no
    // row of the cleared lists; the real values are set at the end.
    setRootProperty("curPlaybackIdx", -1);
    setRootProperty("curRingbackIdx", -1);
    setRootProperty("curCaptureIdx", -1);
    setRootProperty("micGain", -1);

    // The last row of the preferred name wins; the system default's row is
    // found the way the main window's policy finds it.
    const QString preferPlayback = devices.value("prefer_playback");
    const QString preferRingback = devices.value("prefer_ringback");
    int playback = -1, ringback = -1;
    int row = 0;
    // The speaker and ring lists get the same playback names. Example: names A and B with
    // prefer_playback "B" give rows A=1 and B=2, so playback becomes 2.
    for (const QString& name : lists.value("playback")) {
        ++row;
        m_playback->appendData(name, QString());
        m_ringback->appendData(name, QString());
        if (name == preferPlayback)
            playback = row;
        if (name == preferRingback)
            ringback = row;
    }
    // defaultRow counts within the bare playback names, so a found row is shifted past the kSystem
    // row.
    m_defaultOutputRow = AudioDevicePolicy::defaultRow(lists.value("playback"), defaultOutput);
    if (m_defaultOutputRow >= 0)
        ++m_defaultOutputRow; // row 0 is the system's
    // An empty prefer name selects the kSystem row; a stored name no longer listed falls back to
    // the system default's row.
    if (preferPlayback.isEmpty())
        playback = 0;
    else if (playback == -1)
        playback = m_defaultOutputRow;
    if (preferRingback.isEmpty())
        ringback = 0;
    else if (ringback == -1)
        ringback = m_defaultOutputRow;

    const QString preferCapture = devices.value("prefer_capture");
    int capture = -1;
    row = 0;
    for (const QString& name : lists.value("capture")) {
        ++row;
        m_capture->appendData(name, QString());
        if (name == preferCapture)
            capture = row;
    }
    // The same shift as for the output default: name index 0 is list row 1.
    m_defaultInputRow = AudioDevicePolicy::defaultRow(lists.value("capture"), defaultInput);
    if (m_defaultInputRow >= 0)
        ++m_defaultInputRow;
    if (preferCapture.isEmpty())
        capture = 0;
    else if (capture == -1)
        capture = m_defaultInputRow;

    // A missing, non-numeric or below-1 gain, such as "" or "0", becomes kDefaultGain, 5.
    bool ok = false;
    int gain = devices.value("captureGain").toInt(&ok);
    if (!ok || gain < 1)
        gain = kDefaultGain;

    setRootProperty("curPlaybackIdx", playback);
    setRootProperty("curRingbackIdx", ringback);
    setRootProperty("curCaptureIdx", capture);
    setRootProperty("micGain", gain);
}

// Row 0 clears the preference, so later refills select kSystem again, while the device key still
// gets a concrete name: the entry at the system default's row. Any other row stores its name under
// both keys. The whole devices map is read, changed and saved back, so its other keys are kept.
void AudioSettingView::storeChoice(StringListModel* list, int Idx, const QString& preferKey, const QString& deviceKey,
                                   int defaultRow)
{
    if (!m_settingData)
        return;
    QMap<QString, QString> devices = m_settingData->get_devices();
    if (Idx != 0) {
        devices[preferKey] = list->data(Idx);
        devices[deviceKey] = list->data(Idx);
    } else {
        devices[preferKey] = QString();
        devices[deviceKey] = list->data(defaultRow);
    }
    m_settingData->save_devices(devices);
    // The engine reloads its devices from the saved settings, so saving has to come first.
    applyToEngine();
    if (MainWindow::g_pMainWindow)
        emit MainWindow::g_pMainWindow->signal_update_audio_device();
}

void AudioSettingView::applyToEngine()
{
    if (SipPhone* phone = SipPhone::instance())
        phone->init_sound_devices();
}

void AudioSettingView::slot_playback_combox_changedValue(int Idx)
{
    storeChoice(m_playback, Idx, "prefer_playback", "playback", m_defaultOutputRow);
}

void AudioSettingView::slot_ring_combox_changedValue(int Idx)
{
    storeChoice(m_ringback, Idx, "prefer_ringback", "ringback", m_defaultOutputRow);
}

void AudioSettingView::slot_capture_combox_changedValue(int Idx)
{
    storeChoice(m_capture, Idx, "prefer_capture", "capture", m_defaultInputRow);
}

void AudioSettingView::slot_micgain_changedValue(int value)
{
    if (!m_settingData)
        return;
    QMap<QString, QString> devices = m_settingData->get_devices();
    // Stored as decimal text, which initAudioCombo reads back with toInt.
    devices["captureGain"] = QString::number(value);
    m_settingData->save_devices(devices);
    applyToEngine();
}
