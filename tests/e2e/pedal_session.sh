#!/usr/bin/env bash
# A user's session with the pedal, start to finish, on the real program:
#   first start with nothing saved: the pedal at 75 % (474x627), LED lit, the gate closed on
#     silence and quiet noise and open on a loud tone, the output delayed by the latency;
#   a left click on the footswitch bypasses (output = delayed input, LED dark), a second click
#     gates again;
#   a right click opens the "Window size" menu; "50%" makes the pedal 316x418, whose footswitch
#     then bypasses again;
#   the close button quits and stores the state: "filterState" carries bypass on and
#     "uiSizePercent" 50; the next start opens at 50 %, bypassed; its state is saved again.
# Screenshots of the first start, the bypassed pedal, the 50 % pedal and the menu are artefacts.
source "$(dirname "$0")/lib.sh"
e2e_init "$@"
start_display
start_jack

# The settings hold what a user who picked JACK and unmuted the input has, and no plug-in state.
write_settings

log "first start, nothing saved"
launch_program
wait_for_window 30
log "window shown after $((SHOWN_MS - LAUNCH_MS)) ms"
wait_for_editor_size 474 627
wait_for_ports 20
wait_for_led lit
screenshot_window pedal-75-first-start
check_audio gating first-start

log "footswitch: bypass"
press_footswitch
wait_for_led dark
screenshot_window pedal-75-bypassed
check_audio bypassed bypassed

log "footswitch again: gating"
press_footswitch
wait_for_led lit
check_audio gating gating-again

log "window size menu: 50%"
# A right click on the plate left of the footswitch; the menu has its header and three sizes.
choose_from_menu 120 560 1 4
wait_for_editor_size 316 418
wait_for_led lit
screenshot_window pedal-50

log "footswitch at 50 %: bypass"
press_footswitch
wait_for_led dark

log "quit"
quit_by_close_button

# What the framework stored, and the state bytes the program handed it.
check_stored_state()
{
    local want_bypass="$1" want_size="$2" encoded xml
    encoded="$(settings_value filterState)" || fail "the settings file holds no \"filterState\" after quitting"
    xml="$("$STATE_TOOL" show "$encoded")" || fail "\"filterState\" is not a saved state: $encoded"
    echo "  filterState: $xml"
    echo "$xml" | grep -Eq "<PARAM id=\"bypass\" value=\"$want_bypass(\\.0+)?\"/>" \
        || fail "the stored state does not carry bypass $want_bypass"
    echo "$xml" | grep -Eq "<PARAMS [^>]*uiSizePercent=\"$want_size\"" \
        || fail "the stored state does not carry uiSizePercent $want_size"
    [ "$(echo "$xml" | grep -o '<PARAM ' | wc -l)" -eq 13 ] || fail "the stored state does not hold 13 parameters"
    settings_value audioSetup | grep -q 'deviceType="JACK"' || fail "the settings lost the JACK device: $(settings_value audioSetup)"
    [ "$(settings_value shouldMuteInput)" = 0 ] || fail "the settings lost the unmuted input"
    settings_value windowX >/dev/null && settings_value windowY >/dev/null || fail "the window position was not stored"
}
check_stored_state 1 50

log "second start: the state left"
launch_program
wait_for_window 30
wait_for_editor_size 316 418
wait_for_ports 20
wait_for_led dark
check_audio bypassed restored-bypassed

log "footswitch: gating, then quit"
press_footswitch
wait_for_led lit
quit_by_close_button
check_stored_state 0 50
log "passed"
