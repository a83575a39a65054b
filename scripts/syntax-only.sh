#!/usr/bin/env bash
# Compiler and linker launcher of scripts/check-fuzz-build.sh. A compile runs as a parse only (clang -fsyntax-only
# still writes the dependency file the build tool reads); a link runs not at all. Either leaves an empty output
# file, so the build tool sees the step done.
set -euo pipefail
output=""
previous=""
compile=false
for argument in "$@"; do
  [ "$previous" = "-o" ] && output="$argument"
  [ "$argument" = "-c" ] && compile=true
  previous="$argument"
done
if $compile; then "$@" -fsyntax-only; fi
[ -z "$output" ] || : >"$output"
