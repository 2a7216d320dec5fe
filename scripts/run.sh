#!/usr/bin/env bash
# Set up a Debian 12 machine, build Vorn DJ into build/ and start it.
# Only what runs is built (the program, its helpers and the tools; no tests
# or benchmarks: scripts/test.sh builds those). Arguments are passed to vorndj.
set -euo pipefail
root=$(cd "$(dirname "$0")/.." && pwd)
build="$root/build"
step() { printf 'run.sh: %s\n' "$*"; }

step "1/3 installing the Debian packages the build and the program need (only those missing)"
"$root/scripts/setup-deps.sh"
export CC=${CC:-clang} CXX=${CXX:-clang++}
# Let compiler caches hit across clones of the repository.
export CCACHE_BASEDIR="$root" CCACHE_NOHASHDIR=1

step "2/3 configuring $build"
cmake -S "$root" -B "$build" -G Ninja -DCMAKE_BUILD_TYPE=RelWithDebInfo \
  -DVORN_TESTS=OFF -DVORN_BENCH=OFF >/dev/null

# Ninja's status as "@@ done total": shown as one line that counts up on a
# terminal, every tenth elsewhere; everything else (errors) passes through.
step "3/3 building the program and its tools"
set +e
# VORN_JOBS caps the parallel jobs when several trees build on one machine.
NINJA_STATUS="@@ %f %t @@ " cmake --build "$build" ${VORN_JOBS:+-j "$VORN_JOBS"} | {
  shown=-1
  while IFS= read -r line; do
    if [[ "$line" =~ ^@@\ ([0-9]+)\ ([0-9]+)\ @@ ]]; then
      done_steps=${BASH_REMATCH[1]} total=${BASH_REMATCH[2]}
      if [[ -t 1 ]]; then
        printf '\rrun.sh: building %d of %d' "$done_steps" "$total"
      elif (( done_steps * 10 / total != shown )); then
        shown=$(( done_steps * 10 / total ))
        printf 'run.sh: building %d of %d\n' "$done_steps" "$total"
      fi
    else
      [[ -t 1 ]] && printf '\n'
      printf '%s\n' "$line"
    fi
  done
  [[ -t 1 ]] && printf '\n'
}
status=${PIPESTATUS[0]}
set -e
if [[ $status -ne 0 ]]; then
  step "the build failed (see above)"
  exit "$status"
fi
step "starting $build/bin/vorndj"
exec "$build/bin/vorndj" "$@"
