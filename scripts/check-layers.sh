#!/usr/bin/env bash
# Checks every include line of platform/ and app/ against the layers of docs/layers.md: a folder may include its
# own headers and those of the folders listed for it below, never a folder above it. Prints each offending line and
# exits 1 when there is one. Run by the build (the layer check test) and by hand from the checkout's top folder.
set -euo pipefail
cd "$(dirname "$0")/.."

# folder: the folders it may include (besides itself). Keep in step with docs/layers.md.
layers='
platform/base:
platform/net: platform/base
platform/ui: platform/base platform/net
platform/media: platform/base platform/net platform/ui
platform/sdk: platform/base platform/net platform/ui
platform/testing: platform/base platform/net platform/ui platform/media platform/sdk
platform/web: platform/base platform/net platform/ui
platform/render: platform/base platform/net platform/ui platform/web
platform/scripting: platform/base platform/net platform/ui platform/media platform/sdk platform/testing platform/render
app/api/records: platform/base platform/ui
app/kit: platform/base platform/net platform/ui platform/media platform/sdk
app/api: app/kit app/api/records platform/base platform/net platform/ui platform/media platform/sdk
app/account: app/kit app/api app/api/records platform/base platform/net platform/ui platform/media platform/sdk
app/chat: app/account app/kit app/api app/api/records platform/base platform/net platform/ui platform/media platform/sdk
app/reviews: app/account app/chat app/kit app/api app/api/records platform/base platform/net platform/ui platform/media platform/sdk
app/product: app/account app/chat app/reviews app/kit app/api app/api/records platform/base platform/net platform/ui platform/media platform/sdk
app/cart: app/account app/chat app/reviews app/product app/kit app/api app/api/records platform/base platform/net platform/ui platform/media platform/sdk
app/home: app/account app/chat app/product app/kit app/api app/api/records platform/base platform/net platform/ui platform/media platform/sdk
app/mall: app/account app/chat app/product app/home app/kit app/api app/api/records platform/base platform/net platform/ui platform/media platform/sdk
app/rewards: app/account app/chat app/kit app/api app/api/records platform/base platform/net platform/ui platform/media platform/sdk
app/main.cpp: app/launch app/kit platform/scripting platform/render platform/base platform/ui
app/launch: app/account app/chat app/reviews app/product app/cart app/home app/mall app/rewards app/kit app/api app/api/records platform/base platform/net platform/ui platform/media platform/sdk
'

grep -rHn --include='*.h' --include='*.hpp' --include='*.cpp' \
  -E '^[[:space:]]*#[[:space:]]*include[[:space:]]*"(app|platform|tests|tools|bench)/' platform app | awk -v layers="$layers" '
  BEGIN {
    n = split(layers, lines, "\n")
    for (i = 1; i <= n; i++) {
      if (lines[i] !~ /:/) continue
      split(lines[i], kv, ":")
      folder = kv[1]; folders[folder] = 1
      m = split(kv[2], allowed, " ")
      for (j = 1; j <= m; j++) may[folder, allowed[j]] = 1
      may[folder, folder] = 1
    }
  }
  # The folder a path belongs to: the longest known folder that holds it (the main file of the program stands alone).
  function owner(path,    f, best) {
    best = ""
    for (f in folders) if ((path == f || index(path, f "/") == 1) && length(f) > length(best)) best = f
    return best
  }
  {
    split($0, parts, ":"); file = parts[1]
    match($0, /"[^"]+"/); target = substr($0, RSTART + 1, RLENGTH - 2)
    from = owner(file); to = owner(target)
    if (from == "") { print file ": folder not in the layer table"; bad = 1; next }
    if (to == "" || !((from, to) in may)) { print $0 "   <- " from " may not include " (to == "" ? target : to); bad = 1 }
  }
  END { exit bad }
' && echo "layers: every include line of platform/ and app/ follows docs/layers.md"
