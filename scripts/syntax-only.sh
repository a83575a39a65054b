#!/usr/bin/env bash
# Compiler launcher of scripts/check-fuzz-build.sh: runs the compile command as a parse only (clang -fsyntax-only
# still writes the dependency file the build tool reads) and leaves an empty object file, so the build tool sees
# the step done.
set -euo pipefail
output=""
previous=""
for argument in "$@"; do
  [ "$previous" = "-o" ] && output="$argument"
  previous="$argument"
done
"$@" -fsyntax-only
[ -z "$output" ] || : >"$output"
