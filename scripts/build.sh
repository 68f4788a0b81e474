#!/usr/bin/env bash
# Configures (when needed) and builds one build tree under build/.
# Usage: scripts/build.sh [--program] [--configure-only] NAME [TARGET...]
#   release  gcc, Release (-O3), what the program and most tests use
#   asan     clang, AddressSanitizer + UndefinedBehaviorSanitizer, with the libFuzzer target
#   tsan     clang, ThreadSanitizer
#   --program         the program is all that is wanted (scripts/run.sh): a new tree is configured
#                     without the tests and the benchmark, so that neither GoogleTest nor Google
#                     Benchmark has to be installed; a tree that exists is built as it is.
#                     Without it, a tree configured that way is configured again with its tests
#                     and benchmark, so that the test command never builds a tree without them.
#   --configure-only  configure, build nothing
# TESMAR_BUILD_ROOT moves build/ elsewhere; TESMAR_CMAKE_ARGS adds arguments when configuring.
set -euo pipefail

root="$(cd "$(dirname "$0")/.." && pwd)"
program_only=0
configure_only=0

while [ "$#" -gt 0 ]; do
    case "$1" in
        --program)        program_only=1; shift ;;
        --configure-only) configure_only=1; shift ;;
        *) break ;;
    esac
done

if [ "$#" -lt 1 ]; then
    echo "usage: scripts/build.sh [--program] [--configure-only] NAME [TARGET...]" >&2
    exit 2
fi

name="$1"; shift
dir="${TESMAR_BUILD_ROOT:-$root/build}/$name"

args=(-G Ninja -DCMAKE_BUILD_TYPE=Release)
if command -v ccache >/dev/null; then
    export CCACHE_BASEDIR="$root"
    args+=(-DCMAKE_C_COMPILER_LAUNCHER=ccache -DCMAKE_CXX_COMPILER_LAUNCHER=ccache)
fi

case "$name" in
    release) args+=(-DCMAKE_C_COMPILER=gcc -DCMAKE_CXX_COMPILER=g++ -DTESMAR_BUILD_BENCH=ON) ;;
    asan)    args+=(-DCMAKE_C_COMPILER=clang -DCMAKE_CXX_COMPILER=clang++ -DCMAKE_BUILD_TYPE=RelWithDebInfo
                    -DTESMAR_SANITIZERS=address,undefined -DTESMAR_BUILD_FUZZER=ON -DTESMAR_BUILD_BENCH=OFF) ;;
    tsan)    args+=(-DCMAKE_C_COMPILER=clang -DCMAKE_CXX_COMPILER=clang++ -DCMAKE_BUILD_TYPE=RelWithDebInfo
                    -DTESMAR_SANITIZERS=thread -DTESMAR_BUILD_BENCH=OFF) ;;
    *) echo "build: unknown build tree '$name'" >&2; exit 2 ;;
esac

if [ "$program_only" -eq 1 ]; then
    args+=(-DTESMAR_BUILD_TESTS=OFF -DTESMAR_BUILD_BENCH=OFF)
else
    args+=(-DTESMAR_BUILD_TESTS=ON)
fi

# shellcheck disable=SC2206 # word splitting is what TESMAR_CMAKE_ARGS is for
args+=(${TESMAR_CMAKE_ARGS:-})

if [ ! -f "$dir/build.ninja" ]; then
    cmake -S "$root" -B "$dir" "${args[@]}"
elif [ "$program_only" -eq 0 ] && ! grep -qx 'TESMAR_BUILD_TESTS:BOOL=ON' "$dir/CMakeCache.txt"; then
    echo "build: $dir was configured for the program alone; configuring it again with its tests"
    cmake -S "$root" -B "$dir" "${args[@]}"
fi

[ "$configure_only" -eq 1 ] && exit 0

targets=()
for target in "$@"; do targets+=(--target "$target"); done
cmake --build "$dir" --parallel "$(nproc)" "${targets[@]}"
