# Cross-compiles for Windows on x86-64 with Debian's mingw-w64 toolchain (posix thread model).
#
#   cmake -DCMAKE_TOOLCHAIN_FILE=cmake/mingw-w64-x86_64.cmake -DTESMAR_WINDOWS_PREFIX=<dir> ...
#
# TESMAR_WINDOWS_PREFIX is the folder that holds the target's static libpng and libjpeg
# (include/ and lib/, built by scripts/windows/target-libs.sh) and GoogleTest; zlib comes from
# Debian's libz-mingw-w64-dev. Without it the toolchain is a plain mingw-w64 one, which is what
# the target libraries themselves are built with.
# Every executable is linked statically, so that it imports only Windows system DLLs.

set(CMAKE_SYSTEM_NAME Windows)
set(CMAKE_SYSTEM_PROCESSOR x86_64)

set(TESMAR_MINGW_TRIPLE x86_64-w64-mingw32)
set(CMAKE_C_COMPILER   ${TESMAR_MINGW_TRIPLE}-gcc-posix)
set(CMAKE_CXX_COMPILER ${TESMAR_MINGW_TRIPLE}-g++-posix)
set(CMAKE_RC_COMPILER  ${TESMAR_MINGW_TRIPLE}-windres)
set(CMAKE_AR           ${TESMAR_MINGW_TRIPLE}-gcc-ar-posix CACHE FILEPATH "")
set(CMAKE_RANLIB       ${TESMAR_MINGW_TRIPLE}-gcc-ranlib-posix CACHE FILEPATH "")

# The toolchain file is read again by every try_compile; hand the prefix on to those.
list(APPEND CMAKE_TRY_COMPILE_PLATFORM_VARIABLES TESMAR_WINDOWS_PREFIX)

set(CMAKE_FIND_ROOT_PATH /usr/${TESMAR_MINGW_TRIPLE})
if(TESMAR_WINDOWS_PREFIX)
    list(APPEND CMAKE_FIND_ROOT_PATH "${TESMAR_WINDOWS_PREFIX}")
endif()
set(CMAKE_FIND_ROOT_PATH_MODE_PROGRAM NEVER)
set(CMAKE_FIND_ROOT_PATH_MODE_LIBRARY ONLY)
set(CMAKE_FIND_ROOT_PATH_MODE_INCLUDE ONLY)
set(CMAKE_FIND_ROOT_PATH_MODE_PACKAGE ONLY)

# JUCE's CMake package is the host's (it runs the host's juceaide); only the target's packages are
# searched in the folders above.
if(NOT JUCE_DIR AND NOT TESMAR_JUCE_DIR)
    file(GLOB _tesmar_juce_dirs /usr/lib/*/cmake/JUCE-* /usr/lib/cmake/JUCE-*)
    if(_tesmar_juce_dirs)
        list(GET _tesmar_juce_dirs 0 _tesmar_juce_dir)
        set(JUCE_DIR "${_tesmar_juce_dir}" CACHE PATH "The host's JUCE CMake package")
    endif()
endif()

# No time stamp in the PE header, so that the same sources give the same executable; a Release
# executable carries no symbols.
set(CMAKE_EXE_LINKER_FLAGS_INIT "-static -static-libgcc -static-libstdc++ -Wl,--no-insert-timestamp")
set(CMAKE_EXE_LINKER_FLAGS_RELEASE_INIT "-s")

# Debian's JUCE leaves out its bundled zlib, libpng and libjpeg and reaches them through the
# system's headers; on Windows those are the target's static builds. The Windows system libraries
# after them are CMake's usual ones for this platform: JUCE's modules name only those that MSVC
# does not link anyway (gdi32, for one, comes with -mwindows to GUI programs only, not to the
# console programs the tests are).
if(TESMAR_WINDOWS_PREFIX)
    foreach(lang C CXX)
        set(CMAKE_${lang}_STANDARD_INCLUDE_DIRECTORIES "${TESMAR_WINDOWS_PREFIX}/include")
        set(CMAKE_${lang}_STANDARD_LIBRARIES
            "-L${TESMAR_WINDOWS_PREFIX}/lib -lpng16 -ljpeg -lz -lkernel32 -luser32 -lgdi32 -lwinspool -lshell32 -lole32 -loleaut32 -luuid -lcomdlg32 -ladvapi32")
    endforeach()
endif()
