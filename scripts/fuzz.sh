#!/usr/bin/env bash
# Builds the fuzz preset (clang + libFuzzer) in build/fuzz and runs every fuzz target for a while, at most two at a
# time, each on a copy of its seed corpus in its folder under build/fuzz/runs (scripts/fuzz-target.sh). Prints one
# line per target: executions, seconds, coverage and findings (every input libFuzzer kept and every report of a
# sanitizer or of libFuzzer in its log), and fails when any target found something.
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

selected=("$@")
for entry in "${targets[@]}"; do
  IFS=$'\t' read -r name program seeds maxlen <<<"$entry"
  if [ ${#selected[@]} -gt 0 ] && [[ ! " ${selected[*]} " == *" $name "* ]]; then continue; fi
  printf '%s\0' "$name" "$program" "$seeds" "$maxlen"
done | xargs -0 -n 4 -P 2 bash -c 'scripts/fuzz-target.sh "$3" "$4" "$5" "$6" "$1" "$2"' _ "$seconds" "$runs"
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
