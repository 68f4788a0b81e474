#!/usr/bin/env bash
# Sets up, builds and runs the whole test suite:
#   release build (gcc): every test, the GUI tests on an Xvfb display this script starts,
#                        and the end-to-end tests, which start their own Xvfb and JACK server;
#   asan build (clang):  every test but the end-to-end ones, under AddressSanitizer and
#                        UndefinedBehaviorSanitizer, plus the saved-state fuzzer and one end-to-end
#                        test of the program built there (label "sanitized_program");
#   tsan build (clang):  the concurrency tests under ThreadSanitizer;
#   windows (mingw-w64): the Windows program's smoke test and the engine's and processor's tests,
#                        under wine.
# Any failure or sanitizer report fails the run. The last line sums up every test run.
set -uo pipefail

root="$(cd "$(dirname "$0")/.." && pwd)"
cd "$root"

"$root/scripts/setup.sh" test || exit 1

for tree in release asan tsan; do
    echo "=== building $tree"
    "$root/scripts/build.sh" "$tree" || { echo "build of $tree failed"; echo "0 passed, 1 failed"; exit 1; }
done

# One virtual display for the GUI tests, ended by its PID whatever happens.
xvfb_pid=""
cleanup() { [ -n "$xvfb_pid" ] && kill "$xvfb_pid" 2>/dev/null; wait 2>/dev/null; }
trap cleanup EXIT
. "$root/scripts/lib/xvfb.sh"
start_xvfb 90

. "$root/scripts/lib/sanitizers.sh"

passed=0
failed=0
run_ctest() {
    local tree="$1"; shift
    echo "=== testing $tree $*"
    local log="$root/build/$tree/ctest-summary.log"
    (cd "$root/build/$tree" && ctest --output-on-failure --timeout 900 "$@") 2>&1 | tee "$log"
    local line
    line=$(grep -E '[0-9]+% tests passed, [0-9]+ tests? failed out of [0-9]+' "$log" | tail -n 1)
    if [ -z "$line" ]; then
        echo "ctest in $tree ran no test or did not finish"
        failed=$((failed + 1))
        return
    fi
    local total nfail
    total=$(echo "$line" | sed -E 's/.* out of ([0-9]+).*/\1/')
    nfail=$(echo "$line" | sed -E 's/.* ([0-9]+) tests? failed.*/\1/')
    passed=$((passed + total - nfail))
    failed=$((failed + nfail))
}

run_ctest release
run_ctest asan -LE e2e
run_ctest tsan -L concurrency

# ---- Windows ---------------------------------------------------------------------------------
# The Windows x86-64 program and the engine's and processor's tests, cross-built with mingw-w64
# (scripts/windows.sh, tree build/windows) and run under wine in the prefix build/windows-wine:
# the program's smoke test (tests/windows/smoke.sh, on a display of its own) and the tests through
# ctest, whose runs wine starts on this script's display.
run_windows() {
    local started=$SECONDS
    local dir="$root/build/windows"
    echo "=== building windows"
    # tests/all: every test the Windows tree configures (tests/CMakeLists.txt).
    if ! TESMAR_BUILD_ROOT="$root/build" "$root/scripts/windows.sh" TesmarDenoiser_Standalone tests/all; then
        echo "build of windows failed"
        failed=$((failed + 1))
        return
    fi

    export WINEPREFIX="$root/build/windows-wine"
    echo "=== testing windows: the program under wine"
    local log="$dir/smoke-summary.log"
    bash "$root/tests/windows/smoke.sh" \
        "$dir/processor/TesmarDenoiser_artefacts/Release/Standalone/Tesmar Denoiser.exe" "$dir/smoke" 2>&1 | tee "$log"
    local line
    line=$(grep -E '^Windows smoke test: [0-9]+ passed, [0-9]+ failed$' "$log" | tail -n 1)
    if [ -z "$line" ]; then
        echo "the Windows smoke test did not finish"
        failed=$((failed + 1))
    else
        passed=$((passed + $(echo "$line" | sed -E 's/.*: ([0-9]+) passed.*/\1/')))
        failed=$((failed + $(echo "$line" | sed -E 's/.* ([0-9]+) failed$/\1/')))
    fi

    run_ctest windows -j 4
    wineserver -k 2>/dev/null
    unset WINEPREFIX
    echo "=== windows took $((SECONDS - started)) s"
}
run_windows

echo
echo "All test runs: $passed passed, $failed failed"
echo "$passed passed, $failed failed"
[ "$failed" -eq 0 ]
