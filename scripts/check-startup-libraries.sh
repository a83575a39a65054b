#!/usr/bin/env bash
# Checks that starting the app loads none of the libraries it opens only when a feature first needs them: FFmpeg's
# (libav*, libsw*, libpostproc; the movie module links them), libphonenumber (the phone-number module links it), SDL2
# (a window, sound devices) and libsndfile (system sounds), each with the libraries behind it, nor the modules.
#
#   check-startup-libraries.sh --module MODULE [--start PROGRAM] PROGRAM...
#
# Every PROGRAM must need none of them, directly or through the libraries it links (ldd lists them all). MODULE, the
# movie module, must need FFmpeg's: it shows that the check would see them. With --start, PROGRAM is started
# headless to its first screenshot in a scratch home (no shop: every request fails at once), and the files the
# dynamic loader reports opening, dlopen included, must hold none of them either. Prints what it found; exits 1 on a
# failure.
set -euo pipefail

ffmpeg='^(libav[a-z]*|libsw[a-z]*|libpostproc)\.so'
on_demand="$ffmpeg|^libphonenumber\.so|^libprotobuf\.so|^libSDL2[-.]|^libsndfile\.so|^libkelvora_[a-z]*\.so"
module=""
start=""
programs=()
while (($#)); do
  case $1 in
    --module) module=$2; shift 2 ;;
    --start) start=$2; shift 2 ;;
    *) programs+=("$1"); shift ;;
  esac
done
if [[ -z $module || ${#programs[@]} -eq 0 ]]; then
  echo "usage: $0 --module MODULE [--start PROGRAM] PROGRAM..." >&2
  exit 2
fi

# The names of the shared libraries a file needs, one a line.
needed() {
  local listing
  if ! listing=$(ldd "$1" 2>&1); then
    echo "check-startup-libraries: ldd $1 failed: $listing" >&2
    return 1
  fi
  awk '{ n = split($1, parts, "/"); print parts[n] }' <<<"$listing"
}

failed=0
if ! needed "$module" | grep -Eq "$ffmpeg"; then
  echo "check-startup-libraries: $module needs none of FFmpeg's libraries; the check would see nothing" >&2
  failed=1
fi
for program in "${programs[@]}"; do
  libraries=$(needed "$program")
  found=$(grep -E "$on_demand" <<<"$libraries" || true)
  if [[ -n $found ]]; then
    echo "check-startup-libraries: $program links libraries it should open on demand:" $found >&2
    failed=1
  else
    echo "check-startup-libraries: $program: none of the libraries opened on demand ($(wc -l <<<"$libraries") libraries)"
  fi
done

if [[ -n $start ]]; then
  scratch=$(mktemp -d)
  trap 'rm -rf "$scratch"' EXIT
  # The loader's report of every file it opens goes to a file of its own, away from the program's output. In
  # sanitizer builds, what fontconfig and libstrophe keep for the life of the process is theirs, not a leak of ours.
  printf 'leak:libfontconfig.so\nleak:libstrophe.so\n' >"$scratch/lsan.supp"
  if ! env KELVORA_HOME="$scratch/home" KELVORA_API_BASE_URL=http://127.0.0.1:1/api KELVORA_IM_PORT=1 \
      KELVORA_GEOCODER_BASE_URL=http://127.0.0.1:1 LSAN_OPTIONS="suppressions=$scratch/lsan.supp" \
      LD_DEBUG=files LD_DEBUG_OUTPUT="$scratch/loader" \
      "$start" --headless --screenshot "$scratch/first.png" >"$scratch/output" 2>&1; then
    echo "check-startup-libraries: $start did not start:" >&2
    tail -n 20 "$scratch/output" >&2
    failed=1
  fi
  loaded=$(cat "$scratch"/loader.* 2>/dev/null | sed -n 's/.*file=\([^ ]*\) \[.*/\1/p' | awk -F/ '{ print $NF }' | sort -u)
  if [[ -z $loaded ]]; then
    echo "check-startup-libraries: the loader reported nothing for $start" >&2
    failed=1
  fi
  found=$(grep -E "$on_demand" <<<"$loaded" || true)
  if [[ -n $found ]]; then
    echo "check-startup-libraries: a headless start of $start opened libraries it should open on demand:" $found >&2
    failed=1
  elif [[ -n $loaded ]]; then
    echo "check-startup-libraries: a headless start of $start: none of the libraries opened on demand ($(wc -l <<<"$loaded") files)"
  fi
fi
exit $failed
