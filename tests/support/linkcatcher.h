#pragma once
// Stands in for the desktop's link handler while it lives: every link the
// client hands over (web, file or its own scheme) is recorded instead of
// opened, so no test ever starts the real browser.

#include <QDesktopServices>
#include <QList>
#include <QObject>
#include <QUrl>

class LinkCatcher : public QObject
{
    Q_OBJECT
public:
    LinkCatcher()
    {
        for (const char* scheme : kSchemes)
            QDesktopServices::setUrlHandler(scheme, this, "open");
    }
    ~LinkCatcher() override
    {
        for (const char* scheme : kSchemes)
            QDesktopServices::unsetUrlHandler(scheme);
    }

    QList<QUrl> opened;

public Q_SLOTS:
    void open(const QUrl& url) { opened << url; }

private:
    static constexpr const char* kSchemes[] = {"http", "https", "file", "vaveziz"};
};
