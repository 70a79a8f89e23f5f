// Writes the desktop entry of an installed client: run by `cmake --install`
// with the program's path under the prefix installed to, so the entry is the
// one the client itself would write for that path.
// Usage: desktopentry <program> <entry file>

#include "app/desktopentry.h"

#include <QFile>
#include <QSaveFile>

#include <cstdio>

int main(int argc, char* argv[])
{
    if (argc != 3) {
        std::fprintf(stderr, "usage: %s <program> <entry file>\n", argv[0]);
        return 2;
    }
    const QString text = Platform::desktopEntry(QFile::decodeName(argv[1]));
    if (text.isEmpty()) {
        std::fprintf(stderr, "desktopentry: no template\n");
        return 1;
    }
    QSaveFile out(QFile::decodeName(argv[2]));
    if (!out.open(QIODevice::WriteOnly) || out.write(text.toUtf8()) < 0 || !out.commit()) {
        std::fprintf(stderr, "desktopentry: cannot write %s\n", argv[2]);
        return 1;
    }
    // Read by every user's desktop.
    QFile::setPermissions(QFile::decodeName(argv[2]), QFileDevice::ReadOwner | QFileDevice::WriteOwner |
                                                          QFileDevice::ReadGroup | QFileDevice::ReadOther);
    return 0;
}
