#pragma once
#include <QWebEngineUrlSchemeHandler>

// The client's own web scheme "dezuzo": a page of the account server loads
// dezuzo://reload_contacts?id=42 (or reload_history, reload_all) to have the
// client's lists fetched again. Every request ends at once without data, so
// the page that made it stays as it was.
class DezuzoSchemeHandler : public QWebEngineUrlSchemeHandler
{
    Q_OBJECT
public:
    explicit DezuzoSchemeHandler(QObject* parent = nullptr);

    void requestStarted(QWebEngineUrlRequestJob* job) override;

    // Puts the main window's handler on the default profile, unless it is
    // there already. Called as the first page of that profile is made: the
    // profile starts the web engine, which a client at rest does without.
    static void installOnDefaultProfile();
};
