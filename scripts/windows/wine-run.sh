#!/usr/bin/env bash
# Runs a Windows program under wine, in the project's own wine prefix, which it creates on first
# use. CTest uses it to run the Windows test executables.
# Usage: scripts/windows/wine-run.sh PROGRAM [ARGUMENT...]
#   WINEPREFIX  default: build/windows-wine (under TESMAR_BUILD_ROOT when that is set)
# The prefix's windows are not handed to a window manager (there is none on a virtual display,
# and wine would wait two seconds for one at every window it hides), and it has no audio driver,
# so a run does not depend on the machine's sound cards.
set -euo pipefail

root="$(cd "$(dirname "$0")/../.." && pwd)"
export WINEPREFIX="${WINEPREFIX:-${TESMAR_BUILD_ROOT:-$root/build}/windows-wine}"
export WINEDEBUG="${WINEDEBUG:--all}"
# No Mono or Gecko: nothing here needs them, and wine would offer to download them. No menu
# entries or file associations on the Linux desktop either.
export WINEDLLOVERRIDES="${WINEDLLOVERRIDES:-mscoree,mshtml=;winemenubuilder.exe=d}"

if [ ! -f "$WINEPREFIX/.tesmar-ready" ]; then
    mkdir -p "$(dirname "$WINEPREFIX")"
    (
        flock 9
        if [ ! -f "$WINEPREFIX/.tesmar-ready" ]; then
            wineboot --init >/dev/null 2>&1
            wine reg add 'HKCU\Software\Wine\X11 Driver' /v Managed /t REG_SZ /d N /f >/dev/null 2>&1
            wine reg add 'HKCU\Software\Wine\Drivers' /v Audio /t REG_SZ /d "" /f >/dev/null 2>&1
            wineserver --wait
            touch "$WINEPREFIX/.tesmar-ready"
        fi
    ) 9>"$WINEPREFIX.lock"
fi

exec wine "$@"
