#!/usr/bin/env bash
# Installs the Debian packages that building, running and testing need, and only those missing.
# Usage: scripts/setup.sh [run|test]   (run: building and running the program; test: everything)
set -euo pipefail

what="${1:-test}"

build_packages=(
    cmake ninja-build g++ pkg-config ccache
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

wanted=("${build_packages[@]}" "${run_packages[@]}")
if [ "$what" = "test" ]; then
    wanted+=("${test_packages[@]}")
fi

missing=()
for package in "${wanted[@]}"; do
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
