#!/bin/bash
# Lists the file-local helpers one library defines in several of its sources
# under one name. A unity build pastes a library's sources into one
# translation unit, where such helpers either fail to compile (same
# parameters) or, worse, become overloads of each other: with different
# parameter types a call may then quietly reach the other file's helper.
# Each name printed needs a distinct name, the shared definition, or its
# sources kept out of the batches (SKIP_UNITY_BUILD_INCLUSION in the
# library's CMakeLists.txt).
#
# Usage: scripts/unity-clashes.sh [NON_UNITY_TREE [UNITY_TREE]]
#   NON_UNITY_TREE  a built tree without CMAKE_UNITY_BUILD (default build/gcc):
#                   its object files give the helpers that kept a symbol
#                   (nm: local 't' symbols and unnamed-namespace ones).
#   UNITY_TREE      a configured unity tree (default build/gccu, if present):
#                   only sources that tree puts into batches are judged.
# Helpers the optimiser inlined leave no symbol, so the sources themselves are
# read too (universal-ctags: static functions and unnamed-namespace ones).
# Exit status 1 when a clash between batched sources is left.
set -euo pipefail
root=$(cd "$(dirname "$0")/.." && pwd)
tree=${1:-$root/build/gcc}
unity=${2:-$root/build/gccu}
[[ -d "$tree" ]] || { echo "no build tree at $tree" >&2; exit 2; }
command -v nm >/dev/null || { echo "nm (binutils) is needed" >&2; exit 2; }
have_ctags=0
ctags --version 2>/dev/null | grep -q Universal && have_ctags=1
[[ $have_ctags -eq 1 ]] || echo "universal-ctags not found: inlined helpers are not seen" >&2

list=$(mktemp)
trap 'rm -f "$list"' EXIT
# One line per helper: library <TAB> source <TAB> name <TAB> parameters.
while IFS= read -r -d '' dir; do
  lib=$(basename "$dir" .dir)
  srcdir=$(dirname "$(dirname "$dir")")
  rel=${srcdir#"$tree"}
  while IFS= read -r -d '' obj; do
    src=${obj#"$dir"/}
    src=${src%.o}
    [[ "$src" == Unity/* || "$src" == *.gch ]] && continue
    source="${rel#/}/$src"
    source=${source#/}
    nm -C --defined-only "$obj" 2>/dev/null | awk -v lib="$lib" -v src="$source" '
      {
        type = $2; $1 = ""; $2 = ""; sub(/^  /, "")
        if ($0 ~ /^\.|^_GLOBAL__|__static_initialization|\{lambda|\[clone/) next
        anon = index($0, "(anonymous namespace)::") > 0
        if (!(type == "t" || (anon && type ~ /^[tTW]$/))) next
        open = index($0, "(")
        if (anon) { name = $0; sub(/^.*\(anonymous namespace\)::/, "", name); open = index(name, "(") }
        else name = $0
        if (open == 0) next
        params = substr(name, open); name = substr(name, 1, open - 1)
        if (name ~ /::/ || name ~ /^operator/) next
        printf "%s\t%s\t%s\t%s\n", lib, src, name, params
      }' >>"$list"
    if [[ $have_ctags -eq 1 && -f "$root/$source" ]]; then
      ctags -o - --language-force=C++ --kinds-C++=f --fields=+S --extras=+F --output-format=u-ctags \
        "$root/$source" 2>/dev/null | awk -F'\t' -v lib="$lib" -v src="$source" '
        /^!/ { next }
        {
          file = 0; scope = ""; sig = ""
          for (i = 4; i <= NF; i++) {
            if ($i == "file:") file = 1
            else if ($i ~ /^namespace:__anon/) file = 1
            else if ($i ~ /^(class|struct|namespace):/) scope = $i
            else if ($i ~ /^signature:/) sig = substr($i, 11)
          }
          if (!file || (scope != "" && scope !~ /__anon/)) next
          # Parameter names differ between files; their types are what count.
          gsub(/[ \t]+/, " ", sig)
          printf "%s\t%s\t%s\t%s\n", lib, src, $1, "src" sig
        }' >>"$list"
    fi
  done < <(find "$dir" -name '*.o' -print0)
done < <(find "$tree" -path '*/CMakeFiles/*.dir' -type d -print0)

# The sources a unity tree compiles inside batches.
batched=$(mktemp)
trap 'rm -f "$list" "$batched"' EXIT
if [[ -d "$unity" ]]; then
  find "$unity" -path '*/Unity/unity_*.cxx' -print0 | xargs -0 -r sed -n 's|^#include "\(.*\)"$|\1|p' |
    sed "s|^$root/||" | sort -u >"$batched"
fi

awk -F'\t' -v batchfile="$batched" '
  BEGIN { while ((getline line < batchfile) > 0) { batched[line] = 1; anybatch = 1 } }
  {
    key = $1 SUBSEP $3
    if (!((key, $2) in seen)) { seen[key, $2] = 1; files[key] = files[key] " " $2 }
    # Object symbols give full parameter types; ctags gives the written
    # parameters: compare like with like.
    if ($4 !~ /^src/) { if (!((key, $4) in sigseen)) { sigseen[key, $4] = 1; sigs[key]++ } }
  }
  END {
    left = 0
    for (key in files) {
      n = split(substr(files[key], 2), f, " ")
      if (n < 2) continue
      inbatch = 0
      for (i = 1; i <= n; i++) if (!anybatch || (f[i] in batched)) inbatch++
      split(key, k, SUBSEP)
      what = sigs[key] > 1 ? "overloads: a batch may call the wrong one" : "one name"
      state = inbatch >= 2 ? "BATCHED" : "kept apart"
      printf "%-10s %-24s %-42s %s:%s\n", state, k[1], k[2], what, files[key]
      if (inbatch >= 2) left++
    }
    exit left > 0 ? 1 : 0
  }' "$list" | sort
