#!/usr/bin/env bash
# Measures CI the way CI runs it: `bash .ci/run` in a fresh clone of this checkout's HEAD, in a temporary folder,
# pinned to two cores, with the packages already installed. Prints the whole time, the CPU time and the configure,
# build and test split.
#
#   scripts/ci-time.sh            # the last two cores of this machine
#   CPUS=6,7 scripts/ci-time.sh   # chosen cores
set -euo pipefail
root="$(cd "$(dirname "$0")/.." && pwd)"
last=$(($(nproc --all) - 1))
cpus="${CPUS:-$((last - 1)),$last}"
work="$(mktemp -d)"
trap 'rm -rf "$work"' EXIT

"$root/scripts/install-deps.sh"
git clone -q "$root" "$work/main"
# CI finds the shared design folder beside the clone.
[ -d "$root/../shared" ] && ln -s "$root/../shared" "$work/shared"
cd "$work/main"
start=$(date +%s)
status=0
CI=true /usr/bin/time -f "ci-time: %U s user, %S s sys CPU" -o "$work/cpu.txt" taskset -c "$cpus" bash .ci/run \
  </dev/null >"$work/ci.log" 2>&1 || status=$?
total=$(($(date +%s) - start))
grep -E '^(layers|test\.sh|tidy\.sh|check-fuzz-build):|tests passed|tests failed' "$work/ci.log" || true
cat "$work/cpu.txt"
echo "ci-time: .ci/run on cores $cpus took $total s ($((total / 60)) min $((total % 60)) s), exit status $status"
if [ "$status" -ne 0 ]; then cp "$work/ci.log" "${TMPDIR:-/tmp}/ci-time-failed.log"; tail -n 40 "$work/ci.log"; echo "ci-time: the whole log is in ${TMPDIR:-/tmp}/ci-time-failed.log"; fi
exit "$status"
