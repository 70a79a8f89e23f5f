/*
 * Base for every screen widget. The constructor installs the font substitution and subscribes to
 * the main window's appearance broadcast. A subclass then calls loadScreen to publish itself and
 * load its QML. After that, viewWillAppear and each broadcast write the root property darkMode.
 */
#include "app/screencontroller.h"

#include "app/mainwindow.h"
#include "app/screenfont.h"

#include <QQmlContext>
#include <QQmlError>
#include <QQuickItem>

ScreenController::ScreenController(QWidget* parent) : QQuickWidget(parent)
{
    // Before the screen's QML asks for its font.
    ScreenFont::install();
    // Without a main window no broadcast arrives, and darkMode changes only through
    // viewWillAppear.
    if (MainWindow::g_pMainWindow)
        connect(MainWindow::g_pMainWindow, SIGNAL(signal_update_ui_appearance(bool)), this,
                SLOT(slot_update_ui_appearance(bool)));
}

bool ScreenController::isDarkModeEnabled() const
{
    return MainWindow::IsInDarkTheme();
}

void ScreenController::viewWillAppear()
{
    setRootProperty("darkMode", isDarkModeEnabled());
}

void ScreenController::slot_update_ui_appearance(bool bDark)
{
    setRootProperty("darkMode", bDark);
}

void ScreenController::loadScreen(const QString& file, const QString& contextName)
{
    // metaObject() names the class being constructed, so StandInView publishes itself as
    // mStandInView.
    const QString name = contextName.isEmpty() ? "m" + QString::fromLatin1(metaObject()->className()) : contextName;
    if (rootContext())
        rootContext()->setContextProperty(name, this);
    setResizeMode(QQuickWidget::SizeRootObjectToView);
    setSource(QUrl("qrc:" + file));
    // Load errors are logged at level 2 under the context name and are not otherwise reported.
    for (const QQmlError& e : errors())
        MainWindow::log("[" + name + "] " + e.toString(), 2);
}

bool ScreenController::setRootProperty(const char* name, const QVariant& value)
{
    QQuickItem* root = rootObject();
    if (!root)
        return false;
    root->setProperty(name, value);
    return true;
}
