#include "app/screenfont.h"

#include <QCoreApplication>
#include <QFont>

namespace ScreenFont {

void install()
{
    // Without this fontconfig answers with its default Latin font and every
    // Japanese character comes from whatever fallback it finds first.
    QFont::insertSubstitution(QStringLiteral("MS Gothic"), QStringLiteral("Noto Sans CJK JP"));
}

} // namespace ScreenFont

namespace {
// Also at application start, so screens built before the sign-in screens
// (the main frame of a signed-in start) get the same font.
void installAtStart()
{
    ScreenFont::install();
}
Q_COREAPP_STARTUP_FUNCTION(installAtStart)
} // namespace
