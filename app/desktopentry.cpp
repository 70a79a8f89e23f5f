#include "app/desktopentry.h"

#include <QFile>

#include <algorithm>

namespace {
// Quoting of an Exec key argument (freedesktop.org desktop entries): quotes around
// the argument, with ", `, $ and \ escaped by a backslash. A path without
// reserved characters is written bare: xdg-utils takes the first word of
// Exec as the program, quotes included, and passes over an entry whose
// program it cannot find, so "tel" links would go to another handler.
QString quoteExecArg(const QString& arg)
{
    static const QString reserved = QStringLiteral(" \t\n\"'\\><~|&;$*?#()`");
    if (std::none_of(arg.begin(), arg.end(), [](QChar c) { return reserved.contains(c); }))
        return QString(arg).replace("%", "%%");
    QString out;
    for (QChar c : arg) {
        if (c == '"' || c == '`' || c == '$' || c == '\\')
            out += '\\';
        out += c;
    }
    // A literal % must be doubled so it is not read as a field code.
    out.replace("%", "%%");
    // The key file's own string escaping applies on top: every backslash doubles.
    out = "\"" + out + "\"";
    return out.replace("\\", "\\\\");
}
} // namespace

namespace Platform {

QString desktopEntry(const QString& exec)
{
    QFile tmpl(":/vaveziz.desktop.in");
    if (!tmpl.open(QIODevice::ReadOnly))
        return QString();
    return QString::fromUtf8(tmpl.readAll()).replace("@EXEC@", quoteExecArg(exec));
}

} // namespace Platform
