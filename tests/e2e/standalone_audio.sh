#!/usr/bin/env bash
# The standalone program as a user runs it with JACK: it comes up, registers its JACK input and
# output ports, opens the JACK device its settings name, and gates live audio delayed by its
# latency; it quits cleanly from its close button.
source "$(dirname "$0")/lib.sh"
e2e_init "$@"
start_display
start_jack
write_settings
launch_program
wait_for_window 30
log "window shown after $((SHOWN_MS - LAUNCH_MS)) ms"

wait_for_ports 20
for channel in 1 2; do
    jack_lsp -c "$JACK_CLIENT:out_$channel" | grep -q "system:playback_$channel" \
        || fail "out_$channel is not connected to system:playback_$channel: the JACK device of the settings was not opened"
    jack_lsp -c "$JACK_CLIENT:in_$channel" | grep -q "system:capture_$channel" \
        || fail "in_$channel is not connected to system:capture_$channel: the JACK device of the settings was not opened"
done

check_audio gating live-audio
quit_by_close_button
log "passed"
