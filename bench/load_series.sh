#!/usr/bin/env bash
# The key-to-pixel latency beside one busy process per core, run after run, since under load one
# run may meet its targets and the next miss them: in each run, 300 keys of the game's window,
# with xterm's beside it as the anchor, then the Windows build under Wine, then the page in
# headless Chromium. Prints each run's figures and their spread over the runs, and the whole way
# of every key over 40 ms, and writes them with the machine's details to bench/load_series.md.
#   bash bench/load_series.sh [runs]   (10 unless told)
set -euo pipefail
cd "$(dirname "$0")/.."
source bench/prepare.sh
runs=${1:-10}
cores=$(nproc)

for ((run = 1; run <= runs; run++)); do
    start_busy "$cores"
    snapshot=$(cpu_snapshot)
    measure "game$run" "run $run of $runs: the game's window" \
        "$build/bench/latency_probe" "$build/dessin" 300 --keys-only
    measure "wine$run" "run $run of $runs: the Windows build under Wine" \
        "$build/bench/latency_probe" "$work/dessin" 300 --keys-only --raw-clock
    measure "page$run" "run $run of $runs: the page" node bench/web_latency.mjs 300
    other=$(other_percent "$snapshot" "$(cpu_snapshot)")
    stop_busy
    {
        grep -h '^result ' "$work/game$run.log"
        grep -h '^result ' "$work/wine$run.log" | sed 's/^result /result wine_/'
        grep -h '^result ' "$work/page$run.log"
        echo "result other_percent $other"
    } | sed "s/^result /$run /" >> "$work/results"
    for log in game wine page; do
        grep -h '^slowest ' "$work/$log$run.log" | sed "s/^slowest [a-z]*/$log, run $run:/" \
            >> "$work/slowest"
    done
done

# The columns: the figure's name in the probes' results, and its heading.
columns=(
    game_latency_p50_ms "game p50" game_latency_p99_ms "game p99" game_latency_max_ms "game max"
    game_timeouts "game timeouts" xterm_latency_p99_ms "xterm p99" xterm_latency_max_ms "xterm max"
    wine_game_latency_p50_ms "Wine p50" wine_game_latency_p99_ms "Wine p99"
    wine_game_latency_max_ms "Wine max" wine_game_timeouts "Wine timeouts"
    web_latency_p50_ms "page p50" web_latency_p99_ms "page p99" web_latency_max_ms "page max"
    web_timeouts "page timeouts"
    other_percent "other programs, %"
)
table=$(awk -v runs="$runs" -v wanted="$(printf '%s\n' "${columns[@]}")" '
    { value[$1, $2] = $3 }
    function show(x) { return x == "" ? "n/a" : (x == int(x) ? x : sprintf("%.2f", x)) }
    function sort_values(v, n,    i, j, t) {
        for (i = 2; i <= n; i++)
            for (j = i; j > 1 && v[j - 1] > v[j]; j--) { t = v[j]; v[j] = v[j - 1]; v[j - 1] = t }
    }
    END {
        n = split(wanted, s, "\n")
        header = "| run |"; rule = "|---|"
        for (c = 1; c < n; c += 2) { header = header " " s[c + 1] " |"; rule = rule "---|" }
        print header; print rule
        for (r = 1; r <= runs; r++) {
            line = "| " r " |"
            for (c = 1; c < n; c += 2) {
                x = ((r, s[c]) in value) ? value[r, s[c]] : ""
                line = line " " show(x) " |"
            }
            print line
        }
        for (k = 1; k <= 3; k++) {
            line = "| " (k == 1 ? "least" : k == 2 ? "median" : "most") " |"
            for (c = 1; c < n; c += 2) {
                m = 0; delete v
                for (r = 1; r <= runs; r++) if ((r, s[c]) in value) v[++m] = value[r, s[c]] + 0
                if (m == 0) { line = line " n/a |"; continue }
                sort_values(v, m)
                if (k == 1) x = v[1]
                else if (k == 3) x = v[m]
                else x = m % 2 ? v[(m + 1) / 2] : (v[m / 2] + v[m / 2 + 1]) / 2
                line = line " " show(x) " |"
            }
            print line
        }
    }' "$work/results")
# The keys over 40 ms, with their whole way (the probes print the five slowest of each run), and
# the slowest of each kind over all runs.
late=$(awk '{ if ($NF + 0 > 40) print }' "$work/slowest" 2> /dev/null || true)
worst=$(for log in game wine page; do
    { grep "^$log, " "$work/slowest" || true; } | sort -t: -k2 -g -r | head -n 1
done)

# The way of the keys stage by stage, for each kind: the time since the stage before, its p99
# at the median run and its largest over all runs, in ms.
ways=$(awk -v runs="$runs" '
    { value[$1, $2] = $3 }
    function median_of(key,    v, m, r, i, j, t) {
        m = 0
        for (r = 1; r <= runs; r++)
            if ((r, key) in value && value[r, key] != "nan") v[++m] = value[r, key] + 0
        if (m == 0) return ""
        for (i = 2; i <= m; i++)
            for (j = i; j > 1 && v[j - 1] > v[j]; j--) { t = v[j]; v[j] = v[j - 1]; v[j - 1] = t }
        return m % 2 ? v[(m + 1) / 2] : (v[m / 2] + v[m / 2 + 1]) / 2
    }
    function most_of(key,    r, x, found) {
        for (r = 1; r <= runs; r++) {
            if (!((r, key) in value) || value[r, key] == "nan") continue
            if (!found || value[r, key] + 0 > x) { x = value[r, key] + 0; found = 1 }
        }
        return found ? x : ""
    }
    function cell(prefix, stage,    p99, most) {
        p99 = median_of(prefix stage "_p99_ms")
        most = most_of(prefix stage "_max_ms")
        if (p99 == "") return " n/a |"
        return sprintf(" %.2f / %.2f |", p99, most)
    }
    END {
        split("system_event received queued read handed_over drawn taken acknowledged pass_ended seen",
            stages, " ")
        print "| stage | window | Windows build under Wine | page |"
        print "|---|---|---|---|"
        for (s = 1; s <= 10; ++s)
            print "| " stages[s] " |" cell("game_stage_", stages[s]) \
                cell("wine_game_stage_", stages[s]) cell("web_stage_", stages[s])
    }' "$work/results")

cpu_model=$(grep -m 1 'model name' /proc/cpuinfo | cut -d: -f2- | sed 's/^ *//')
{
    echo "# Key to pixel beside one busy process per core, run after run"
    echo
    echo "Written by \`bash bench/load_series.sh $runs\` on $(date -u '+%Y-%m-%d %H:%M UTC'):" \
        "$cores cores, $cpu_model, Linux $(uname -r), Xvfb 1024 × 768 × 24, release build."
    echo "Other programs kept ${load_before} % of the cores busy just before the runs; the last"
    echo "column gives their share during each run (the benchmark's own busy processes left out)."
    echo
    echo "Each run: $cores busy processes (shell loops at the game's priority), then 300 keys to"
    echo "the game's window with xterm's 300 beside it, 300 to the Windows build under Wine, and"
    echo "300 to the page in headless Chromium, measured as \`bench/run.sh\` measures them; times in"
    echo "ms. A timeout is a key that showed nothing within 1 s."
    echo
    echo "$table"
    echo
    echo "The way of the keys, for each stage the time since the one before: p99 in the median run /"
    echo "the largest over all runs, in ms (stages as in \`bench/results.md\`):"
    echo
    echo "$ways"
    echo
    if [ -n "$late" ]; then
        echo "Keys over 40 ms, with their way (ms from the press to each stage, as the probe prints"
        echo "it; the last figure is when the probe saw the pixel):"
        echo
        echo "$late" | sed 's/^/    /'
    else
        echo "No key of the game's window, the Windows build or the page took over 40 ms in any"
        echo "run."
    fi
    echo
    echo "The slowest key of each over all runs, with its way:"
    echo
    echo "$worst" | sed 's/^/    /'
} > bench/load_series.md
cat bench/load_series.md
