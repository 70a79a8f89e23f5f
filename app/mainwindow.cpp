#include "app/mainwindow.h"

#include "app/logger.h"
#include "app/platform.h"
#include "settings/settingdata.h"

#include <QAtomicPointer>
#include <QLabel>
#include <QSettings>
#include <QStackedWidget>
#include <QWebEngineUrlScheme>

MainWindow* MainWindow::g_pMainWindow = nullptr;

namespace {
QAtomicPointer<Logger> s_logger;
}

void MainWindow::setLogger(Logger* logger)
{
    s_logger.storeRelease(logger);
}

void MainWindow::log(const QString& text, int level)
{
    if (Logger* l = s_logger.loadAcquire())
        l->log(text, level);
}

void MainWindow::log(const QMap<QString, QString>& map, int level)
{
    if (Logger* l = s_logger.loadAcquire())
        l->log(map, level);
}

void MainWindow::declareUrlSchemes()
{
    QWebEngineUrlScheme scheme("dezuzo");
    scheme.setSyntax(QWebEngineUrlScheme::Syntax::Host);
    scheme.setFlags(QWebEngineUrlScheme::SecureScheme);
    QWebEngineUrlScheme::registerScheme(scheme);
}

MainWindow::MainWindow(Logger* logger, QWidget* parent) : QMainWindow(parent), m_logger(logger)
{
    g_pMainWindow = this;
    if (logger)
        setLogger(logger);
    init_data();
    m_stack = new QStackedWidget(this);
    setCentralWidget(m_stack);
    m_stack->addWidget(new QLabel(tr("VavezIZ")));
    setWindowTitle(tr("VavezIZ"));
    resize(270, 480);
}

MainWindow::~MainWindow()
{
    if (g_pMainWindow == this)
        g_pMainWindow = nullptr;
}

void MainWindow::init_data()
{
    m_defaultIni = new QSettings(Platform::localDataLocation() + "/default.ini", QSettings::IniFormat, this);
    Platform::ensureDataDirs();
    m_settingData = new SettingData(this);
    QMap<QString, QString> accounts = m_settingData->get_accounts();
    if (accounts.value("ai_server_addr").isEmpty())
        accounts["ai_server_addr"] = QStringLiteral(VAVEZIZ_PRODUCTION_HOST);
    m_settingData->save_accounts(accounts);
}

void MainWindow::vavezIZClineProtocol(const QString& text)
{
    log("[MainWindow] vavezIZClineProtocol:" + text, 1);
}

void MainWindow::setPendingLink(const QString& text)
{
    m_pendingLink = text;
    log("[main] link at start:" + text, 1);
}

// Screens arrive with the main window's screen stack; until then these keep
// the callers' contract (no result, nothing reported).
void MainWindow::setupViews() {}
void MainWindow::openLoginView() {}
void MainWindow::openWebView(const QUrl&, const QString&) {}
void MainWindow::handleLogout() {}
void MainWindow::showVersionAlert(const QString&, const QString&, bool) {}
