/*
 * Fills the about screen's version texts from the build's app version and the linphone library,
 * and shows the configured server address only when it differs from the production host.
 */
#include "views/presence/aboutview.h"

#include "app/mainwindow.h"
#include "app/utility.h"
#include "settings/settingdata.h"

#include <linphone/core.h>

AboutView::AboutView(QQuickWidget* parent, SettingData* settings) : ScreenController(parent)
{
    m_settingData = settings ? settings : MainWindow::settingStore();
    setMinimumSize(270, 480);
    resize(270, 480);
    loadScreen("aboutView.qml");
    viewWillAppear();
}

void AboutView::viewWillAppear()
{
    // Without a loaded QML root there is nothing to set; the constructor calls this right after
    // loadScreen.
    if (!rootObject())
        return;
    setRootProperty("str_version", QStringLiteral("アプリバージョン %1").arg(QStringLiteral(VAVEZIZ_APP_VERSION)));
    const char* version = linphone_core_get_version();
    setRootProperty("linphone_version", version ? QString::fromUtf8(version) : QString());
    const QString server = m_settingData ? m_settingData->get_accounts().value("ai_server_addr") : QString();
    if (server != Utility::productionServerHost()) {
        setRootProperty("showServerFlag", true);
        setRootProperty("serveraddr", server);
    } else {
        setRootProperty("showServerFlag", false);
    }
}
