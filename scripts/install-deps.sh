#!/usr/bin/env bash
# Installs every Debian package that the build, the tests, the benchmarks and the tools need.
# Idempotent and quiet when everything is already there. Run as root (or with sudo available).
set -euo pipefail

packages=(
  build-essential cmake ninja-build pkg-config git
  libcurl4-openssl-dev libssl-dev nlohmann-json3-dev libsqlite3-dev libplist-dev libicu-dev
  libphonenumber-dev libpng-dev libjpeg62-turbo-dev libcpp-httplib-dev
  libgtest-dev libgmock-dev libbenchmark-dev libopencore-amrnb-dev
  clang libclang-rt-14-dev lld clang-tidy
  libcairo2-dev libpango1.0-dev libsdl2-dev fonts-wqy-microhei fonts-noto-color-emoji
  libstrophe-dev libexpat1-dev prosody prosody-modules
  libavformat-dev libavcodec-dev libswscale-dev libavutil-dev
  liblitehtml-dev libgumbo-dev
  libsndfile1-dev
  dpkg-dev file desktop-file-utils
)

missing=()
for p in "${packages[@]}"; do
  if ! dpkg-query -W -f='${Status}' "$p" 2>/dev/null | grep -q "install ok installed"; then
    missing+=("$p")
  fi
done
[ ${#missing[@]} -eq 0 ] && exit 0

sudo_cmd=()
[ "$(id -u)" -ne 0 ] && sudo_cmd=(sudo)
echo "Installing: ${missing[*]}"
"${sudo_cmd[@]}" apt-get update -qq
DEBIAN_FRONTEND=noninteractive "${sudo_cmd[@]}" apt-get install -y -qq --no-install-recommends "${missing[@]}" >/dev/null
