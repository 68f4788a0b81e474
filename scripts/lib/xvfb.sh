# Sourced by the test scripts: starts a virtual X display of their own.

# start_xvfb FIRST_NUMBER: starts Xvfb on the first free display number from FIRST_NUMBER on, sets
# xvfb_pid (the caller ends it by that PID) and exports DISPLAY; waits until the display's socket
# exists, at most 5 s.
start_xvfb() {
    local number="$1"
    while [ -e "/tmp/.X11-unix/X$number" ] || [ -e "/tmp/.X$number-lock" ]; do
        number=$((number + 1))
    done
    Xvfb ":$number" -screen 0 1280x1024x24 -nolisten tcp >/dev/null 2>&1 &
    xvfb_pid=$!
    export DISPLAY=":$number"
    for _ in $(seq 50); do
        [ -e "/tmp/.X11-unix/X$number" ] && break
        sleep 0.1
    done
}
