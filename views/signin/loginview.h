#pragma once
#include "app/screencontroller.h"
#include "views/signin/serverlistmodel.h"

#include <QDateTime>
#include <QList>
#include <QMap>
#include <QString>

#include <functional>

class SettingData;

// The login screen: e-mail and password, or single sign-on with Apple, Google
// or Microsoft. It waits for the settings store's sign-in result; a success
// records the signed-in state and moves the main window on to the main frame.
// Thirty clicks on the logo within 16 seconds of a click on the title open
// the hidden server picker; a caption names the server whenever it is not
// the production one.
class LoginView : public ScreenController
{
    Q_OBJECT
public:
    explicit LoginView(QWidget* parent = nullptr);
    ~LoginView() override;

    void viewWillAppear() override;
    // Shows the server caption unless `address` is the production server.
    void checkShowServerInfo(QString address);

    // Time source of the server-picker click sequence; tests set their own.
    void setClock(std::function<QDateTime()> now) { m_now = std::move(now); }

    // The server picker: its rows, and the stored servers behind them.
    void updateListModel();
    void handle_add_server();
    void handle_delete_server(QString name, QString address);
    void handle_save_serverArray();
    // The servers listed when none are stored: production first.
    static QList<ServerModelInfo> presetServers();

public Q_SLOTS:
    void slot_loginbutton_click();
    void slot_applebutton_click();
    void slot_googlebutton_click();
    void slot_microsoftbutton_click();
    void slot_alert_cancel_click();
    void slot_logoLabel_click();
    void slot_logoImage_click();
    void slot_didselect_server(QString name, QString address);

    void slot_login_result(QMap<QString, QString> userInfo);
    void slot_login_cancel();

private:
    QString childText(const char* objectName) const;
    void setChildText(const char* objectName, const QString& text);
    // Hides the busy indicator and the single sign-on overlay.
    void clearWaitingUi();
    void loadServerArray();
    void setDeleteServerMode(bool on);

    SettingData* settings = nullptr; // the main window's; none in a bare test
    int m_waitingLoginResult = 0;     // 1 while a sign-in of this screen awaits its result
    QDateTime m_logoLabelClickTime;
    int m_logoClickCount = 0;
    std::function<QDateTime()> m_now;
    QList<ServerModelInfo> m_serverArray;
    ServerListModel* m_serverModel = nullptr;
    bool m_deleteServerMode = false;
};
