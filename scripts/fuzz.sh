#!/usr/bin/env bash
# Builds the fuzz preset (clang + libFuzzer) in build/fuzz and runs every fuzz target for a while, at most two at a
# time, each on a copy of its seed corpus. Prints one line per target: executions, seconds, coverage and findings
# (every input libFuzzer kept and every report of a sanitizer or of libFuzzer in its log), and fails when any target
# found something.
# Usage: scripts/fuzz.sh [seconds per target, default 60] [target ...]
# FUZZ_BUILD_JOBS sets the build's parallel jobs (default: every core).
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
cmake --build --preset fuzz -j "${FUZZ_BUILD_JOBS:-$(nproc)}" --target "${names[@]}" archive_large_inputs
runs=build/fuzz/runs
mkdir -p "$runs"

run_one() {
  local name="$1" program="$2" seeds="$3" maxlen="$4" seconds="$5" runs="$6"
  local work="$runs/$name"
  rm -rf "$work" && mkdir -p "$work/corpus" "$work/crashes"
  cp "$seeds"/* "$work/corpus/"
  local extra=() timeout=10
  # A target that caps its inputs is fuzzed within the cap (its manifest's fourth column).
  [ -z "$maxlen" ] || extra=(-max_len="$maxlen")
  if [ "$name" = archive_fuzz ]; then
    # Large archives too (long lists, shared references, deep nesting, long texts): an input slower than the
    # time-out is kept as a finding, so a reader check that turns super-linear shows. Read nine ways under the
    # sanitizers, the long list takes some 20 s of linear work: the limit is the replay test's 120 s.
    "build/fuzz/tests/fuzz/archive_large_inputs" "$work/large" >/dev/null
    extra=("$work/large" -max_len=4194304)
    timeout=120
  fi
  # New inputs go to the first folder (the copy); the seeds stay as they are. A sanitizer report ends the run (the
  # fuzz preset does not let the sanitizers recover), so libFuzzer keeps the input behind it.
  local status=0
  UBSAN_OPTIONS="print_stacktrace=1:halt_on_error=1${UBSAN_OPTIONS:+:$UBSAN_OPTIONS}" \
  "$program" "$work/corpus" "${extra[@]}" -max_total_time="$seconds" -print_final_stats=1 \
    -timeout="$timeout" -report_slow_units="$timeout" -rss_limit_mb=2048 -artifact_prefix="$work/crashes/" \
    >"$work/log" 2>&1 || status=$?
  local executions time coverage
  executions=$(grep -o 'stat::number_of_executed_units: *[0-9]*' "$work/log" | grep -o '[0-9]*$' || echo "?")
  time=$(grep -o 'Done [0-9]* runs in [0-9]* second' "$work/log" | grep -o 'in [0-9]*' | grep -o '[0-9]*' || echo "?")
  coverage=$(grep -o 'cov: [0-9]*' "$work/log" | tail -1 | grep -o '[0-9]*' || echo "?")
  # Findings: the inputs kept (crash-, leak-, timeout-, oom-, slow-unit- files) and the reports in the log, so
  # undefined behaviour, a leak or an out-of-memory counts even when it left no input behind.
  local kinds=() count
  for prefix in crash leak timeout oom slow-unit; do
    count=$(find "$work/crashes" -type f -name "$prefix-*" | wc -l)
    [ "$count" -eq 0 ] || kinds+=("$count $prefix files")
  done
  count=$(find "$work/crashes" -type f | grep -v -c -E '/(crash|leak|timeout|oom|slow-unit)-[^/]*$' || true)
  [ "$count" -eq 0 ] || kinds+=("$count other files")
  for report in 'runtime error:' 'ERROR: AddressSanitizer' 'ERROR: LeakSanitizer' 'ERROR: libFuzzer' \
                'SUMMARY: UndefinedBehaviorSanitizer'; do
    count=$(grep -c -F "$report" "$work/log" || true)
    [ "$count" -eq 0 ] || kinds+=("$count \"$report\"")
  done
  if [ ${#kinds[@]} -eq 0 ] && [ "$status" -ne 0 ]; then kinds+=("exit status $status"); fi
  local findings="none"
  if [ ${#kinds[@]} -gt 0 ]; then
    findings=$(IFS=,; echo "${kinds[*]}" | sed 's/,/, /g')
    touch "$work/found"
  fi
  echo "$name: executions $executions, seconds $time, coverage $coverage, findings: $findings (log: $work/log)"
}
export -f run_one

selected=("$@")
for entry in "${targets[@]}"; do
  IFS=$'\t' read -r name program seeds maxlen <<<"$entry"
  if [ ${#selected[@]} -gt 0 ] && [[ ! " ${selected[*]} " == *" $name "* ]]; then continue; fi
  printf '%s\0' "$name" "$program" "$seeds" "$maxlen"
done | xargs -0 -n 4 -P 2 bash -c 'run_one "$3" "$4" "$5" "$6" "$1" "$2"' _ "$seconds" "$runs"
found=()
for entry in "${targets[@]}"; do
  name="${entry%%$'\t'*}"
  if [ ${#selected[@]} -gt 0 ] && [[ ! " ${selected[*]} " == *" $name "* ]]; then continue; fi
  [ ! -e "$runs/$name/found" ] || found+=("$name")
done
if [ ${#found[@]} -gt 0 ]; then
  echo "fuzz.sh: findings in ${found[*]}" >&2
  exit 1
fi
