#!/usr/bin/env bash
# Set up a Debian 12 machine, build every target with Clang, AddressSanitizer
# and UndefinedBehaviorSanitizer into build/test/, and run every test (unit
# tests, GUI tests under Xvfb, and each fuzz target for a few seconds). Beside
# those tests, GCC builds the program, its tools and the tests that only an
# optimised build judges (audio holes, timings) into build/gcc/, which then
# run on a quiet machine: both compilers must build the code warning-free.
set -euo pipefail
root=$(cd "$(dirname "$0")/.." && pwd)
started=$SECONDS
# Benchmarks do not build here, so neither are their peers installed. What
# compiling needs comes first; the programs the tests run and the run-time
# packages install beside the build, which leaves apt's single core alone.
"$root/scripts/setup-deps.sh" --build
setup_done=$SECONDS
mkdir -p "$root/build"
setup_log="$root/build/setup-rest.log"
"$root/scripts/setup-deps.sh" --no-bench >"$setup_log" 2>&1 &
setup_pid=$!
export CC=${CC:-clang} CXX=${CXX:-clang++}
# Let compiler caches hit across clones of the repository.
export CCACHE_BASEDIR="$root" CCACHE_NOHASHDIR=1
# Each library and the test programs use precompiled headers; these let the
# cache keep the compilations that use them.
export CCACHE_SLOPPINESS=pch_defines,time_macros,include_file_mtime,include_file_ctime
build="$root/build/test"
# The GCC tree's tests: those an optimised build judges (the soak's audio
# holes, start and slice timings) and those that show a race only at speed
# (each with the entries of its groups of cases, if it is split), and the
# windows' frame memory, which the sanitizer's own allocator hides.
gcc_tests=(test_dj_engine_DJConsoleSoak test_dj_engine_DJConsole test_dj_engine_DJDeckChain
  test_app_mainwindow_TrackCache test_gui_window_ProgramStart test_core_build
  test_app_mainwindow_DeckTransport test_dj_ui_DJPitchSlider test_app_mainwindow_BPMFrontEnd
  test_dj_engine_BPMWorkersPlayback test_gui_window_WindowFrames)
# VORN_JOBS caps the parallel jobs when several trees build on one machine.
jobs=${VORN_JOBS:-$(nproc)}
# The quick run (CI's) gives each fuzz target a few seconds past its seed
# corpus; VORN_THOROUGH=1 lets each explore for minutes, led by the
# comparisons the product's code makes as well as its edges (tracing those
# makes every test that runs the same code a third slower).
if [[ "${VORN_THOROUGH:-0}" == 1 ]]; then
  fuzz=(-DVORN_FUZZ_SECONDS=120 -DVORN_FUZZ_RUNS=10000000 -DVORN_FUZZ_COVERAGE=full)
else
  fuzz=(-DVORN_FUZZ_SECONDS=4 -DVORN_FUZZ_RUNS=10000 -DVORN_FUZZ_COVERAGE=edges)
fi
# -O1 with line tables keeps sanitizer reports readable while building and
# running far faster than -O0 -g; benchmarks build with run.sh, not here.
# No unity batches here: a program linking a batch takes every library any
# source of it calls, so the tools the tests start would load the toolkit.
cmake -S "$root" -B "$build" -G Ninja -DCMAKE_BUILD_TYPE=Debug \
  -DCMAKE_C_FLAGS_DEBUG="-O1 -gline-tables-only" -DCMAKE_CXX_FLAGS_DEBUG="-O1 -gline-tables-only" \
  -DVORN_SANITIZE=ON -DVORN_FUZZ=ON -DVORN_WERROR=ON -DVORN_BENCH=OFF "${fuzz[@]}" >/dev/null
# Batches and precompiled headers hide a source that misses an include (one
# before it brought it): the sources and headers changed since the commit in
# .ci/include-base are compiled alone beside the build, niced. The whole
# program is scripts/include-check.sh without --since (too long for here).
include_log="$build/include-check.log"
include_base=$(sed -n 's/^\([0-9a-f]\{40\}\)$/\1/p' "$root/.ci/include-base" 2>/dev/null || true)
if [[ -n "$include_base" ]] && git -C "$root" rev-parse -q --verify "$include_base^{commit}" >/dev/null 2>&1; then
  nice -n 10 "$root/scripts/include-check.sh" --since "$include_base" "$build" "$jobs" >"$include_log" 2>&1 &
  include_pid=$!
else
  echo "Include check skipped: no history back to the commit in .ci/include-base" >"$include_log"
  include_pid=""
fi
echo "Building with $jobs jobs..."
# One progress line in two hundred steps; warnings and errors show whole.
cmake --build "$build" -j "$jobs" | awk '/^\[[0-9]+\/[0-9]+\] / { if (++n % 200 == 0) { print $1; fflush() } next } { print }'
build_done=$SECONDS
if ! wait "$setup_pid"; then
  cat "$setup_log"
  echo "Installing the tests' packages FAILED"
  exit 1
fi
setup_rest_done=$SECONDS
# Sanitizer reports name functions and lines on any machine: the symbolizer
# comes with the build packages (llvm-14).
if [[ -z "${ASAN_SYMBOLIZER_PATH:-}" ]]; then
  for sym in "$(command -v llvm-symbolizer || true)" /usr/lib/llvm-14/bin/llvm-symbolizer; do
    if [[ -n "$sym" && -x "$sym" ]]; then
      export ASAN_SYMBOLIZER_PATH="$sym"
      break
    fi
  done
fi
# A fresh tree starts the slowest tests first (CTest keeps its own figures
# after the first run).
costs="$build/Testing/Temporary/CTestCostData.txt"
if [[ ! -f "$costs" ]]; then
  mkdir -p "$(dirname "$costs")"
  cp "$root/tests/ctest-costs.txt" "$costs"
fi
# An entry with no figure there starts last, however long it runs: say so.
unordered=$(comm -23 <(ctest --test-dir "$build" -N | sed -nE 's/^ *Test +#[0-9]+: //p' | sort) \
  <(awk '{ print $1 }' "$root/tests/ctest-costs.txt" | sort) | tr '\n' ' ')
if [[ -n "$unordered" ]]; then
  echo "No start-order figure in tests/ctest-costs.txt (these start last): $unordered"
fi
export ASAN_OPTIONS=${ASAN_OPTIONS:-detect_leaks=1:strict_string_checks=1:detect_stack_use_after_return=1}
export UBSAN_OPTIONS=${UBSAN_OPTIONS:-print_stacktrace=1:halt_on_error=1}
# The GCC tree builds while the sanitizer tree's tests run (they leave cores
# idle while they wait on windows and threads), niced so that those tests
# keep the machine first. It is a unity build (each library's sources compiled
# in batches of sixteen): at -O2 most of the work is the headers' inline code,
# which a batch optimises once instead of for each source (cold, sixteen took
# 22 % less processor time than eight, and 32 no less). Sources that define
# file-local helpers under a name another source of their library uses stay
# out of the batches (SKIP_UNITY_BUILD_INCLUSION in that library's
# CMakeLists.txt): in one batch they would clash, or, with other parameters,
# quietly become overloads and a call could reach the other file's helper;
# so do sources that include Xlib, whose macros (None, Bool) break the rest.
# scripts/unity-clashes.sh lists such names.
gcc_build="$root/build/gcc"
gcc_log="$gcc_build/build.log"
mkdir -p "$gcc_build"
(
  set -e
  CC=gcc CXX=g++ cmake -S "$root" -B "$gcc_build" -G Ninja -DCMAKE_BUILD_TYPE=RelWithDebInfo \
    -DCMAKE_C_FLAGS_RELWITHDEBINFO="-O2 -DNDEBUG" -DCMAKE_CXX_FLAGS_RELWITHDEBINFO="-O2 -DNDEBUG" \
    -DVORN_WERROR=ON -DVORN_TESTS=ON -DVORN_BENCH=OFF -DCMAKE_UNITY_BUILD=ON -DCMAKE_UNITY_BUILD_BATCH_SIZE=16 >/dev/null
  # What run.sh builds (every program in bin/), and the chosen tests.
  mapfile -t programs < <(ninja -C "$gcc_build" -t targets all | sed -n 's|^\(bin/[^:]*\): .*|\1|p')
  nice -n 10 ninja -C "$gcc_build" -j "$jobs" -k 0 "${programs[@]}" "${gcc_tests[@]}"
) >"$gcc_log" 2>&1 &
gcc_pid=$!
cd "$build"
set +e
xvfb-run -a -s "-screen 0 1280x1024x24" ctest --output-on-failure -j "$jobs" "$@" 2>&1 | tee "$build/ctest.log"
status=${PIPESTATUS[0]}
set -e
# LeakSanitizer's own stop-the-world tracer now and then crashes at a
# program's exit on a busy host ("Tracer caught signal 11", "LeakSanitizer has
# encountered a fatal error"): a fault of the sanitizer runtime, not a leak
# report. When every failure is that one, those tests run once more.
if [[ $status -ne 0 ]]; then
  failed=$(sed -n '/^The following tests FAILED:/,$p' "$build/ctest.log" | grep -cE '^[[:space:]]+[0-9]+ - ' || true)
  tracer=$(grep -c 'LeakSanitizer has encountered a fatal error' "$build/ctest.log" || true)
  if [[ $failed -gt 0 && $failed -eq $tracer ]] && grep -q 'Tracer caught signal' "$build/ctest.log"; then
    echo
    echo "Every failure above is LeakSanitizer's tracer crashing at exit; running those tests again:"
    set +e
    xvfb-run -a -s "-screen 0 1280x1024x24" ctest --output-on-failure --rerun-failed 2>&1 | tee -a "$build/ctest.log"
    status=${PIPESTATUS[0]}
    set -e
  fi
fi
sanitizer_done=$SECONDS
echo
echo "GCC tree (build/gcc): waiting for its build..."
set +e
wait "$gcc_pid"
gcc_status=$?
set -e
grep -E 'warning:|error:' "$gcc_log" | head -50 || true
gcc_built=$SECONDS
echo "Include check:"
if [[ -n "$include_pid" ]] && ! wait "$include_pid"; then
  status=1
fi
tail -40 "$include_log"
if [[ $gcc_status -ne 0 ]]; then
  tail -40 "$gcc_log"
  echo "GCC build FAILED (whole log: $gcc_log)"
  status=1
else
  # Alone on the machine now: the soak judges the holes of what the device
  # played, which only a fast build and a fair share of the cores can.
  (cd "$gcc_build" && xvfb-run -a -s "-screen 0 1280x1024x24" \
    ctest --output-on-failure -j "$jobs" -R "^($(IFS='|'; echo "${gcc_tests[*]}"))(\\..*)?\$" 2>&1 | tee "$gcc_build/ctest.log")
  [[ ${PIPESTATUS[0]} -eq 0 ]] || status=1
fi
echo
echo "Ten slowest tests (seconds):"
# sed reads all that sort writes: head would leave early, and sort, killed
# writing the rest, would fail a green run with status 141 (pipefail).
sed -nE 's/.*Test +#[0-9]+: ([^ ]+) .* ([0-9.]+) sec.*/\2 \1/p' "$build/ctest.log" | sort -rn | sed -n '1,10p'
# CTest's own summary closes the output.
echo
echo "Set-up $((setup_done - started)) s (the rest installed beside the build, $((setup_rest_done - build_done)) s past it)," \
  "build $((build_done - setup_done)) s, tests $((sanitizer_done - setup_rest_done)) s" \
  "(the GCC tree built beside them, ready $((gcc_built - setup_rest_done)) s after the sanitizer build)," \
  "GCC tests $((SECONDS - gcc_built)) s, $((SECONDS - started)) s in all, with $jobs jobs."
echo "GCC tree:"
grep -E '^[0-9]+% tests passed|^Total Test time' "$gcc_build/ctest.log" 2>/dev/null || echo "not tested"
echo "Sanitizer tree:"
grep -E '^[0-9]+% tests passed|^Total Test time' "$build/ctest.log" || true
exit "$status"
