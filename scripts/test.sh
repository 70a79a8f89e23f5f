#!/bin/bash
# Installs whatever is missing on Debian 12, builds, and runs the whole test
# suite; then builds again with clang under AddressSanitizer and
# UndefinedBehaviorSanitizer and runs the unit and SIP tests there, and each
# fuzz target for a bounded time. Tests start what they need (Xvfb, kamailio,
# the account-server fixture) themselves and leave nothing running.
# Arguments go to ctest (e.g. -L unit); VAVEZIZ_SANITIZER_RUN=0 skips the
# sanitizer build.
set -euo pipefail
ROOT=$(cd "$(dirname "$0")/.." && pwd)
. "$ROOT/scripts/common.sh"

# shellcheck disable=SC2086
ensure_packages $BUILD_PACKAGES $TEST_PACKAGES
BUILD=${BUILD_DIR:-$ROOT/build}
build "$BUILD" -DVAVEZIZ_BUILD_TESTS=ON
status=0
(cd "$BUILD" && ctest --output-on-failure --timeout 600 -j "$(nproc)" "$@") || status=1

if [ "${VAVEZIZ_SANITIZER_RUN:-1}" != 0 ]; then
  SAN=${SAN_BUILD_DIR:-$ROOT/build-san}
  CC=clang-14 CXX=clang++-14 build "$SAN" -DVAVEZIZ_BUILD_TESTS=ON -DVAVEZIZ_BUILD_BENCH=OFF \
    -DVAVEZIZ_FUZZ=ON -DVAVEZIZ_SCREEN_TESTS=OFF
  (cd "$SAN" && ctest --output-on-failure --timeout 600 -j "$(nproc)" -LE fault "$@") || status=1
fi
exit $status
