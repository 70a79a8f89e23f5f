#pragma once
// The desktop entry that starts the client with a link. One template and one
// way of writing the program's path, for the entries the client writes itself
// (login item, link handler) and for the one installed with it.

#include <QString>

namespace Platform {
// Text of the desktop entry that starts the client from `exec` with a link;
// "" when the template is missing.
QString desktopEntry(const QString& exec);
}
