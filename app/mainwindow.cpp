#include "app/mainwindow.h"

#include "app/linkcommand.h"
#include "app/logger.h"
#include "app/platform.h"
#include "app/screenmessage.h"
#include "app/utility.h"
#include "app/topscreens.h"
#include "settings/settingdata.h"
#include "sip/sipphone.h"
#include "views/call/popupwindow.h"
#include "views/signin/dezuzoschemehandler.h"

#include <QAction>
#include <QCloseEvent>
#include <QCursor>
#include <QDebug>
#include <QDesktopServices>
#include <QGuiApplication>
#include <QMenu>
#include <QMenuBar>
#include <QMessageBox>
#include <QRecursiveMutex>
#include <QMutexLocker>
#include <QPushButton>
#include <QSettings>
#include <QStackedWidget>
#include <QTimer>
#include <QWebEngineUrlScheme>

MainWindow* MainWindow::g_pMainWindow = nullptr;

namespace {
const QString kAppVersion = QStringLiteral(VAVEZIZ_APP_VERSION);
const QSize kSmallScreen(270, 480);
const QSize kMainFrameSize(672, 520);
const QSize kWebViewSize(400, 600);

// Guards the logger pointer and keeps one caller at a time inside it, so a
// line (and its debug copy) of one thread never splits one of the other, and
// the logger is never dropped while a line is being written. Recursive: a
// message handler that logs from inside a line must not hang the thread.
QRecursiveMutex s_logLock;
Logger* s_logger = nullptr;

const QString kTrue = QStringLiteral("true");
} // namespace

void MainWindow::setLogger(Logger* logger)
{
    QMutexLocker locker(&s_logLock);
    s_logger = logger;
}

void MainWindow::log(const QString& text, int level)
{
    QMutexLocker locker(&s_logLock);
    if (s_logger)
        s_logger->log(text, level);
}

void MainWindow::log(const QMap<QString, QString>& map, int level)
{
    QMutexLocker locker(&s_logLock);
    if (s_logger)
        s_logger->log(map, level);
}

void MainWindow::declareUrlSchemes()
{
    QWebEngineUrlScheme scheme("dezuzo");
    scheme.setSyntax(QWebEngineUrlScheme::Syntax::Host);
    scheme.setFlags(QWebEngineUrlScheme::SecureScheme);
    QWebEngineUrlScheme::registerScheme(scheme);
}

bool MainWindow::IsInDarkTheme()
{
    return Platform::isDarkPalette(g_pMainWindow ? g_pMainWindow->palette() : QGuiApplication::palette());
}

MainWindow::MainWindow(Logger* logger, QWidget* parent) : QMainWindow(parent)
{
    g_pMainWindow = this;
    m_logger = logger;
    if (logger)
        setLogger(logger);
    m_quit = false;
    init_data();
    setupAudioDevices();
    m_stack = new QStackedWidget(this);
    setCentralWidget(m_stack);
    setupViews();
    setWindowTitle(tr("VavezIZ"));
    setWindowIcon(QIcon(":/images/zavoraduvevav.ico"));
    create_pop_menu();
    // Asked from the event loop: the network stack's set-up then comes after
    // the first window, which the answer (a box, if any) follows anyway.
    QTimer::singleShot(0, m_settingData, &SettingData::checkVersion);
    registerUrlScheme();
}

MainWindow::~MainWindow()
{
    qDebug() << "~MainWindow()";
    SipPhone::release_instance();
    // An engine thread stuck in the library still holds the store: it stays
    // (every setting is written as it is saved, so nothing is lost).
    if (SipPhone::leftBehind() && m_settingData) {
        m_settingData->setParent(nullptr);
        m_settingData = nullptr;
    }
    saveCurViewSize();
    delete m_webView;
    m_webView = nullptr;
    delete m_termsView;
    m_termsView = nullptr;
    delete m_loginView;
    m_loginView = nullptr;
    delete m_menu;
    m_menu = nullptr;
    // The engine is gone: the hang-ups the call pages post on closing find none.
    deletePopupWindow();
    delete m_mainFrame;
    m_mainFrame = nullptr;
    delete m_stack;
    m_stack = nullptr;
    m_defaultIni->sync();
    delete m_defaultIni;
    m_defaultIni = nullptr;
    delete m_settingData;
    m_settingData = nullptr;
    qDebug() << "~MainWindow() end";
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
        accounts["ai_server_addr"] = Utility::productionServerHost();
    m_settingData->save_accounts(accounts);

    // The engine exists from here on, so every screen can connect to it, but
    // its thread (which makes the SIP core and registers) starts from the
    // event loop, once the first window has been asked to show.
    SipPhone::Environment env;
    env.settings = m_settingData;
    env.dataDir = Platform::dataDir();
    // Connected before the engine's thread runs, so no call state is missed.
    env.beforeStart = [this](SipPhone* phone) {
        connect(phone, SIGNAL(signal_call_incoming()), this, SLOT(slot_call_incoming()));
        connect(phone, SIGNAL(signal_call_outcoming()), this, SLOT(slot_call_outcoming()));
        connect(phone, SIGNAL(signal_LinphoneCallUpdate(QMap<QString, QString>)), this,
                SLOT(slot_LinphoneCallUpdate(QMap<QString, QString>)));
        connect(phone, &SipPhone::signal_core_ready, this, &MainWindow::slot_core_ready);
    };
    env.startLater = true;
    SipPhone::setEnvironment(env);
    SipPhone::instance();
    QTimer::singleShot(0, this, [] {
        if (SipPhone* phone = SipPhone::existingInstance())
            phone->startEngine();
    });
}

void MainWindow::applyViewSize(const QString& name, const QSize& minimum, const QSize& defaultSize)
{
    m_curViewName = name;
    const int w = m_defaultIni->value(name + "/W", 0).toInt();
    const int h = m_defaultIni->value(name + "/H", 0).toInt();
    if (minimum.isValid())
        setMinimumSize(minimum);
    // A damaged file (negative sizes) counts as no stored size.
    if (w > 0 && h > 0)
        resize(w, h);
    else
        resize(defaultSize);
}

template <class Screen> Screen* MainWindow::showScreen(Screen*& screen)
{
    if (!screen) {
        screen = new Screen;
        m_stack->addWidget(screen);
    }
    m_stack->setCurrentWidget(screen);
    return screen;
}

void MainWindow::setupViews()
{
    const QMap<QString, QString> accounts = m_settingData->get_accounts();
    saveCurViewSize();
    if (accounts.value("Terms_Alert") != kTrue) {
        showScreen(m_termsView)->SetButtons(true);
        applyViewSize("termsview", kSmallScreen, kSmallScreen);
    } else if (accounts.value("ai_account_login") != kTrue) {
        showScreen(m_loginView)->viewWillAppear();
        applyViewSize("loginview", kSmallScreen, kSmallScreen);
    } else {
        showScreen(m_mainFrame);
        applyViewSize("MainFram", kMainFrameSize, kMainFrameSize);
        m_settingData->getOnLineStatus();
        m_mainFrame->change_to_addressView();
    }
}

void MainWindow::openLoginView()
{
    saveCurViewSize();
    showScreen(m_loginView);
    applyViewSize("loginview", kSmallScreen, kSmallScreen);
}

void MainWindow::openWebView(const QUrl& url, const QString& redirectUri)
{
    log("[MainWindow] openWebView", 1);
    saveCurViewSize();
    showScreen(m_webView);
    applyViewSize("webview", QSize(), kWebViewSize);
    m_webView->SetupUrl(url);
    m_webView->setupRedirectURI(redirectUri);
    log("[MainWindow] openWebView end", 1);
}

void MainWindow::saveCurViewSize()
{
    if (m_curViewName.isEmpty())
        return;
    m_defaultIni->setValue(m_curViewName + "/W", width());
    m_defaultIni->setValue(m_curViewName + "/H", height());
    m_defaultIni->sync();
}

void MainWindow::create_pop_menu()
{
    if (!m_menu) {
        m_menu = new QMenu;
        if (!m_exitAction) {
            m_exitAction = new QAction(QStringLiteral("終了"), this);
            connect(m_exitAction, SIGNAL(triggered(bool)), this, SLOT(slot_right_menu_exit_clicked()));
        }
    }
    // The empty menu only matters in a menu bar outside the window (a global
    // one); inside the window it would be a bare strip above the screens.
    if (menuBar()->isNativeMenuBar())
        menuBar()->addMenu(new QMenu(menuBar()));
}

void MainWindow::handleLogout(bool endCalls)
{
    QMap<QString, QString> accounts = m_settingData->get_accounts();
    accounts["ai_account_login"] = "false";
    accounts["ai_cookie"] = QString();
    accounts["ai_accesstoken"] = QString();
    accounts["ai_refreshtoken"] = QString();
    accounts["ai_outline_phone_number_count"] = "0";
    accounts["last_used_ai_outline_phone_number"] = QString();
    m_settingData->save_accounts(accounts);
    // Signed out, the re-registration only unregisters.
    if (SipPhone* phone = SipPhone::instance())
        phone->set_redo_registration_task();
    if (m_mainFrame)
        m_mainFrame->handleLogout();
    if (endCalls)
        hidePopupWindow();
}

void MainWindow::checkAppVersionChanged()
{
    QMap<QString, QString> accounts = m_settingData->get_accounts();
    const QString stored = accounts.value("ai_app_version");
    if (stored == kAppVersion)
        return;
    log("[MainWindow] AppVersionChanged:" + stored + " to:" + kAppVersion, 1);
    accounts["ai_app_version"] = kAppVersion;
    m_settingData->save_accounts(accounts);
    if (accounts.value("ai_account_login") == kTrue) {
        deletePopupWindow();
        handleLogout();
        setupViews();
    }
}

void MainWindow::showVersionAlert(const QString& text, const QString& downloadLink, bool forced)
{
    QMessageBox box(QMessageBox::Question, QString(), text);
    // The server's words: shown as they are, never as markup.
    box.setTextFormat(Qt::PlainText);
    QPushButton* update = box.addButton(QStringLiteral("更新"), QMessageBox::YesRole);
    if (!forced)
        box.addButton(QStringLiteral("キャンセル"), QMessageBox::NoRole);
    box.exec();
    if (forced || box.clickedButton() == update) {
        // The address comes from the server: only a web page is handed to the
        // desktop, never a file, a program or another scheme's handler.
        const QUrl url(downloadLink, QUrl::TolerantMode);
        const QString scheme = url.scheme().toLower();
        if (url.isValid() && (scheme == "http" || scheme == "https") && !url.host().isEmpty())
            QDesktopServices::openUrl(url);
        else
            log("[MainWindow] showVersionAlert: download address is not a web link", 2);
    }
    if (forced)
        quitInOrder();
}

void MainWindow::quitInOrder()
{
    if (SipPhone* phone = SipPhone::existingInstance())
        phone->stopAndWait();
    QGuiApplication::setQuitOnLastWindowClosed(true);
    m_quit = true;
    close();
}

void MainWindow::requestToQuit()
{
    qDebug() << "<MainWindow> requestToQuit";
    m_quit = true;
    close();
    qDebug() << "<MainWindow> requestToQuit2";
}

void MainWindow::slot_right_menu_exit_clicked()
{
    QGuiApplication::setQuitOnLastWindowClosed(false);
    QMessageBox box(QMessageBox::Question, QStringLiteral("終了確認"), QStringLiteral("終了しますか？") + QString(23, ' '));
    QPushButton* yes = box.addButton(QStringLiteral("はい"), QMessageBox::YesRole);
    QPushButton* no = box.addButton(QStringLiteral("いいえ"), QMessageBox::NoRole);
    box.setDefaultButton(no);
    box.setWindowFlags(Qt::WindowStaysOnTopHint);
    box.setWindowIcon(QIcon(":/images/zavoraduvevav.ico"));
    box.exec();
    if (box.clickedButton() == yes)
        quitInOrder();
    else
        m_quit = false;
}

void MainWindow::closeEvent(QCloseEvent* event)
{
    if (!m_quit) {
        // Closing only hides the window: calls still ring and the account stays registered.
        event->ignore();
        hide();
        return;
    }
    event->accept();
    qDebug() << "close";
    QCoreApplication::quit();
}

void MainWindow::contextMenuEvent(QContextMenuEvent* event)
{
    if (m_menu) {
        m_menu->clear();
        m_menu->addAction(m_exitAction);
        m_menu->exec(QCursor::pos());
    }
    event->accept();
}

void MainWindow::changeEvent(QEvent* event)
{
    if (event->type() == QEvent::PaletteChange) {
        qDebug() << "Update UI Appearance";
        emit signal_update_ui_appearance(IsInDarkTheme());
    }
    QMainWindow::changeEvent(event);
    if (event->type() == QEvent::ActivationChange && isActiveWindow())
        checkAppVersionChanged();
}

int MainWindow::getCureMainPage() const
{
    return m_mainFrame ? m_mainFrame->MainPageIndex : -1;
}

// The main frame's page and right-pane requests; nothing happens before the
// main frame exists.
void MainWindow::change_to_addressView()
{
    if (m_mainFrame)
        m_mainFrame->change_to_addressView();
}

void MainWindow::change_to_historyView()
{
    if (m_mainFrame)
        m_mainFrame->change_to_historyView();
}

void MainWindow::change_to_settingView()
{
    if (m_mainFrame)
        m_mainFrame->change_to_settingView();
}

void MainWindow::change_2ndwindow_toEmpty()
{
    if (m_mainFrame)
        m_mainFrame->change_2ndwindow_toEmpty();
}

void MainWindow::change_2ndwindow_toAboutView()
{
    if (m_mainFrame)
        m_mainFrame->change_2ndwindow_toAboutView();
}

void MainWindow::change_2ndwindow_toTermsView()
{
    if (m_mainFrame)
        m_mainFrame->change_2ndwindow_toTermsView();
}

void MainWindow::change_2ndwindow_toAudioSettingView()
{
    if (m_mainFrame)
        m_mainFrame->change_2ndwindow_toAudioSettingView();
}

void MainWindow::change_2ndwindow_toHistoryDetail(int row)
{
    if (m_mainFrame)
        m_mainFrame->change_2ndwindow_toHistoryDetail(row);
}

void MainWindow::change_2ndwindow_toAddressDetail(int id, bool isStaff)
{
    if (m_mainFrame)
        m_mainFrame->change_2ndwindow_toAddressDetail(id, isStaff);
}

void MainWindow::listRefreshShows(const QWidget* list, int id, bool isStaff, bool listed, bool named)
{
    if (m_mainFrame)
        m_mainFrame->listRefreshShows(list, id, isStaff, listed, named);
}

void MainWindow::registerUrlScheme()
{
    // The scheme itself is declared before the application exists. The
    // handler goes on the default profile with the first page made there.
    new DezuzoSchemeHandler(this);
}

void MainWindow::vavezIZClineProtocol(const QString& text)
{
    LinkCommands::run(*this, text);
}

void MainWindow::setPendingLink(const QString& text)
{
    m_pendingLink = text;
    log("[main] link at start:" + LinkCommand::forLog(text), 1);
    LinkCommands::runWhenReady(*this, text);
}

// --- The call window ---------------------------------------------------------

PopupWindow* MainWindow::preparePopupWindow(int placeNew, bool centerHidden)
{
    PopupWindow* window = m_popupWindow.load();
    if (!window) {
        window = new PopupWindow(nullptr);
        m_popupWindow.store(window);
        if (placeNew >= 0)
            window->resetPosition(placeNew == 1);
    } else if (window->isVisible()) {
        bring_PopupWindow_toTop();
    } else {
        window->resetPosition(centerHidden);
    }
    return window;
}

void MainWindow::deletePopupWindow()
{
    delete m_popupWindow.exchange(nullptr);
}

void MainWindow::change_to_dialerView()
{
    qDebug() << "change_to_dialerView";
    PopupWindow* window = preparePopupWindow(-1, false);
    window->changeToDialerView();
    window->show();
}

void MainWindow::change_to_onCallView(bool center)
{
    qDebug() << "[MainWindow] change_to_onCallView";
    PopupWindow* window = preparePopupWindow(center ? 1 : -1, center);
    window->changeToOnCallView();
    window->show();
}

void MainWindow::change_to_onReceptionCallView()
{
    qDebug() << "[MainWindow] change_to_onReceptionCallView";
    PopupWindow* window = preparePopupWindow(1, true);
    window->changeToOnReceptionCallView();
    window->show();
}

void MainWindow::change_to_onCallDialerView()
{
    qDebug() << "change_to_onCallDialerView";
    PopupWindow* window = preparePopupWindow(-1, false);
    window->changeToOnCallDialerView();
    window->show();
}

void MainWindow::change_popwindow_toOnTransferView()
{
    if (PopupWindow* window = m_popupWindow.load())
        window->changeToOnTransferView();
}

void MainWindow::bring_PopupWindow_toTop()
{
    qDebug() << "bring_PopupWindow_toTop";
    PopupWindow* window = m_popupWindow.load();
    if (!window || !window->isVisible())
        return;
    Utility::bringToFront(window);
}

void MainWindow::setPopupWindowStayTop(bool onTop)
{
    qDebug() << "setPopupWindowStayTop" << (onTop ? "true" : "false");
    PopupWindow* window = m_popupWindow.load();
    if (!window)
        return;
    window->setWindowFlags(window->windowFlags().setFlag(Qt::WindowStaysOnTopHint, onTop));
    // New flags hide a window.
    window->show();
}

void MainWindow::hidePopupWindow()
{
    qDebug() << "hidePopupWindow";
    if (PopupWindow* window = m_popupWindow.load())
        window->close();
}

void MainWindow::slot_call_incoming()
{
    SipPhone* phone = SipPhone::existingInstance();
    if (phone && phone->check_is_reception_call())
        change_to_onReceptionCallView();
    else
        change_to_onCallView(true);
    setPopupWindowStayTop(true);
}

void MainWindow::slot_call_outcoming()
{
    change_to_onCallView(true);
}

void MainWindow::slot_LinphoneCallUpdate(QMap<QString, QString> params)
{
    const QString special = params.value("special_message");
    if (special.isEmpty())
        return;
    log("[MainWindow] slot_LinphoneCallUpdate special_message:" + special, 1);
    const bool done = special == QLatin1String("transfer end");
    if (!done && special != QLatin1String("transfer failed"))
        return;
    const QString target = params.value("message");
    // The box runs its own event loop: it opens once every receiver of this
    // update has had it.
    QTimer::singleShot(0, this, [done, target] {
        ScreenMessage::show(done ? QMessageBox::Information : QMessageBox::Warning,
                            done ? QStringLiteral("確認") : QStringLiteral("エラー"),
                            done ? target + QStringLiteral("に転送しました   ")
                                 : (target.isEmpty() ? QString() : target + QStringLiteral("への")) +
                                       QStringLiteral("転送に失敗しました   "),
                            QMessageBox::Ok);
    });
}
