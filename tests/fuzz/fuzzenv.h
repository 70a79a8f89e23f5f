#pragma once
// What every fuzz target needs first: a private home on tmpfs (the settings
// database is written on every handled reply), the client's application
// names, and one application object for the whole run.

#include <QCoreApplication>
#include <QDir>
#include <QStandardPaths>
#include <QTemporaryDir>

#include <cstdlib>

namespace FuzzEnv {
inline QCoreApplication* start()
{
    static QTemporaryDir* home = nullptr;
    static QCoreApplication* app = nullptr;
    if (app)
        return app;
    // run-fuzz.sh gives a folder it removes afterwards; a run by hand gets
    // one of its own, removed at exit.
    QString root = qEnvironmentVariable("VAVEZIZ_FUZZ_HOME");
    if (root.isEmpty()) {
        home = new QTemporaryDir(QDir("/dev/shm").exists() ? "/dev/shm/vaveziz-fuzz-XXXXXX"
                                                           : QDir::tempPath() + "/vaveziz-fuzz-XXXXXX");
        std::atexit([] { delete home; });
        root = home->path();
    }
    for (const char* var : {"HOME", "XDG_DATA_HOME", "XDG_CONFIG_HOME", "XDG_CACHE_HOME", "XDG_RUNTIME_DIR"})
        qputenv(var, (root + "/" + var).toUtf8());
    for (const char* var : {"XDG_DATA_HOME", "XDG_CONFIG_HOME", "XDG_CACHE_HOME", "XDG_RUNTIME_DIR"})
        QDir().mkpath(qEnvironmentVariable(var));
    qputenv("QT_QPA_PLATFORM", "offscreen");
    qputenv("QT_LOGGING_RULES", "*.debug=false;*.warning=false");
    static int argc = 1;
    static char name[] = "fuzz";
    static char* argv[] = {name, nullptr};
    app = new QCoreApplication(argc, argv);
    QCoreApplication::setOrganizationName("Brinmo");
    QCoreApplication::setApplicationName("VavezIZ");
    return app;
}
} // namespace FuzzEnv
