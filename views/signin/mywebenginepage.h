#pragma once
#include <QWebEnginePage>

// The page of the account server's detail views: every console message of
// its scripts goes to the debug output, and one that says the request was not
// authorised is reported, so the view can renew the login and load again.
class MyWebEnginePage : public QWebEnginePage
{
    Q_OBJECT
public:
    explicit MyWebEnginePage(QObject* parent = nullptr);

Q_SIGNALS:
    void signal_unauthorized();

protected:
    void javaScriptConsoleMessage(QWebEnginePage::JavaScriptConsoleMessageLevel level, const QString& message,
                                  int lineNumber, const QString& sourceID) override;
};
