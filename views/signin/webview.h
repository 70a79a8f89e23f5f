#pragma once
#include "app/screencontroller.h"

#include <QRegularExpression>
#include <QString>
#include <QUrl>

// The Apple sign-in page: Apple's pages in an embedded web view. When the
// view arrives at the account server's callback page it reads the code the
// page prints between code tags and hands it to the settings store.
class WebView : public ScreenController
{
    Q_OBJECT
public:
    explicit WebView(QWidget* parent = nullptr);

    void SetupUrl(QUrl url);
    void setupRedirectURI(QString uri);

    // The code inside the first <code> element of a page, "" without one.
    static QString codeFromPage(const QString& html, bool* found = nullptr);

Q_SIGNALS:
    void signal_update_weburl(QUrl newUrl);

public Q_SLOTS:
    void slot_log_from_qml(QString message);
    void slot_handle_redirecturl(QUrl url, QString content);
    void slot_cancel_click();
};
