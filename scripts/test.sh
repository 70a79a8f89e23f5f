#!/bin/bash
# Installs whatever is missing on Debian 12, builds, and runs the whole test
# suite; then builds again with clang under AddressSanitizer and
# UndefinedBehaviorSanitizer and runs the unit and SIP tests there, and each
# fuzz target for a bounded time. Tests start what they need (Xvfb, kamailio,
# the account-server fixture) themselves and leave nothing running. At the
# end it prints how long each phase took.
# Arguments go to ctest (e.g. -L unit); VAVEZIZ_SANITIZER_RUN=0 skips the
# sanitizer build.
set -euo pipefail
ROOT=$(cd "$(dirname "$0")/.." && pwd)
. "$ROOT/scripts/common.sh"

phase_lines=()
# phase <name> <command...>: runs the command and notes how long it took;
# its exit status is passed on.
phase() {
  local name=$1 start=$SECONDS status=0
  shift
  echo "== $name"
  "$@" || status=$?
  local took=$((SECONDS - start))
  phase_lines+=("$(printf '%-16s %3d:%02d%s' "$name" $((took / 60)) $((took % 60)) \
    "$([ $status -eq 0 ] || echo "  (failed)")")")
  return $status
}
report() {
  echo "== Phase times (min:s)"
  printf '%s\n' "${phase_lines[@]}"
  printf '%-16s %3d:%02d\n' total $((SECONDS / 60)) $((SECONDS % 60))
}
trap report EXIT

suite() {
  local dir=$1
  shift
  (cd "$dir" && ctest --output-on-failure --timeout 600 -j "$(nproc)" "$@")
}

# shellcheck disable=SC2086
phase packages ensure_packages $BUILD_PACKAGES $TEST_PACKAGES
BUILD=${BUILD_DIR:-$ROOT/build}
# The benchmarks are not run here: not built either.
phase build build "$BUILD" -DVAVEZIZ_BUILD_TESTS=ON -DVAVEZIZ_BUILD_BENCH=OFF
status=0
phase suite suite "$BUILD" "$@" || status=1

if [ "${VAVEZIZ_SANITIZER_RUN:-1}" != 0 ]; then
  SAN=${SAN_BUILD_DIR:-$ROOT/build-san}
  sanitizer_build() {
    CC=clang-14 CXX=clang++-14 build "$SAN" -DVAVEZIZ_BUILD_TESTS=ON -DVAVEZIZ_BUILD_BENCH=OFF \
      -DVAVEZIZ_FUZZ=ON -DVAVEZIZ_SCREEN_TESTS=OFF
  }
  phase "sanitizer build" sanitizer_build
  phase "sanitizer suite" suite "$SAN" -LE "fault|fuzz" "$@" || status=1
  phase fuzz suite "$SAN" -L fuzz "$@" || status=1
fi
exit $status
