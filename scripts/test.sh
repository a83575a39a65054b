#!/usr/bin/env bash
# Installs the packages, builds with the given preset (default: dev) and runs every test. Says how long the configure,
# build and test steps took.
set -euo pipefail
cd "$(dirname "$0")/.."
preset="${1:-dev}"
scripts/install-deps.sh
jobs="$(nproc)"

step() {
  local name=$1 start
  shift
  start=$(date +%s)
  "$@"
  echo "test.sh: $name took $(($(date +%s) - start)) s"
}

quiet() { "$@" >/dev/null; }
step configure quiet cmake --preset "$preset"
step build cmake --build --preset "$preset" -j "$jobs"
# A third of the tests' time is spent waiting (on the demo shop, the chat server, child programs, real timers), so two
# more run than there are cores.
step tests ctest --preset "$preset" -j "$((jobs + 2))"
