#!/usr/bin/env bash
# Set up a Debian 12 machine, build Vorn DJ into build/ and start it.
# Arguments are passed to vorndj.
set -euo pipefail
root=$(cd "$(dirname "$0")/.." && pwd)
"$root/scripts/setup-deps.sh"
export CC=${CC:-clang} CXX=${CXX:-clang++}
# Let compiler caches hit across clones of the repository.
export CCACHE_BASEDIR="$root" CCACHE_NOHASHDIR=1
cmake -S "$root" -B "$root/build" -G Ninja -DCMAKE_BUILD_TYPE=RelWithDebInfo >/dev/null
cmake --build "$root/build"
exec "$root/build/bin/vorndj" "$@"
