#!/usr/bin/env bash
# Measures, over a few starts of the program with JACK (median printed): the time from launch to
# the pedal window being shown, and the program's resident memory with the editor open and audio
# running. Only plainly broken values fail (no window, no audio ports, no memory figure).
source "$(dirname "$0")/lib.sh"
e2e_init "$@"
start_display
start_jack

readonly RUNS=3
launch_times=() memory_kb=()

median() { printf '%s\n' "$@" | sort -n | awk '{ v[NR] = $1 } END { print v[int ((NR + 1) / 2)] }'; }

for run in $(seq "$RUNS"); do
    write_settings
    launch_program
    wait_for_window 30
    launch_times+=($((SHOWN_MS - LAUNCH_MS)))
    wait_for_editor_size 474 627
    wait_for_ports 20 >/dev/null
    sleep 2   # audio has been running through JACK since the ports came up; let it settle
    rss="$(awk '/^VmRSS:/ { print $2 }' "/proc/$PROGRAM_PID/status")"
    [ -n "$rss" ] || fail "no resident memory figure for the program"
    memory_kb+=("$rss")
    # Of which: private memory, mapped files (code, fonts) and shared memory (JACK's segments,
    # the window's shared image).
    parts="$(awk '/^RssAnon:/ { a = $2 } /^RssFile:/ { f = $2 } /^RssShmem:/ { s = $2 }
                  END { printf "anonymous %d MiB, files %d MiB, shared memory %d MiB", a / 1024, f / 1024, s / 1024 }' \
                 "/proc/$PROGRAM_PID/status")"
    log "run $run: window shown after ${launch_times[-1]} ms, resident memory $((rss / 1024)) MiB ($parts)"
    quit_by_close_button
done

median_ms="$(median "${launch_times[@]}")"
median_kb="$(median "${memory_kb[@]}")"
echo "launch to pedal window: median $median_ms ms (runs: ${launch_times[*]} ms)"
echo "resident memory with the editor open and audio running: median $((median_kb / 1024)) MiB ($median_kb KiB; runs: ${memory_kb[*]} KiB; the runs above split it into private, file-backed and shared memory)"
log "passed"
