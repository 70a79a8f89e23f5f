// Single sign-on with Google, Microsoft and Apple. The provider flows are not
// in this build yet: a sign-in through them is refused, and the renewal of
// such a sign-in ends at once and leaves the account as it is.

#include "settings/settingdata.h"

#include "app/mainwindow.h"

void SettingData::onGoogleSignin()
{
    signOnUnavailable("Google");
}

void SettingData::onMicrosoftSignin()
{
    signOnUnavailable("Microsoft");
}

void SettingData::onAppleSignin()
{
    signOnUnavailable("Apple");
}

void SettingData::signOnUnavailable(const QString& provider)
{
    MainWindow::log("[SettingData] sign-in with " + provider + " is not available", 1);
    if (m_isRefreshing)
        finishRenewal(m_renewal);
    else
        emit signal_login_result(loginResult(provider, false, "Provider not support"));
}
