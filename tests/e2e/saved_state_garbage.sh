#!/usr/bin/env bash
# A settings file whose "filterState" is not a usable saved state is ignored: the program starts
# with its defaults (75 %, gating), does not crash, and quits with the rest of the settings
# intact. Kinds of garbage: seeded random bytes in the framework's encoding; a state that asks for
# bypass and 50 % but is cut before its closing tag; a state of 33 bytes whose one attribute,
# named "base64:x", asks the framework for a block of -1 bytes (before it was refused, it ended
# the program at every start); text that is not encoded at all.
source "$(dirname "$0")/lib.sh"
e2e_init "$@"
start_display
start_jack

readonly LAST_STATE_FILE="$WORK/presets/my pedal.state"

for kind in random truncated binary-attribute not-encoded; do
    log "filterState: $kind"
    garbage="$("$STATE_TOOL" garbage "$kind")" || fail "could not make the $kind garbage"
    write_settings \
        "<VALUE name=\"filterState\" val=\"$garbage\"/>" \
        "<VALUE name=\"lastStateFile\" val=\"$LAST_STATE_FILE\"/>" \
        '<VALUE name="windowX" val="120"/>' \
        '<VALUE name="windowY" val="90"/>'

    launch_program
    wait_for_window 30
    wait_for_editor_size 474 627
    [ "$WIN_X" -eq 120 ] && [ "$WIN_Y" -eq 90 ] \
        || fail "the window opened at $WIN_X,$WIN_Y, not at the stored position 120,90"
    wait_for_ports 20
    wait_for_led lit
    check_audio gating "garbage-$kind"
    quit_by_close_button

    settings_value audioSetup | grep -q 'deviceType="JACK" audioOutputDeviceName="system" audioInputDeviceName="system"' \
        || fail "the settings lost the audio setup: $(settings_value audioSetup)"
    [ "$(settings_value shouldMuteInput)" = 0 ] || fail "the settings lost the unmuted input"
    [ "$(settings_value lastStateFile)" = "$LAST_STATE_FILE" ] \
        || fail "the settings lost the last state file: '$(settings_value lastStateFile)'"
    [ "$(settings_value windowX)" = 120 ] && [ "$(settings_value windowY)" = 90 ] \
        || fail "the settings lost the window position: $(settings_value windowX),$(settings_value windowY)"

    # On quitting the program stores its own (default) state in place of the garbage.
    xml="$("$STATE_TOOL" show "$(settings_value filterState)")" \
        || fail "after quitting, \"filterState\" is still not a saved state"
    echo "$xml" | grep -Eq '<PARAM id="bypass" value="0(\.0+)?"/>' || fail "the stored state is not the default one: $xml"
    echo "$xml" | grep -q 'uiSizePercent' && fail "the stored state carries a window size though none was chosen: $xml"
    echo "$xml" | grep -Eq '<PARAM id="threshold" value="-55(\.0+)?"/>' || fail "the stored threshold is not the default: $xml"
done
log "passed"
