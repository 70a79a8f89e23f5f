/*
 * Fills the settings screen from the stored account and the other settings, and turns its row
 * clicks into calls on the global main window. Each click handler does nothing when that window
 * pointer is null. The debug switch writes "debugModel" into the others map, and calls the phone
 * engine's set_core_log(false) only when the effective mode flips.
 */
#include "views/presence/settingview.h"

#include "app/mainwindow.h"
#include "settings/settingdata.h"
#include "sip/sipphone.h"

#include <QDebug>

SettingView::SettingView(QQuickWidget* parent, SettingData* settings) : ScreenController(parent)
{
    // A null `settings` falls back to the main window's store, and m_settingData may still end up
    // null; every later use checks it.
    m_settingData = settings ? settings : MainWindow::settingStore();
    setMinimumSize(270, 480);
    resize(270, 480);
    loadScreen("settingView.qml");
}

SettingView::~SettingView()
{
    qDebug() << "~SettingView() end";
}

void SettingView::viewWillAppear()
{
    if (!rootObject() || !m_settingData)
        return;
    const QMap<QString, QString> accounts = m_settingData->get_accounts();
    const QString type = accounts.value("ai_signin_type");
    // A "Manual" sign-in is shown under the Japanese label for an e-mail address. Other types,
    // including an empty one, are shown as stored.
    setRootProperty("loginType", type == QLatin1String("Manual") ? QStringLiteral("メールアドレス") : type);
    static const QMap<QString, QString> nameKeys = {{"Manual", "ai_account_email"},
                                                    {"Apple", "ai_apple_user_name"},
                                                    {"Google", "ai_google_user_name"},
                                                    {"Microsoft", "ai_microsoft_user_name"}};
    // An unknown or empty type leaves loginName as it was. For example, type "Google" shows the
    // value stored under ai_google_user_name.
    if (nameKeys.contains(type))
        setRootProperty("loginName", accounts.value(nameKeys.value(type)));
    // Only the exact text "1" turns the switch on, so a missing value shows debug mode off.
    setRootProperty("debugMode", m_settingData->get_others().value("debugModel") == QLatin1String("1"));
}

void SettingView::slot_account_click()
{
    if (MainWindow::g_pMainWindow)
        MainWindow::g_pMainWindow->change_2ndwindow_toEmpty();
}

void SettingView::slot_logoutbutton_click()
{
    if (!MainWindow::g_pMainWindow)
        return;
    MainWindow::g_pMainWindow->handleLogout();
    // setupViews runs after handleLogout so that it rebuilds the views from the state the logout
    // left.
    MainWindow::g_pMainWindow->setupViews();
}

void SettingView::slot_aboutbutton_click()
{
    if (MainWindow::g_pMainWindow)
        MainWindow::g_pMainWindow->change_2ndwindow_toAboutView();
}

void SettingView::slot_termsbutton_click()
{
    if (MainWindow::g_pMainWindow)
        MainWindow::g_pMainWindow->change_2ndwindow_toTermsView();
}

void SettingView::slot_mediasetting_click()
{
    if (MainWindow::g_pMainWindow)
        MainWindow::g_pMainWindow->change_2ndwindow_toAudioSettingView();
}

void SettingView::slot_debugbutton_click(bool cehcked)
{
    const QString value = cehcked ? QStringLiteral("1") : QStringLiteral("0");
    if (m_settingData) {
        QMap<QString, QString> others = m_settingData->get_others();
        const QString before = others.value("debugModel");
        // Nothing is saved or touched when the stored value already equals the new one, for
        // example a switch-off while "0" is stored.
        if (before != value) {
            others["debugModel"] = value;
            m_settingData->save_others(others);
            // Only "1" is debug mode: storing "0" where nothing was stored
            // leaves the mode as it was, and so must leave the log files.
            const bool modeChanged = (before == QLatin1String("1")) != cehcked;
            SipPhone* phone = SipPhone::instance();
            // Example: nothing stored and the switch turned off. "0" differs from the empty value
            // and is saved, but (false) != false is false, so the log is left alone.
            if (modeChanged && phone)
                phone->set_core_log(false);
        }
    }
    // The right pane is emptied whether or not a store was there.
    if (MainWindow::g_pMainWindow)
        MainWindow::g_pMainWindow->change_2ndwindow_toEmpty();
}
