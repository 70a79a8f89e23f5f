#!/bin/bash
# Whole-process figures of the client on a private X display, each run with
# fresh settings (a new temporary home): time from launch to the first shown
# main window, and resident memory 5 s after it showed: all of it (RSS) and
# the part that is the process's own (anonymous, without mapped library
# files). Prints each run, then the median and the spread (min-max).
# The start is a first one (the terms screen) or, with "signedin", that of a
# signed-in account (the main frame on the directory page; the account server
# and the SIP server are closed local ports, so nothing leaves the machine).
# Usage: bench/startup.sh [client executable] [runs] [first|signedin]
set -euo pipefail
# A fresh client would ask the real service for its version verdict.
export VAVEZIZ_PRODUCTION_HOST=${VAVEZIZ_PRODUCTION_HOST:-127.0.0.1:1}
HERE=$(cd "$(dirname "$0")" && pwd)
EXE=$(realpath "${1:-$HERE/../build/vaveziz}")
RUNS=${2:-10}
STATE=${3:-first}
case "$STATE" in
  first) ;;
  signedin)
    SEED=$(dirname "$EXE")/bench/seedstore
    [ -x "$SEED" ] || { echo "$SEED is needed (cmake --build build --target seedstore)" >&2; exit 1; } ;;
  *) echo "unknown start state: $STATE" >&2; exit 2 ;;
esac
if [ "${VAVEZIZ_BENCH_DISPLAY:-}" != 1 ]; then
  export VAVEZIZ_BENCH_DISPLAY=1
  exec "$HERE/../tests/tools/with-xvfb.sh" "$0" "$EXE" "$RUNS" "$STATE"
fi
command -v xwininfo >/dev/null || { echo "xwininfo (x11-utils) is needed" >&2; exit 1; }

work=$(mktemp -d)
pid=
cleanup() {
  [ -n "$pid" ] && kill "$pid" 2>/dev/null && wait "$pid" 2>/dev/null
  rm -rf "$work"
}
trap cleanup EXIT

shown() { xwininfo -name VavezIZ 2>/dev/null | grep -q "Map State: IsViewable"; }

starts=() rss=() anon=()
for run in $(seq "$RUNS"); do
  home="$work/run$run"
  mkdir -p "$home"/{home,data,config,cache,runtime}
  chmod 700 "$home/runtime"
  env=(HOME="$home/home" XDG_DATA_HOME="$home/data" XDG_CONFIG_HOME="$home/config"
       XDG_CACHE_HOME="$home/cache" XDG_RUNTIME_DIR="$home/runtime")
  if [ "$STATE" = signedin ]; then
    env "${env[@]}" QT_QPA_PLATFORM=offscreen "$SEED" Terms_Alert=true ai_account_login=true ai_app_version=1.1.8 \
      ai_server_addr="$VAVEZIZ_PRODUCTION_HOST" ai_signin_type=Manual \
      ai_account_email=staff@example.jp ai_cookie=session=bench ai_sip_server_addr=127.0.0.1 \
      ai_sip_port_number=1 ai_sip_account_name=7001 ai_sip_account_pw=bench
  fi
  t0=$(date +%s%N)
  env "${env[@]}" "$EXE" >"$home/out.log" 2>&1 &
  pid=$!
  deadline=$((t0 + 30000000000))
  until shown; do
    kill -0 "$pid" 2>/dev/null || { echo "client ended early:" >&2; cat "$home/out.log" >&2; exit 1; }
    [ "$(date +%s%N)" -lt "$deadline" ] || { echo "no window within 30 s" >&2; exit 1; }
    sleep 0.01 # a short pause between looks
  done
  t1=$(date +%s%N)
  sleep 5
  kb=$(awk '/^VmRSS:/ {print $2}' "/proc/$pid/status")
  anonkb=$(awk '/^RssAnon:/ {print $2}' "/proc/$pid/status")
  kill "$pid"
  wait "$pid" 2>/dev/null || true
  pid=
  ms=$(((t1 - t0) / 1000000))
  starts+=("$ms") rss+=("$kb") anon+=("$anonkb")
  printf 'run %2d: first window %5d ms, RSS at rest %6d KiB (anonymous %6d KiB)\n' "$run" "$ms" "$kb" "$anonkb"
done

summary() { # label unit values...
  local label=$1 unit=$2; shift 2
  printf '%s\n' "$@" | sort -n | awk -v l="$label" -v u="$unit" '
    { v[NR] = $1 }
    END { m = (NR % 2) ? v[(NR + 1) / 2] : (v[NR / 2] + v[NR / 2 + 1]) / 2
          printf "%s: median %g %s, spread %g-%g %s (%d runs)\n", l, m, u, v[1], v[NR], u, NR }'
}
echo "start: $STATE"
summary "start-up to first window" ms "${starts[@]}"
summary "RSS at rest" KiB "${rss[@]}"
summary "anonymous RSS at rest" KiB "${anon[@]}"
