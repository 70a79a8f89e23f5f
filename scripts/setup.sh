#!/bin/bash
# Installs what the client needs on Debian 12, builds and installs it,
# registers it for tel:, sip:, callto: and vaveziz: links, and starts it.
set -euo pipefail
ROOT=$(cd "$(dirname "$0")/.." && pwd)
. "$ROOT/scripts/common.sh"

# shellcheck disable=SC2086
ensure_packages $BUILD_PACKAGES
build "$ROOT/build" -DVAVEZIZ_BUILD_TESTS=OFF -DVAVEZIZ_BUILD_BENCH=OFF

if [ "$(id -u)" -eq 0 ]; then PREFIX=${PREFIX:-/usr/local}; else PREFIX=${PREFIX:-$HOME/.local}; fi
cmake --install "$ROOT/build" --prefix "$PREFIX"
update-desktop-database "$PREFIX/share/applications" 2>/dev/null || true
xdg-mime default vaveziz.desktop x-scheme-handler/tel x-scheme-handler/sip \
  x-scheme-handler/callto x-scheme-handler/vaveziz || true

if [ -n "${DISPLAY:-}${WAYLAND_DISPLAY:-}" ]; then
  exec "$PREFIX/bin/vaveziz" "$@"
fi
echo "No display: starting the client on a private X display (Xvfb)."
exec "$ROOT/tests/tools/with-xvfb.sh" "$PREFIX/bin/vaveziz" "$@"
