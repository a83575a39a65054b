#!/usr/bin/env bash
# Runs clang-tidy's bug-finding checks (.clang-tidy) over the project's C++ sources and exits 1 on any finding.
#
#   scripts/tidy.sh                      # every source of the build
#   scripts/tidy.sh --changed            # the sources the last commit touches (for a merge: what it brought in)
#   scripts/tidy.sh --changed A..B       # the sources a range of commits touches
#   scripts/tidy.sh FILE...              # the given sources and headers
#
# A changed header is checked through its own source (same name, .cpp) or, without one, through the first source
# that includes it (by its path, or by its name from its own folder). The first commit, which has no parent, touches
# every file, so --changed then checks every source.
# In a shallow clone that lacks the last commit's parent, --changed fetches that parent (git fetch --deepen=1) and
# fails when it cannot, rather than check every source.
#
# The compile database comes from build/tidy, a configure-only build without unity batches (the presets' unity
# builds list batch files, not sources); its generated headers are written when it is configured. TIDY_JOBS sets
# how many files are checked at once (default: every core).
set -euo pipefail
root="$(cd "$(dirname "$0")/.." && pwd)"
cd "$root"
jobs="${TIDY_JOBS:-$(nproc)}"
start=$(date +%s)
database=build/tidy

usage() { sed -n '2,8s/^# \{0,1\}//p' "$0" >&2; exit 2; }

is_source() { [[ "$1" =~ \.(cpp|cc|cxx|c)$ ]]; }
is_header() { [[ "$1" =~ \.(h|hpp)$ ]]; }
project_files() { git ls-files -- platform app tools tests bench; }

# The sources that stand for a changed file: itself, or for a header its own source or its first includer.
sources_for() {
  local file="$1" companion
  if is_source "$file"; then
    echo "$file"
  elif is_header "$file"; then
    companion="${file%.*}.cpp"
    if [ -f "$companion" ]; then
      echo "$companion"
    else
      companion="$(project_files | grep -E '\.(cpp|cc|cxx|c)$' | xargs grep -lF "#include \"$file\"" | head -n 1 || true)"
      if [ -z "$companion" ]; then
        # A source beside the header may name it without its folder.
        companion="$(git ls-files -- "$(dirname "$file")" | grep -E '\.(cpp|cc|cxx|c)$' |
          xargs -r grep -lF "#include \"$(basename "$file")\"" | head -n 1 || true)"
      fi
      if [ -n "$companion" ]; then echo "$companion"; else echo "tidy.sh: no source includes $file itself, skipped" >&2; fi
    fi
  fi
}

files=()
if [ "${1:-}" = "--changed" ]; then
  range="${2:-}"
  [ $# -le 2 ] || usage
  if [ -z "$range" ]; then
    if ! git rev-parse -q --verify HEAD~1 >/dev/null && [ "$(git rev-parse --is-shallow-repository)" = true ]; then
      git fetch -q --deepen=1 2>/dev/null || true
      if ! git rev-parse -q --verify HEAD~1 >/dev/null; then
        echo "tidy.sh: this shallow clone lacks the last commit's parent and cannot fetch it; give a range" >&2
        exit 2
      fi
    fi
    if git rev-parse -q --verify HEAD~1 >/dev/null; then
      range="HEAD~1..HEAD"
    else
      echo "tidy.sh: HEAD is the first commit, so every source counts as changed"
    fi
  fi
  if [ -n "$range" ]; then
    # A separate step, so that a range git does not know fails the script.
    list="$(git diff --name-only --diff-filter=d "$range" -- platform app tools tests bench)"
    mapfile -t changed <<<"$list"
    for file in "${changed[@]}"; do
      [ -n "$file" ] || continue
      while IFS= read -r source; do [ -n "$source" ] && files+=("$source"); done < <(sources_for "$file")
    done
    if [ ${#files[@]} -eq 0 ]; then
      echo "tidy.sh: $range touches no C++ source or header"
      exit 0
    fi
  fi
elif [ $# -gt 0 ]; then
  [[ "$1" != -* ]] || usage
  for file in "$@"; do
    while IFS= read -r source; do [ -n "$source" ] && files+=("$source"); done < <(sources_for "${file#./}")
  done
  [ ${#files[@]} -gt 0 ] || { echo "tidy.sh: no C++ source or header given" >&2; exit 2; }
fi

command -v clang-tidy >/dev/null || { echo "tidy.sh: clang-tidy is not installed (scripts/install-deps.sh)" >&2; exit 1; }
cmake --preset tidy >/dev/null

# Every project source the database lists, once (a source built into several programs has several entries).
mapfile -t listed < <(python3 - "$database/compile_commands.json" "$root" <<'EOF'
import json, os, sys
root = sys.argv[2] + os.sep
seen = set()
for entry in json.load(open(sys.argv[1])):
    path = os.path.normpath(os.path.join(entry["directory"], entry["file"]))
    if path.startswith(root) and path not in seen:
        seen.add(path)
        print(path[len(root):])
EOF
)
if [ ${#files[@]} -eq 0 ]; then
  files=("${listed[@]}")
else
  # Only sources the build compiles: one it does not (a fuzz-only or a removed one) has no flags to check it with.
  declare -A known=()
  for source in "${listed[@]}"; do known["$source"]=1; done
  wanted=()
  for source in "${files[@]}"; do
    source="${source#./}"
    if [ -n "${known[$source]:-}" ]; then wanted+=("$source"); else echo "tidy.sh: $source is not in the build, skipped"; fi
  done
  mapfile -t files < <(printf '%s\n' "${wanted[@]}" | sort -u)
  [ ${#files[@]} -gt 0 ] || { echo "tidy.sh: nothing to check"; exit 0; }
fi

reports="$(mktemp -d "${TMPDIR:-/tmp}/tidy.XXXXXX")"
trap 'rm -rf "$reports"' EXIT
export root database reports
check_one() {
  local source="$1" log
  log="$reports/$(printf '%s' "$source" | tr '/' '_').log"
  # Findings in the project's own headers count too; those of system and library headers do not.
  if ! clang-tidy --quiet -p "$database" --header-filter="^$root/(platform|app|tools|tests|bench)/" "$source" \
    >"$log" 2>&1; then
    mv "$log" "$log.failed"
  fi
}
export -f check_one
printf '%s\0' "${files[@]}" | xargs -0 -n 1 -P "$jobs" bash -c 'check_one "$1"' _

failed=("$reports"/*.failed)
if [ -e "${failed[0]}" ]; then
  # A header's finding shows once for every source that includes it: each finding is printed once.
  cat "${failed[@]}" | grep -vE '^[0-9]+ (warnings?|errors?)( and [0-9]+ errors?)? (generated|treated as errors)\.?$' | awk '
    BEGIN { keep = 1 }
    /^[^ ].*: (error|warning): / { keep = !seen[$0]++ }
    keep' >&2
  echo "tidy.sh: findings in ${#failed[@]} of ${#files[@]} sources ($(($(date +%s) - start)) s)" >&2
  exit 1
fi
echo "tidy.sh: ${#files[@]} sources checked, no findings ($(($(date +%s) - start)) s)"
