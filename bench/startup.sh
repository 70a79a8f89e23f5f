#!/bin/bash
# Whole-process figures of the client beside the softphone a user would pick
# instead (Debian's linphone-desktop, on the same SIP library), both on one
# private X display and session bus, in a network namespace of their own with
# only loopback, started in alternation (the first of each pair swaps every
# run, so neither always starts on a warmer machine). Each run starts each
# program twice:
#   - cold: a new temporary home (empty Mesa shader cache, QML cache and
#     settings), as on a first start;
#   - warm: the same home again, its caches filled by the cold start, as on
#     every start after that.
# Figures of each start:
#   - time from launch to the first visible window;
#   - resident memory 6 s after that window showed: all of it (RSS) and the
#     part that is the process's own (anonymous, without mapped files);
#   - of cold starts, CPU at rest after that, from the process's
#     utime+stime over a window (60 s unless --idle says otherwise; 0 skips
#     it), as a share of one core.
# Prints each start, then for both programs the median and the spread
# (min-max) of each figure and the ratio of the medians (ours / the peer's),
# with the load average before and after.
#
# With --signedin our client starts signed in (the main frame, on the
# directory page) from a store seeded by bench/seedstore, against the test
# account server serving a directory of --people entries (5000 unless told),
# page by page as the client asks; it is timed to the first window and to the
# directory's rows drawn (bench/windowprobe watches the list), and its memory
# is taken 6 s after the rows. The peer's starts stay fresh ones.
#
# Usage: bench/startup.sh [--runs N] [--idle SECONDS] [--client EXE]
#                         [--only client|peer] [--signedin] [--people N]
# The peer is installed by bench/setup-peer.sh when missing.
set -euo pipefail
HERE=$(cd "$(dirname "$0")" && pwd)
RUNS=5 IDLE=60 EXE=$HERE/../build/vaveziz ONLY= SIGNEDIN= PEOPLE=5000
usage() {
  echo "usage: $0 [--runs N] [--idle SECONDS] [--client EXE] [--only client|peer] [--signedin] [--people N]" >&2
  exit 2
}
while [ $# -gt 0 ]; do
  case $1 in
    --runs) RUNS=$2; shift 2 ;;
    --idle) IDLE=$2; shift 2 ;;
    --client) EXE=$2; shift 2 ;;
    --only) ONLY=$2; shift 2 ;;
    --signedin) SIGNEDIN=1; shift ;;
    --people) PEOPLE=$2; shift 2 ;;
    *) usage ;;
  esac
done
EXE=$(realpath "$EXE")
[ -x "$EXE" ] || { echo "no client at $EXE (build the vaveziz target first)" >&2; exit 1; }
BUILD=$(dirname "$EXE")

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
      "$0" --runs "$RUNS" --idle "$IDLE" --client "$EXE" --people "$PEOPLE" ${ONLY:+--only "$ONLY"} \
      ${SIGNEDIN:+--signedin}
    ;;
esac
ip link set lo up 2>/dev/null || true
command -v xwininfo >/dev/null || { echo "xwininfo (x11-utils) is needed" >&2; exit 1; }
# A fresh client would ask the real service for its version verdict.
export VAVEZIZ_PRODUCTION_HOST=${VAVEZIZ_PRODUCTION_HOST:-127.0.0.1:1}
TICK=$(getconf CLK_TCK)

work=$(mktemp -d)
pid= server=
cleanup() {
  if [ -n "$pid" ]; then kill "$pid" 2>/dev/null; wait "$pid" 2>/dev/null; fi
  if [ -n "$server" ]; then kill "$server" 2>/dev/null; wait "$server" 2>/dev/null; fi
  rm -rf "$work"
}
trap cleanup EXIT
trap 'exit 143' TERM INT

client=("$EXE")
if [ -n "$SIGNEDIN" ] && [ "$ONLY" != peer ]; then
  for tool in bench/seedstore bench/windowprobe tests/fixtures/vaveziz-account-server; do
    [ -x "$BUILD/$tool" ] || { echo "no $BUILD/$tool (build it first)" >&2; exit 1; }
  done
  "$BUILD/tests/fixtures/vaveziz-account-server" --dir "$work/pki" --directory "$PEOPLE" >"$work/server.log" 2>&1 &
  server=$!
  for _ in $(seq 200); do grep -q "^listening on" "$work/server.log" && break; sleep 0.05; done
  ACCOUNT_SERVER=$(awk '/^listening on/ { print $3 }' "$work/server.log")
  [ -n "$ACCOUNT_SERVER" ] || { cat "$work/server.log" >&2; exit 1; }
  # The client trusts the server's test CA through a certificate folder of
  # its own, mounted over the system's for it alone.
  mkdir -p "$work/trust"
  cp -a /etc/ssl/certs/. "$work/trust/"
  cp "$work/pki/ca.pem" "$work/trust/vaveziz-test-ca.pem"
  openssl rehash "$work/trust" 2>/dev/null
  client=(unshare --mount sh -c 'mount --bind "$1" /etc/ssl/certs && shift && exec "$@"' sh "$work/trust" "$EXE")
fi

shown() { xwininfo -name "$1" 2>/dev/null | grep -q "Map State: IsViewable"; }
cputicks() { # utime+stime of a process, in clock ticks
  # The command name may hold spaces: count fields after its closing bracket.
  sed 's/.*) //' "/proc/$1/stat" | awk '{ print $12 + $13 }'
}

# measure NAME TITLE RUN KIND COMMAND...: one start, KIND "cold" in a new
# home or "warm" in the home of this run's cold start; appends
# "ms rsskb anonkb cpu% rowsms" to $work/NAME-KIND ("-" where not measured).
measure() {
  local name=$1 title=$2 run=$3 kind=$4; shift 4
  local home="$work/$name$run" signedin=
  [ -n "$SIGNEDIN" ] && [ "$name" = client ] && signedin=1
  if [ "$kind" = cold ]; then
    rm -rf "$home"
    mkdir -p "$home"/{home,data,config,cache,runtime}
    chmod 700 "$home/runtime"
    if [ -n "$signedin" ]; then
      HOME="$home/home" XDG_DATA_HOME="$home/data" XDG_CONFIG_HOME="$home/config" XDG_CACHE_HOME="$home/cache" \
        XDG_RUNTIME_DIR="$home/runtime" QT_QPA_PLATFORM=offscreen "$BUILD/bench/seedstore" \
        Terms_Alert=true ai_account_login=true ai_app_version=1.1.8 ai_server_addr="$ACCOUNT_SERVER" \
        ai_signin_type=Manual ai_account_email=staff@example.jp ai_cookie=session=bench \
        ai_sip_server_addr=127.0.0.1 ai_sip_port_number=1 ai_sip_account_name=7001 ai_sip_account_pw=bench
    fi
  fi
  local t0 t1 t2 deadline rows=-
  t0=$(date +%s%N)
  HOME="$home/home" XDG_DATA_HOME="$home/data" XDG_CONFIG_HOME="$home/config" \
    XDG_CACHE_HOME="$home/cache" XDG_RUNTIME_DIR="$home/runtime" "$@" >"$home/out-$kind.log" 2>&1 &
  pid=$!
  deadline=$((t0 + 60000000000))
  until shown "$title"; do
    kill -0 "$pid" 2>/dev/null || { echo "$name ended early:" >&2; tail -20 "$home/out-$kind.log" >&2; exit 1; }
    [ "$(date +%s%N)" -lt "$deadline" ] || { echo "$name: no window within 60 s" >&2; exit 1; }
    sleep 0.01 # a short pause between looks
  done
  t1=$(date +%s%N)
  if [ -n "$signedin" ]; then
    # The directory's first rows: the names' dark text in the list below the
    # search field and the department filter.
    local wid
    wid=$(xwininfo -name "$title" | awk '/Window id:/ { print $4 }')
    t2=$(XDG_RUNTIME_DIR="$home/runtime" "$BUILD/bench/windowprobe" "$wid" 135 170 260 330 "#333333" 40 300 60000) ||
      { echo "$name: no directory rows within 60 s" >&2; exit 1; }
    rows=$(((t2 - t1) / 1000000))
  fi
  sleep 6
  local kb anonkb c0 c1 cpu=-
  kb=$(awk '/^VmRSS:/ {print $2}' "/proc/$pid/status")
  anonkb=$(awk '/^RssAnon:/ {print $2}' "/proc/$pid/status")
  if [ "$kind" = cold ] && [ "$IDLE" -gt 0 ]; then
    c0=$(cputicks "$pid")
    sleep "$IDLE"
    c1=$(cputicks "$pid")
    cpu=$(awk -v d=$((c1 - c0)) -v t="$TICK" -v s="$IDLE" 'BEGIN { printf "%.2f", 100 * d / t / s }')
  fi
  kill "$pid"
  wait "$pid" 2>/dev/null || true
  pid=
  local ms=$(((t1 - t0) / 1000000))
  echo "$ms $kb $anonkb $cpu $rows" >>"$work/$name-$kind"
  printf 'run %2d %-7s %-5s first window %6d ms, RSS %7d KiB (anonymous %7d KiB), CPU at rest %5s %%%s\n' \
    "$run" "$name" "$kind" "$ms" "$kb" "$anonkb" "$cpu" "${signedin:+, directory rows drawn $rows ms after it}"
}

echo "load before: $(uptime)"
for run in $(seq "$RUNS"); do
  order=(client peer)
  [ $((run % 2)) -eq 0 ] && order=(peer client)
  for who in "${order[@]}"; do
    [ -z "$ONLY" ] || [ "$ONLY" = "$who" ] || continue
    for kind in cold warm; do
      case $who in
        client) measure client VavezIZ "$run" "$kind" "${client[@]}" ;;
        peer) measure peer Linphone "$run" "$kind" linphone ;;
      esac
    done
  done
done
echo "load after: $(uptime)"

median() { # column file -> "median min max" of that column, or "-" when it holds none
  awk -v c="$1" '$c != "-" { print $c }' "$2" | sort -g | awk '
    { v[NR] = $1 }
    END { if (NR == 0) print "-"; else printf "%g %g %g\n", (NR % 2) ? v[(NR + 1) / 2] : (v[NR / 2] + v[NR / 2 + 1]) / 2, v[1], v[NR] }'
}
echo
printf '%-44s %-26s %-26s %s\n' "figure (median, spread min-max)" "VavezIZ" "linphone-desktop" "ratio"
figure() { # title kind column
  local line med lo hi m=()
  line=$(printf '%-44s' "$1")
  for who in client peer; do
    if [ -s "$work/$who-$2" ] && read -r med lo hi < <(median "$3" "$work/$who-$2") && [ "$med" != - ]; then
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
}
figure "cold start: first window (ms)" cold 1
figure "warm start: first window (ms)" warm 1
figure "cold start: RSS 6 s after (KiB)" cold 2
figure "warm start: RSS 6 s after (KiB)" warm 2
figure "cold start: anonymous RSS (KiB)" cold 3
figure "warm start: anonymous RSS (KiB)" warm 3
[ "$IDLE" -gt 0 ] && figure "CPU at rest over ${IDLE}s (% core)" cold 4
if [ -n "$SIGNEDIN" ]; then
  figure "cold start: rows drawn after window (ms)" cold 5
  figure "warm start: rows drawn after window (ms)" warm 5
fi
