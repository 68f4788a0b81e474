#!/usr/bin/env bash
# Configures (once) and builds one build tree under build/.
# Usage: scripts/build.sh NAME [TARGET...]   (TESMAR_BUILD_ROOT moves build/ elsewhere)
#   release  gcc, Release (-O3), what the program and most tests use
#   asan     clang, AddressSanitizer + UndefinedBehaviorSanitizer, with the libFuzzer target
#   tsan     clang, ThreadSanitizer
set -euo pipefail

root="$(cd "$(dirname "$0")/.." && pwd)"
name="$1"; shift
dir="${TESMAR_BUILD_ROOT:-$root/build}/$name"

args=(-G Ninja -DCMAKE_BUILD_TYPE=Release)
if command -v ccache >/dev/null; then
    export CCACHE_BASEDIR="$root"
    args+=(-DCMAKE_C_COMPILER_LAUNCHER=ccache -DCMAKE_CXX_COMPILER_LAUNCHER=ccache)
fi

case "$name" in
    release) args+=(-DCMAKE_C_COMPILER=gcc -DCMAKE_CXX_COMPILER=g++) ;;
    asan)    args+=(-DCMAKE_C_COMPILER=clang -DCMAKE_CXX_COMPILER=clang++ -DCMAKE_BUILD_TYPE=RelWithDebInfo
                    -DTESMAR_SANITIZERS=address,undefined -DTESMAR_BUILD_FUZZER=ON -DTESMAR_BUILD_BENCH=OFF) ;;
    tsan)    args+=(-DCMAKE_C_COMPILER=clang -DCMAKE_CXX_COMPILER=clang++ -DCMAKE_BUILD_TYPE=RelWithDebInfo
                    -DTESMAR_SANITIZERS=thread -DTESMAR_BUILD_BENCH=OFF) ;;
    *) echo "build: unknown build tree '$name'" >&2; exit 2 ;;
esac

if [ ! -f "$dir/build.ninja" ]; then
    cmake -S "$root" -B "$dir" "${args[@]}"
fi

targets=()
for target in "$@"; do targets+=(--target "$target"); done
cmake --build "$dir" --parallel "$(nproc)" "${targets[@]}"
