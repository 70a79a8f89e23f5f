#!/bin/bash
# Tries the client without the service: builds what is missing, then starts on
# 127.0.0.1 an account server with a demo account, kamailio as the SIP server
# and a peer that answers calls, and the client on them with settings of its
# own (never yours). Prints the e-mail address and password to sign in with.
# Ctrl-C stops everything it started.
set -euo pipefail
ROOT=$(cd "$(dirname "$0")/.." && pwd)
. "$ROOT/scripts/common.sh"

# shellcheck disable=SC2086
ensure_packages $BUILD_PACKAGES $TEST_PACKAGES
BUILD=${BUILD_DIR:-$ROOT/build}
cmake -S "$ROOT" -B "$BUILD" -DCMAKE_BUILD_TYPE=RelWithDebInfo -DVAVEZIZ_BUILD_TESTS=ON >/dev/null
cmake --build "$BUILD" -j "$(nproc)" --target vaveziz vaveziz-demo

demo=("$BUILD/tests/demo/vaveziz-demo" --client "$BUILD/vaveziz")
if [ -n "${DISPLAY:-}" ]; then
  exec "${demo[@]}" "$@"
fi
echo "No display: the client runs on a private X display (Xvfb)."
exec "$ROOT/tests/tools/with-xvfb.sh" "${demo[@]}" "$@"
