#!/usr/bin/env bash
# Runs one fuzz target for a while, as scripts/fuzz.sh runs each: in its own folder RUNS/NAME (made afresh), on a copy
# of its seed corpus, and prints one line: executions, seconds, coverage and findings (every input libFuzzer kept and
# every report of a sanitizer or of libFuzzer in its log). The folder keeps the corpus, the inputs kept and the log;
# a file "found" marks a run with findings.
# The target's temporary folder (TMPDIR, where its sandbox home goes) is inside the run's folder and is removed when
# the target ends: a run stopped by a finding ends without its own clean-up.
# Usage: scripts/fuzz-target.sh NAME PROGRAM SEEDS MAXLEN SECONDS RUNS (MAXLEN empty for none)
set -euo pipefail
cd "$(dirname "$0")/.."
name="$1" program="$2" seeds="$3" maxlen="$4" seconds="$5" runs="$6"
work="$runs/$name"
rm -rf "$work" && mkdir -p "$work/corpus" "$work/crashes" "$work/tmp"
cp "$seeds"/* "$work/corpus/"
temporary="$(cd "$work/tmp" && pwd)"
extra=() timeout=10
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
status=0
TMPDIR="$temporary" UBSAN_OPTIONS="print_stacktrace=1:halt_on_error=1${UBSAN_OPTIONS:+:$UBSAN_OPTIONS}" \
"$program" "$work/corpus" "${extra[@]}" -max_total_time="$seconds" -print_final_stats=1 \
  -timeout="$timeout" -report_slow_units="$timeout" -rss_limit_mb=2048 -artifact_prefix="$work/crashes/" \
  >"$work/log" 2>&1 || status=$?
rm -rf "$temporary"
executions=$(grep -o 'stat::number_of_executed_units: *[0-9]*' "$work/log" | grep -o '[0-9]*$' || echo "?")
time=$(grep -o 'Done [0-9]* runs in [0-9]* second' "$work/log" | grep -o 'in [0-9]*' | grep -o '[0-9]*' || echo "?")
coverage=$(grep -o 'cov: [0-9]*' "$work/log" | tail -1 | grep -o '[0-9]*' || echo "?")
# Findings: the inputs kept (crash-, leak-, timeout-, oom-, slow-unit- files) and the reports in the log, so
# undefined behaviour, a leak or an out-of-memory counts even when it left no input behind.
kinds=()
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
findings="none"
if [ ${#kinds[@]} -gt 0 ]; then
  findings=$(IFS=,; echo "${kinds[*]}" | sed 's/,/, /g')
  touch "$work/found"
fi
echo "$name: executions $executions, seconds $time, coverage $coverage, findings: $findings (log: $work/log)"
