#!/bin/bash
# Compiles each of the program's own sources alone, for syntax only and
# without precompiled headers, with the flags a build tree gives it. The
# sanitizer tree uses precompiled headers and the GCC tree builds in unity
# batches, so neither shows a source that misses an include it needs; this
# check does.
#
# Usage: scripts/include-check.sh [TREE [JOBS]]
#   TREE  a configured Clang tree with compile_commands.json (default build/test)
#   JOBS  parallel compilers (default: the number of processors)
# Exit status 1 when a source does not compile on its own.
set -euo pipefail
root=$(cd "$(dirname "$0")/.." && pwd)
tree=${1:-$root/build/test}
jobs=${2:-$(nproc)}
db="$tree/compile_commands.json"
[[ -f "$db" ]] || { echo "no $db: configure the tree first" >&2; exit 2; }
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT

# CMake writes one "command" line and then one "file" line per entry. The
# tests and benchmarks are left out: only the program's sources are judged.
awk -v root="$root/" '
  /^ *"command": / { cmd = $0; sub(/^ *"command": "/, "", cmd); sub(/",$/, "", cmd); next }
  /^ *"file": / {
    file = $0; sub(/^ *"file": "/, "", file); sub(/",?$/, "", file)
    rel = substr(file, length(root) + 1)
    if (index(file, root) != 1 || rel ~ /^(tests|bench|build)\// || rel !~ /\.(cpp|cc|c)$/) next
    gsub(/\\\\/, "\001", cmd); gsub(/\\"/, "\"", cmd); gsub(/\001/, "\\", cmd)
    # No precompiled header, no object, no sanitizer or debug information.
    gsub(/ -Xclang -include-pch -Xclang [^ ]+| -Xclang -include -Xclang [^ ]+| -Winvalid-pch/, "", cmd)
    gsub(/ -o [^ ]+| -fsanitize[^ ]*| -fno-sanitize[^ ]*| -g[^ ]*| -O[0-9s]/, " ", cmd)
    sub(/ -c /, " -fsyntax-only ", cmd)
    print cmd
  }' "$db" >"$work/commands"
count=$(wc -l <"$work/commands")
[[ $count -gt 0 ]] || { echo "no program sources in $db" >&2; exit 2; }

# Each command runs from the tree (its include paths are absolute anyway);
# a failing source leaves its messages in a file of its own.
n=0
while IFS= read -r cmd; do
  n=$((n + 1))
  printf '%s\0' "cd '$tree' && $cmd >'$work/$n.log' 2>&1 || echo '${cmd##* }' >>'$work/failed'"
done <"$work/commands" | xargs -0 -n 1 -P "$jobs" sh -c 'eval "$1"' include-check

if [[ -s "$work/failed" ]]; then
  for log in "$work"/*.log; do [[ -s "$log" ]] && head -20 "$log"; done
  echo "Sources that do not compile on their own ($(wc -l <"$work/failed") of $count):"
  sort "$work/failed"
  exit 1
fi
echo "All $count sources compile on their own."
