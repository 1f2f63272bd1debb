#!/usr/bin/env bash
# Where the slow keys' time went, in the kernel's scheduler: measures the keys of one kind beside
# one busy process per core, as load_series.sh does (the game's window with xterm's, the Windows
# build under Wine, or the page in headless Chromium), while the kernel traces every switch of
# every core; then, for the slowest keys of each program, prints what ran on each core between
# the key's press and the sight of its effect, and which threads waited ready to run meanwhile
# (in ms), and how long a core stood still, its host holding it (in a virtual machine). The
# kernel's trace is root's: the script asks sudo for it alone, unless it runs as root.
#   bash bench/sched_trace.sh [window|wine|page] [keys] [file]
# (page and 300 unless told; the kernel's whole trace is kept in the file when one is named)
set -euo pipefail
kind=${1:-page}
keys=${2:-300}
kept=${3:+$(realpath -m -- "$3")}
cd "$(dirname "$0")/.."
case $kind in
    window | wine | page) ;;
    *)
        echo "usage: bash bench/sched_trace.sh [window|wine|page] [keys] [file]" >&2
        exit 2
        ;;
esac
source bench/prepare.sh

tracing=/sys/kernel/tracing
as_root() {
    if [ "$(id -u)" -eq 0 ]; then "$@"; else sudo "$@"; fi
}
# Reads or writes one of the trace's files.
get() { as_root cat "$tracing/$1"; }
put() { printf '%s\n' "$2" | as_root tee "$tracing/$1" > /dev/null; }

# The trace's settings as they were, given back at the end even if a step fails. The buffer's size
# reads "7 (expanded: 1408)" before first use, and "X" when the cores' sizes differ.
mounted_here=
if ! as_root test -e "$tracing/trace_marker"; then
    as_root mount -t tracefs nodev "$tracing"
    mounted_here=1
fi
old_on=$(get tracing_on)
old_events=$(get set_event)
old_clock=$(get trace_clock | sed 's/.*\[\(.*\)\].*/\1/')
old_buffer=$(get buffer_size_kb | awk '{ print $1 }')
give_tracing_back() {
    put tracing_on 0 || true
    put set_event "$old_events" || true
    put trace_clock "$old_clock" || true
    if [ "$old_buffer" != X ]; then put buffer_size_kb "$old_buffer" || true; fi
    put tracing_on "$old_on" || true
    if [ -n "$mounted_here" ]; then as_root umount "$tracing" || true; fi
}
trap 'give_tracing_back; cleanup' EXIT

put tracing_on 0
put buffer_size_kb 32768
put trace_clock mono
put trace ""
put set_event 'sched:sched_switch sched:sched_wakeup sched:sched_wakeup_new timer:hrtimer_expire_entry'

# The time the host took the cores from this machine, as the kernel counts it: its steal time, in
# hundredths of a second over all cores.
steal() { awk '/^cpu / { print $9 }' /proc/stat; }
start_busy "$(nproc)"
steal_before=$(steal)
export DESSIN_KEY_TIMES=$work/key_times
: > "$DESSIN_KEY_TIMES"
put tracing_on 1
case $kind in
    window) measure keys "the game's window, then xterm" \
        "$build/bench/latency_probe" "$build/dessin" "$keys" --keys-only ;;
    wine) measure keys "the Windows build under Wine" \
        "$build/bench/latency_probe" "$work/dessin" "$keys" --keys-only --raw-clock ;;
    page) measure keys "the page" node bench/web_latency.mjs "$keys" ;;
esac
put tracing_on 0
steal_after=$(steal)
busy="${busy_pids[*]}"
stop_busy
get trace > "$work/trace"
if [ -n "$kept" ]; then cp "$work/trace" "$kept"; fi
lost=$(as_root sh -c "cat $tracing/per_cpu/cpu*/stats" | awk '/^overrun:/ { n += $2 } END { print n + 0 }')
if [ "$lost" -gt 0 ]; then echo "warning: the trace lost $lost events" >&2; fi

# The tick's period, from the kernel's configuration; without it, no core is seen standing still.
hz=$({ zcat /proc/config.gz 2> /dev/null || cat "/boot/config-$(uname -r)" 2> /dev/null || true; } |
    sed -n 's/^CONFIG_HZ=//p')
tick=$(awk -v hz="$hz" 'BEGIN { if (hz > 0) print 1 / hz }')
grep -h '^result .*latency_\(p99\|max\)\|^slowest ' "$work/keys.log"
echo "steal time counted by the kernel meanwhile, all cores: $(((steal_after - steal_before) * 10)) ms"
awk -v busy="$busy" -v slowest=5 -v tick="$tick" -f bench/sched_trace.awk "$work/key_times" "$work/trace"
