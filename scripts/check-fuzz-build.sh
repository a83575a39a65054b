#!/usr/bin/env bash
# Checks that every fuzz target still compiles with clang (the fuzz preset's compiler and flags), cheaply enough for
# CI: the fuzz preset is configured in build/fuzz-check with a compiler launcher that only parses each source
# (clang -fsyntax-only), and the objects of the targets listed in the build's fuzz-targets.tsv are "built" that way.
# A source that clang rejects fails the check with clang's message; nothing is generated, linked or run.
set -euo pipefail
cd "$(dirname "$0")/.."
build=build/fuzz-check
launcher="$PWD/scripts/syntax-only.sh"
cmake --preset fuzz -B "$build" -DKELVORA_UNITY_BUILD=ON \
  -DCMAKE_C_COMPILER_LAUNCHER="$launcher" -DCMAKE_CXX_COMPILER_LAUNCHER="$launcher" >/dev/null
mapfile -t names < <(cut -f1 "$build/fuzz-targets.tsv")
[ ${#names[@]} -gt 0 ] || { echo "check-fuzz-build: no fuzz targets listed" >&2; exit 1; }
mapfile -t objects < <(ninja -C "$build" -t inputs "${names[@]}" | grep '\.o$')
start=$(date +%s)
ninja -C "$build" -j "$(nproc)" "${objects[@]}" >"$build/check.log" 2>&1 || { cat "$build/check.log"; exit 1; }
echo "check-fuzz-build: ${#names[@]} fuzz targets, ${#objects[@]} sources parsed by clang in $(($(date +%s) - start)) s"
