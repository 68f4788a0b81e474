#!/usr/bin/env bash
# Smoke test of the Windows program under wine, on a virtual display of its own:
#   1. the program starts and opens its window;
#   2. the window shows the pedal editor: the background picture (resources/background.png),
#      scaled to 474 x 627 (75 % of 632 x 836, the size a first start opens at), is found in a
#      screenshot of the window;
#   3. asked to close its window, the program quits by itself with exit code 0;
#   4. it has written its settings file, holding the saved plug-in state ("filterState"), into the
#      user's application-data folder in the wine prefix.
# Usage: tests/windows/smoke.sh PROGRAM.exe [OUTPUT_DIR]   (OUTPUT_DIR keeps the screenshot and log)
# Prints one line per check and "N passed, N failed"; exits non-zero when a check failed.
set -uo pipefail

root="$(cd "$(dirname "$0")/../.." && pwd)"
program="$1"
out="${2:-${TESMAR_BUILD_ROOT:-$root/build}/windows/smoke}"
mkdir -p "$out"
rm -f "$out"/*

export WINEPREFIX="${WINEPREFIX:-${TESMAR_BUILD_ROOT:-$root/build}/windows-wine}"
editor_width=474
editor_height=627
settings_folder="AppData/Roaming/Tesmar Denoiser"

passed=0
failed=0
check() {
    local name="$1"; shift
    if "$@"; then
        echo "[ PASS ] $name"
        passed=$((passed + 1))
    else
        echo "[ FAIL ] $name"
        failed=$((failed + 1))
    fi
}

program_pid=""
xvfb_pid=""
# Ends the program if it is still running and wine's own processes of this prefix (its desktop
# process holds on to the display), then the display.
cleanup() {
    if [ -n "$program_pid" ] && kill -0 "$program_pid" 2>/dev/null; then
        kill "$program_pid" 2>/dev/null
    fi
    wineserver -k 2>/dev/null
    [ -n "$xvfb_pid" ] && kill "$xvfb_pid" 2>/dev/null
    wait 2>/dev/null
}
trap cleanup EXIT

# A display of our own, so that no other window is in the picture.
. "$root/scripts/lib/xvfb.sh"
start_xvfb 160

# A first start: no settings from an earlier run.
rm -rf "$WINEPREFIX"/drive_c/users/*/"$settings_folder"

"$root/scripts/windows/wine-run.sh" "$program" >"$out/program.log" 2>&1 &
program_pid=$!

window=""
window_opens() {
    local _
    for _ in $(seq 240); do
        window="$(xdotool search --onlyvisible --name '^Tesmar Denoiser$' 2>/dev/null | head -n 1)"
        [ -n "$window" ] && return 0
        kill -0 "$program_pid" 2>/dev/null || return 1
        sleep 0.25
    done
    return 1
}
check "the program starts and opens its window \"Tesmar Denoiser\"" window_opens

# The editor paints shortly after the window appears; look a few times before giving up.
editor_shown() {
    [ -n "$window" ] || return 1
    local X Y WIDTH HEIGHT SCREEN _
    eval "$(xdotool getwindowgeometry --shell "$window")"
    echo "window at $X,$Y, $WIDTH x $HEIGHT"
    for _ in $(seq 10); do
        sleep 1
        import -window root "$out/screenshot.png" 2>/dev/null || continue
        if python3 "$root/tests/windows/match_background.py" "$out/screenshot.png" \
               "$root/resources/background.png" "$editor_width" "$editor_height" \
               "$X" "$Y" "$((X + WIDTH))" "$((Y + HEIGHT))"; then
            return 0
        fi
    done
    return 1
}
check "the window shows the pedal editor over its background picture" editor_shown

quits_cleanly() {
    [ -n "$window" ] || return 1
    python3 "$root/tests/windows/close_window.py" "$window" || return 1
    local _
    for _ in $(seq 200); do
        kill -0 "$program_pid" 2>/dev/null || break
        sleep 0.1
    done
    if kill -0 "$program_pid" 2>/dev/null; then
        echo "the program is still running 20 s after its window was asked to close"
        return 1
    fi
    local status=0
    wait "$program_pid" || status=$?
    program_pid=""
    echo "exit code $status"
    [ "$status" -eq 0 ]
}
check "closing the window quits the program with exit code 0" quits_cleanly

settings_written() {
    local file
    file="$(find "$WINEPREFIX/drive_c/users" -path "*/$settings_folder/Tesmar Denoiser.settings" 2>/dev/null | head -n 1)"
    if [ -z "$file" ]; then
        echo "no settings file under $WINEPREFIX/drive_c/users/*/$settings_folder"
        return 1
    fi
    echo "${file#"$WINEPREFIX/"}"
    cp "$file" "$out/"
    grep -q '<VALUE name="filterState" val="[^"]' "$file"
}
check "the settings file holds the saved plug-in state \"filterState\"" settings_written

echo "Windows smoke test: $passed passed, $failed failed"
[ "$failed" -eq 0 ]
