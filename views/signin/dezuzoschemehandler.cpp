#include "views/signin/dezuzoschemehandler.h"

#include "app/mainwindow.h"
#include "app/utility.h"

#include <QUrl>
#include <QUrlQuery>
#include <QWebEngineProfile>
#include <QWebEngineUrlRequestJob>

namespace {
// The "id" item of the query in base 10; -1 when it is missing or no int.
int contactId(const QUrl& url)
{
    bool ok = false;
    const int id = QUrlQuery(url).queryItemValue(QStringLiteral("id"), QUrl::FullyDecoded).toInt(&ok, 10);
    return ok ? id : -1;
}

void reloadContacts(MainWindow* window, const QUrl& url)
{
    const int id = contactId(url);
    emit window->signal_reload_contacts(id, id == -1);
}
} // namespace

DezuzoSchemeHandler::DezuzoSchemeHandler(QObject* parent) : QWebEngineUrlSchemeHandler(parent) {}

void DezuzoSchemeHandler::installOnDefaultProfile()
{
    MainWindow* window = MainWindow::g_pMainWindow;
    auto* handler = window ? window->findChild<DezuzoSchemeHandler*>(QString(), Qt::FindDirectChildrenOnly) : nullptr;
    if (!handler)
        return;
    QWebEngineProfile* profile = QWebEngineProfile::defaultProfile();
    if (profile->urlSchemeHandler("dezuzo") == handler)
        return;
    // A handler of an earlier main window gives way.
    profile->removeUrlScheme("dezuzo");
    profile->installUrlSchemeHandler("dezuzo", handler);
}

void DezuzoSchemeHandler::requestStarted(QWebEngineUrlRequestJob* job)
{
    const QUrl url = job->requestUrl();
    // Chromium hands the host over in small letters whatever the page wrote.
    const QString command = url.host(QUrl::FullyDecoded).toLower();
    MainWindow::log("[DezuzoSchemeHandler] " + Utility::logSafe(url.toString()), 1);
    MainWindow* window = MainWindow::g_pMainWindow;
    if (!window) {
        // Nothing to reload before the main window exists.
    } else if (command == QLatin1String("reload_history")) {
        emit window->signal_reload_history();
    } else if (command == QLatin1String("reload_contacts")) {
        reloadContacts(window, url);
    } else if (command == QLatin1String("reload_all")) {
        const int page = window->getCureMainPage();
        if (page == 1)
            emit window->signal_reload_history();
        else if (page == 0)
            reloadContacts(window, url);
    } else {
        MainWindow::log("[DezuzoSchemeHandler] unknown command ignored: " + Utility::logSafe(command), 1);
    }
    job->fail(QWebEngineUrlRequestJob::NoError);
}
