#!/usr/bin/env bash
# Checks that the fuzz preset (clang, libFuzzer, its flags) still compiles, cheaply enough for CI: the preset is
# configured in build/fuzz-check with launchers that only parse each source (clang -fsyntax-only) and stand in for
# the links, then everything it would build is "built" that way. A source clang rejects fails the check with clang's
# message. The build's list of fuzz targets (fuzz-targets.tsv) must name at least one target.
set -euo pipefail
cd "$(dirname "$0")/.."
build=build/fuzz-check
launcher="$PWD/scripts/syntax-only.sh"
start=$(date +%s)
# Batches of 32 sources parse the shared headers a quarter as often as the usual 8: about half the time.
cmake --preset fuzz -B "$build" -DKELVORA_UNITY_BUILD=ON -DKELVORA_UNITY_BATCH_SIZE=32 \
  -DCMAKE_C_COMPILER_LAUNCHER="$launcher" -DCMAKE_CXX_COMPILER_LAUNCHER="$launcher" \
  -DCMAKE_C_LINKER_LAUNCHER="$launcher" -DCMAKE_CXX_LINKER_LAUNCHER="$launcher" >/dev/null
targets=$(grep -c . "$build/fuzz-targets.tsv" || true)
[ "$targets" -gt 0 ] || { echo "check-fuzz-build: the build lists no fuzz targets" >&2; exit 1; }
cmake --build "$build" -j "$(nproc)" >"$build/check.log" 2>&1 || { grep -v '^\[' "$build/check.log"; exit 1; }
echo "check-fuzz-build: the fuzz preset parses with clang ($targets fuzz targets) in $(($(date +%s) - start)) s"
