# Reads the keys' times that the probes wrote ("<kind> <n> <pressed> <seen>", in seconds of the
# monotonic clock), then the kernel's scheduler trace, taken on that clock, as
# bench/sched_trace.sh hands them over; tells for the slowest keys of each kind what ran on each
# core between the key's press and the sight of its effect, and which threads waited ready to run;
# and how long a core itself stood still, as a virtual machine's processor does while its host
# runs something else: its timer tick, which comes at a steady period while it is busy, came late.
#   awk -v busy="<pids>" -v slowest=5 -v tick=<the tick's period in s> \
#       -f bench/sched_trace.awk key_times trace

# The core and the time of a trace line, from the part after the thread's name, which may hold
# spaces, brackets and digits of its own: "[001] d..2. 11642.450309: ".
function place_of(line) {
    if (!match(line, /\[[0-9]+\] +[^ ]+ +[0-9]+\.[0-9]+: /)) return 0
    place = substr(line, RSTART, RLENGTH)
    cpu = substr(place, 2, index(place, "]") - 2) + 0
    sub(/^\[[0-9]+\] +[^ ]+ +/, "", place)
    t = substr(place, 1, length(place) - 2) + 0
    if (t > last_time) last_time = t
    return 1
}

# The text after "<key>=" up to " <until>=" (a thread's name may hold spaces), or to the next
# space when no end is given.
function value_of(line, key, until,    at, rest, end) {
    at = index(line, " " key "=")
    if (!at) return ""
    rest = substr(line, at + length(key) + 2)
    end = until == "" ? index(rest, " ") : index(rest, " " until "=")
    return end ? substr(rest, 1, end - 1) : rest
}

function name_of(comm, pid) {
    if (pid == 0) return "idle"
    if (pid in is_busy) return "busy process " pid
    return comm "-" pid
}

# The time from a to b that falls within each slow key's way, added to spent[key, what].
function add(spent, a, b, what,    k, from, to) {
    for (k = 1; k <= chosen; k++) {
        from = a > start[k] ? a : start[k]
        to = b < end[k] ? b : end[k]
        if (to > from) {
            spent[k, what] += to - from
            if (!((k, what) in named)) { named[k, what] = 1; names[k] = names[k] SUBSEP what }
        }
    }
}

# The largest entries of spent[k, prefix <name>], at most `most`, as "name ms, ...".
function largest(spent, k, prefix, most,    list, n, i, j, best, text, taken, what) {
    n = split(substr(names[k], 2), list, SUBSEP)
    text = ""
    for (j = 1; j <= most; j++) {
        best = ""
        for (i = 1; i <= n; i++) {
            what = list[i]
            if (index(what, prefix) != 1 || (what in taken) || !((k, what) in spent)) continue
            if (best == "" || spent[k, what] > spent[k, best]) best = what
        }
        if (best == "" || spent[k, best] < 0.00005) break
        taken[best] = 1
        text = text (text == "" ? "" : ", ") substr(best, length(prefix) + 1) " " \
            sprintf("%.1f", spent[k, best] * 1000)
    }
    return text == "" ? "none" : text
}

BEGIN {
    split(busy, pids, " ")
    for (i in pids) is_busy[pids[i]] = 1
    if (slowest == "") slowest = 5
    last_cpu = 0
}

# First file: the keys' times; keeps the slowest of each kind, slowest first.
FILENAME == ARGV[1] {
    if (NF != 4) next
    kind = $1
    kinds[kind] = 1
    way = $4 - $3
    for (i = ++count[kind]; i > 1 && way > slow_way[kind, i - 1]; i--) {
        slow_way[kind, i] = slow_way[kind, i - 1]
        slow_start[kind, i] = slow_start[kind, i - 1]
        slow_key[kind, i] = slow_key[kind, i - 1]
    }
    slow_way[kind, i] = way
    slow_start[kind, i] = $3 + 0
    slow_key[kind, i] = kind " " $2
    if (count[kind] > slowest) count[kind] = slowest
    next
}

# Before the trace: the slow keys' ways.
FNR == 1 {
    for (kind in kinds) {
        for (i = 1; i <= count[kind]; i++) {
            chosen++
            label[chosen] = slow_key[kind, i]
            start[chosen] = slow_start[kind, i]
            end[chosen] = start[chosen] + slow_way[kind, i]
        }
    }
}

/ sched_switch: / {
    if (!place_of($0)) next
    if (cpu > last_cpu) last_cpu = cpu
    if (cpu in running_since) add(ran, running_since[cpu], t, cpu " " running[cpu])
    previous = value_of($0, "prev_pid")
    # A wake-up may come while its thread still runs: only a thread that leaves the core runnable
    # is waiting from then on.
    delete ready_since[previous]
    if (previous != 0 && value_of($0, "prev_state") ~ /^R/) {
        ready_since[previous] = t
        ready_name[previous] = name_of(value_of($0, "prev_comm", "prev_pid"), previous)
    }
    next_pid = value_of($0, "next_pid")
    if (next_pid in ready_since) {
        add(waited, ready_since[next_pid], t, " " ready_name[next_pid])
        delete ready_since[next_pid]
    }
    if (next_pid == 0) idle_since_tick[cpu] = 1
    running[cpu] = name_of(value_of($0, "next_comm", "next_pid"), next_pid)
    running_since[cpu] = t
    next
}

# A busy core's tick comes once a period; two periods without one, it stood still.
tick != "" && / hrtimer_expire_entry: / {
    if (!index($0, "function=tick_nohz_handler") && !index($0, "function=tick_sched_timer")) next
    if (!place_of($0)) next
    if ((cpu in last_tick) && !idle_since_tick[cpu]) {
        gap = t - last_tick[cpu]
        if (gap > 2 * tick) {
            add(stood_still, last_tick[cpu] + tick, t, cpu)
            still_in_all[cpu] += gap - tick
            stops[cpu]++
        }
    }
    last_tick[cpu] = t
    idle_since_tick[cpu] = 0
    next
}

/ sched_wakeup(_new)?: / {
    pid = value_of($0, "pid")
    if (pid != 0 && !(pid in ready_since) && place_of($0)) {
        ready_since[pid] = t
        ready_name[pid] = name_of(value_of($0, "comm", "pid"), pid)
    }
}

END {
    # What still ran, or waited, when the trace ended.
    for (cpu in running_since) add(ran, running_since[cpu], last_time, cpu " " running[cpu])
    for (pid in ready_since) add(waited, ready_since[pid], last_time, " " ready_name[pid])
    for (cpu = 0; tick != "" && cpu <= last_cpu; cpu++)
        printf "over the whole trace, core %d stood still %.1f ms, %d times\n", cpu, \
            still_in_all[cpu] * 1000, stops[cpu]
    for (k = 1; k <= chosen; k++) {
        printf "%s key %s: %.2f ms from its press to the sight of its effect (pressed at %.6f)\n", \
            substr(label[k], 1, index(label[k], " ") - 1), substr(label[k], index(label[k], " ") + 1), \
            (end[k] - start[k]) * 1000, start[k]
        for (cpu = 0; cpu <= last_cpu; cpu++) {
            printf "    core %d ran: %s\n", cpu, largest(ran, k, cpu " ", 6)
            if ((k, cpu) in stood_still)
                printf "    core %d stood still: %.1f\n", cpu, stood_still[k, cpu] * 1000
        }
        printf "    waited ready to run: %s\n", largest(waited, k, " ", 6)
    }
}
