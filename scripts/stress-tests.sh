#!/usr/bin/env bash
# Runs the whole suite RUNS times (default 10) pinned to CORES (a taskset list, default every core) at CI's load, two
# tests at once per core, and prints each test that failed with how often (and the cases that failed in it). Fails
# when any run failed; the logs of failed runs stay in build/PRESET/stress-tests/.
# Usage: scripts/stress-tests.sh [RUNS] [CORES]       e.g. scripts/stress-tests.sh 10 6,7
# PRESET chooses the built preset (default dev).
set -euo pipefail
cd "$(dirname "$0")/.."
runs="${1:-10}"
cores="${2:-0-$(($(nproc --all) - 1))}"
preset="${PRESET:-dev}"
jobs=$((2 * $(taskset -c "$cores" nproc)))
logs="build/$preset/stress-tests"
rm -rf "$logs"
mkdir -p "$logs"

failed_runs=0
for run in $(seq "$runs"); do
  log="$logs/run-$run.log"
  start=$(date +%s)
  if taskset -c "$cores" ctest --preset "$preset" -j "$jobs" >"$log" 2>&1; then
    echo "stress-tests: run $run/$runs passed in $(($(date +%s) - start)) s"
    rm "$log"
  else
    failed_runs=$((failed_runs + 1))
    echo "stress-tests: run $run/$runs FAILED in $(($(date +%s) - start)) s: $log"
  fi
done

echo "stress-tests: $failed_runs of $runs runs failed (preset $preset, cores $cores, -j $jobs)"
[ "$failed_runs" -eq 0 ] && exit 0
# A failed test as ctest lists it ("  17 - name (Failed)"), and the test cases it reported failing.
echo "failures per test:"
sed -n 's/^[[:space:]]*[0-9]* - \([^ ]*\) (.*)$/\1/p' "$logs"/run-*.log | sort | uniq -c | sort -rn
echo "failures per case:"
sed -n 's/^\[  FAILED  \] \([^ ,]*\).* ([0-9]* ms)$/\1/p' "$logs"/run-*.log | sort | uniq -c | sort -rn
exit 1
