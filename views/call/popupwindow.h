#pragma once
#include <QAudioDevice>
#include <QQuickWidget>
#include <QString>
#include <QStringList>

class DialerView;
class OnCallView;
class OnCallDialerView;
class OnReceptionCallView;
class OnTransferView;
class TransfereAddressView;
class QCloseEvent;
class QSettings;
class QStackedWidget;
class SettingData;
class SoundOutput;

// The call window: a top-level window, separate from the main window, that
// shows one call page at a time (dial pad, in-call screen, in-call keypad,
// reception screen, transfer-target picker, attended-transfer screen). It
// plays the engine's call sounds and remembers its size in "default.ini".
// The main window creates it, places it and shows it.
class PopupWindow : public QQuickWidget
{
    Q_OBJECT
public:
    explicit PopupWindow(QQuickWidget* parent = nullptr);
    ~PopupWindow() override;

    // Stored size (270 x 480 when none); centred on the screen under the
    // mouse cursor (true) or on the cursor itself (false).
    void resetPosition(bool center);

    void changeToDialerView();
    void changeToOnCallView();
    void changeToOnReceptionCallView();
    void changeToOnCallDialerView();
    void changeToTransferAddressView();
    void changeToOnTransferView();
    // Back from a transfer page to the call: the in-call screen, refreshed
    // once the engine has resumed the held call.
    void returnToOnCallView();

    // Plays a sound file on the chosen playback device, replacing the one
    // playing; loops -1 repeats it until stopped. The output opens and plays
    // on the sound thread: a sound stack that hangs never holds this window.
    void play_audio_file(QString path, int loops);
    // Stops only a sound that repeats without end.
    void stop_repeat_audio();
    // Plays a sound through the desktop's own playback.
    void play_native_audio_file(QString path);

    QAudioDevice Create_CurrentPlayback_AudioDevice();
    void init_audio_output_device();
    void release_audio_output_device();

    QWidget* currentPage() const;
    // The call the in-call page shows (empty: none); the keypad's hang-up
    // ends it.
    QString shownCallKey() const;
    // The call sounds' output (null while released).
    const SoundOutput* player() const { return m_player; }

    OnCallDialerView* m_onCallDialerView = nullptr;
    OnTransferView* m_onTransferView = nullptr;
    // The pad tones in pad order: keys 1 to 9, *, 0, # (paths; "" when the
    // file is missing).
    QStringList m_dtmfSoundList;

Q_SIGNALS:
    // Relayed "refresh" requests of the transfer pages to the in-call screen.
    void signal_callStateUpdate(QString message);

public Q_SLOTS:
    void slot_audio_devices_changed();

protected:
    void closeEvent(QCloseEvent* event) override;

private:
    void initStackWidget();
    void showPage(QWidget* page);

    SettingData* m_settingData = nullptr;
    QSettings* m_settings = nullptr;
    QStackedWidget* m_stackedWidget = nullptr;
    DialerView* m_dialerView = nullptr;
    OnCallView* m_onCallView = nullptr;
    TransfereAddressView* m_transferAddressView = nullptr;
    OnReceptionCallView* m_onReceptionCallView = nullptr;
    SoundOutput* m_player = nullptr;
};
