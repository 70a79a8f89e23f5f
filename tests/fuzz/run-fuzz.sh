#!/bin/bash
# run-fuzz.sh <target> <seed folder> <seconds> [libFuzzer options...]: runs a
# libFuzzer target from its seeds for a bounded time. Its home and the new inputs it finds live in
# a folder of this run (on tmpfs where there is one), removed afterwards.
set -u
target=$(realpath "$1") seeds=$(realpath "$2") seconds=$3
shift 3
work=$(mktemp -d -p /dev/shm vaveziz-fuzz-XXXXXX 2>/dev/null || mktemp -d -t vaveziz-fuzz-XXXXXX)
trap 'rm -rf "$work"' EXIT
trap 'exit 143' TERM INT
mkdir "$work/new" "$work/home"
export VAVEZIZ_FUZZ_HOME="$work/home"
# Qt and liblinphone keep some memory until exit on purpose: leaks are not
# what these targets look for.
export ASAN_OPTIONS=${ASAN_OPTIONS:-detect_leaks=0:abort_on_error=1}
export UBSAN_OPTIONS=${UBSAN_OPTIONS:-print_stacktrace=1:halt_on_error=1}
artifacts="$(pwd)/$(basename "$target")-"
cd "$work"
"$target" -max_total_time="$seconds" -timeout=10 -rss_limit_mb=4096 -print_final_stats=1 \
  -artifact_prefix="$artifacts" "$@" "$work/new" "$seeds"
