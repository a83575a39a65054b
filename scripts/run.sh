#!/usr/bin/env bash
# Runs Kelvora against the demo shop on this machine: installs the packages, builds the app and the shop server (dev
# preset), starts the developer shop server with the demo catalogue on a free loopback port and the demo shop's chat
# server (prosody on loopback, with its service agent) beside it, and runs the app against them. With a display
# ($DISPLAY or $WAYLAND_DISPLAY) the app opens its window; without one it draws its first screen into kelvora.png.
# The shop server and the chat server stop when the app exits. Extra arguments go to the app, e.g. a UI script
# (docs/scripting.md). KELVORA_SHOP_SHIPPING_DELAYS="<ship>,<deliver>" (seconds) sets how long the shop takes to ship
# a paid order and to deliver it (default 600,3000).
#
#   ./scripts/run.sh
#   ./scripts/run.sh --script docs/tour.kvs
set -euo pipefail

root="$(cd "$(dirname "${BASH_SOURCE[0]}")/.." && pwd)"
cd "$root"

./scripts/install-deps.sh
cmake --preset dev
cmake --build --preset dev --target kelvora kelvora-shop-server

server_bin="$root/build/dev/tools/kelvora-shop-server"
app_bin="$root/build/dev/app/kelvora"
server_log="$root/build/dev/kelvora-shop-server.log"
if [ ! -x "$server_bin" ]; then
  echo "run.sh: $server_bin was not built" >&2
  exit 1
fi

"$server_bin" --port 0 --chat --fixtures "$root/tests/fixtures/demo" >"$server_log" 2>&1 &
server_pid=$!
stop_server() {
  kill "$server_pid" 2>/dev/null || true
  wait "$server_pid" 2>/dev/null || true
}
trap stop_server EXIT
trap 'exit 130' INT
trap 'exit 143' TERM

# With --port 0 the server picks a free port and prints its base URL as its first line once it listens.
base_url=""
for _ in $(seq 1 100); do
  base_url="$(grep -m1 -o '^http://127\.0\.0\.1:[0-9]*/api$' "$server_log" || true)"
  [ -n "$base_url" ] && break
  if ! kill -0 "$server_pid" 2>/dev/null; then
    cat "$server_log" >&2
    echo "run.sh: the shop server did not start" >&2
    exit 1
  fi
  sleep 0.1
done
if [ -z "$base_url" ]; then
  echo "run.sh: the shop server did not report its address (see $server_log)" >&2
  exit 1
fi
export KELVORA_API_BASE_URL="$base_url"
# The demo shop also stands in for WeChat's OAuth service of the WeChat sign-in.
export KELVORA_WECHAT_OAUTH_BASE_URL="${base_url%/api}"
# It serves the shop's static web pages (the lens guide), whose command links the app obeys from its host.
export KELVORA_STATIC_WEB_HOST="${base_url%/api}"
# It answers the courier's tracking page too, which 我的订单 → 查看物流 opens with an order's parcel steps.
export KELVORA_COURIER_TRACKING_HOST="${base_url%/api}"
export KELVORA_WEB_COMMAND_HOSTS="127.0.0.1"
# It answers the map service's reverse geocoding too, for positions in and around Shanghai, where the computer
# stands in the demo (on 张江路 in Pudong), so the location sent from the chat carries its street address.
export KELVORA_GEOCODER_BASE_URL="${base_url%/api}"
export KELVORA_POSITION="${KELVORA_POSITION:-31.2040,121.5910}"
echo "Demo shop at $base_url (requests are logged to $server_log)"

# The chat server comes up after the shop: "chat <host> <port> <domain>", or "chat unavailable".
chat_line=""
for _ in $(seq 1 300); do
  chat_line="$(grep -m1 '^chat ' "$server_log" || true)"
  [ -n "$chat_line" ] && break
  kill -0 "$server_pid" 2>/dev/null || break
  sleep 0.1
done
if [ -n "$chat_line" ] && [ "$chat_line" != "chat unavailable" ]; then
  read -r _ chat_host chat_port chat_domain <<<"$chat_line"
  export KELVORA_IM_HOST="$chat_host" KELVORA_IM_PORT="$chat_port" KELVORA_IM_DOMAIN="$chat_domain"
  echo "Chat server at $chat_host:$chat_port (domain $chat_domain)"
else
  echo "run.sh: the chat server did not start (see $server_log); the app runs without chat" >&2
fi

if [ ! -x "$app_bin" ]; then
  echo "run.sh: $app_bin was not built" >&2
  exit 1
fi

status=0
if [ -n "${DISPLAY:-}" ] || [ -n "${WAYLAND_DISPLAY:-}" ]; then
  "$app_bin" "$@" || status=$?
else
  screenshot="$root/kelvora.png"
  "$app_bin" --headless --screenshot "$screenshot" "$@" || status=$?
  if [ "$status" -eq 0 ]; then
    echo "No display: the app's first screen is drawn in $screenshot"
  fi
fi
exit "$status"
