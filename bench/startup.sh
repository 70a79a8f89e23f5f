#!/bin/bash
# Whole-process figures of the client beside the softphone a user would pick
# instead (Debian's linphone-desktop, on the same SIP library), both on one
# private X display and session bus, in a network namespace of their own with
# only loopback, each run with fresh settings (a new temporary home), the two
# started in alternation (the first of each pair swaps every run, so neither
# always starts on a warmer cache):
#   - time from launch to the first visible window;
#   - resident memory 6 s after that window showed: all of it (RSS) and the
#     part that is the process's own (anonymous, without mapped files);
#   - CPU at rest after that, from the process's utime+stime over a window
#     (60 s unless --idle says otherwise), as a share of one core.
# Prints each run, then for both the median and the spread (min-max), and the
# ratio of the medians (ours / the peer's).
#
# With --signedin our client starts signed in (the main frame) from a store
# seeded by bench/seedstore; the peer's start is always a fresh one.
#
# Usage: bench/startup.sh [--runs N] [--idle SECONDS] [--client EXE]
#                         [--only client|peer] [--signedin]
# The peer is installed by bench/setup-peer.sh when missing.
set -euo pipefail
HERE=$(cd "$(dirname "$0")" && pwd)
RUNS=5 IDLE=60 EXE=$HERE/../build/vaveziz ONLY= SIGNEDIN=
while [ $# -gt 0 ]; do
  case $1 in
    --runs) RUNS=$2; shift 2 ;;
    --idle) IDLE=$2; shift 2 ;;
    --client) EXE=$2; shift 2 ;;
    --only) ONLY=$2; shift 2 ;;
    --signedin) SIGNEDIN=1; shift ;;
    *) echo "usage: $0 [--runs N] [--idle SECONDS] [--client EXE] [--only client|peer]" >&2; exit 2 ;;
  esac
done
EXE=$(realpath "$EXE")
[ -x "$EXE" ] || { echo "no client at $EXE (build the vaveziz target first)" >&2; exit 1; }

case ${VAVEZIZ_BENCH_STAGE:-} in
  "")
    [ "$ONLY" = client ] || "$HERE/setup-peer.sh"
    # Neither program may reach the network; loopback only, so both meet the
    # same quick failures on look-ups. Then one private display and one
    # session bus (the peer will not start without a bus).
    netns=(unshare -n)
    [ "$(id -u)" -eq 0 ] || netns=(unshare -rn)
    if ! "${netns[@]}" true 2>/dev/null; then
      echo "note: no private network namespace here; running on the host's network" >&2
      netns=()
    fi
    export VAVEZIZ_BENCH_STAGE=inside
    exec "${netns[@]}" "$HERE/../tests/tools/with-xvfb.sh" dbus-run-session -- \
      "$0" --runs "$RUNS" --idle "$IDLE" --client "$EXE" ${ONLY:+--only "$ONLY"} ${SIGNEDIN:+--signedin}
    ;;
esac
ip link set lo up 2>/dev/null || true
command -v xwininfo >/dev/null || { echo "xwininfo (x11-utils) is needed" >&2; exit 1; }
# A fresh client would ask the real service for its version verdict.
export VAVEZIZ_PRODUCTION_HOST=${VAVEZIZ_PRODUCTION_HOST:-127.0.0.1:1}
TICK=$(getconf CLK_TCK)

work=$(mktemp -d)
pid=
cleanup() {
  if [ -n "$pid" ]; then kill "$pid" 2>/dev/null; wait "$pid" 2>/dev/null; fi
  rm -rf "$work"
}
trap cleanup EXIT
trap 'exit 143' TERM INT

shown() { xwininfo -name "$1" 2>/dev/null | grep -q "Map State: IsViewable"; }
cputicks() { # utime+stime of a process, in clock ticks
  # The command name may hold spaces: count fields after its closing bracket.
  sed 's/.*) //' "/proc/$1/stat" | awk '{ print $12 + $13 }'
}

# measure NAME TITLE RUN COMMAND...: one start with fresh settings; appends
# "ms rsskb anonkb cpu%" to $work/NAME.
measure() {
  local name=$1 title=$2 run=$3; shift 3
  local home="$work/$name$run"
  mkdir -p "$home"/{home,data,config,cache,runtime}
  chmod 700 "$home/runtime"
  local t0 t1 deadline
  if [ -n "$SIGNEDIN" ] && [ "$name" = client ]; then
    HOME="$home/home" XDG_DATA_HOME="$home/data" XDG_CONFIG_HOME="$home/config" XDG_CACHE_HOME="$home/cache" \
      XDG_RUNTIME_DIR="$home/runtime" QT_QPA_PLATFORM=offscreen "$(dirname "$EXE")/bench/seedstore" \
      Terms_Alert=true ai_account_login=true ai_app_version=1.1.8 ai_server_addr="$VAVEZIZ_PRODUCTION_HOST" \
      ai_signin_type=Manual ai_account_email=staff@example.jp ai_cookie=session=bench \
      ai_sip_server_addr=127.0.0.1 ai_sip_port_number=1 ai_sip_account_name=7001 ai_sip_account_pw=bench
  fi
  t0=$(date +%s%N)
  HOME="$home/home" XDG_DATA_HOME="$home/data" XDG_CONFIG_HOME="$home/config" \
    XDG_CACHE_HOME="$home/cache" XDG_RUNTIME_DIR="$home/runtime" "$@" >"$home/out.log" 2>&1 &
  pid=$!
  deadline=$((t0 + 60000000000))
  until shown "$title"; do
    kill -0 "$pid" 2>/dev/null || { echo "$name ended early:" >&2; tail -20 "$home/out.log" >&2; exit 1; }
    [ "$(date +%s%N)" -lt "$deadline" ] || { echo "$name: no window within 60 s" >&2; exit 1; }
    sleep 0.01 # a short pause between looks
  done
  t1=$(date +%s%N)
  sleep 6
  local kb anonkb c0 c1 cpu
  kb=$(awk '/^VmRSS:/ {print $2}' "/proc/$pid/status")
  anonkb=$(awk '/^RssAnon:/ {print $2}' "/proc/$pid/status")
  c0=$(cputicks "$pid")
  sleep "$IDLE"
  c1=$(cputicks "$pid")
  cpu=$(awk -v d=$((c1 - c0)) -v t="$TICK" -v s="$IDLE" 'BEGIN { printf "%.2f", 100 * d / t / s }')
  kill "$pid"
  wait "$pid" 2>/dev/null || true
  pid=
  local ms=$(((t1 - t0) / 1000000))
  echo "$ms $kb $anonkb $cpu" >>"$work/$name"
  printf 'run %2d %-7s first window %6d ms, RSS at rest %7d KiB (anonymous %7d KiB), CPU at rest %5s %%\n' \
    "$run" "$name" "$ms" "$kb" "$anonkb" "$cpu"
}

echo "load before: $(uptime)"
for run in $(seq "$RUNS"); do
  order=(client peer)
  [ $((run % 2)) -eq 0 ] && order=(peer client)
  for who in "${order[@]}"; do
    [ -z "$ONLY" ] || [ "$ONLY" = "$who" ] || continue
    case $who in
      client) measure client VavezIZ "$run" "$EXE" ;;
      peer) measure peer Linphone "$run" linphone ;;
    esac
  done
done
echo "load after: $(uptime)"

median() { # column file -> median of that column
  awk -v c="$1" '{ print $c }' "$2" | sort -g | awk '
    { v[NR] = $1 }
    END { printf "%g %g %g\n", (NR % 2) ? v[(NR + 1) / 2] : (v[NR / 2] + v[NR / 2 + 1]) / 2, v[1], v[NR] }'
}
echo
printf '%-36s %-26s %-26s %s\n' "figure (median, spread min-max)" "VavezIZ" "linphone-desktop" "ratio"
col=1
for fig in "first window (ms)" "RSS at rest (KiB)" "anonymous RSS at rest (KiB)" "CPU at rest over ${IDLE}s (% core)"; do
  line=$(printf '%-36s' "$fig")
  m=()
  for who in client peer; do
    if [ -s "$work/$who" ]; then
      read -r med lo hi < <(median "$col" "$work/$who")
      line+=$(printf ' %-26s' "$med ($lo-$hi)")
      m+=("$med")
    else
      line+=$(printf ' %-26s' "-")
    fi
  done
  if [ ${#m[@]} -eq 2 ]; then
    line+=$(awk -v a="${m[0]}" -v b="${m[1]}" 'BEGIN { if (b > 0) printf " %.2f", a / b; else printf " -" }')
  fi
  echo "$line"
  col=$((col + 1))
done
