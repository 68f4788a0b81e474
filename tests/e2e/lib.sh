# Shared steps of the end-to-end tests (sourced by each test script, bash).
#
# Each test gets its own X display (Xvfb), its own JACK server (dummy backend, 48000 Hz), a
# throw-away HOME and a work folder, and runs the real standalone program in them. Every process
# is started here, remembered by its PID and ended by that PID when the test ends, however it
# ends. Every wait is bounded; every failure says what was expected and what was found.
#
# The test scripts are called as:
#   SCRIPT --program PATH --jack-tool PATH --state-tool PATH --image-tool PATH --artefacts DIR
# ($ARTEFACTS in the environment overrides --artefacts.)

set -uo pipefail

readonly APP_NAME="Tesmar Denoiser"
readonly JACK_CLIENT="Tesmar Denoiser"
readonly SAMPLE_RATE=48000
readonly LATENCY_SAMPLES=144          # the default 3 ms look-ahead at 48000 Hz

# The pedal's base space and the base rectangles the tests press and look at.
readonly BASE_WIDTH=632
readonly FOOTSWITCH_BASE=(269 522 106 106)
readonly LED_BASE=(299 458 40 40)

# The standalone window draws its own frame around the editor (there is no window manager under
# Xvfb): a title bar on top and, as the pedal editor is resizable, a 4-pixel resizable border on
# every side.
readonly TITLE_BAR_HEIGHT=26
readonly BORDER=4

PROGRAM="" JACK_TOOL="" STATE_TOOL="" IMAGE_TOOL="" ARTEFACT_DIR=""
WORK="" XVFB_PID="" JACKD_PID="" PROGRAM_PID="" PROGRAM_LOG="" RUN_COUNT=0
WINDOW="" WIN_X=0 WIN_Y=0 WIN_W=0 WIN_H=0 EDITOR_W=0 EDITOR_H=0
TEST_NAME="$(basename "$0" .sh)"

log() { echo "[$TEST_NAME $(date +%H:%M:%S)] $*"; }

fail()
{
    echo "FAIL: $*" >&2
    if [ -n "$PROGRAM_LOG" ] && [ -s "$PROGRAM_LOG" ]; then
        echo "--- last lines of the program's output ($PROGRAM_LOG)" >&2
        tail -n 20 "$PROGRAM_LOG" >&2
    fi
    if [ -n "$WORK" ] && [ -s "$WORK/jackd.log" ]; then
        echo "--- last lines of jackd's output (late wake-ups left out)" >&2
        grep -v 'Process XRun' "$WORK/jackd.log" | tail -n 10 >&2
    fi
    if [ -n "$WINDOW" ] && [ -n "${DISPLAY:-}" ] && [ -n "$ARTEFACT_DIR" ]; then
        import -window root "$ARTEFACT_DIR/$TEST_NAME-at-failure.png" 2>/dev/null \
            && echo "--- screen at the failure: $ARTEFACT_DIR/$TEST_NAME-at-failure.png" >&2
    fi
    exit 1
}

# Ends one of our processes by its PID: TERM, then KILL if it is still there after a while.
stop_pid()
{
    local pid="$1" seconds="${2:-5}"
    [ -n "$pid" ] || return 0
    kill -0 "$pid" 2>/dev/null || { wait "$pid" 2>/dev/null; return 0; }
    kill -TERM "$pid" 2>/dev/null
    for _ in $(seq $((seconds * 10))); do
        kill -0 "$pid" 2>/dev/null || break
        sleep 0.1
    done
    kill -0 "$pid" 2>/dev/null && kill -KILL "$pid" 2>/dev/null
    wait "$pid" 2>/dev/null
    return 0
}

cleanup()
{
    local status=$?
    stop_pid "$PROGRAM_PID" 5
    stop_pid "$JACKD_PID" 5
    stop_pid "$XVFB_PID" 5
    # What a JACK server that had to be killed leaves behind; the names are this run's own.
    [ -n "${JACK_DEFAULT_SERVER:-}" ] && rm -f "/dev/shm/jack_${JACK_DEFAULT_SERVER}_"* "/dev/shm/jack_sem."*"_${JACK_DEFAULT_SERVER}_"*
    if [ -n "$WORK" ] && [ -d "$WORK" ]; then
        if [ "$status" -eq 0 ]; then rm -rf "$WORK"; else log "work folder kept: $WORK"; fi
    fi
}

e2e_init()
{
    while [ $# -gt 0 ]; do
        case "$1" in
            --program)    PROGRAM="$2"; shift 2 ;;
            --jack-tool)  JACK_TOOL="$2"; shift 2 ;;
            --state-tool) STATE_TOOL="$2"; shift 2 ;;
            --image-tool) IMAGE_TOOL="$2"; shift 2 ;;
            --artefacts)  ARTEFACT_DIR="$2"; shift 2 ;;
            *) echo "unknown argument: $1" >&2; exit 2 ;;
        esac
    done
    ARTEFACT_DIR="${ARTEFACTS:-$ARTEFACT_DIR}"
    [ -x "$PROGRAM" ] || { echo "FAIL: the program is not built: '$PROGRAM'" >&2; exit 1; }
    for tool in "$JACK_TOOL" "$STATE_TOOL" "$IMAGE_TOOL"; do
        [ -x "$tool" ] || { echo "FAIL: a test tool is not built: '$tool'" >&2; exit 1; }
    done
    for command in Xvfb jackd jack_lsp xdotool import timeout; do
        command -v "$command" >/dev/null || { echo "FAIL: '$command' is missing; run scripts/setup.sh test" >&2; exit 1; }
    done
    mkdir -p "$ARTEFACT_DIR"
    WORK="$(mktemp -d "${TMPDIR:-/tmp}/tesmar-e2e-$TEST_NAME.XXXXXX")"
    export HOME="$WORK/home"
    mkdir -p "$HOME/.config"
    trap cleanup EXIT
    trap 'exit 130' INT TERM
}

# A private X display: the first free number from a spot that depends on our PID.
start_display()
{
    local number=$((300 + $$ % 600)) tries
    for tries in $(seq 40); do
        if [ ! -e "/tmp/.X11-unix/X$number" ] && [ ! -e "/tmp/.X$number-lock" ]; then
            Xvfb ":$number" -screen 0 1280x1024x24 -nolisten tcp >"$WORK/xvfb.log" 2>&1 &
            XVFB_PID=$!
            for _ in $(seq 100); do
                [ -e "/tmp/.X11-unix/X$number" ] && kill -0 "$XVFB_PID" 2>/dev/null && break
                kill -0 "$XVFB_PID" 2>/dev/null || break
                sleep 0.1
            done
            if kill -0 "$XVFB_PID" 2>/dev/null && [ -e "/tmp/.X11-unix/X$number" ]; then
                export DISPLAY=":$number"
                log "X display $DISPLAY (Xvfb PID $XVFB_PID)"
                return 0
            fi
            stop_pid "$XVFB_PID" 2   # the number was taken meanwhile, or the server hangs
            XVFB_PID=""
        fi
        number=$((number + 1))
    done
    fail "could not start Xvfb on any display from $((300 + $$ % 600)) on"
}

# A private JACK server: dummy backend, 48000 Hz, 256-sample periods, stereo system ports.
# Synchronous mode and a long client timeout keep the graph whole on a busy machine; few ports
# keep its shared memory small (about 40 MB instead of 100; containers often give /dev/shm 64 MB).
start_jack()
{
    export JACK_DEFAULT_SERVER="tesmar_e2e_$$_$RANDOM"
    export JACK_NO_START_SERVER=1   # no client may start a server of its own
    jackd -n "$JACK_DEFAULT_SERVER" --no-realtime --sync --timeout 5000 --port-max 64 \
        -d dummy -r "$SAMPLE_RATE" -p 256 -C 2 -P 2 >"$WORK/jackd.log" 2>&1 &
    JACKD_PID=$!
    for _ in $(seq 100); do
        kill -0 "$JACKD_PID" 2>/dev/null || fail "jackd ended at start-up: $(tail -n 3 "$WORK/jackd.log")"
        jack_lsp >/dev/null 2>&1 && { log "JACK server $JACK_DEFAULT_SERVER (PID $JACKD_PID)"; return 0; }
        sleep 0.1
    done
    fail "the JACK server did not come up within 10 s"
}

settings_file() { echo "$HOME/.config/$APP_NAME.settings"; }

# Writes the settings file as a user would have it after choosing JACK's "system" ports in the
# audio settings and unmuting the input. Further lines (VALUE elements) may be given.
write_settings()
{
    {
        echo '<?xml version="1.0" encoding="UTF-8"?>'
        echo
        echo '<PROPERTIES>'
        echo '  <VALUE name="audioSetup">'
        echo "    <DEVICESETUP deviceType=\"JACK\" audioOutputDeviceName=\"system\" audioInputDeviceName=\"system\""
        echo "                 audioDeviceRate=\"$SAMPLE_RATE.0\" audioDeviceBufferSize=\"256\"/>"
        echo '  </VALUE>'
        echo '  <VALUE name="shouldMuteInput" val="0"/>'
        local line
        for line in "$@"; do echo "  $line"; done
        echo '</PROPERTIES>'
    } >"$(settings_file)"
}

# Prints a value of the settings file (see tesmar_e2e_state value).
settings_value() { "$STATE_TOOL" value "$(settings_file)" "$1"; }

now_ms() { echo $(( $(date +%s%N) / 1000000 )); }

# Starts the program; LAUNCH_MS is when.
launch_program()
{
    RUN_COUNT=$((RUN_COUNT + 1))
    PROGRAM_LOG="$WORK/program-$RUN_COUNT.log"
    LAUNCH_MS=$(now_ms)
    "$PROGRAM" >"$PROGRAM_LOG" 2>&1 &
    PROGRAM_PID=$!
    log "program started (PID $PROGRAM_PID)"
}

program_alive() { [ -n "$PROGRAM_PID" ] && kill -0 "$PROGRAM_PID" 2>/dev/null; }

# Waits for the program's window to be shown; sets WINDOW and SHOWN_MS.
wait_for_window()
{
    local deadline=$(( $(now_ms) + ${1:-20} * 1000 ))
    WINDOW=""
    while [ "$(now_ms)" -lt "$deadline" ]; do
        program_alive || fail "the program ended before its window was shown"
        WINDOW="$(xdotool search --onlyvisible --name "^$APP_NAME\$" 2>/dev/null | head -n 1)"
        if [ -n "$WINDOW" ]; then
            SHOWN_MS=$(now_ms)
            return 0
        fi
        sleep 0.01
    done
    fail "the program's window \"$APP_NAME\" was not shown within ${1:-20} s"
}

# Reads the window's place and size (WIN_X, WIN_Y, WIN_W, WIN_H) and the editor's size inside
# its frame (EDITOR_W, EDITOR_H).
read_geometry()
{
    local X Y WIDTH HEIGHT SCREEN WINDOW_ID geometry
    geometry="$(xdotool getwindowgeometry --shell "$WINDOW" 2>/dev/null)" \
        || fail "the program's window is gone (is the program still running?)"
    eval "$(echo "$geometry" | sed 's/^WINDOW=/WINDOW_ID=/')"
    WIN_X=$X WIN_Y=$Y WIN_W=$WIDTH WIN_H=$HEIGHT
    EDITOR_W=$((WIN_W - 2 * BORDER))
    EDITOR_H=$((WIN_H - TITLE_BAR_HEIGHT - 2 * BORDER))
}

# Waits until the editor has the given size (the window resizes asynchronously).
wait_for_editor_size()
{
    local want_w="$1" want_h="$2" deadline=$(( $(now_ms) + ${3:-5} * 1000 ))
    while :; do
        read_geometry
        [ "$EDITOR_W" -eq "$want_w" ] && [ "$EDITOR_H" -eq "$want_h" ] && return 0
        [ "$(now_ms)" -lt "$deadline" ] || break
        sleep 0.1
    done
    fail "the editor is ${EDITOR_W}x${EDITOR_H} (window ${WIN_W}x${WIN_H} with a ${BORDER}-pixel border" \
         "and a ${TITLE_BAR_HEIGHT}-pixel title bar), expected ${want_w}x${want_h}"
}

# Screen rectangle "X Y W H" (whole pixels, rounded) of a base rectangle at the editor's
# current width: base units times width / 632, offset by the editor's place on the screen.
base_rect_to_screen()
{
    awk -v bx="$1" -v by="$2" -v bw="$3" -v bh="$4" -v w="$EDITOR_W" -v base="$BASE_WIDTH" \
        -v ox="$((WIN_X + BORDER))" -v oy="$((WIN_Y + TITLE_BAR_HEIGHT + BORDER))" \
        'function r(v) { return int (v + 0.5) }
         BEGIN { s = w / base; printf "%d %d %d %d\n", ox + r(bx * s), oy + r(by * s), r(bw * s), r(bh * s) }'
}

# Screen point "X Y" at the centre of a base rectangle.
base_rect_centre()
{
    local x y w h
    read -r x y w h < <(base_rect_to_screen "$@")
    echo "$((x + w / 2)) $((y + h / 2))"
}

# Moves the pointer to a screen point and clicks there with a button (1 left, 3 right), holding
# the button down for 50 ms as a hand does. (A synchronous move to where the pointer already is
# would wait for a motion that never comes.)
click_at()
{
    local x="$1" y="$2" button="${3:-1}" X Y SCREEN WINDOW
    eval "$(xdotool getmouselocation --shell)"
    if [ "$X" != "$x" ] || [ "$Y" != "$y" ]; then
        timeout 10 xdotool mousemove --sync "$x" "$y" || fail "xdotool could not move the pointer to $x,$y"
    fi
    xdotool mousedown "$button" && sleep 0.05 && xdotool mouseup "$button" \
        || fail "xdotool could not click at $x,$y"
}

# Takes the whole screen as PNG (artefact) or 8-bit PPM (for the image tool), by file suffix.
screenshot()
{
    local file="$1"
    case "$file" in
        *.ppm) import -window root -depth 8 "ppm:$file" 2>/dev/null ;;
        *)     import -window root "$file" 2>/dev/null ;;
    esac || fail "could not take a screenshot into $file"
}

# Takes the program's window as PNG (an artefact of the test).
screenshot_window()
{
    local file="$ARTEFACT_DIR/$1.png"
    read_geometry
    import -window root -crop "${WIN_W}x${WIN_H}+${WIN_X}+${WIN_Y}" +repage "$file" 2>/dev/null \
        || fail "could not take a screenshot into $file"
    log "screenshot: $file (window ${WIN_W}x${WIN_H}, editor ${EDITOR_W}x${EDITOR_H})"
}

# Waits until the LED is lit (most of its square amber) or dark (none of it amber).
wait_for_led()
{
    local want="$1" deadline=$(( $(now_ms) + ${2:-5} * 1000 )) amber stats shot="$WORK/led.ppm"
    while :; do
        read_geometry
        screenshot "$shot"
        stats="$("$IMAGE_TOOL" region "$shot" $(base_rect_to_screen "${LED_BASE[@]}"))" \
            || fail "could not look at the LED in a screenshot"
        amber="$(echo "$stats" | awk '{ print $6 }')"
        if [ "$want" = lit ]; then
            awk -v a="$amber" 'BEGIN { exit !(a >= 50) }' && { log "LED lit ($amber % amber)"; return 0; }
        else
            awk -v a="$amber" 'BEGIN { exit !(a <= 2) }' && { log "LED dark ($amber % amber)"; return 0; }
        fi
        [ "$(now_ms)" -lt "$deadline" ] || break
        sleep 0.1
    done
    fail "the LED should be $want, but $amber % of its square is amber"
}

# Presses the footswitch with the left button, at the centre of its area.
press_footswitch()
{
    read_geometry
    local x y
    read -r x y < <(base_rect_centre "${FOOTSWITCH_BASE[@]}")
    log "left click on the footswitch at $x,$y"
    click_at "$x" "$y" 1
}

# Opens the editor's menu with a right click at a base point and picks its Nth item (1 = the
# first one under the section header). The menu is found as the program's new window named
# "menu"; its lines are found as bands of marks in a screenshot of it: the header, then the
# items. Expects EXPECTED_LINES lines in all.
choose_from_menu()
{
    local bx="$1" by="$2" item="$3" expected_lines="$4" x y menu="" deadline shot="$WORK/menu.ppm"
    read_geometry
    read -r x y _ _ < <(base_rect_to_screen "$bx" "$by" 0 0)
    log "right click on the pedal at $x,$y"
    click_at "$x" "$y" 3

    deadline=$(( $(now_ms) + 5000 ))
    while [ -z "$menu" ]; do
        menu="$(xdotool search --onlyvisible --name '^menu$' 2>/dev/null | head -n 1)"
        [ -n "$menu" ] && break
        [ "$(now_ms)" -lt "$deadline" ] || fail "no menu opened within 5 s of the right click"
        sleep 0.05
    done
    local menu_shown_ms
    menu_shown_ms=$(now_ms)

    # Lines of text are bands at least 5 pixels high; thinner ones are the menu's outline. The
    # menu may still be fading in or painting: look again until all its lines are there.
    local X Y WIDTH HEIGHT SCREEN WINDOW_ID geometry bands=()
    deadline=$(( $(now_ms) + 3000 ))
    while :; do
        geometry="$(xdotool getwindowgeometry --shell "$menu" 2>/dev/null)" || fail "the menu closed by itself"
        eval "$(echo "$geometry" | sed 's/^WINDOW=/WINDOW_ID=/')"
        import -window root -depth 8 -crop "${WIDTH}x${HEIGHT}+${X}+${Y}" +repage "ppm:$shot" 2>/dev/null \
            || fail "could not take a screenshot of the menu"
        mapfile -t bands < <("$IMAGE_TOOL" rows "$shot" | awk '$2 - $1 >= 4')
        [ "${#bands[@]}" -eq "$expected_lines" ] && break
        if [ "$(now_ms)" -ge "$deadline" ]; then
            import -window root -crop "${WIDTH}x${HEIGHT}+${X}+${Y}" +repage "$ARTEFACT_DIR/$TEST_NAME-menu.png" 2>/dev/null
            fail "the menu (${WIDTH}x${HEIGHT} at $X,$Y) shows ${#bands[@]} lines, expected $expected_lines" \
                 "(see $ARTEFACT_DIR/$TEST_NAME-menu.png)"
        fi
        sleep 0.1
    done
    import -window root -crop "${WIDTH}x${HEIGHT}+${X}+${Y}" +repage "$ARTEFACT_DIR/$TEST_NAME-menu.png" 2>/dev/null

    # A menu takes no choice in its first quarter second (a release of the button that opened it
    # must not pick an item): wait as long as a person would.
    while [ "$(now_ms)" -lt $((menu_shown_ms + 500)) ]; do sleep 0.05; done

    local top bottom
    read -r top bottom <<<"${bands[$item]}"
    log "menu with ${#bands[@]} lines at $X,$Y; choosing line $((item + 1)) (rows $top-$bottom)"
    click_at "$((X + WIDTH / 2))" "$((Y + (top + bottom) / 2))" 1

    deadline=$(( $(now_ms) + 5000 ))
    while xdotool search --onlyvisible --name '^menu$' >/dev/null 2>&1; do
        [ "$(now_ms)" -lt "$deadline" ] || fail "the menu did not close after the choice"
        sleep 0.05
    done
}

# Waits for the program's JACK ports (in_1, in_2, out_1, out_2) and prints them.
wait_for_ports()
{
    local listing
    if ! listing="$("$JACK_TOOL" wait-ports "$JACK_CLIENT" "${1:-20}")"; then
        if grep -q "Cannot open .*client" "$PROGRAM_LOG" 2>/dev/null; then
            fail "the program could not open its JACK client. If another program opened a JACK client of" \
                 "the same name at the same moment (on any JACK server: JACK's client sockets are shared)," \
                 "this is a clash on a shared machine, not a fault of the program"
        fi
        fail "the program did not register its JACK ports (in_1, in_2, out_1, out_2)"
    fi
    echo "$listing" | sed 's/^/  /'
}

# Plays the test programme through the program and checks the result: "gating" or "bypassed".
# The recording is kept as an artefact when a check fails.
check_audio()
{
    local expect="$1" name="$2"
    log "audio check ($expect): $name"
    if ! "$JACK_TOOL" measure "$JACK_CLIENT" --expect "$expect" --latency "$LATENCY_SAMPLES" \
            --wav "$WORK/$name.wav"; then
        if cp "$WORK/$name.wav" "$ARTEFACT_DIR/$TEST_NAME-$name.wav" 2>/dev/null; then
            fail "the audio check \"$name\" failed (expected: $expect); its recording (input L, R," \
                 "output L, R) is $ARTEFACT_DIR/$TEST_NAME-$name.wav"
        fi
        fail "the audio check \"$name\" could not play and record through JACK (see above)"
    fi
}

# Quits the way a user does: a click on the close button of the window's title bar (found as the
# red cross at its right end). Waits for the program to end (at most SECONDS, 20 by default) and
# checks that it ended cleanly.
quit_by_close_button()
{
    local seconds="${1:-20}"
    read_geometry
    local shot="$WORK/titlebar.ppm" found x y
    screenshot "$shot"
    found="$("$IMAGE_TOOL" red "$shot" $((WIN_X + WIN_W - 80)) "$WIN_Y" 80 "$TITLE_BAR_HEIGHT")" \
        || fail "no close button (a red cross) at the right end of the title bar"
    read -r x y _ <<<"$found"
    log "quitting with the close button at $x,$y"
    click_at "$x" "$y"
    wait_for_exit "$seconds"
}

wait_for_exit()
{
    local seconds="$1" status
    for _ in $(seq $((seconds * 10))); do
        program_alive || break
        sleep 0.1
    done
    program_alive && fail "the program did not end within $seconds s of being asked to quit"
    wait "$PROGRAM_PID"
    status=$?
    PROGRAM_PID=""
    WINDOW=""
    [ "$status" -eq 0 ] || fail "the program ended with status $status"
    log "the program ended cleanly"
}
