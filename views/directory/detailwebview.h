#pragma once
#include <QPoint>
#include <QString>
#include <QWidget>

class EmptyErrorView;
class MyWebEnginePage;
class QGridLayout;
class QWebEngineView;
class SettingData;
class ServiceHeaders;

// A page of the account server shown in the main frame's right pane, under an
// overlay that shows the loading and the load errors. The page is loaded with
// the service's request headers and the login cookie, only while signed in;
// an expired login is renewed silently and the page loaded once more.
// AddressDetailView and HistoryDetailView say which page.
class DetailWebView : public QWidget
{
    Q_OBJECT
public:
    ~DetailWebView() override;

    Q_INVOKABLE bool isDarkModeEnabled() const;

    QWebEngineView* webView() const { return m_webView; }
    MyWebEnginePage* webPage() const { return m_webPage; }
    EmptyErrorView* errorView() const { return m_errorView; }

public Q_SLOTS:
    void slot_update_ui_appearance(bool bDark);
    // The page's context menu: "Copy" alone, whatever lies under the pointer.
    void showCustomContextMenu(const QPoint& pos);
    // Loads the page of the entry shown last again.
    void slot_reload();
    void slot_handle_unauthorized();

protected:
    // `tag` names the view in the log ("AddressDetailView").
    DetailWebView(const QString& tag, SettingData* settings, QWidget* parent);

    // The address of the entry's page on `server` (host[:port]).
    virtual QString pageAddress(const QString& server) const = 0;
    // Opens the stored entry's page; `repeat` for the load after a renewal.
    void openPage(bool repeat);

private:
    void createWebEngineView();
    void newPage();
    void onLoadFinished(bool ok);
    void copyPageSelection();
    void handleLoadFailureText(const QString& text);
    void scheduleRenewal();
    void setOverlay(const char* name, const QVariant& value);

    QString m_tag;
    SettingData* m_settingData = nullptr;
    QGridLayout* m_gridLayout = nullptr;
    QWebEngineView* m_webView = nullptr;
    EmptyErrorView* m_errorView = nullptr;
    MyWebEnginePage* m_webPage = nullptr;
    ServiceHeaders* m_headers = nullptr;
    QString m_lastLoadedText;
    bool m_anyPageLoaded = false;  // m_lastLoadedText is a page's text
    bool m_recreatePage = false;
    bool m_isRepeat = false;       // the load under way follows a renewal
    quint64 m_loadSerial = 0;      // pages asked for so far
    quint64 m_renewalFor = 0;      // the load whose renewal and reload are awaited
    bool m_inLoadCall = false;     // a page is being asked for right now
};
