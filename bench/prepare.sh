# Sourced by the benchmark scripts that measure the game's latency (run.sh, load_series.sh), from
# the project's root: installs what is missing; builds the game and the probes in release mode in
# build-bench, the Windows build in build-bench-windows with its Wine prefix, and the page; makes
# $work, with a command "dessin" there that starts the Windows build under Wine; starts a private
# Xvfb server. Gives start_busy N and stop_busy for the load the benchmarks make themselves,
# cpu_snapshot and other_percent for the load of other programs (load_before holds it just before
# the run), and measure, which runs one probe with its output in $work/<name>.log.
source scripts/setup.sh
source bench/private_xvfb.sh
dessin_install_missing "${dessin_packages[@]}" libbenchmark-dev libx11-dev libxtst-dev xvfb xauth \
    xterm "${dessin_web_test_packages[@]}" "${dessin_windows_packages[@]}"
dessin_install_node

build=build-bench
cmake -S . -B "$build" -DCMAKE_BUILD_TYPE=Release -DDESSIN_BENCH=ON -DDESSIN_TESTS=OFF > /dev/null
cmake --build "$build" --parallel "$(nproc)" \
    --target dessin operation_costs pass_rhythm latency_probe make_font > /dev/null
# The Windows build of the game and of the pass rhythm, with the font generator built above.
windows_build=build-bench-windows
cmake -S . -B "$windows_build" -DCMAKE_TOOLCHAIN_FILE=cmake/mingw-w64-x86_64.cmake \
    -DCMAKE_BUILD_TYPE=Release -DDESSIN_BENCH=ON -DDESSIN_TESTS=OFF \
    -DDESSIN_MAKE_FONT="$PWD/$build/make_font" > /dev/null
cmake --build "$windows_build" --parallel "$(nproc)" --target dessin pass_rhythm > /dev/null
export WINEPREFIX="$PWD/$windows_build/wine" WINEDEBUG=-all
/usr/lib/wine/wine64 wineboot -i > /dev/null 2>&1
# The page, and the tools that drive it.
bash scripts/web.sh --build > /dev/null
(cd tests/web && npm ci --no-audit --no-fund --loglevel=error)

work=$(mktemp -d)
# The probe finds the game's window by the name of the program it starts.
printf '#!/bin/sh\nexec /usr/lib/wine/wine64 %q\n' "$PWD/$windows_build/dessin.exe" \
    > "$work/dessin"
chmod +x "$work/dessin"
xvfb_pid=
busy_pids=()
cleanup() {
    stop_busy
    /usr/lib/wine/wineserver -k 2> /dev/null || true
    if [ -n "$xvfb_pid" ]; then
        kill "$xvfb_pid" 2> /dev/null || true
        wait "$xvfb_pid" 2> /dev/null || true
    fi
    rm -rf "$work"
}
trap cleanup EXIT

# The load the benchmark makes itself: processes that keep a core busy each, for at most
# busy_limit seconds should the script be killed before it ends them.
busy_limit=600
start_busy() {
    local i
    for ((i = 0; i < $1; i++)); do
        bash -c "end=\$((SECONDS + $busy_limit)); while ((SECONDS < end)); do :; done" &
        busy_pids+=($!)
    done
}
stop_busy() {
    local pid
    for pid in "${busy_pids[@]}"; do kill "$pid" 2> /dev/null || true; done
    for pid in "${busy_pids[@]}"; do { wait "$pid" || true; } 2> /dev/null; done
    busy_pids=()
}

# How busy other programs keep the machine: the figures only mean something on a machine that
# is otherwise quiet. Clock ticks of all cores since boot, "all busy" (busy: neither idle nor
# waiting for I/O), then those used by this script, its finished children, Xvfb and the busy
# processes it runs.
cpu_snapshot() {
    local pid stat own=0
    local stats=("/proc/$$/stat")
    if [ -n "$xvfb_pid" ]; then stats+=("/proc/$xvfb_pid/stat"); fi
    for pid in "${busy_pids[@]}"; do stats+=("/proc/$pid/stat"); done
    for stat in "${stats[@]}"; do
        own=$((own + $(sed 's/.*) //' "$stat" | awk '{ print $12 + $13 + $14 + $15 }')))
    done
    awk -v own="$own" '/^cpu / {
        for (i = 2; i <= 9; i++) all += $i
        print all, all - $5 - $6, own }' /proc/stat
}
# Per cent of all cores that other programs used between two snapshots.
other_percent() {
    awk -v a="$1" -v b="$2" 'BEGIN {
        split(a, x); split(b, y); all = y[1] - x[1]
        other = all > 0 ? 100 * ((y[2] - x[2]) - (y[3] - x[3])) / all : 0
        # Ticks are sampled, so the difference can come out a little below zero.
        printf "%.0f", (other > 0 ? other : 0) }'
}
snapshot=$(cpu_snapshot)
sleep 1
load_before=$(other_percent "$snapshot" "$(cpu_snapshot)")

bench_start_xvfb "$work"

if [ "$load_before" -gt 10 ]; then
    echo "warning: other programs keep ${load_before} % of the cores busy;" \
        "the figures will show it" >&2
fi

# Runs one measuring program with its output in $work/<name>.log; shows its messages if it fails.
measure() {
    local name=$1 what=$2
    shift 2
    echo "$what..." >&2
    if ! "$@" > "$work/$name.log" 2> "$work/$name.err"; then
        cat "$work/$name.err" >&2
        echo "$name failed" >&2
        exit 1
    fi
}
