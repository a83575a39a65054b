#!/usr/bin/env bash
# Builds the fuzz preset (clang + libFuzzer) in build/fuzz and runs every fuzz target for a while, at most two at a
# time, each on a copy of its seed corpus. Prints one line per target: executions, seconds, coverage, crashes.
# Usage: scripts/fuzz.sh [seconds per target, default 60] [target ...]
set -euo pipefail
cd "$(dirname "$0")/.."
seconds="${1:-60}"
shift || true
scripts/install-deps.sh
cmake --preset fuzz >/dev/null
# Every fuzz target the build declares (name, program, seed corpus), so a new target is fuzzed without editing this.
manifest=build/fuzz/fuzz-targets.tsv
mapfile -t targets <"$manifest"
[ ${#targets[@]} -gt 0 ] || { echo "fuzz.sh: $manifest lists no targets" >&2; exit 1; }
names=()
for entry in "${targets[@]}"; do names+=("${entry%%$'\t'*}"); done
cmake --build --preset fuzz -j "$(nproc)" --target "${names[@]}" archive_large_inputs
runs=build/fuzz/runs
mkdir -p "$runs"

run_one() {
  local name="$1" program="$2" seeds="$3" seconds="$4" runs="$5"
  local work="$runs/$name"
  rm -rf "$work" && mkdir -p "$work/corpus" "$work/crashes"
  cp "$seeds"/* "$work/corpus/"
  local extra=() timeout=10
  if [ "$name" = archive_fuzz ]; then
    # Large archives too (long lists, shared references, deep nesting, long texts): an input slower than the
    # time-out is kept as a crash, so a reader check that turns super-linear shows. Read nine ways under the
    # sanitizers, the long list takes some 20 s of linear work: the limit is the replay test's 60 s.
    "build/fuzz/tests/fuzz/archive_large_inputs" "$work/large" >/dev/null
    extra=("$work/large" -max_len=4194304)
    timeout=60
  fi
  # New inputs go to the first folder (the copy); the seeds stay as they are.
  "$program" "$work/corpus" "${extra[@]}" -max_total_time="$seconds" -print_final_stats=1 \
    -timeout="$timeout" -report_slow_units="$timeout" -rss_limit_mb=2048 -artifact_prefix="$work/crashes/" >"$work/log" 2>&1 || true
  local executions time coverage crashes
  executions=$(grep -o 'stat::number_of_executed_units: *[0-9]*' "$work/log" | grep -o '[0-9]*$' || echo "?")
  time=$(grep -o 'Done [0-9]* runs in [0-9]* second' "$work/log" | grep -o 'in [0-9]*' | grep -o '[0-9]*' || echo "?")
  coverage=$(grep -o 'cov: [0-9]*' "$work/log" | tail -1 | grep -o '[0-9]*' || echo "?")
  crashes=$(find "$work/crashes" -type f | wc -l)
  echo "$name: executions $executions, seconds $time, coverage $coverage, crashes $crashes (log: $work/log)"
}
export -f run_one

selected=("$@")
for entry in "${targets[@]}"; do
  IFS=$'\t' read -r name program seeds <<<"$entry"
  if [ ${#selected[@]} -gt 0 ] && [[ ! " ${selected[*]} " == *" $name "* ]]; then continue; fi
  printf '%s\0' "$name" "$program" "$seeds"
done | xargs -0 -n 3 -P 2 bash -c 'run_one "$3" "$4" "$5" "$1" "$2"' _ "$seconds" "$runs"
