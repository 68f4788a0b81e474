#!/usr/bin/env bash
# The program built with AddressSanitizer and UndefinedBehaviorSanitizer starts cleanly from a
# settings file whose saved state holds numbers at and past the limits of the framework's number
# reading: exponents far beyond a double's range and beyond an int's, a 400-digit mantissa, and
# the smallest int as the window size. Each parameter takes the end of its range the number points
# to, the editor opens at its default 75 %, the program quits cleanly and stores the values as
# numbers. Any sanitizer report in the program's output fails the test.
source "$(dirname "$0")/lib.sh"
e2e_init "$@"

# Every sanitizer report ends the program at once. Leaks are not looked for here: the program's
# own leak checking belongs to the unit tests.
export UBSAN_OPTIONS="halt_on_error=1:print_stacktrace=1"
export ASAN_OPTIONS="detect_leaks=0:halt_on_error=1:abort_on_error=0"

# The sanitizers slow the program down several times: every wait is generous.
readonly WINDOW_WAIT=60 RESIZE_WAIT=30 PORTS_WAIT=60 EXIT_WAIT=60

# Fails with the first sanitizer report in the program's output, if there is one. The program
# ends by itself after a report; it is given the time to write the report's stack out first.
check_no_sanitizer_report()
{
    local pattern='runtime error:|ERROR: AddressSanitizer' report
    grep -q -E "$pattern" "$PROGRAM_LOG" 2>/dev/null || return 0
    for _ in $(seq 300); do
        program_alive || break
        sleep 0.1
    done
    report="$(grep -m 1 -A 20 -E "$pattern" "$PROGRAM_LOG")"
    fail "the sanitizers reported an error ($1):"$'\n'"$report"
}

# Waits for the window as wait_for_window does, looking for sanitizer reports all along: a report
# ends the program, and the report is the reason to show.
wait_for_window_or_report()
{
    local deadline=$(( $(now_ms) + $1 * 1000 ))
    while [ "$(now_ms)" -lt "$deadline" ]; do
        check_no_sanitizer_report "while starting"
        if ! program_alive; then
            check_no_sanitizer_report "while starting"
            fail "the program ended before its window was shown"
        fi
        if xdotool search --onlyvisible --name "^$APP_NAME\$" >/dev/null 2>&1; then
            wait_for_window 5
            return 0
        fi
        sleep 0.1
    done
    fail "the program's window \"$APP_NAME\" was not shown within $1 s"
}

start_display
start_jack

# The numbers, with what each must become.
readonly HUGE_EXPONENT="1e309000000000000000"            # threshold: past every double, the top: 0 dB
readonly HUGE_NEGATIVE_EXPONENT="1e-99999999999"         # range: below every double, 0 dB
LONG_MANTISSA="1$(printf '0%.0s' $(seq 399))"             # hysteresis: infinity, the top: 12 dB
readonly LONG_MANTISSA
readonly EXPONENT_PAST_INT="2.5e2147483648"              # attack: the top, 20 ms
readonly SMALLEST_INT="-2147483648"                      # window size: not a size, so 75 %

xml="<?xml version=\"1.0\" encoding=\"UTF-8\"?> <PARAMS uiSizePercent=\"$SMALLEST_INT\">"
xml+="<PARAM id=\"threshold\" value=\"$HUGE_EXPONENT\"/>"
xml+="<PARAM id=\"range\" value=\"$HUGE_NEGATIVE_EXPONENT\"/>"
xml+="<PARAM id=\"hysteresis\" value=\"$LONG_MANTISSA\"/>"
xml+="<PARAM id=\"attack\" value=\"$EXPONENT_PAST_INT\"/></PARAMS>"
state="$("$STATE_TOOL" encode "$xml")" || fail "could not encode the saved state"
[ "$("$STATE_TOOL" show "$state")" = "$xml" ] || fail "the state tool does not read back the state it wrote"
write_settings "<VALUE name=\"filterState\" val=\"$state\"/>"

launch_program
wait_for_window_or_report "$WINDOW_WAIT"
wait_for_editor_size 474 627 "$RESIZE_WAIT"
# The audio device runs the processor with the restored values while the ports are awaited.
wait_for_ports "$PORTS_WAIT"
sleep 1
check_no_sanitizer_report "while running"
screenshot_window sanitized-restore
quit_by_close_button "$EXIT_WAIT"
check_no_sanitizer_report "while quitting"

# On quitting the program stores the values it holds, written as the framework writes a double:
# plain decimal text with a point, never the text it was given. Each must be the end of the range
# its number points to, give or take half the parameter's step: the framework's single-precision
# snapping stores the top of the attack range as 19.99999809265137, whatever text asked for it.
stored="$(settings_value filterState)" || fail "the program stored no \"filterState\""
xml="$("$STATE_TOOL" show "$stored")" || fail "the stored \"filterState\" is not a saved state: $stored"
wrong=""
while read -r id want step; do
    value="$(echo "$xml" | sed -n "s/.*<PARAM id=\"$id\" value=\"\([^\"]*\)\"\/>.*/\1/p")"
    if ! [[ "$value" =~ ^-?[0-9]+\.[0-9]+$ ]] \
        || ! awk -v v="$value" -v w="$want" -v s="$step" 'BEGIN { d = v - w; exit !(d <= s / 2 && -d <= s / 2) }'; then
        wrong+=$'\n'"  $id: expected $want (step $step) as a plain number, stored \"$value\""
    fi
done <<'EOF'
threshold 0.0 0.1
range 0.0 0.1
hysteresis 12.0 0.1
attack 20.0 0.01
EOF
[ -z "$wrong" ] || fail "the stored state holds other values than the ends of the ranges:$wrong"
log "passed"
