#!/usr/bin/env bash
# Regenerates the pictures of docs/tour.md: builds the app and the end-to-end tests (dev preset), walks the first
# purchase (tests/e2e/first-purchase.kvs) with the kelvora program against the demo shop on loopback, and copies the
# tour's pictures from its screenshots into docs/images/tour/.
#
#   ./scripts/tour.sh
set -euo pipefail

root="$(cd "$(dirname "${BASH_SOURCE[0]}")/.." && pwd)"
cd "$root"

cmake --preset dev >/dev/null
cmake --build --preset dev --target kelvora e2e_tests

shots="$(mktemp -d)"
trap 'rm -rf "$shots"' EXIT
KELVORA_RENDER_OUT="$shots" build/dev/tests/e2e/e2e_tests \
  --gtest_filter=MainRoadTest.FirstLaunchToAnOrderPaidWithAlipay >"$shots/run.log" 2>&1 || {
  tail -n 40 "$shots/run.log" >&2
  echo "tour.sh: the first-purchase script failed" >&2
  exit 1
}

mkdir -p docs/images/tour
for picture in home hot-page product lens-choice checkout waiting-for-receipt; do
  cp "$shots/first-purchase/$picture.png" "docs/images/tour/$picture.png"
done
echo "tour.sh: docs/images/tour/ holds the tour's pictures"
