#!/usr/bin/env bash
# Installs the Debian packages listed in scripts/deps/*.txt that are missing:
# what the build and the tests need, and what the program needs at run time
# (deps/runtime.txt). With --runtime, only the latter (a machine that runs an
# installed tree); with --no-bench, all but what only the benchmarks need
# (deps/bench-*.txt), for a machine that builds none; with --build, of those
# only what compiling and linking need (deps/build.txt and every -dev
# package), so that a build can start while the rest installs. Idempotent:
# does nothing (and needs no network) when all are present.
set -euo pipefail
here=$(cd "$(dirname "$0")" && pwd)
lists=("$here"/deps/*.txt)
case "${1:-}" in
  --runtime) lists=("$here/deps/runtime.txt") ;;
  --no-bench | --build)
    lists=()
    for list in "$here"/deps/*.txt; do
      [[ "$(basename "$list")" == bench-* ]] || lists+=("$list")
    done
    ;;
  "") ;;
  *) echo "usage: $0 [--runtime | --no-bench | --build]" >&2; exit 2 ;;
esac
wanted=$(cat "${lists[@]}" | sed 's/#.*//' | tr -s ' \t' '\n' | sed '/^$/d' | sort -u)
if [[ "${1:-}" == --build ]]; then
  # A -dev package brings its libraries and the tools that generate code
  # (glib-compile-resources); the programs the tests run are the rest.
  wanted=$( (sed 's/#.*//' "$here/deps/build.txt" | tr -s ' \t' '\n'; echo "$wanted" | grep -E -- '-dev(-bin)?$') \
    | sed '/^$/d' | sort -u)
fi
missing=()
for pkg in $wanted; do
  status=$(dpkg-query -W -f='${Status}' "$pkg" 2>/dev/null || true)
  [[ "$status" == "install ok installed" ]] || missing+=("$pkg")
done
[[ ${#missing[@]} -eq 0 ]] && exit 0
echo "Installing: ${missing[*]}"
# dpkg looks for ldconfig and start-stop-daemon on PATH; a minimal
# environment may not name the sbin folders.
export PATH="$PATH:/usr/local/sbin:/usr/sbin:/sbin"
sudo=""
[[ $(id -u) -eq 0 ]] || sudo="sudo"
$sudo apt-get -o DPkg::Lock::Timeout=900 update -qq
# Unpacking without a sync after each file saves a fresh machine part of
# installing several hundred packages; a crash part-way through only means
# running this again.
DEBIAN_FRONTEND=noninteractive $sudo apt-get -o DPkg::Lock::Timeout=900 -o Dpkg::Options::=--force-unsafe-io \
  install -y -qq --no-install-recommends "${missing[@]}"
