#include "views/directory/detailwebview.h"

#include "app/mainwindow.h"
#include "app/utility.h"
#include "settings/settingdata.h"
#include "views/directory/emptyerrorview.h"
#include "views/signin/mywebenginepage.h"

#include <QDebug>
#include <QGridLayout>
#include <QJsonObject>
#include <QMenu>
#include <QPointer>
#include <QQuickItem>
#include <QTimer>
#include <QWebEngineCookieStore>
#include <QWebEngineHttpRequest>
#include <QWebEngineProfile>
#include <QWebEngineUrlRequestInterceptor>
#include <QWebEngineView>

namespace {
const QString kNoNetwork =
    QStringLiteral("ネットワーク接続がありません。\nWIFI またはネットワークがオンになっているかどうかを確認してください。");
const QString kUnreachable = QStringLiteral("This site can\u2019t be reached");
} // namespace

// Puts the service's headers and the login cookie on the page's navigations
// to the configured account server over https, and on no other request: a
// link or a redirect to another address never carries them.
class ServiceHeaders : public QWebEngineUrlRequestInterceptor
{
public:
    using QWebEngineUrlRequestInterceptor::QWebEngineUrlRequestInterceptor;

    void interceptRequest(QWebEngineUrlRequestInfo& info) override
    {
        if (info.resourceType() != QWebEngineUrlRequestInfo::ResourceTypeMainFrame)
            return;
        const QUrl url = info.requestUrl();
        const QString scheme = url.scheme();
        if (scheme != QLatin1String("https") && scheme != QLatin1String("http"))
            return;
        if (SettingData::isAccountServer(url, server)) {
            info.setHttpHeader("Authorization", SettingData::basicCredential());
            info.setHttpHeader("Cookie", cookie);
            info.setHttpHeader("theme", theme);
            info.setHttpHeader("Origin", server.toUtf8());
            return;
        }
        if (url == freshLoad) {
            freshLoad.clear();
            return;
        }
        // A redirect away from the server would keep the headers of the
        // request it follows, and they cannot be taken off: it is stopped,
        // and the address loaded afresh without them (a few times per entry,
        // so pages that send each other on cannot loop).
        info.block(true);
        if (info.requestMethod() == "GET" && onLeave && freshLoads < kMaxFreshLoads) {
            ++freshLoads;
            freshLoad = url;
            onLeave(url);
        }
    }

    static constexpr int kMaxFreshLoads = 5;
    QUrl freshLoad;
    int freshLoads = 0; // since the entry's page was asked for
    std::function<void(const QUrl&)> onLeave;

    QString server;
    QByteArray cookie;
    QByteArray theme;
};

DetailWebView::DetailWebView(const QString& tag, SettingData* settings, QWidget* parent)
    : QWidget(parent), m_tag(tag)
{
    m_settingData = settings ? settings : MainWindow::settingStore();
    m_headers = new ServiceHeaders(this);
    m_headers->onLeave = [this](const QUrl& url) {
        QMetaObject::invokeMethod(
            this, [this, url] { m_webView->load(url); }, Qt::QueuedConnection);
    };
    m_gridLayout = new QGridLayout(this);
    m_gridLayout->setContentsMargins(0, 0, 0, 0);
    m_gridLayout->setSpacing(0);
    createWebEngineView();
    m_gridLayout->addWidget(m_webView, 0, 0);
    m_errorView = new EmptyErrorView;
    m_gridLayout->addWidget(m_errorView, 0, 0);
    if (MainWindow::g_pMainWindow)
        connect(MainWindow::g_pMainWindow, SIGNAL(signal_update_ui_appearance(bool)), this,
                SLOT(slot_update_ui_appearance(bool)));
    connect(m_errorView, SIGNAL(signal_reload()), this, SLOT(slot_reload()));
}

DetailWebView::~DetailWebView()
{
    delete m_webPage;
    m_webPage = nullptr;
    delete m_webView;
    m_webView = nullptr;
    delete m_errorView;
    m_errorView = nullptr;
}

bool DetailWebView::isDarkModeEnabled() const
{
    return MainWindow::IsInDarkTheme();
}

void DetailWebView::createWebEngineView()
{
    m_webView = new QWebEngineView(this);
    m_webView->setContextMenuPolicy(Qt::CustomContextMenu);
    connect(m_webView, &QWidget::customContextMenuRequested, this, &DetailWebView::showCustomContextMenu);
    newPage();
    m_webView->setMinimumSize(270, 480);
    m_webView->resize(270, 480);
    // The account server tells the client by its user agent; both detail
    // views share the profile, which carries the mark once.
    QWebEngineProfile* profile = m_webPage->profile();
    const QString mark = QStringLiteral(" Identifier:") + Utility::generateMachineIdentifier();
    if (!profile->httpUserAgent().contains(mark))
        profile->setHttpUserAgent(profile->httpUserAgent() + mark + " " +
                                  QString::fromLatin1(SettingData::userAgent()));
    connect(m_webView, &QWebEngineView::loadFinished, this, &DetailWebView::onLoadFinished);
}

void DetailWebView::newPage()
{
    m_webPage = new MyWebEnginePage(m_webView);
    m_webPage->setUrlRequestInterceptor(m_headers);
    m_webView->setPage(m_webPage);
    connect(m_webPage, &MyWebEnginePage::signal_unauthorized, this, &DetailWebView::slot_handle_unauthorized);
}

void DetailWebView::setOverlay(const char* name, const QVariant& value)
{
    if (QQuickItem* root = m_errorView->rootObject())
        root->setProperty(name, value);
}

void DetailWebView::openPage(bool repeat)
{
    m_webPage->profile()->cookieStore()->deleteAllCookies();
    if (m_recreatePage) {
        delete m_webPage;
        newPage();
        m_recreatePage = false;
    }
    m_isRepeat = repeat;
    ++m_loadSerial;
    setOverlay("err_string", QString());
    m_errorView->show();
    if (!m_settingData)
        return;
    const QMap<QString, QString> accounts = m_settingData->get_accounts();
    if (accounts.value("ai_account_login") != QLatin1String("true"))
        return;
    const QString server = accounts.value("ai_server_addr");
    const QString address = pageAddress(server);
    m_headers->server = server;
    m_headers->cookie = accounts.value("ai_cookie").toUtf8();
    m_headers->theme = MainWindow::IsInDarkTheme() ? "dark" : "light";
    m_headers->freshLoads = 0;
    setOverlay("showprogressBar", true);
    m_inLoadCall = true;
    m_webView->load(QWebEngineHttpRequest(QUrl(address, QUrl::TolerantMode)));
    m_inLoadCall = false;
}

void DetailWebView::onLoadFinished(bool ok)
{
    // A load cut short by a newer one (the user chose another entry, or the
    // page went on elsewhere) has no outcome to show: the newer one will.
    if (!ok && (m_inLoadCall || m_webPage->isLoading()))
        return;
    setOverlay("showprogressBar", false);
    QPointer<DetailWebView> self(this);
    const quint64 serial = m_loadSerial;
    if (ok) {
        m_webPage->toPlainText([self](const QString& text) {
            if (self) {
                self->m_lastLoadedText = text;
                self->m_anyPageLoaded = true;
            }
        });
        // Unless another entry's page has been asked for meanwhile.
        QTimer::singleShot(200, this, [this, serial] {
            if (serial == m_loadSerial)
                m_errorView->hide();
        });
        m_recreatePage = true;
        return;
    }
    // The text comes later; by then another entry may have been asked for.
    m_webPage->toPlainText([self, serial](const QString& text) {
        if (self && serial == self->m_loadSerial)
            self->handleLoadFailureText(text);
    });
}

void DetailWebView::handleLoadFailureText(const QString& text)
{
    // The page still shows what loaded last: nothing to tell. Before any page
    // has loaded, a failure that leaves the view blank (an empty answer) is
    // still a failure the user must see.
    if (m_anyPageLoaded && text == m_lastLoadedText)
        return;
    if (text.contains(kUnreachable)) {
        setOverlay("err_string", kNoNetwork);
        m_errorView->show();
        return;
    }
    const QJsonObject reply = SettingData::ObjectFromString(text);
    const QJsonValue success = reply.value("success");
    const bool refused = (success.isBool() && !success.toBool()) || success.toString() == QLatin1String("false");
    // One renewal per page asked for: refused again after it, the load has failed.
    if (!reply.isEmpty() && refused && reply.value("message").toString() == QLatin1String("Unauthenticated") &&
        !m_isRepeat) {
        MainWindow::log("[" + m_tag + "] the cookie is expired", 1);
        scheduleRenewal();
        return;
    }
    setOverlay("err_string", EmptyErrorView::loadErrorText());
    m_errorView->show();
}

void DetailWebView::slot_handle_unauthorized()
{
    if (!m_isRepeat)
        scheduleRenewal();
}

// A silent re-login, unless one runs already or a newer cookie is stored, and
// the page loaded again once it has ended, with the cookie it stored. The
// reload belongs to the load that asked for it: after another entry was
// chosen meanwhile there is nothing to reload.
void DetailWebView::scheduleRenewal()
{
    const quint64 load = m_loadSerial;
    if (!m_settingData || m_renewalFor == load)
        return;
    m_renewalFor = load;
    m_settingData->afterExpiredLogin(m_headers->cookie, this, [this, load] {
        if (load == m_loadSerial)
            openPage(true);
    });
}

void DetailWebView::slot_reload()
{
    openPage(false);
}

void DetailWebView::slot_update_ui_appearance(bool bDark)
{
    if (m_webView)
        m_webPage->runJavaScript(bDark ? QStringLiteral("document.querySelector('body').dataset.theme = 'dark';")
                                       : QStringLiteral("document.querySelector('body').dataset.theme = 'light';"));
}

void DetailWebView::showCustomContextMenu(const QPoint& pos)
{
    QMenu menu;
    auto* copy = new QAction(tr("Copy"), &menu);
    connect(copy, &QAction::triggered, this, &DetailWebView::copyPageSelection);
    menu.addAction(copy);
    menu.exec(m_webView->mapToGlobal(pos));
}

void DetailWebView::copyPageSelection()
{
    m_webView->triggerPageAction(QWebEnginePage::Copy);
}
