#!/usr/bin/env bash
# Checks that app/startup-order.txt still names the functions of today's program: the release build lays out the
# functions it lists side by side, and a name that no longer exists (renamed, removed) lays out nothing, so a list
# written before larger changes to start-up slowly stops doing its work. Fails when fewer than MIN_PERCENT of its
# names are defined in PROGRAM or the project's libraries given after it (in builds that make shared ones); then run
# scripts/startup-order.sh to write it again.
#
#   check-startup-order.sh ORDER_FILE MIN_PERCENT PROGRAM [LIBRARY...]
set -euo pipefail

if [[ $# -lt 3 ]]; then
  echo "usage: $0 ORDER_FILE MIN_PERCENT PROGRAM [LIBRARY...]" >&2
  exit 2
fi
order=$1 minimum=$2
shift 2

defined=$(mktemp)
trap 'rm -f "$defined"' EXIT
for file in "$@"; do
  nm --defined-only "$file" | awk '{ print $NF }'
done | LC_ALL=C sort -u >"$defined"
listed=$(grep -vc '^#' "$order" || true)
found=$(grep -v '^#' "$order" | LC_ALL=C sort -u | LC_ALL=C comm -12 - "$defined" | wc -l)
if [[ $listed -eq 0 ]]; then
  echo "check-startup-order: $order lists no function" >&2
  exit 1
fi
percent=$((found * 100 / listed))
echo "check-startup-order: $found of the $listed functions $order lists are defined ($percent %; at least $minimum % wanted)"
if [[ $percent -lt $minimum ]]; then
  echo "check-startup-order: the list is stale: run scripts/startup-order.sh (release preset) to write it again" >&2
  exit 1
fi
