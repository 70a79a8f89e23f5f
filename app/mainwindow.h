#pragma once
#include <QMainWindow>
#include <QMap>
#include <QString>
#include <QUrl>

class Logger;
class SettingData;
class QSettings;
class QStackedWidget;

class MainWindow : public QMainWindow
{
    Q_OBJECT
public:
    MainWindow(Logger* logger, QWidget* parent = nullptr);
    ~MainWindow() override;

    static MainWindow* g_pMainWindow;

    // The one logging entry of the process, callable from any thread. Lines go
    // to the Logger set with setLogger (the main window sets its own).
    static void log(const QString& text, int level = 1);
    static void log(const QMap<QString, QString>& map, int level = 1);
    static void setLogger(Logger* logger);

    // Declares the client's web URL schemes; must run before the application
    // object exists.
    static void declareUrlSchemes();

    SettingData* getSettingData() const { return m_settingData; }

    void init_data();
    // Shows the top-level screen the stored flags call for (terms, login or
    // the main frame).
    void setupViews();
    void openLoginView();
    void openWebView(const QUrl& url, const QString& redirectUri);
    // Signs the account out without changing the screen.
    void handleLogout();
    // The server's update question; a forced one ends the process.
    void showVersionAlert(const QString& text, const QString& downloadLink, bool forced);
    // Executes a link command ("tel:", "sip:", "callto:", "vaveziz:").
    void vavezIZClineProtocol(const QString& text);
    // A link the first instance was started with, run once the window is up.
    void setPendingLink(const QString& text);
    QString pendingLink() const { return m_pendingLink; }

private:
    Logger* m_logger = nullptr;
    SettingData* m_settingData = nullptr;
    QSettings* m_defaultIni = nullptr;
    QStackedWidget* m_stack = nullptr;
    QString m_pendingLink;
};
