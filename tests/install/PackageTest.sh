#!/usr/bin/env bash
# The build's Debian package, as `cpack -G DEB` makes it, looked at without installing it (dpkg-deb):
# - its files are the programs, the modules, every resource and every file of the demo shop's catalogue where the
#   installed programs look for them, the menu entry with its icon at each size, and the README, all below /usr, and
#   nothing of the build folder;
# - its Depends name, for every library its programs and modules link (and those they open while they run: SDL2,
#   libsndfile), a package that holds it, and no package of development files; prosody and prosody-modules (the
#   demo chat's firewall) are recommended; its version is the project's.
# Usage: PackageTest.sh BUILD_FOLDER SOURCE_FOLDER CPACK VERSION
set -euo pipefail
build=$1 source=$2 cpack=$3 version=$4
work=$(mktemp -d "${TMPDIR:-/tmp}/kelvora-package-XXXXXX")
trap 'rm -rf "$work"' EXIT
failed=0
fail() {
  echo "PackageTest: $*" >&2
  failed=1
}

# Uncompressed: the same files and fields, without compressing a sanitizer build's programs.
if ! "$cpack" --config "$build/CPackConfig.cmake" -G DEB -B "$work/out" -D CPACK_DEBIAN_COMPRESSION_TYPE=none \
  >"$work/cpack.log" 2>&1; then
  cat "$work/cpack.log" >&2
  echo "PackageTest: cpack failed" >&2
  exit 1
fi
deb=$(find "$work/out" -maxdepth 1 -name 'kelvora_*.deb')
if [ "$(wc -l <<<"$deb")" -ne 1 ] || [ -z "$deb" ]; then
  echo "PackageTest: cpack made no one package: $(ls "$work/out")" >&2
  exit 1
fi

# The file list: "permissions owner size date time path" (a link adds " -> target").
dpkg-deb -c "$deb" | grep -v '^d' | sed -E 's/^([^ ]+ +){5}//; s/ -> .*$//' | sort >"$work/files"
{
  printf './usr/bin/%s\n' kelvora kelvora-shop-server kelvora-demo
  printf './usr/lib/kelvora/%s\n' libkelvora_movie.so libkelvora_phone.so
  (cd "$source/resources" && find . -type f | sed 's|^\./|./usr/share/kelvora/resources/|')
  (cd "$source/tests/fixtures/demo" && find . -type f | sed 's|^\./|./usr/share/kelvora/demo/|')
  echo ./usr/share/applications/kelvora.desktop
  (cd "$source/desktop/icons" && ls kelvora-*.png | sed -E 's|^kelvora-([0-9]+)\.png$|./usr/share/icons/hicolor/\1x\1/apps/kelvora.png|')
  echo ./usr/share/doc/kelvora/README.md
} | sort >"$work/expected"
missing=$(comm -13 "$work/files" "$work/expected")
[ -z "$missing" ] || fail "the package lacks $(wc -l <<<"$missing") files: $(head -8 <<<"$missing" | tr "\n" " ")"
grep -q '/usr/share/icons/hicolor/48x48/apps/kelvora.png$' "$work/expected" || fail "no icon of 48 x 48 in desktop/icons"
outside=$(grep -v '^\./usr/' "$work/files" || true)
[ -z "$outside" ] || fail "files outside /usr: $(head -5 <<<"$outside")"
paths=$(grep 'kelvora-build-paths' "$work/files" || true)
[ -z "$paths" ] || fail "the package holds the build's paths: $paths"

[ "$(dpkg-deb -f "$deb" Version)" = "$version" ] || fail "version $(dpkg-deb -f "$deb" Version), not $version"
recommends=$(dpkg-deb -f "$deb" Recommends)
for recommended in prosody prosody-modules; do
  grep -qE "(^|[ ,|])$recommended([ ,(|]|\$)" <<<"$recommends" || fail "$recommended is not recommended: $recommends"
done

# The names of the packages Depends gives, alternatives included, without their versions.
depends=$(dpkg-deb -f "$deb" Depends)
tr ',|' '\n\n' <<<"$depends" | sed -E 's/\(.*\)//; s/:[a-z0-9]+$//; s/ //g' | grep . | sort -u >"$work/depends"
development=$(grep -E -- '-dev$' "$work/depends" || true)
[ -z "$development" ] || fail "Depends names development packages: $development"

# Every library the package's programs and libraries need, but for its own (lib/kelvora), and those the app opens by
# name.
dpkg-deb -x "$deb" "$work/root"
own=$(find "$work/root/usr/lib/kelvora" -type f -printf '%f\n')
mapfile -t elves < <(find "$work/root/usr/bin" "$work/root/usr/lib" -type f)
{
  # kelvora-demo is a script: readelf says so and fails.
  { readelf -d "${elves[@]}" 2>/dev/null || true; } | sed -n 's/.*(NEEDED).*\[\(.*\)\]/\1/p'
  printf '%s\n' libSDL2-2.0.so.0 libsndfile.so.1
} >"$work/needed"
sort -u "$work/needed" | grep -vxF -f <(printf '%s\n' $own) >"$work/libraries" || true
[ -s "$work/libraries" ] || fail "the package's programs need no library at all: the check would see nothing"
# Which installed packages hold each library ("pkg:arch[, pkg:arch]: /path"); a library's dependency may be named by
# a package its package provides (libphonenumber8 provides libphonenumber8-protobuf32).
mapfile -t patterns < <(sed 's|^|*/|' "$work/libraries")
dpkg -S "${patterns[@]}" 2>/dev/null | grep -F ': /' >"$work/owners" || true
while IFS= read -r library; do
  owners=$(awk -v library="/$library" '
    index($0, ": /") {
      at = index($0, ": /")
      path = substr($0, at + 2)
      if (substr(path, length(path) - length(library) + 1) != library) next
      n = split(substr($0, 1, at - 1), names, ", ")
      for (i = 1; i <= n; i++) { sub(/:.*/, "", names[i]); print names[i] }
    }' "$work/owners" | sort -u)
  provided=$(dpkg-query -W -f='${Provides}\n' $owners 2>/dev/null | tr ',' '\n' | sed -E 's/\(.*\)//; s/ //g')
  if [ -z "$owners" ]; then
    fail "no installed package holds $library, which the package needs"
  elif ! grep -qxF -f <(printf '%s\n' $owners $provided) "$work/depends"; then
    fail "Depends names no package of $library ($(tr '\n' ' ' <<<"$owners")): $depends"
  fi
done <"$work/libraries"

[ "$failed" -eq 0 ] || exit 1
echo "PackageTest: $(wc -l <"$work/files") files, Depends: $depends"
