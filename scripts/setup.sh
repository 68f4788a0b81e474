#!/usr/bin/env bash
# Installs the Debian packages that building, running and testing need, and only those missing.
# Usage: scripts/setup.sh [run|test|windows]
#   run: building and running the program; windows: cross-building the Windows program
#   (scripts/windows.sh); test: everything, wine for the Windows tests included
set -euo pipefail

what="${1:-test}"

build_packages=(
    cmake ninja-build g++ pkg-config ccache zlib1g-dev
    juce-modules-source juce-tools
    libasound2-dev libjack-jackd2-dev libfreetype-dev libfontconfig1-dev
    libx11-dev libxext-dev libxrandr-dev libxinerama-dev libxcursor-dev libxcomposite-dev libgl-dev
)
run_packages=(
    jackd2
)
test_packages=(
    clang libclang-rt-14-dev
    libgtest-dev googletest libbenchmark-dev
    xvfb xauth x11-utils xdotool imagemagick sox
    jackd2
)
# The mingw-w64 cross toolchain and zlib for Windows; dpkg-dev unpacks the Debian source packages
# that scripts/windows/target-libs.sh builds for the target (python3 adjusts a header of them),
# googletest the sources of GoogleTest for the Windows tests. wine runs them.
windows_packages=(
    g++-mingw-w64-x86-64-posix mingw-w64-x86-64-dev libz-mingw-w64-dev dpkg-dev python3 googletest
)
windows_test_packages=(
    wine wine64
)

case "$what" in
    windows) wanted=("${build_packages[@]}" "${windows_packages[@]}") ;;
    test)    wanted=("${build_packages[@]}" "${run_packages[@]}" "${test_packages[@]}"
                     "${windows_packages[@]}" "${windows_test_packages[@]}") ;;
    *)       wanted=("${build_packages[@]}" "${run_packages[@]}") ;;
esac

missing=()
for package in $(printf '%s\n' "${wanted[@]}" | sort -u); do
    if ! dpkg-query -W -f='${Status}' "$package" 2>/dev/null | grep -q "install ok installed"; then
        missing+=("$package")
    fi
done

if [ "${#missing[@]}" -gt 0 ]; then
    if [ "$(id -u)" -ne 0 ]; then
        echo "setup: these packages are missing; run this script as root to install them: ${missing[*]}" >&2
        exit 1
    fi
    echo "setup: installing ${missing[*]}"
    export DEBIAN_FRONTEND=noninteractive
    apt-get update -q
    apt-get install -y -q --no-install-recommends "${missing[@]}"
fi
