#!/usr/bin/env bash
# Writes app/startup-order.txt: the functions of the kelvora program that a start runs, which the release build's
# linker lays out side by side (--symbol-ordering-file). The kernel maps a program's code in blocks around each
# page it touches, so a start that runs a few functions spread over the whole program maps nearly all of it; laid
# out together they take a fraction. Functions the list misses (renamed, new) keep their usual place, so a stale
# list costs memory, never correctness. Run it after larger changes to what start-up runs:
#
#   cmake --preset release && cmake --build --preset release --target kelvora kelvora-shop-server
#   scripts/startup-order.sh
#
# It runs the release program under valgrind's callgrind against the demo shop and its chat server, for a first
# launch (the guide) and for a later start (the Home feed), as the start-up benchmark does.
set -euo pipefail

root="$(cd "$(dirname "${BASH_SOURCE[0]}")/.." && pwd)"
app="$root/build/release/app/kelvora"
shop="$root/build/release/tools/kelvora-shop-server"
output="$root/app/startup-order.txt"
for program in "$app" "$shop"; do
  if [[ ! -x $program ]]; then
    echo "startup-order: $program is not built (release preset)" >&2
    exit 1
  fi
done
command -v valgrind >/dev/null || { echo "startup-order: valgrind is not installed" >&2; exit 1; }

scratch=$(mktemp -d)
shop_pid=""
cleanup() {
  [[ -n $shop_pid ]] && kill "$shop_pid" 2>/dev/null && wait "$shop_pid" 2>/dev/null
  rm -rf "$scratch"
}
trap cleanup EXIT

"$shop" --port 0 --chat --fixtures "$root/tests/fixtures/demo" >"$scratch/shop.log" 2>/dev/null &
shop_pid=$!
chat_line=""
for _ in $(seq 1 300); do
  chat_line="$(grep -m1 '^chat ' "$scratch/shop.log" || true)"
  [[ -n $chat_line ]] && break
  sleep 0.1
done
base_url="$(grep -m1 -o '^http://127\.0\.0\.1:[0-9]*/api$' "$scratch/shop.log" || true)"
if [[ -z $base_url || -z $chat_line || $chat_line == "chat unavailable" ]]; then
  echo "startup-order: the demo shop or its chat server did not start" >&2
  exit 1
fi
read -r _ chat_host chat_port chat_domain <<<"$chat_line"
export KELVORA_API_BASE_URL="$base_url" KELVORA_IM_HOST="$chat_host" KELVORA_IM_PORT="$chat_port"
export KELVORA_IM_DOMAIN="$chat_domain" KELVORA_GEOCODER_BASE_URL=http://127.0.0.1:1

profile() { # profile HOME NAME
  KELVORA_HOME="$1" valgrind --tool=callgrind --demangle=no --compress-strings=no \
    --callgrind-out-file="$scratch/$2.callgrind" "$app" --headless --screenshot "$scratch/$2.png" \
    >"$scratch/$2.log" 2>&1 || { cat "$scratch/$2.log" >&2; echo "startup-order: the $2 run failed" >&2; exit 1; }
}

profile "$scratch/first-home" first-launch
# A later start: the guide left once, and no advertisement over the Home tab.
printf 'swipe left\nswipe left\ntap goBtn\nwait-gone goBtn\nquit\n' >"$scratch/leave-guide.kvs"
KELVORA_HOME="$scratch/later-home" "$app" --headless --script "$scratch/leave-guide.kvs" >"$scratch/guide.log" 2>&1 ||
  { echo "startup-order: could not leave the guide" >&2; exit 1; }
find "$scratch/later-home" -name KVRADPage.plist -delete
profile "$scratch/later-home" later-start

# The functions callgrind saw run in the program itself (its "ob=" lines name the object of the "fn=" lines after
# them), under their symbol names.
{
  echo "# The functions of the kelvora program a start runs, laid out together by the release build's linker."
  echo "# Written by scripts/startup-order.sh; run it again after larger changes to start-up."
  awk -v program="$app" -v quote="'" '
    /^ob=/ { object = substr($0, 4) }
    /^fn=/ && object == program {
      name = substr($0, 4)
      # A function that calls itself shows again with its depth (its name, a quote and the depth): the same symbol.
      sub(quote "[0-9]+$", "", name)
      if (name !~ /^0x/ && name !~ /^\(/) print name
    }' "$scratch"/*.callgrind | LC_ALL=C sort -u
} >"$output"
echo "startup-order: $(grep -vc '^#' "$output") functions written to $output"
