#!/usr/bin/env bash
# The key trace, built in but off, costs no more than a load, a test and a branch at each stage
# that the work passes, and a register move the compiler may add: the instructions of one round
# of trace_off_workload, counted by callgrind in a build with the trace and in one without it,
# differ by at most 4 for each stage a round passes (a lock or a clock read would add dozens).
# A round's instructions are the difference between a run of 40000 rounds and one of 20000, so
# that the start and the end of the program, which the two builds lay out differently, drop out.
#   trace_off_cost.sh <workload with the trace> <workload without it>
set -euo pipefail
with=$1
without=$2
# The stages a round passes: handed over at the end of each of its six drawing operations, the
# look for a key, taken by the window's pass, and every fourth round a key queued and read.
stages_per_round=8.5
allowed_per_stage=4

instructions() {
    local out
    out=$(valgrind --tool=callgrind --callgrind-out-file=/dev/null "$1" "$2" 2>&1) || {
        echo "$out" >&2
        echo "$1 $2 failed" >&2
        exit 1
    }
    echo "$out" | awk '/Collected :/ { print $NF }'
}

per_round() {
    local fewer more
    fewer=$(instructions "$1" 20000)
    more=$(instructions "$1" 40000)
    awk -v a="$fewer" -v b="$more" 'BEGIN { printf "%.2f", (b - a) / 20000 }'
}

with_trace=$(per_round "$with")
without_trace=$(per_round "$without")
awk -v with="$with_trace" -v without="$without_trace" -v stages="$stages_per_round" \
    -v allowed="$allowed_per_stage" 'BEGIN {
    extra = with - without
    printf "instructions per round: %.2f with the trace off, %.2f without it: %.2f more (%.2f %%),"\
        " %.2f per stage; allowed %d per stage\n",
        with, without, extra, 100 * extra / without, extra / stages, allowed
    exit !(without > 0 && extra <= allowed * stages)
}'
