#!/bin/bash
# Compiles each of the program's own sources alone, for syntax only and
# without precompiled headers, with the flags a build tree gives it. The
# sanitizer tree uses precompiled headers and both trees of the test command
# build in unity batches, so neither shows a source that misses an include it
# needs (an earlier source of its batch, or the precompiled header, brought
# it); this check does.
#
# Usage: scripts/include-check.sh [--since REV] [TREE [JOBS]]
#   --since REV  only the sources changed since commit REV (committed or not),
#                and each header changed since then, compiled alone twice over
#                (what it uses it includes; a second inclusion adds nothing)
#   TREE         a configured Clang tree with compile_commands.json (default
#                build/test); a unity tree's batches are split into their
#                sources
#   JOBS         parallel compilers (default: the number of processors)
# Exit status 1 when a source or header does not compile on its own, 2 when
# it cannot run (no tree, or REV is not in the history).
set -euo pipefail
root=$(cd "$(dirname "$0")/.." && pwd)
since=""
if [[ "${1:-}" == --since ]]; then
  [[ $# -ge 2 ]] || { echo "usage: $0 [--since REV] [TREE [JOBS]]" >&2; exit 2; }
  since=$2
  shift 2
fi
tree=${1:-$root/build/test}
jobs=${2:-$(nproc)}
db="$tree/compile_commands.json"
[[ -f "$db" ]] || { echo "no $db: configure the tree first" >&2; exit 2; }
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT

# CMake writes one "command" line and then one "file" line per entry: each
# becomes "file<TAB>command", the command ending in its file.
awk '
  /^ *"command": / { cmd = $0; sub(/^ *"command": "/, "", cmd); sub(/",$/, "", cmd); next }
  /^ *"file": / {
    file = $0; sub(/^ *"file": "/, "", file); sub(/",?$/, "", file)
    if (file !~ /\.(cpp|cc|c|cxx)$/) next
    gsub(/\\\\/, "\001", cmd); gsub(/\\"/, "\"", cmd); gsub(/\001/, "\\", cmd)
    # No precompiled header, no object, no sanitizer or debug information.
    gsub(/ -Xclang -include-pch -Xclang [^ ]+| -Xclang -include -Xclang [^ ]+| -Winvalid-pch/, "", cmd)
    gsub(/ -o [^ ]+| -fsanitize[^ ]*| -fno-sanitize[^ ]*| -g[^ ]*| -O[0-9s]/, " ", cmd)
    sub(/ -c /, " -fsyntax-only ", cmd)
    print file "\t" cmd
  }' "$db" >"$work/entries"

# A unity batch stands for the sources it includes, each compiled with the
# batch's flags. Tests and benchmarks are left out: only the program's
# sources are judged.
while IFS=$'\t' read -r file cmd; do
  if [[ "$file" == */Unity/unity_* ]]; then
    sed -n 's/^#include "\(.*\)"$/\1/p' "$file"
  else
    echo "$file"
  fi | while IFS= read -r src; do
    rel=${src#"$root"/}
    [[ "$rel" != "$src" && ! "$rel" =~ ^(tests|bench|build)/ ]] || continue
    printf '%s\t%s\n' "$rel" "${cmd% *} $src"
  done
done <"$work/entries" | sort -u -t $'\t' -k1,1 >"$work/sources"

# With a base, only what changed since it: sources directly, and each header
# through a file that includes it twice, compiled with the flags of a source
# of its folder.
if [[ -n "$since" ]]; then
  git -C "$root" rev-parse -q --verify "$since^{commit}" >/dev/null ||
    { echo "$since is not a commit of this clone's history" >&2; exit 2; }
  { git -C "$root" diff --name-only --diff-filter=d "$since" --; git -C "$root" ls-files --others --exclude-standard; } |
    sort -u >"$work/changed"
  awk -F'\t' 'NR == FNR { changed[$0] = 1; next } ($1 in changed)' "$work/changed" "$work/sources" >"$work/picked"
  n=0
  while IFS= read -r header; do
    [[ "$header" =~ \.h$ && ! "$header" =~ ^(tests|bench|build)/ ]] || continue
    dir=$(dirname "$header")
    cmd=$(awk -F'\t' -v dir="$dir/" 'index($1, dir) == 1 && substr($1, length(dir) + 1) !~ /\// { print $2; exit }' "$work/sources")
    [[ -n "$cmd" ]] || continue
    n=$((n + 1))
    stub="$work/header$n.cpp"
    printf '#include "%s"\n#include "%s"\n' "$root/$header" "$root/$header" >"$stub"
    printf '%s\t%s\n' "$header" "${cmd% *} $stub"
  done <"$work/changed" >>"$work/picked"
  mv "$work/picked" "$work/sources"
fi
count=$(wc -l <"$work/sources")
if [[ $count -eq 0 ]]; then
  [[ -n "$since" ]] && { echo "No program source or header changed since $since."; exit 0; }
  echo "no program sources in $db" >&2
  exit 2
fi

# Each command runs from the tree (its include paths are absolute anyway);
# a failing one leaves its messages in a file of its own.
n=0
while IFS=$'\t' read -r name cmd; do
  n=$((n + 1))
  printf '%s\0' "cd '$tree' && $cmd >'$work/$n.log' 2>&1 || echo '$name' >>'$work/failed'"
done <"$work/sources" | xargs -0 -n 1 -P "$jobs" sh -c 'eval "$1"' include-check

if [[ -s "$work/failed" ]]; then
  for log in "$work"/*.log; do [[ -s "$log" ]] && head -20 "$log"; done
  echo "Files that do not compile on their own ($(wc -l <"$work/failed") of $count):"
  sort "$work/failed"
  exit 1
fi
files="files compile"
[[ $count -eq 1 ]] && files="file compiles"
echo "$count $files alone${since:+ (what changed since $since)}: no include is missing."
