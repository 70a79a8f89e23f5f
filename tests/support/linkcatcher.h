#pragma once
// Stands in for the desktop's link handler (QDesktopServices::setUrlHandler),
// recording the links the client hands over instead of opening them.

#include <QList>
#include <QObject>
#include <QUrl>

class LinkCatcher : public QObject
{
    Q_OBJECT
public:
    QList<QUrl> opened;
public Q_SLOTS:
    void open(const QUrl& url) { opened << url; }
};
