#!/usr/bin/env bash
# Runs Kelvora against the demo shop on this computer: installs the packages, builds the app and the shop server (dev
# preset) and runs the build's kelvora-demo (tools/kelvora-demo.in, the command an installed Kelvora runs the demo
# with): it starts the demo shop with the demo catalogue on a free loopback port and the demo shop's chat server
# (prosody on loopback, with its service agent) beside it, and runs the app against them. With a display ($DISPLAY or
# $WAYLAND_DISPLAY) the app opens its window; without one it draws its first screen into kelvora.png. The shop server
# and the chat server stop when the app exits. Extra arguments go to the app, e.g. a UI script (docs/scripting.md).
# KELVORA_SHOP_SHIPPING_DELAYS="<ship>,<deliver>" (seconds) sets how long the shop takes to ship a paid order and to
# deliver it (default 600,3000).
#
#   ./scripts/run.sh
#   ./scripts/run.sh --script docs/tour.kvs
set -euo pipefail

root="$(cd "$(dirname "${BASH_SOURCE[0]}")/.." && pwd)"
cd "$root"

./scripts/install-deps.sh
cmake --preset dev
cmake --build --preset dev --target kelvora kelvora-shop-server
exec "$root/build/dev/kelvora-demo" "$@"
