#!/usr/bin/env bash
# Runs the whole suite RUNS times (default 10) pinned to CORES (a taskset list, default every core) at CI's load,
# TESTS_PER_CORE tests at once per core (default 2, as CI), and prints each test that failed with how often (and the
# cases that failed or hung in it, and what was left in the tests' temporary folder). Fails when any run failed; the
# log of each failed run stays in build/PRESET/stress-tests/ with the whole output of every program that failed in it.
# Usage: scripts/stress-tests.sh [RUNS] [CORES] [TESTS_PER_CORE]       e.g. scripts/stress-tests.sh 10 6,7 3
# PRESET chooses the built preset (default dev).
set -euo pipefail
cd "$(dirname "$0")/.."
runs="${1:-10}"
cores="${2:-0-$(($(nproc --all) - 1))}"
per_core="${3:-2}"
preset="${PRESET:-dev}"
jobs=$((per_core * $(taskset -c "$cores" nproc)))
logs="build/$preset/stress-tests"
rm -rf "$logs"
mkdir -p "$logs"

failed_runs=0
for run in $(seq "$runs"); do
  log="$logs/run-$run.log"
  start=$(date +%s)
  # A failed program's output is kept whole, however long.
  if taskset -c "$cores" ctest --preset "$preset" -j "$jobs" --output-on-failure \
      --test-output-size-failed 1000000000 >"$log" 2>&1; then
    echo "stress-tests: run $run/$runs passed in $(($(date +%s) - start)) s"
    rm "$log"
  else
    failed_runs=$((failed_runs + 1))
    echo "stress-tests: run $run/$runs FAILED in $(($(date +%s) - start)) s: $log"
  fi
done

echo "stress-tests: $failed_runs of $runs runs failed (preset $preset, cores $cores, -j $jobs)"
[ "$failed_runs" -eq 0 ] && exit 0
# A failed test as ctest lists it ("  17 - name (Failed)"), the test cases it reported failing or hung past their
# deadline (tests/CaseWatch.h), and what the tests left in their temporary folder (a test's home names the program
# and the case that made it).
echo "failures per test:"
sed -n 's/^[[:space:]]*[0-9]* - \([^ ]*\) (.*)$/\1/p' "$logs"/run-*.log | sort | uniq -c | sort -rn
echo "failures per case:"
sed -n -e 's/^\[  FAILED  \] \([^ ,]*\).* ([0-9]* ms)$/\1/p' \
  -e 's/^.*: the case \([^ ]*\) is still running after .*$/\1 (hung)/p' "$logs"/run-*.log | sort | uniq -c | sort -rn
echo "left in the temporary folder:"
awk '/tests left these in their temporary folder/ { listing = 1; next }
     listing && /^        [^ ]+$/ { next }
     listing && /^    [^ ]+$/ { print $1; next }
     listing && /^ *[^ ]+:$/ { next }
     listing && NF > 0 { listing = 0 }' "$logs"/run-*.log | sort | uniq -c | sort -rn
exit 1
