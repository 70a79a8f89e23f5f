#pragma once
#include "app/audiodevicepolicy.h"

#include <QMainWindow>
#include <QMap>
#include <QSize>
#include <QString>
#include <QUrl>

#include <atomic>

class Logger;
class PopupWindow;
class SettingData;
class QAction;
class QMenu;
class QSettings;
class QStackedWidget;
class QMediaDevices;
class QTimer;
class TermsView;
class LoginView;
class WebView;
class MainFrame;

// The one top-level window: owns the settings store and the window-size file,
// stacks the top-level screens (terms, login, sign-in page, main frame) and
// picks the one the stored flags call for, keeps a size per screen, and
// broadcasts the appearance and the reloads to every screen.
class MainWindow : public QMainWindow
{
    Q_OBJECT
public:
    MainWindow(Logger* logger, QWidget* parent = nullptr);
    ~MainWindow() override;

    static MainWindow* g_pMainWindow;

    // The one logging entry of the process, callable from any thread; one
    // caller at a time, so lines of the GUI and engine threads never mix.
    // Lines go to the Logger set with setLogger (the main window sets its own).
    static void log(const QString& text, int level = 1);
    static void log(const QMap<QString, QString>& map, int level = 1);
    static void setLogger(Logger* logger);

    // Declares the client's web URL schemes; must run before the application
    // object exists.
    static void declareUrlSchemes();

    // The appearance rule applied to the main window's palette (or the
    // application's, before the window exists).
    static bool IsInDarkTheme();

    SettingData* getSettingData() const { return m_settingData; }
    // The process's settings store; null before the main window exists.
    static SettingData* settingStore() { return g_pMainWindow ? g_pMainWindow->m_settingData : nullptr; }
    // "default.ini": window sizes and splitter states.
    QSettings* getDefaultIni() const { return m_defaultIni; }

    void init_data();
    // Shows the top-level screen the stored flags call for (terms, login or
    // the main frame).
    void setupViews();
    void openLoginView();
    void openWebView(const QUrl& url, const QString& redirectUri);
    void saveCurViewSize();
    void create_pop_menu();
    // Signs the account out without changing the screen: the store forgets
    // the sign-in, the engine unregisters, and the main frame drops the
    // account's lists, presence and picker. Every sign-out comes here, the
    // one the service forces too. `endCalls`: the call window closes and
    // its calls hang up; a sign-out the service forces lets a call in
    // progress finish.
    void handleLogout(bool endCalls = true);
    // Signs out once after the application version changed.
    void checkAppVersionChanged();
    // The server's update question; a forced one quits the client.
    void showVersionAlert(const QString& text, const QString& downloadLink, bool forced);
    // Quits without confirmation.
    void requestToQuit();
    // The orderly way out: the engine stops, the window closes with the quit
    // flag set and the event loop ends, so everything is torn down and saved
    // as on a normal quit.
    void quitInOrder();

    // Page of the main frame (0 directory, 1 history, 2 settings), -1 without one.
    int getCureMainPage() const;
    void change_to_addressView();
    void change_to_historyView();
    void change_to_settingView();
    void change_2ndwindow_toEmpty();
    void change_2ndwindow_toAboutView();
    void change_2ndwindow_toTermsView();
    void change_2ndwindow_toAudioSettingView();
    void change_2ndwindow_toHistoryDetail(int row);
    void change_2ndwindow_toAddressDetail(int id, bool isStaff);
    // The right pane after a list page's refresh (see MainFrame).
    void listRefreshShows(const QWidget* list, int id, bool isStaff, bool listed, bool named);

    // Executes a link command ("tel:", "sip:", "callto:", "vaveziz:").
    void vavezIZClineProtocol(const QString& text);
    // A link the first instance was started with, run from the event loop
    // once the engine has set up the account.
    void setPendingLink(const QString& text);
    QString pendingLink() const { return m_pendingLink; }

    // The call window: created by the first call page asked for, then shown
    // and hidden; null before. Safe to call from any thread.
    PopupWindow* getPopupWindow() const { return m_popupWindow.load(); }
    void change_to_dialerView();
    // `center`: a window that is hidden, or new, is centred on the screen
    // under the mouse cursor rather than on the cursor.
    void change_to_onCallView(bool center);
    void change_to_onReceptionCallView();
    void change_to_onCallDialerView();
    void change_popwindow_toOnTransferView();
    void bring_PopupWindow_toTop();
    // Keeps the call window above all others while a call rings.
    void setPopupWindowStayTop(bool onTop);
    // Closes the call window; its call pages hang their calls up.
    void hidePopupWindow();

    // Stores the system's default devices; done once the engine has made
    // its core (it lists the devices) while no device is stored.
    void useDefaultDevices();
    // Where the audio policy reads device names and the system's defaults.
    void setAudioDeviceSource(const AudioDevicePolicy::Source& source);

public Q_SLOTS:
    void slot_call_incoming();
    void slot_call_outcoming();
    // Applies the stored devices to the engine (the 100 ms timer's end).
    void reinitializeAudioDevices();
    void triggerReinitialization();

Q_SIGNALS:
    void signal_update_ui_appearance(bool bDark);
    void signal_audio_devices_changed();
    void signal_reload_history();
    void signal_reload_contacts(int id = -1, bool isStaff = true);
    void signal_update_audio_device();

protected:
    void closeEvent(QCloseEvent* event) override;
    void contextMenuEvent(QContextMenuEvent* event) override;
    void changeEvent(QEvent* event) override;

private Q_SLOTS:
    void slot_audio_input_changed();
    void slot_audio_output_changed();
    void slot_right_menu_exit_clicked();
    void slot_LinphoneCallUpdate(QMap<QString, QString> params);
    void slot_core_ready();

private:
    void setupAudioDevices();
    // Makes `name` the current screen and sizes the window from "default.ini",
    // else to `defaultSize`; an invalid `minimum` leaves the minimum as it is.
    void applyViewSize(const QString& name, const QSize& minimum, const QSize& defaultSize);
    // Makes `screen` the current page of the stack, creating it on first use.
    template <class Screen> Screen* showScreen(Screen*& screen);
    // The call window made ready to show a page: created when missing and
    // then placed by `placeNew` (-1 not at all, 0 on the cursor, 1 on the
    // screen); restored and raised when visible; placed on the screen
    // (`centerHidden`) or the cursor when hidden.
    PopupWindow* preparePopupWindow(int placeNew, bool centerHidden);
    void deletePopupWindow();
    // Serves the "dezuzo" scheme of the web pages on the default profile.
    void registerUrlScheme();

    Logger* m_logger = nullptr;
    SettingData* m_settingData = nullptr;
    QSettings* m_defaultIni = nullptr;
    bool m_quit = false;
    QStackedWidget* m_stack = nullptr;
    TermsView* m_termsView = nullptr;
    LoginView* m_loginView = nullptr;
    WebView* m_webView = nullptr;
    MainFrame* m_mainFrame = nullptr;
    QString m_curViewName;
    QMenu* m_menu = nullptr;
    QAction* m_exitAction = nullptr;
    QString m_pendingLink;
    // Read by the engine's thread too.
    std::atomic<PopupWindow*> m_popupWindow{nullptr};
    QTimer* m_audioTimer = nullptr;
    QMediaDevices* m_mediaDevices = nullptr;
    AudioDevicePolicy::Source m_audioSource;
};
