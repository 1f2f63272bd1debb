#!/usr/bin/env bash
# Where the slow keys' time went, in the kernel's scheduler: measures the keys of one kind beside
# one busy process per core, as load_series.sh does (the game's window with xterm's, the Windows
# build under Wine, or the page in headless Chromium), while the kernel traces every switch of
# every core; then, for the slowest keys of each program, prints what ran on each core between
# the key's press and the sight of its effect, and which threads waited ready to run meanwhile
# (in ms), and how long a core stood still, its host holding it (in a virtual machine). Needs
# root, for the kernel's trace.
#   sudo bash bench/sched_trace.sh [window|wine|page] [keys] [file]
# (page and 300 unless told; the kernel's whole trace is kept in the file when one is named)
set -euo pipefail
cd "$(dirname "$0")/.."
kind=${1:-page}
keys=${2:-300}
kept=${3:-}
case $kind in
    window | wine | page) ;;
    *)
        echo "usage: bash bench/sched_trace.sh [window|wine|page] [keys] [file]" >&2
        exit 2
        ;;
esac
if [ "$(id -u)" -ne 0 ]; then
    echo "sched_trace.sh: the kernel's trace needs root" >&2
    exit 2
fi
source bench/prepare.sh

tracing=/sys/kernel/tracing
if [ ! -e "$tracing/trace_marker" ]; then mount -t tracefs nodev "$tracing"; fi
old_clock=$(sed 's/.*\[\(.*\)\].*/\1/' "$tracing/trace_clock")
old_buffer=$(cat "$tracing/buffer_size_kb")
stop_tracing() {
    echo 0 > "$tracing/tracing_on"
    echo > "$tracing/set_event"
    echo "$old_clock" > "$tracing/trace_clock"
    echo "$old_buffer" > "$tracing/buffer_size_kb"
}
trap 'stop_tracing; cleanup' EXIT

echo 0 > "$tracing/tracing_on"
echo 32768 > "$tracing/buffer_size_kb"
echo mono > "$tracing/trace_clock"
echo > "$tracing/trace"
echo 'sched:sched_switch sched:sched_wakeup sched:sched_wakeup_new timer:hrtimer_expire_entry' \
    > "$tracing/set_event"

# The time the host took the cores from this machine, as the kernel counts it: its steal time, in
# hundredths of a second over all cores.
steal() { awk '/^cpu / { print $9 }' /proc/stat; }
start_busy "$(nproc)"
steal_before=$(steal)
export DESSIN_KEY_TIMES=$work/key_times
echo 1 > "$tracing/tracing_on"
case $kind in
    window) measure keys "the game's window, then xterm" \
        "$build/bench/latency_probe" "$build/dessin" "$keys" --keys-only ;;
    wine) measure keys "the Windows build under Wine" \
        "$build/bench/latency_probe" "$work/dessin" "$keys" --keys-only --raw-clock ;;
    page) measure keys "the page" node bench/web_latency.mjs "$keys" ;;
esac
echo 0 > "$tracing/tracing_on"
steal_after=$(steal)
busy="${busy_pids[*]}"
stop_busy
cat "$tracing/trace" > "$work/trace"
if [ -n "$kept" ]; then cp "$work/trace" "$kept"; fi
lost=$(cat "$tracing"/per_cpu/cpu*/stats | awk '/^overrun:/ { n += $2 } END { print n + 0 }')
if [ "$lost" -gt 0 ]; then echo "warning: the trace lost $lost events" >&2; fi

# The tick's period, from the kernel's configuration; without it, no core is seen standing still.
hz=$({ zcat /proc/config.gz 2> /dev/null || cat "/boot/config-$(uname -r)" 2> /dev/null || true; } |
    sed -n 's/^CONFIG_HZ=//p')
tick=$(awk -v hz="$hz" 'BEGIN { if (hz > 0) print 1 / hz }')
grep -h '^result .*latency_\(p99\|max\)\|^slowest ' "$work/keys.log"
echo "steal time counted by the kernel meanwhile, all cores: $(((steal_after - steal_before) * 10)) ms"
awk -v busy="$busy" -v slowest=5 -v tick="$tick" -f bench/sched_trace.awk "$work/key_times" "$work/trace"
