#!/bin/bash
# Installs whatever is missing on Debian 12, builds, and runs the whole test
# suite. Tests start what they need (Xvfb, kamailio, the account-server
# fixture) themselves and leave nothing running.
set -euo pipefail
ROOT=$(cd "$(dirname "$0")/.." && pwd)
. "$ROOT/scripts/common.sh"

# shellcheck disable=SC2086
ensure_packages $BUILD_PACKAGES $TEST_PACKAGES
BUILD=${BUILD_DIR:-$ROOT/build}
build "$BUILD" -DVAVEZIZ_BUILD_TESTS=ON
cd "$BUILD"
ctest --output-on-failure --timeout 600 -j "$(nproc)" "$@"
