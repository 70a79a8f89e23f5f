/*
 * Runs the sign-in screen and its hidden server picker. Each sign-in button sets
 * m_waitingLoginResult to 1 and starts the matching request on the settings store.
 * slot_login_result and slot_login_cancel act only while that flag is set, and clear it first, so
 * a result that comes after a cancel is dropped. The server list lives in m_serverArray,
 * updateListModel mirrors it into the QML model with command rows at the end, and
 * handle_save_serverArray writes it into the accounts map as numbered keys.
 */
#include "views/signin/loginview.h"

#include "app/mainwindow.h"
#include "app/utility.h"
#include "settings/settingdata.h"
#include "sip/sipphone.h"
#include "views/signin/addserverdialog.h"
#include "app/screenmessage.h"

#include <QDebug>
#include <QQmlContext>
#include <QQuickItem>

namespace {
// Both limits belong to slot_logoImage_click. The picker opens on the 30th logo click counted
// while fewer than 16 seconds have passed since the last title click.
const int kPickerWindowSecs = 16;
const int kPickerClicks = 30;
// Picked rows are told apart from servers by name alone, so a stored server with one of these
// names acts as that command when picked.
const QString kAddRow = QStringLiteral("サーバーの追加");
const QString kDeleteRow = QStringLiteral("サーバーの削除");
const QString kCancelRow = QStringLiteral("キャンセル");
} // namespace

LoginView::LoginView(QWidget* parent) : ScreenController(parent)
{
    // The start time lies far in the past, so logo clicks count for nothing until the title has
    // been clicked once.
    m_logoLabelClickTime = QDateTime::fromString("1974-01-01T12:00:00", "yyyy-MM-ddTHH:mm:ss");
    // This is the default clock; setClock replaces it.
    m_now = [] { return QDateTime::currentDateTime(); };
    settings = MainWindow::settingStore();
    m_serverModel = new ServerListModel(this);
    // The model goes on the context before the QML loads, so the list binding finds it from the
    // start.
    if (rootContext())
        rootContext()->setContextProperty("myServerList", m_serverModel);
    loadScreen("loginView.qml");
    loadServerArray();
    updateListModel();
    if (settings) {
        connect(settings, SIGNAL(signal_login_result(QMap<QString,QString>)), this,
                SLOT(slot_login_result(QMap<QString,QString>)));
        connect(settings, SIGNAL(signal_login_cancel()), this, SLOT(slot_login_cancel()));
    }
}

LoginView::~LoginView()
{
    // The QML still shows the model until the widget is gone: detach it first.
    if (rootContext())
        rootContext()->setContextProperty("myServerList", nullptr);
    // The model is deleted only after the context lets go of it. The list is then saved on every
    // destruction, which is the orderly exit loadServerArray waits for.
    delete m_serverModel;
    m_serverModel = nullptr;
    handle_save_serverArray();
    qDebug() << "~LoginView() end";
}

// This returns an empty text when the root or the named child is missing, so the required-field
// checks treat a missing field as empty.
QString LoginView::childText(const char* objectName) const
{
    QQuickItem* root = rootObject();
    QObject* child = root ? root->findChild<QObject*>(QLatin1String(objectName)) : nullptr;
    return child ? child->property("text").toString() : QString();
}

void LoginView::setChildText(const char* objectName, const QString& text)
{
    QQuickItem* root = rootObject();
    if (QObject* child = root ? root->findChild<QObject*>(QLatin1String(objectName)) : nullptr)
        child->setProperty("text", text);
}

void LoginView::clearWaitingUi()
{
    setRootProperty("showprogressBar", false);
    setRootProperty("showAlert", false);
}

void LoginView::viewWillAppear()
{
    if (!rootObject())
        return;
    ScreenController::viewWillAppear();
    const QMap<QString, QString> accounts = settings ? settings->get_accounts() : QMap<QString, QString>();
    // Only a manual sign-in refills the e-mail and blanks the password. For other types both
    // fields keep what they hold.
    if (accounts.value("ai_signin_type") == QLatin1String("Manual")) {
        setChildText("emailText", accounts.value("ai_account_email"));
        setChildText("pwText", QString());
    }
    updateListModel();
    checkShowServerInfo(accounts.value("ai_server_addr"));
}

void LoginView::checkShowServerInfo(QString address)
{
    if (!rootObject())
        return;
    if (address == Utility::productionServerHost()) {
        setRootProperty("showServerFlag", false);
    } else {
        setRootProperty("showServerFlag", true);
        setRootProperty("serveraddr", address);
    }
}

void LoginView::slot_loginbutton_click()
{
    QQuickItem* root = rootObject();
    if (!root)
        return;
    // A password sign-in is already on its way.
    if (root->property("showprogressBar").toBool())
        return;
    const QString email = childText("emailText");
    const QString password = childText("pwText");
    // E-mail is checked before the password, so only one warning shows per click.
    if (email.isEmpty()) {
        ScreenMessage::show(QMessageBox::Warning, QStringLiteral("エラー"),
                            QStringLiteral("メールは必須項目です") + QString(10, ' '));
        return;
    }
    if (password.isEmpty()) {
        ScreenMessage::show(QMessageBox::Warning, QStringLiteral("エラー"),
                            QStringLiteral("パスワードは必須項目です") + QString(8, ' '));
        return;
    }
    // The typed credentials are written into the store before the request starts.
    if (settings) {
        QMap<QString, QString> accounts = settings->get_accounts();
        accounts["ai_account_email"] = email;
        accounts["ai_account_password"] = password;
        settings->save_accounts(accounts);
    }
    setRootProperty("showprogressBar", true);
    m_waitingLoginResult = 1;
    if (settings)
        settings->registerAccount(false);
}

void LoginView::slot_applebutton_click()
{
    // No overlay: the Apple page takes the main window's screen.
    m_waitingLoginResult = 1;
    if (settings)
        settings->onAppleSignin();
}

void LoginView::slot_googlebutton_click()
{
    m_waitingLoginResult = 1;
    // Google and Microsoft show the overlay whose cancel leads to slot_alert_cancel_click.
    setRootProperty("showAlert", true);
    if (settings)
        settings->onGoogleSignin();
}

void LoginView::slot_microsoftbutton_click()
{
    m_waitingLoginResult = 1;
    setRootProperty("showAlert", true);
    if (settings)
        settings->onMicrosoftSignin();
}

void LoginView::slot_alert_cancel_click()
{
    // The abandoned attempt ends here: its listener, its wait and whatever it
    // would still report.
    setRootProperty("showAlert", false);
    // With the flag at 0, a result that still arrives is ignored by slot_login_result.
    m_waitingLoginResult = 0;
    if (settings)
        settings->releaseoAuth2();
}

void LoginView::slot_login_result(QMap<QString, QString> userInfo)
{
    if (m_waitingLoginResult == 0)
        return;
    // The wait ends before the root check, so a result is consumed even when no screen is loaded.
    m_waitingLoginResult = 0;
    if (!rootObject())
        return;
    const QString message = userInfo.value("message");
    const QString type = userInfo.value("type");
    const QString success = userInfo.value("success");
    QMap<QString, QString> accounts = settings ? settings->get_accounts() : QMap<QString, QString>();
    MainWindow* window = MainWindow::g_pMainWindow;

    // Only the exact text "true" counts as success; any other or missing value takes the failure
    // path.
    if (success == QLatin1String("true")) {
        accounts["ai_account_login"] = "true";
        accounts["ai_signin_type"] = type;
        if (settings)
            settings->save_accounts(accounts);
        // The engine drops whatever it registered and registers this account.
        if (SipPhone* phone = SipPhone::instance())
            phone->set_redo_registration_task();
        clearWaitingUi();
        if (settings) {
            settings->fetchAddressContact_status = 0;
            settings->getOutlinePhoneNumber();
        }
        if (window) {
            // The main window rebuilds its views before it is raised and shown.
            window->setupViews();
            Utility::bringToFront(window);
            window->show();
        }
        return;
    }

    // A failure records the account as not signed in. An empty message leaves only the prefix in
    // the error box.
    accounts["ai_account_login"] = "false";
    if (settings)
        settings->save_accounts(accounts);
    clearWaitingUi();
    ScreenMessage::show(QMessageBox::Critical, QStringLiteral("エラー"),
                        QStringLiteral("ログインに失敗しました : ") + message);
    // The Apple page holds the window: bring this screen back.
    if (type == QLatin1String("Apple") && window)
        window->openLoginView();
}

void LoginView::slot_login_cancel()
{
    // A cancel with no wait pending is ignored, so it cannot hide another screen's indicator.
    if (m_waitingLoginResult == 0)
        return;
    m_waitingLoginResult = 0;
    clearWaitingUi();
}

void LoginView::slot_logoLabel_click()
{
    // A title click restarts the 16-second window and sets the count back to zero.
    m_logoLabelClickTime = m_now();
    m_logoClickCount = 0;
}

void LoginView::slot_logoImage_click()
{
    // 64-bit on purpose: the seconds since the initial 1974 time no longer fit
    // an int from 2042 on, and a wrapped value would count clicks that should not.
    const qint64 secs = m_logoLabelClickTime.secsTo(m_now());
    // Example: the title is clicked at t. Logo clicks before t+16s count, and the 30th (count 29
    // before the increment) opens the picker and resets the count. A click at 16 s or later resets
    // the count, and since the title time stays, every later logo click does too until the title
    // is clicked again.
    if (secs < kPickerWindowSecs) {
        if (m_logoClickCount++ >= kPickerClicks - 1) {
            m_logoClickCount = 0;
            setRootProperty("showServerSelect", true);
        }
    } else {
        m_logoClickCount = 0;
    }
}

QList<ServerModelInfo> LoginView::presetServers()
{
    return {{QStringLiteral("本番"), Utility::productionServerHost()},
            {QStringLiteral("社内"), QStringLiteral(VAVEZIZ_INHOUSE_HOST)},
            {QStringLiteral("dev"), QStringLiteral(VAVEZIZ_DEV1_HOST)},
            {QStringLiteral("dev2"), QStringLiteral(VAVEZIZ_DEV2_HOST)},
            {QStringLiteral("dev3"), QStringLiteral(VAVEZIZ_DEV3_HOST)}};
}

void LoginView::loadServerArray()
{
    const QMap<QString, QString> accounts = settings ? settings->get_accounts() : QMap<QString, QString>();
    bool ok = false;
    // A missing, non-numeric or zero count loads the presets. A count of 3 reads indexes 0 to 2,
    // and a missing key gives an empty name or address.
    const int count = accounts.value("server_array_count").toInt(&ok, 10);
    m_serverArray.clear();
    if (ok && count >= 1) {
        for (int i = 0; i < count; ++i) {
            m_serverArray.append({accounts.value(QStringLiteral("server_name_array_%1").arg(i)),
                                  accounts.value(QStringLiteral("server_address_array_%1").arg(i))});
        }
    } else {
        // Stored at the next add, delete or orderly exit.
        m_serverArray = presetServers();
    }
}

void LoginView::handle_save_serverArray()
{
    if (!settings)
        return;
    QMap<QString, QString> accounts = settings->get_accounts();
    accounts["server_array_count"] = QString::number(m_serverArray.size());
    // Keys left over from a longer earlier list stay in the map. Only the stored count limits what
    // loadServerArray reads.
    for (int i = 0; i < m_serverArray.size(); ++i) {
        accounts[QStringLiteral("server_name_array_%1").arg(i)] = m_serverArray.at(i).name;
        accounts[QStringLiteral("server_address_array_%1").arg(i)] = m_serverArray.at(i).address;
    }
    settings->save_accounts(accounts);
}

void LoginView::updateListModel()
{
    if (!m_serverModel)
        return;
    m_serverModel->clear();
    for (const ServerModelInfo& server : std::as_const(m_serverArray))
        m_serverModel->appendData(server);
    // In delete mode only the Cancel row follows the servers, so every other pick is a deletion.
    if (!m_deleteServerMode) {
        m_serverModel->appendData({kAddRow, QString()});
        m_serverModel->appendData({kDeleteRow, QString()});
    }
    m_serverModel->appendData({kCancelRow, QString()});
}

void LoginView::setDeleteServerMode(bool on)
{
    m_deleteServerMode = on;
    setRootProperty("deleteServerMode", on);
}

void LoginView::slot_didselect_server(QString name, QString address)
{
    MainWindow::log("[LoginView] change server to " + Utility::logSafe(name) + " address:" + Utility::logSafe(address), 1);
    // Command names are checked before delete mode, so Cancel in delete mode leaves that mode
    // instead of deleting.
    if (name == kCancelRow) {
        if (m_deleteServerMode) {
            setDeleteServerMode(false);
            updateListModel();
        } else {
            setRootProperty("showServerSelect", false);
        }
    } else if (name == kAddRow) {
        handle_add_server();
    } else if (name == kDeleteRow) {
        setDeleteServerMode(true);
        updateListModel();
    } else if (m_deleteServerMode) {
        handle_delete_server(name, address);
    } else {
        if (settings) {
            QMap<QString, QString> accounts = settings->get_accounts();
            accounts["ai_server_addr"] = address;
            settings->save_accounts(accounts);
        }
        setRootProperty("showServerSelect", false);
        // This shows what the store now holds rather than the argument, falling back to the
        // argument without a store.
        checkShowServerInfo(settings ? settings->get_accounts().value("ai_server_addr") : address);
    }
}

void LoginView::handle_add_server()
{
    // exec blocks until the dialog is accepted or rejected.
    AddServerDialog dialog(this);
    if (dialog.exec() != QDialog::Accepted)
        return;
    // Only the address is checked; the name is stored as typed and may be empty.
    const QString address = AddServerDialog::usableAddress(dialog.serverAddress());
    if (address.isEmpty()) {
        MainWindow::log("[LoginView] server address refused:" + Utility::logSafe(dialog.serverAddress()), 2);
        ScreenMessage::show(QMessageBox::Warning, QStringLiteral("エラー"),
                            QStringLiteral("サーバーアドレスが正しくありません : ") + dialog.serverAddress());
        return;
    }
    m_serverArray.append({dialog.serverName(), address});
    updateListModel();
    handle_save_serverArray();
}

void LoginView::handle_delete_server(QString name, QString address)
{
    // Every entry equal to the picked one goes, so duplicates are removed together.
    m_serverArray.removeAll(ServerModelInfo{name, address});
    // One deletion ends delete mode, and the list is rebuilt with its command rows and saved.
    setDeleteServerMode(false);
    updateListModel();
    handle_save_serverArray();
}
