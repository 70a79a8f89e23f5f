// Writes account settings into the client's settings store under the current
// home, so a whole-process figure can start the client in a given state (a
// signed-in account, for one).
// Usage: seedstore key=value...

#include "app/platform.h"
#include "settings/settingdata.h"

#include <QCoreApplication>

#include <cstdio>

int main(int argc, char** argv)
{
    QCoreApplication app(argc, argv);
    QCoreApplication::setOrganizationName("Brinmo");
    QCoreApplication::setApplicationName("VavezIZ");
    if (!Platform::ensureDataDirs()) {
        std::fprintf(stderr, "seedstore: cannot make the data folders\n");
        return 1;
    }
    SettingData store;
    QMap<QString, QString> accounts = store.get_accounts();
    for (int i = 1; i < argc; ++i) {
        const QString arg = QString::fromLocal8Bit(argv[i]);
        const int eq = arg.indexOf('=');
        if (eq <= 0) {
            std::fprintf(stderr, "usage: seedstore key=value...\n");
            return 2;
        }
        accounts[arg.left(eq)] = arg.mid(eq + 1);
    }
    store.save_accounts(accounts);
    return 0;
}
