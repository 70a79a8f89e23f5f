#include "views/signin/screenfont.h"

#include <QFont>

namespace ScreenFont {

void install()
{
    // Without this fontconfig answers with its default Latin font and every
    // Japanese character comes from whatever fallback it finds first.
    QFont::insertSubstitution(QStringLiteral("MS Gothic"), QStringLiteral("Noto Sans CJK JP"));
}

} // namespace ScreenFont
