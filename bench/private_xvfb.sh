# Sourced by the benchmark scripts: starts a private Xvfb server on a display number it picks
# itself, its log in $1, sets xvfb_pid and exports DISPLAY; exits the script if it does not start.
bench_start_xvfb() {
    local work=$1
    Xvfb -displayfd 3 -screen 0 1024x768x24 -nolisten tcp -noreset 3> "$work/display" \
        > "$work/xvfb.log" 2>&1 &
    xvfb_pid=$!
    for _ in $(seq 100); do
        [ -s "$work/display" ] && break
        sleep 0.1
    done
    if [ ! -s "$work/display" ]; then
        cat "$work/xvfb.log" >&2
        echo "Xvfb did not start" >&2
        exit 1
    fi
    export DISPLAY=":$(head -n 1 "$work/display")"
}

# For a benchmark that needs nothing else of its own: makes $work, a temporary folder, and starts
# the server with its log there; both go when the script exits.
bench_start_xvfb_in_temporary_work() {
    work=$(mktemp -d)
    xvfb_pid=
    trap 'bench_stop_xvfb_and_work' EXIT
    bench_start_xvfb "$work"
}
bench_stop_xvfb_and_work() {
    if [ -n "$xvfb_pid" ]; then
        kill "$xvfb_pid" 2> /dev/null || true
        wait "$xvfb_pid" 2> /dev/null || true
    fi
    rm -rf "$work"
}
