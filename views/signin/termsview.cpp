/*
 * Shows the terms-of-use QML screen at 270 by 480 and handles its two buttons. Agreeing stores
 * Terms_Alert as "true" and asks the main window to rebuild its views, while disagreeing only
 * shows an information box.
 */
#include "views/signin/termsview.h"

#include "app/mainwindow.h"
#include "settings/settingdata.h"
#include "app/screenmessage.h"

TermsView::TermsView(QWidget* parent) : ScreenController(parent)
{
    settings = MainWindow::settingStore();
    setMinimumSize(270, 480);
    resize(270, 480);
    loadScreen("termsView.qml");
}

void TermsView::SetButtons(bool hasButtons)
{
    setRootProperty("hasButtons", hasButtons);
}

void TermsView::slot_agressbutton_click()
{
    if (settings) {
        // The whole accounts map is read, changed and saved back, so its other entries are kept.
        QMap<QString, QString> accounts = settings->get_accounts();
        accounts["Terms_Alert"] = "true";
        settings->save_accounts(accounts);
    }
    if (MainWindow::g_pMainWindow)
        MainWindow::g_pMainWindow->setupViews();
}

void TermsView::slot_disagressbutton_click()
{
    ScreenMessage::show(QMessageBox::Information, QStringLiteral("確認"),
                        QStringLiteral("同意いただけない場合は、アプリをご利用いただけません。"));
}
