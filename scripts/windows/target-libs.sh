#!/usr/bin/env bash
# Builds the Windows x86-64 libraries that Debian's JUCE leaves out, as static libraries in one
# prefix (include/, lib/): libpng and libjpeg-turbo from Debian's own source packages, and
# GoogleTest from Debian's googletest sources (/usr/src/googletest) for the Windows tests.
# zlib comes ready built from libz-mingw-w64-dev.
#
# Usage: scripts/windows/target-libs.sh DIR   (the prefix becomes DIR/prefix)
#
# The source packages are fetched with `apt-get source` through a private apt configuration in
# DIR/apt that lists the deb-src counterparts of the system's own apt sources; the system's apt
# configuration and lists stay untouched. A finished prefix carries a stamp of what built it, so
# a second call returns at once.
set -euo pipefail

root="$(cd "$(dirname "$0")/../.." && pwd)"
dir="$(mkdir -p "$1" && cd "$1" && pwd)"
prefix="$dir/prefix"
toolchain="$root/cmake/mingw-w64-x86_64.cmake"
jobs="$(nproc)"

# Whatever changes the result changes the stamp: this script, the toolchain file, the compiler
# and the GoogleTest sources.
key="$(
    {
        cat "$0" "$toolchain"
        x86_64-w64-mingw32-g++-posix --version | head -n 1
        dpkg-query -W -f='${Package} ${Version}\n' googletest libz-mingw-w64-dev
    } | sha256sum | cut -d ' ' -f 1
)"
stamp="$prefix/.built"
if [ -f "$stamp" ] && [ "$(head -n 1 "$stamp")" = "$key" ]; then
    exit 0
fi

echo "windows: building the target libraries into $prefix"
rm -rf "$prefix" "$dir/src" "$dir/build"
mkdir -p "$prefix" "$dir/src" "$dir/build"

# A private apt configuration with deb-src entries for the sources the system uses.
apt_dir="$dir/apt"
rm -rf "$apt_dir"
mkdir -p "$apt_dir/sources.list.d" "$apt_dir/lists/partial" "$apt_dir/cache/archives/partial"
: > "$apt_dir/sources.list"
if [ -f /etc/apt/sources.list ]; then
    sed -n -E 's/^[[:space:]]*deb[[:space:]]/deb-src /p' /etc/apt/sources.list >> "$apt_dir/sources.list"
fi
for list in /etc/apt/sources.list.d/*.list; do
    [ -f "$list" ] || continue
    sed -n -E 's/^[[:space:]]*deb[[:space:]]/deb-src /p' "$list" >> "$apt_dir/sources.list"
done
for sources in /etc/apt/sources.list.d/*.sources; do
    [ -f "$sources" ] || continue
    sed -E 's/^Types:.*/Types: deb-src/' "$sources" > "$apt_dir/sources.list.d/$(basename "$sources")"
done
apt_options=(
    -o "Dir::Etc::SourceList=$apt_dir/sources.list"
    -o "Dir::Etc::SourceParts=$apt_dir/sources.list.d"
    -o "Dir::State::Lists=$apt_dir/lists"
    -o "Dir::Cache=$apt_dir/cache"
)
apt-get "${apt_options[@]}" update -q >"$apt_dir/update.log" 2>&1 ||
    { cat "$apt_dir/update.log" >&2; echo "windows: apt-get update of the source lists failed" >&2; exit 1; }

# Fetches and unpacks (with Debian's patches) the newest version of a source package that the
# mirror serves; a security index can name a version whose files are not there yet.
fetch_source() {
    local package="$1" into="$2" version
    for version in $(apt-cache "${apt_options[@]}" showsrc "$package" |
                     sed -n 's/^Version: //p' | sort -u -r -V); do
        rm -rf "$dir/download"
        mkdir -p "$dir/download"
        if (cd "$dir/download" &&
            apt-get "${apt_options[@]}" source -q --download-only "$package=$version" >/dev/null 2>&1); then
            dpkg-source -q -x "$dir/download/"*.dsc "$into" >/dev/null
            echo "$package $version" >> "$stamp.versions"
            rm -rf "$dir/download"
            return 0
        fi
    done
    echo "windows: could not fetch the source package $package" >&2
    return 1
}

build_with_cmake() {
    local source="$1" name="$2"; shift 2
    cmake -S "$source" -B "$dir/build/$name" -G Ninja -DCMAKE_BUILD_TYPE=Release \
        -DCMAKE_TOOLCHAIN_FILE="$toolchain" -DCMAKE_INSTALL_PREFIX="$prefix" \
        -DCMAKE_C_FLAGS="-ffile-prefix-map=$dir=." -DCMAKE_CXX_FLAGS="-ffile-prefix-map=$dir=." \
        "$@" >"$dir/build/$name.log" 2>&1 &&
    cmake --build "$dir/build/$name" --parallel "$jobs" >>"$dir/build/$name.log" 2>&1 &&
    cmake --install "$dir/build/$name" >>"$dir/build/$name.log" 2>&1 ||
        { tail -n 40 "$dir/build/$name.log" >&2; echo "windows: building $name failed" >&2; return 1; }
}

: > "$stamp.versions"
fetch_source libpng1.6 "$dir/src/libpng"
fetch_source libjpeg-turbo "$dir/src/libjpeg-turbo"

# zlib is found in the toolchain's own folder (libz-mingw-w64-dev).
build_with_cmake "$dir/src/libpng" libpng \
    -DPNG_SHARED=OFF -DPNG_STATIC=ON -DPNG_TESTS=OFF -DPNG_EXECUTABLES=OFF

# JPEG decoding is not on any hot path of the program: the SIMD code (which needs nasm) is left out.
build_with_cmake "$dir/src/libjpeg-turbo" libjpeg-turbo \
    -DENABLE_SHARED=OFF -DENABLE_STATIC=ON -DWITH_SIMD=OFF -DWITH_TURBOJPEG=OFF

# JUCE includes jpeglib.h with JPEG_INTERNALS defined, which pulls in jpegint.h; and it includes it
# inside a namespace of its own, where it needs the `boolean` type that jconfig.h skips on Windows
# once <rpcndr.h> has defined it globally (both are unsigned char).
cp "$dir/src/libjpeg-turbo/jpegint.h" "$prefix/include/"
python3 - "$prefix/include/jconfig.h" <<'EOF'
import sys
path = sys.argv[1]
text = open(path).read()
guarded = ("#ifndef __RPCNDR_H__            /* don't conflict if rpcndr.h already read */\n"
           "typedef unsigned char boolean;\n"
           "#endif\n")
if guarded not in text:
    sys.exit("windows: jconfig.h does not hold the expected boolean typedef")
open(path, "w").write(text.replace(guarded, "typedef unsigned char boolean;\n"))
EOF

build_with_cmake /usr/src/googletest googletest \
    -DBUILD_GMOCK=ON -DBUILD_SHARED_LIBS=OFF -DINSTALL_GTEST=ON

{ echo "$key"; cat "$stamp.versions"; } > "$stamp"
rm -f "$stamp.versions"
rm -rf "$dir/src" "$dir/build"
echo "windows: target libraries ready: $(tail -n +2 "$stamp" | tr '\n' ' ')"
