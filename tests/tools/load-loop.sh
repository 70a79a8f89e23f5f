#!/bin/bash
# Runs the programs of one CTest label again and again on a loaded machine, to
# find what fails only now and then: <copies> streams at once, each running
# every program of the label <rounds> times in a row (each run in its own
# network namespace and display, as CTest starts it), beside <hogs> busy
# loops. Prints, per program, the runs that passed; the output of each failed
# run is kept in <build-dir>/load-loop/.
# Usage: tests/tools/load-loop.sh <build-dir> <label> <rounds> <copies> <hogs>
set -u
build=$(cd "$1" && pwd) label=$2 rounds=$3 copies=$4 hogs=$5
out=$build/load-loop
rm -rf "$out"
mkdir -p "$out"

hog_pids=()
stop_hogs() { [ ${#hog_pids[@]} -gt 0 ] && kill "${hog_pids[@]}" 2>/dev/null; }
trap stop_hogs EXIT
for _ in $(seq "$hogs"); do
  (while :; do :; done) &
  hog_pids+=($!)
done

stream() {
  local copy=$1 round
  for round in $(seq "$rounds"); do
    (cd "$build" && ctest -L "$label" -j1 --output-on-failure) >"$out/stream$copy-round$round.log" 2>&1
  done
}
stream_pids=()
for copy in $(seq "$copies"); do
  stream "$copy" &
  stream_pids+=($!)
done
wait "${stream_pids[@]}"
stop_hogs

# "  1/10 Test #23: tst_registration .....   Passed   68.1 sec"
cat "$out"/stream*.log | grep -E 'Test +#[0-9]+: ' |
  awk '{ name = $4; total[name]++; if ($0 ~ / Passed /) passed[name]++ }
       END { for (n in total) printf "%-20s %3d of %3d\n", n, passed[n], total[n] }' | sort
