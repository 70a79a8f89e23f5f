/*
 * Turns the platform's file-open events that carry a URL into the main window's link commands.
 * setMainWindow also keeps closing the last window from quitting the application.
 */
#include "app/myapplication.h"

#include "app/linkcommand.h"
#include "app/mainwindow.h"
#include "app/utility.h"

#include <QFileOpenEvent>

MyApplication::MyApplication(int& argc, char** argv) : QApplication(argc, argv) {}

void MyApplication::setMainWindow(MainWindow* w)
{
    m_mainWindow = w;
    // Closing the main window only hides it; quitting is an explicit command.
    QGuiApplication::setQuitOnLastWindowClosed(false);
}

bool MyApplication::event(QEvent* e)
{
    if (e->type() == QEvent::FileOpen) {
        const QUrl url = static_cast<QFileOpenEvent*>(e)->url();
        if (!url.isEmpty()) {
            const QString text = url.toString();
            if (m_mainWindow) {
                MainWindow::log("[MyApplication]" + LinkCommand::forLog(text), 1);
                m_mainWindow->vavezIZClineProtocol(text);
            }
            // The event is consumed even before a window is set, so such a link is dropped.
            return true;
        }
    }
    return QApplication::event(e);
}
