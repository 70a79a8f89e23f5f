/*
 * Builds the call window. A stacked widget fills the window; each call page is added to it the
 * first time it is shown. The in-call, reception, dialer and keypad pages are created once and
 * reused, while the transfer picker and the transfer page are rebuilt on every opening. The window
 * size is read from, and written back to, the ini store under "PopupWindow/W" and "PopupWindow/H".
 * Call sounds go through a SoundOutput on the matched playback device, which is rebuilt whenever
 * the main window reports a device change.
 */
#include "views/call/popupwindow.h"

#include "app/mainwindow.h"
#include "app/platform.h"
#include "app/soundoutput.h"
#include "app/utility.h"
#include "settings/settingdata.h"
#include "views/call/dialerview.h"
#include "views/call/oncalldialerview.h"
#include "views/call/oncallview.h"
#include "views/call/onreceptioncallview.h"
#include "views/call/ontransferview.h"
#include "views/directory/transfereaddressview.h"

#include <QAudioFormat>
#include <QCloseEvent>
#include <QCursor>
#include <QDebug>
#include <QMediaDevices>
#include <QSettings>
#include <QStackedWidget>
#include <QTimer>
#include <QVBoxLayout>

namespace {
const char kName[] = "PopupWindow";
const int kDefaultW = 270;
const int kDefaultH = 480;
} // namespace

PopupWindow::PopupWindow(QQuickWidget* parent) : QQuickWidget(parent)
{
    // The order matches the pad index 0-11 (star at 9, "0" at 10, pound at 11), so PadKey::press
    // finds a key's tone by its index.
    for (const char* key : {"1", "2", "3", "4", "5", "6", "7", "8", "9", "star", "0", "pound"})
        m_dtmfSoundList << Platform::resourceFile(QStringLiteral("share/sounds/dtmf-%1.wav").arg(key));
    // With the main window present, the settings data and the ini store are shared with it;
    // without it, m_settingData stays null and the window opens its own default.ini, parented to
    // itself.
    if (MainWindow* main = MainWindow::g_pMainWindow) {
        m_settingData = main->getSettingData();
        m_settings = main->getDefaultIni();
    } else {
        m_settings = new QSettings(Platform::localDataLocation() + "/default.ini", QSettings::IniFormat, this);
    }
    initStackWidget();
    setMinimumSize(kDefaultW, kDefaultH);
    // This must come after m_settings is set, because it reads the stored size.
    resetPosition(false);
    init_audio_output_device();
    setWindowTitle("VavezIZ");
    setWindowIcon(QIcon(":/images/zavoraduvevav.ico"));
    if (MainWindow* main = MainWindow::g_pMainWindow) {
        // A device list change and a device choice both rebuild the player.
        connect(main, &MainWindow::signal_audio_devices_changed, this, &PopupWindow::slot_audio_devices_changed);
        connect(main, &MainWindow::signal_update_audio_device, this, &PopupWindow::slot_audio_devices_changed);
    }
}

PopupWindow::~PopupWindow()
{
    // Closing comes before the pages are deleted, because closeEvent calls into them.
    close();
    delete m_dialerView;
    delete m_onCallView;
    delete m_onReceptionCallView;
    delete m_onCallDialerView;
    delete m_transferAddressView;
    delete m_onTransferView;
    delete m_stackedWidget;
    // The audio output is released last, after every page that could play through it is gone.
    release_audio_output_device();
}

void PopupWindow::initStackWidget()
{
    m_stackedWidget = new QStackedWidget(this);
    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(0);
    layout->addWidget(m_stackedWidget);
}

void PopupWindow::resetPosition(bool center)
{
    int w = m_settings->value(QString("%1/W").arg(kName), 0).toInt();
    int h = m_settings->value(QString("%1/H").arg(kName), 0).toInt();
    // A missing key reads as 0; either side being 0 drops both. For example, W=300 with H=0 gives
    // 270 x 480.
    if (w == 0 || h == 0) {
        w = kDefaultW;
        h = kDefaultH;
    }
    resize(w, h);
    if (center) {
        const QRect r = Utility::getCurrentDeskScreen();
        // For example, a screen at x=0 that is 1920 wide, with w=270, gives x = 960 - 135 = 825.
        move(r.x() + r.width() / 2 - w / 2, r.y() + r.height() / 2 - h / 2);
    } else {
        // Centred on the pointer; near a screen edge it would hang off the
        // screen with keys out of reach, so it is kept on the screen.
        move(Utility::centredWithinScreen(QSize(w, h), QCursor::pos()).topLeft());
    }
}

QWidget* PopupWindow::currentPage() const
{
    return m_stackedWidget->currentWidget();
}

QString PopupWindow::shownCallKey() const
{
    return m_onCallView ? m_onCallView->shownCallKey() : QString();
}

void PopupWindow::showPage(QWidget* page)
{
    // indexOf returns -1 for a page not yet in the stack, so each page is added only once.
    if (m_stackedWidget->indexOf(page) < 0)
        m_stackedWidget->addWidget(page);
    m_stackedWidget->setCurrentWidget(page);
}

void PopupWindow::changeToDialerView()
{
    if (!m_dialerView)
        m_dialerView = new DialerView(this);
    showPage(m_dialerView);
    // The page is made current before it is told it appears.
    m_dialerView->viewWillAppear();
}

void PopupWindow::changeToOnCallView()
{
    if (!m_onCallView)
        m_onCallView = new OnCallView(this);
    showPage(m_onCallView);
    m_onCallView->willAppear();
    // viewWillAppear comes 50 ms after willAppear. The timer is tied to this window, so it never
    // fires once the window is gone.
    QTimer::singleShot(50, this, [this] {
        if (m_onCallView)
            m_onCallView->viewWillAppear();
    });
}

void PopupWindow::returnToOnCallView()
{
    changeToOnCallView();
    // The refresh is sent 200 ms after the switch, and so after the in-call page's delayed
    // viewWillAppear.
    QTimer::singleShot(200, this, [this] { emit signal_callStateUpdate("refresh"); });
}

void PopupWindow::changeToOnReceptionCallView()
{
    // Unlike the other pages, this one is built without a popup window.
    if (!m_onReceptionCallView)
        m_onReceptionCallView = new OnReceptionCallView(nullptr);
    showPage(m_onReceptionCallView);
    m_onReceptionCallView->willAppear();
    QTimer::singleShot(50, this, [this] {
        if (m_onReceptionCallView)
            m_onReceptionCallView->viewWillAppear();
    });
}

void PopupWindow::changeToOnCallDialerView()
{
    // A keypad built just now starts with an empty entry and is not told.
    if (!m_onCallDialerView)
        m_onCallDialerView = new OnCallDialerView(this);
    else
        m_onCallDialerView->viewWillAppear();
    showPage(m_onCallDialerView);
}

void PopupWindow::changeToTransferAddressView()
{
    // Deleting a null pointer does nothing, so the first opening needs no special case.
    delete m_transferAddressView;
    m_transferAddressView = new TransfereAddressView(this);
    showPage(m_transferAddressView);
    // The picker fetches the directory anew on every opening.
    if (m_settingData)
        m_settingData->fetchAddressContact_status = 0;
    m_transferAddressView->viewWillAppear();
}

void PopupWindow::changeToOnTransferView()
{
    // Destroying the old page stops its call timer; the new one takes both call keys afresh in
    // viewWillAppear.
    delete m_onTransferView;
    m_onTransferView = new OnTransferView(this);
    showPage(m_onTransferView);
    m_onTransferView->viewWillAppear();
}

void PopupWindow::closeEvent(QCloseEvent* event)
{
    // The size is stored on every close, so resetPosition reopens the window at it.
    m_settings->setValue(QString("%1/W").arg(kName), width());
    m_settings->setValue(QString("%1/H").arg(kName), height());
    m_settings->sync();
    // Each call page hangs up the call it shows (the transfer page both of
    // its calls); a page with no call posts nothing. The first request for
    // a call decides its reason: the visitor's reason stands for the
    // visitor's call, and only while the reception page is on show.
    if (m_onReceptionCallView && currentPage() == m_onReceptionCallView)
        m_onReceptionCallView->viewWillDisappear();
    if (m_onTransferView)
        m_onTransferView->viewWillDisappear();
    if (m_onCallView)
        m_onCallView->viewWillDisappear();
    // The close is always accepted; the hang-up requests are only posted here.
    event->accept();
}

QAudioDevice PopupWindow::Create_CurrentPlayback_AudioDevice()
{
    // Without setting data the name is empty, no description is contained in it, and the default
    // output stays.
    const QString name = m_settingData ? m_settingData->get_devices().value("playback") : QString();
    QAudioDevice result = QMediaDevices::defaultAudioOutput();
    qDebug() << "default deviceInfo:" << result.description();
    // The stored name is the engine's name of the speaker; the system's
    // output whose description occurs in it is that speaker.
    for (const QAudioDevice& device : QMediaDevices::audioOutputs()) {
        // Empty descriptions are skipped, because an empty string is contained in every name.
        if (!device.description().isEmpty() && name.contains(device.description())) {
            result = device;
            break;
        }
    }
    // The 44.1 kHz mono 16-bit format is only checked and logged; the device is returned whether
    // or not it supports it.
    QAudioFormat format;
    format.setSampleRate(44100);
    format.setChannelCount(1);
    format.setSampleFormat(QAudioFormat::Int16);
    if (!result.isNull() && !result.isFormatSupported(format))
        MainWindow::log("Raw audio format not supported by backend, cannot play audio.", 2);
    qDebug() << "pCurDevice:" << result.description();
    return result;
}

void PopupWindow::init_audio_output_device()
{
    // Calling this twice keeps the first player; release comes first when the output must be
    // reopened.
    if (m_player)
        return;
    const QAudioDevice device = Create_CurrentPlayback_AudioDevice();
    const QString shown = device.isNull() ? QStringLiteral("the default") : Utility::logSafe(device.description());
    // The volume is set at 0.5, and the log label names the device, or "the default" for a null
    // device.
    m_player = new SoundOutput(device, 0.5f, QStringLiteral("the call window's output \"%1\"").arg(shown));
}

void PopupWindow::release_audio_output_device()
{
    delete m_player;
    m_player = nullptr;
}

void PopupWindow::slot_audio_devices_changed()
{
    // Releasing first is required, since init returns at once while a player exists.
    release_audio_output_device();
    init_audio_output_device();
}

void PopupWindow::play_audio_file(QString path, int loops)
{
    // Does nothing while the output is released.
    if (m_player)
        m_player->play(path, loops);
}

void PopupWindow::stop_repeat_audio()
{
    if (m_player)
        m_player->stopRepeating();
}

void PopupWindow::play_native_audio_file(QString path)
{
    // Plays through the desktop's own sound path, not m_player, so the chosen playback device does
    // not apply.
    playMacSound(path);
}
