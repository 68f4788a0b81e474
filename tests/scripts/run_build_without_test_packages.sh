#!/usr/bin/env bash
# The program's build tree, configured as scripts/run.sh configures it, needs neither GoogleTest
# nor Google Benchmark, which only the test command installs: with both made unavailable to CMake
# the configure succeeds and the tree builds the program. Configured afterwards as the test
# command configures it, the same tree gets its tests and its benchmark back.
# Usage: run_build_without_test_packages.sh   (configures in a temporary folder; builds nothing)
set -uo pipefail

root="$(cd "$(dirname "$0")/../.." && pwd)"
work="$(mktemp -d "${TMPDIR:-/tmp}/tesmar-run-build.XXXXXX")"
trap 'rm -rf "$work"' EXIT
tree="$work/release"
failures=0

fail() { echo "FAILED: $1"; failures=$((failures + 1)); }

configure() {
    TESMAR_BUILD_ROOT="$work" TESMAR_CMAKE_ARGS="$1" bash "$root/scripts/build.sh" "${@:2}" release >"$work/configure.log" 2>&1
}

# Read whole first: grep -q would stop reading early, and ninja's broken pipe fail the pipeline.
has_target() {
    local targets
    targets="$(ninja -C "$tree" -t targets all)"
    grep -q "^$1:" <<<"$targets"
}

echo "configuring the program's tree with GoogleTest and Google Benchmark unavailable"
if ! configure "-DCMAKE_DISABLE_FIND_PACKAGE_GTest=ON -DCMAKE_DISABLE_FIND_PACKAGE_benchmark=ON" --program --configure-only; then
    tail -n 20 "$work/configure.log"
    fail "the program's tree does not configure without GoogleTest and Google Benchmark"
else
    has_target TesmarDenoiser_Standalone || fail "the program's tree has no target for the program"
    has_target tesmar_engine_tests && fail "the program's tree builds the tests"

    echo "configuring the same tree as the test command does"
    if ! configure "-DCMAKE_DISABLE_FIND_PACKAGE_GTest=OFF -DCMAKE_DISABLE_FIND_PACKAGE_benchmark=OFF" --configure-only; then
        tail -n 20 "$work/configure.log"
        fail "the program's tree does not configure again with its tests"
    else
        has_target tesmar_engine_tests || fail "configured again, the tree still has no tests"
        has_target tesmar_bench || fail "configured again, the tree still has no benchmark"
    fi
fi

if [ "$failures" -eq 0 ]; then
    echo "run build without test packages: passed"
fi
[ "$failures" -eq 0 ]
