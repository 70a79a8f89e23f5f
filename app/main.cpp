#include "app/logger.h"
#include "app/mainwindow.h"
#include "app/myapplication.h"
#include "app/platform.h"
#include "app/singleinstance.h"

#include <QDebug>
#include <QDir>
#include <QPointer>
#include <QSettings>
#include <QSharedMemory>
#include <QtWebView/QtWebView>

#include <memory>
#include <unistd.h>

int main(int argc, char* argv[])
{
    qputenv("QT_ENABLE_GLYPH_CACHE_WORKAROUND", "1");
    // Chromium refuses its sandbox as root; the client must still run there.
    if (geteuid() == 0 && qEnvironmentVariableIsEmpty("QTWEBENGINE_DISABLE_SANDBOX"))
        qputenv("QTWEBENGINE_DISABLE_SANDBOX", "1");
    MainWindow::declareUrlSchemes();
    QtWebView::initialize();

    auto sharedMemory = std::make_unique<QSharedMemory>();
    auto app = std::make_unique<MyApplication>(argc, argv);
    QCoreApplication::setOrganizationName("Brinmo");
    QCoreApplication::setApplicationName("VavezIZ");
    QCoreApplication::setApplicationVersion(VAVEZIZ_APP_VERSION);
    sharedMemory->setNativeKey(SingleInstance::sharedMemoryNativeKey());
    QDir::setCurrent(QCoreApplication::applicationDirPath());
    // Installed first, so a request that arrives during start-up waits in the
    // queue and is served as soon as the event loop runs.
    QPointer<MainWindow> runningWindow;
    Platform::onTerminationRequest([&runningWindow] {
        if (runningWindow)
            runningWindow->quitInOrder();
        else
            QCoreApplication::quit();
    });

    auto logger = std::make_unique<Logger>();
    MainWindow::setLogger(logger.get());
    MainWindow::log("[main]curdir:" + QDir::currentPath(), 1);
    MainWindow::log(QString("[main]argc: %1").arg(argc), 1);

    QStringList args;
    bool noCheck = false;
    for (int i = 1; i < argc; ++i) {
        const QString arg = QString::fromUtf8(argv[i]);
        if (arg == QLatin1String("noCheck"))
            noCheck = true;
        else
            args << arg;
    }

    auto teardown = [&] {
        MainWindow::setLogger(nullptr);
        logger.reset();
        app.reset();
        sharedMemory.reset();
    };

    if (!noCheck) {
        bool attached = sharedMemory->attach(QSharedMemory::ReadWrite);
        if (!attached && !sharedMemory->create(1, QSharedMemory::ReadWrite)) {
            // The key names a file; when that file was gone (a new session)
            // and came back under the inode of a dead instance's key, the dead
            // segment is still there: join it and find out below whether
            // anybody answers.
            // A fresh object: after a failed create, Qt 6.4 refuses to attach
            // the same one ("unable to set key on lock").
            if (sharedMemory->error() == QSharedMemory::AlreadyExists) {
                sharedMemory = std::make_unique<QSharedMemory>();
                sharedMemory->setNativeKey(SingleInstance::sharedMemoryNativeKey());
                attached = sharedMemory->attach(QSharedMemory::ReadWrite);
            }
            if (!attached) {
                qDebug() << "[main] shared memory:" << sharedMemory->errorString();
                MainWindow::log("[main] Unable to create shared memory segment.", 2);
                teardown();
                return 1;
            }
        }
        if (attached) {
            MainWindow::log("[main] Application already running", 1);
            Client client;
            // An instance that died leaves its segment behind; nobody listens on
            // its socket then, and this launch becomes the running instance.
            const bool connected = client.connectServer(SingleInstance::serverName(), 3000);
            if (connected) {
                sharedMemory->detach();
                if (!args.isEmpty()) {
                    const QString message = SingleInstance::joinArguments(args);
                    MainWindow::log("[main] client send message:" + message, 1);
                    client.sendMessage(message);
                }
                teardown();
                return 1;
            }
            MainWindow::log("[main] running instance does not answer; taking over", 2);
        }
    }

    int exitCode = 0;
    {
        MainWindow mainWindow(logger.get(), nullptr);
        if (!args.isEmpty())
            mainWindow.setPendingLink(SingleInstance::joinArguments(args));
        mainWindow.show();
        auto server = std::make_unique<Server>(SingleInstance::serverName(), &mainWindow);
        app->setMainWindow(&mainWindow);

        QPointer<MainWindow> window(&mainWindow);
        runningWindow = window;
        QObject::connect(app.get(), &QGuiApplication::applicationStateChanged, app.get(),
                         [window](Qt::ApplicationState state) {
                             if (state == Qt::ApplicationActive && window && window->isHidden())
                                 window->show();
                         });

        auto nativeSettings = std::make_unique<QSettings>("Brinmo", "VavezIZ");
        if (!nativeSettings->value("setStartAutoFlag").toBool()) {
            setAppToStartAutomatically(true);
            nativeSettings->setValue("setStartAutoFlag", true);
            nativeSettings->sync();
        }

        qDebug() << "app.exec";
        exitCode = app->exec();
        qDebug() << "app end";
        if (sharedMemory->isAttached())
            sharedMemory->detach();
        qDebug() << "application exit";

        nativeSettings.reset();
        server.reset();
    }
    teardown();
    return exitCode;
}
