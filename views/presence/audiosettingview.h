#pragma once
#include "app/audiodevicepolicy.h"
#include "app/screencontroller.h"

#include <QMap>
#include <QString>
#include <QStringList>

#include <functional>

class SettingData;
class StringListModel;

// The media settings: speaker, ring device and microphone, each "the
// system's" or a device the engine lists, and the microphone gain. A choice
// is stored and applied to the engine at once.
class AudioSettingView : public ScreenController
{
    Q_OBJECT
public:
    // `settings` defaults to the main window's store.
    explicit AudioSettingView(QQuickWidget* parent = nullptr, SettingData* settings = nullptr);

    void viewWillAppear() override;
    // Fills the three lists, their chosen rows and the gain.
    void initAudioCombo();

    // Where the device names ("playback", "capture") and the system's default
    // devices come from: by default the engine and the system.
    using DeviceSource = AudioDevicePolicy::Source;
    void setDeviceSource(const DeviceSource& source) { m_source = source; }

    StringListModel* playbackModel() const { return m_playback; }
    StringListModel* ringbackModel() const { return m_ringback; }
    StringListModel* captureModel() const { return m_capture; }

public Q_SLOTS:
    void slot_playback_combox_changedValue(int Idx);
    void slot_ring_combox_changedValue(int Idx);
    void slot_capture_combox_changedValue(int Idx);
    void slot_micgain_changedValue(int value);

private Q_SLOTS:
    void slot_audio_device_list_changed();

private:
    void storeChoice(StringListModel* list, int Idx, const QString& preferKey, const QString& deviceKey,
                     int defaultRow);
    void applyToEngine();

    SettingData* m_settingData = nullptr;
    StringListModel* m_playback = nullptr;
    StringListModel* m_ringback = nullptr;
    StringListModel* m_capture = nullptr;
    int m_defaultInputRow = -1;
    int m_defaultOutputRow = -1;
    DeviceSource m_source;
};
