#!/usr/bin/env bash
# Cross-builds the Windows x86-64 program "Tesmar Denoiser.exe" (Release) with Debian's mingw-w64
# toolchain: installs the toolchain when missing, builds the target libraries once
# (scripts/windows/target-libs.sh) and configures (once) and builds the tree build/windows.
# Usage: scripts/windows.sh [TARGET...]   (default: the standalone program; TESMAR_BUILD_ROOT moves
#                                          build/ elsewhere)
# The executable is linked statically and imports only Windows system DLLs.
set -euo pipefail

root="$(cd "$(dirname "$0")/.." && pwd)"
build_root="${TESMAR_BUILD_ROOT:-$root/build}"
dir="$build_root/windows"
libs="$build_root/windows-libs"

"$root/scripts/setup.sh" windows
"$root/scripts/windows/target-libs.sh" "$libs"

# Same sources, same flags: the compile date JUCE embeds is the last commit's, and no path of
# this machine ends up in the program.
if [ -z "${SOURCE_DATE_EPOCH:-}" ]; then
    SOURCE_DATE_EPOCH="$(git -C "$root" log -1 --format=%ct 2>/dev/null || echo 0)"
fi
export SOURCE_DATE_EPOCH

args=(-G Ninja -DCMAKE_BUILD_TYPE=Release
      -DCMAKE_TOOLCHAIN_FILE="$root/cmake/mingw-w64-x86_64.cmake"
      -DTESMAR_WINDOWS_PREFIX="$libs/prefix"
      -DTESMAR_BUILD_BENCH=OFF
      -DCMAKE_C_FLAGS="-ffile-prefix-map=$root=. -ffile-prefix-map=$dir=build"
      -DCMAKE_CXX_FLAGS="-ffile-prefix-map=$root=. -ffile-prefix-map=$dir=build"
      # The tests are listed when ctest runs them, under wine, not at build time.
      -DCMAKE_GTEST_DISCOVER_TESTS_DISCOVERY_MODE=PRE_TEST
      -DCMAKE_CROSSCOMPILING_EMULATOR="$root/scripts/windows/wine-run.sh")
if command -v ccache >/dev/null; then
    export CCACHE_BASEDIR="$root"
    args+=(-DCMAKE_C_COMPILER_LAUNCHER=ccache -DCMAKE_CXX_COMPILER_LAUNCHER=ccache)
fi

if [ ! -f "$dir/build.ninja" ]; then
    cmake -S "$root" -B "$dir" "${args[@]}"
fi

targets=()
for target in "${@:-TesmarDenoiser_Standalone}"; do targets+=(--target "$target"); done
cmake --build "$dir" --parallel "$(nproc)" "${targets[@]}"

program="$dir/processor/TesmarDenoiser_artefacts/Release/Standalone/Tesmar Denoiser.exe"
if [ -f "$program" ]; then
    echo "windows: $program"
fi
