/*
 * Hosts the web sign-in QML screen and bridges it to C++. URLs go out through
 * signal_update_weburl, which the constructor ties to the QML function updateWebUrl, and QML
 * reports back through the slots. On the callback page, the text between code tags is passed to
 * the settings store's handleAppleSignin. Cancel blanks the page and tells the store after a short
 * delay. Only the sizes of the page and the code reach the debug output.
 */
#include "views/signin/webview.h"

#include "app/mainwindow.h"
#include "app/utility.h"
#include "settings/settingdata.h"

#include <QDebug>
#include <QQuickItem>
#include <QTimer>

WebView::WebView(QWidget* parent) : ScreenController(parent)
{
    loadScreen("webView.qml");
    if (QQuickItem* root = rootObject()) {
        if (QObject* catcher = root->findChild<QObject*>("rightClickCatcher"))
            catcher->setProperty("acceptedButtons", int(Qt::RightButton));
    }
    connect(this, &WebView::signal_update_weburl, this, [this](const QUrl& url) {
        if (QQuickItem* root = rootObject())
            QMetaObject::invokeMethod(root, "updateWebUrl", Q_ARG(QVariant, QVariant(url)));
    });
    if (MainWindow* window = MainWindow::g_pMainWindow) {
        window->setMinimumSize(400, 600);
        window->resize(400, 600);
    }
}

void WebView::SetupUrl(QUrl url)
{
    emit signal_update_weburl(url);
}

void WebView::setupRedirectURI(QString uri)
{
    if (setRootProperty("redirectURI", uri))
        MainWindow::log("[WebView] setProperty redirectURI : " + Utility::logSafe(uri), 1);
}

void WebView::slot_log_from_qml(QString message)
{
    MainWindow::log("[WebView] logFromQML : " + Utility::logSafe(message), 1);
}

QString WebView::codeFromPage(const QString& html, bool* found)
{
    // The pattern is non-greedy and has no DotMatchesEverything, so it takes the first code
    // element on a single line; "<code>ab</code><code>c</code>" gives "ab".
    static const QRegularExpression pattern("<code>(.*?)</code>");
    const QRegularExpressionMatch match = pattern.match(html);
    if (found)
        *found = match.hasMatch();
    return match.hasMatch() ? match.captured(1) : QString();
}

void WebView::slot_handle_redirecturl(QUrl url, QString content)
{
    // The page holds the authorisation code: only its size is written down.
    qDebug().noquote() << "HandleRedirectUrl:" << Utility::logSafe(url.toString(QUrl::RemoveQuery))
                       << "content:" << content.size() << "characters";
    MainWindow::log("[WebView] slot_handle_redirecturl", 1);
    bool found = false;
    const QString code = codeFromPage(content, &found);
    if (found)
        qDebug().noquote() << "code: " << code.size() << "characters";
    else
        qDebug() << "Pattern not found in the input string.";
    if (SettingData* settings = MainWindow::settingStore())
        settings->handleAppleSignin(code);
}

void WebView::slot_cancel_click()
{
    emit signal_update_weburl(QUrl());
    // The store is told 200 ms after the empty URL has been sent to QML, and the lambda looks the
    // store up again at that moment, skipping the call if there is none.
    QTimer::singleShot(200, this, [] {
        if (SettingData* settings = MainWindow::settingStore())
            settings->handleAppleSigninCancel();
    });
}
