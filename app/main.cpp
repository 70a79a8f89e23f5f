#include "app/logger.h"
#include "app/mainwindow.h"
#include "app/myapplication.h"
#include "app/platform.h"
#include "app/singleinstance.h"
#include "sip/sipphone.h"

#include <QDebug>
#include <QDir>
#include <QPointer>
#include <QSettings>
#include <QSharedMemory>
#include <QtWebView/QtWebView>

#include <cstdio>
#include <cstdlib>
#include <memory>
#include <unistd.h>

int main(int argc, char* argv[])
{
    // Until this launch is the running instance, Ctrl-C or a logout ends it
    // at once: a later launch may wait long for a running one that is busy.
    Platform::exitOnTerminationRequest(1);
    // Taken first of all, so of two launches made together the one started
    // first is the one that runs; held to the end of the running instance.
    std::unique_ptr<InstanceLock> instanceLock;
    bool noCheck = false;
    for (int i = 1; i < argc; ++i)
        noCheck = noCheck || qstrcmp(argv[i], "noCheck") == 0;
    if (!noCheck) {
        instanceLock = std::make_unique<InstanceLock>(SingleInstance::lockFilePath());
        instanceLock->tryAcquire();
    }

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

    auto logger = std::make_unique<Logger>();
    MainWindow::setLogger(logger.get());
    MainWindow::log("[main]curdir:" + QDir::currentPath(), 1);
    MainWindow::log(QString("[main]argc: %1").arg(argc), 1);
    for (const QString& refusal : Platform::runtimeDirRefusals())
        MainWindow::log(refusal, 2);

    QStringList args;
    for (int i = 1; i < argc; ++i) {
        const QString arg = QString::fromUtf8(argv[i]);
        if (arg != QLatin1String("noCheck"))
            args << arg;
    }

    auto teardown = [&] {
        MainWindow::setLogger(nullptr);
        logger.reset();
        app.reset();
        sharedMemory.reset();
    };

    if (!noCheck) {
        if (!instanceLock->isUsable()) {
            MainWindow::log("[main] Unable to create shared memory segment.", 2);
            teardown();
            return 1;
        }
        if (!instanceLock->isHeld()) {
            // Another instance lives, perhaps still starting: hand the link
            // over. Only once it has ended does this launch run instead.
            MainWindow::log("[main] Application already running", 1);
            const QString message = args.isEmpty() ? QString() : SingleInstance::joinArguments(args);
            const SingleInstance::HandOver result = SingleInstance::handOver(*instanceLock, message);
            if (result != SingleInstance::HandOver::OwnerGone) {
                if (result == SingleInstance::HandOver::NoAnswer)
                    MainWindow::log("[main] the running instance does not answer", 2);
                teardown();
                return 1;
            }
            MainWindow::log("[main] the running instance has ended; taking over", 1);
        }
        // This launch is the running instance. A segment that is already
        // there was left by an instance that died.
        bool attached = sharedMemory->attach(QSharedMemory::ReadWrite);
        if (!attached && !sharedMemory->create(1, QSharedMemory::ReadWrite)) {
            // The key names a file; when that file was gone (a new session)
            // and came back under the inode of a dead instance's key, the dead
            // segment is still there: join it.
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
        if (attached)
            MainWindow::log("[main] segment of an ended instance taken over", 1);
    }

    // This launch runs. Installed before the window exists, so a request
    // that arrives during start-up waits in the queue and is served as soon
    // as the event loop runs.
    QPointer<MainWindow> runningWindow;
    Platform::onTerminationRequest([&runningWindow] {
        if (runningWindow)
            runningWindow->quitInOrder();
        else
            QCoreApplication::quit();
    });

    int exitCode = 0;
    {
        MainWindow mainWindow(logger.get(), nullptr);
        mainWindow.show();
        auto server = std::make_unique<Server>(SingleInstance::serverName(), &mainWindow);
        // The start-up link runs from the event loop, with the window up.
        if (!args.isEmpty())
            mainWindow.setPendingLink(SingleInstance::joinArguments(args));
        app->setMainWindow(&mainWindow);

        QPointer<MainWindow> window(&mainWindow);
        runningWindow = window;
        QObject::connect(app.get(), &QGuiApplication::applicationStateChanged, app.get(),
                         [window](Qt::ApplicationState state) {
                             if (state == Qt::ApplicationActive && window && window->isHidden())
                                 window->show();
                         });

        auto nativeSettings = std::make_unique<QSettings>("Brinmo", "VavezIZ");
        // Stored only once the login item is there, so a failed attempt is
        // tried again at the next start.
        if (!nativeSettings->value("setStartAutoFlag").toBool() && setAppToStartAutomatically(true)) {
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
    if (SipPhone::leftBehind()) {
        // The engine's thread is stuck in the library and still runs: the
        // library's and Qt's own teardown must not run under it. Everything
        // of ours is saved and closed by now.
        MainWindow::setLogger(nullptr);
        logger.reset();
        std::fflush(nullptr);
        std::_Exit(exitCode);
    }
    teardown();
    return exitCode;
}
