#!/usr/bin/env bash
# A fuzz target stopped by a finding leaves nothing in the temporary folder: scripts/fuzz-target.sh runs it with a
# temporary folder of the run's own and removes it when the target ends, and keeps the run's log and its finding.
# Usage: FuzzRunCleanupTest.sh PROBE FUZZ_TARGET_SCRIPT
set -euo pipefail
probe="$1" script="$2"
outer=$(mktemp -d "${TMPDIR:-/tmp}/fuzz-run-cleanup-XXXXXX")
trap 'rm -rf "$outer"' EXIT
mkdir "$outer/tmp" "$outer/seeds"
echo seed >"$outer/seeds/seed"
fail() { echo "FuzzRunCleanupTest: $*" >&2; exit 1; }

line=$(TMPDIR="$outer/tmp" "$script" probe "$probe" "$outer/seeds" "" 5 "$outer/runs")
echo "$line"
[[ "$line" == "probe: "*"findings: "* && "$line" != *"findings: none"* ]] || fail "the probe's finding is not reported"
[ -e "$outer/runs/probe/found" ] || fail "the run is not marked as having found something"
grep -q -F "a finding of the probe" "$outer/runs/probe/log" || fail "the run's log is not kept"
left=$(find "$outer/tmp" "$outer/runs" -name 'kelvora-home-*')
[ -z "$left" ] || fail "the stopped target's sandbox home was left behind: $left"
[ ! -e "$outer/runs/probe/tmp" ] || fail "the run's temporary folder was left behind"
echo "FuzzRunCleanupTest: the stopped target left nothing behind"
