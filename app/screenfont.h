#pragma once

namespace ScreenFont {
// Makes the screens' font family "MS Gothic", which Linux desktops lack,
// resolve to the Japanese font the client depends on (Noto Sans CJK JP).
// Safe to call more than once.
void install();
}
