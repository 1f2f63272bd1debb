#!/usr/bin/env bash
# What the key trace costs when it is built in but off, as the game always runs unless a benchmark
# asks for the trace: the operation costs of the release build beside those of a build without
# the trace (DESSIN_WITHOUT_KEY_TRACE), the two run in turns in one private Xvfb server so that
# both meet the same load. For each operation that passes a stage of the trace: each
# build's median time over the rounds, and the ratio of the two within each round, its median
# and range.
# Writes the table to bench/trace_cost.md.
#   bash bench/trace_cost.sh [rounds]   (5 unless told)
set -euo pipefail
cd "$(dirname "$0")/.."
source scripts/setup.sh
source bench/private_xvfb.sh
dessin_install_missing "${dessin_packages[@]}" libbenchmark-dev libx11-dev libxtst-dev xvfb xauth
rounds=${1:-5}

with=build-bench
without=build-bench-without-trace
for dir in "$with" "$without"; do
    option=OFF
    [ "$dir" = "$without" ] && option=ON
    cmake -S . -B "$dir" -DCMAKE_BUILD_TYPE=Release -DDESSIN_BENCH=ON -DDESSIN_TESTS=OFF \
        -DDESSIN_WITHOUT_KEY_TRACE="$option" > /dev/null
    cmake --build "$dir" --parallel "$(nproc)" --target operation_costs > /dev/null
done

bench_start_xvfb_in_temporary_work

# The operations whose way passes the trace's stages: each ends with a handover, the drawing
# loop's pass looks for a key, the window's pass takes the picture and ends.
operations=(clear_screen print_text_one_glyph drawing_loop_pass full_window_pass)
# A benchmark's full name goes on with its settings after a slash.
filter="^($(IFS='|'; echo "${operations[*]}"))/"
for ((round = 1; round <= rounds; round++)); do
    # Each round starts with the other build, so that neither always runs on a warmer machine.
    order=("$with" "$without")
    ((round % 2 == 0)) && order=("$without" "$with")
    for dir in "${order[@]}"; do
        echo "round $round of $rounds: $dir..." >&2
        "$dir/bench/operation_costs" --benchmark_filter="$filter" 2> /dev/null |
            awk -v round="$round" -v build="$dir" '$1 == "result" && $2 ~ /_ns$/ {
                sub(/_ns$/, "", $2); print round, build, $2, $3 }' >> "$work/times"
    done
done

rows=$(awk -v with="$with" -v without="$without" -v rounds="$rounds" '
    { time[$3, $2, $1] = $4; seen[$3] = 1 }
    function median(values, n,    i, j, t) {
        for (i = 2; i <= n; i++)
            for (j = i; j > 1 && values[j - 1] > values[j]; j--) {
                t = values[j]; values[j] = values[j - 1]; values[j - 1] = t
            }
        return n % 2 ? values[(n + 1) / 2] : (values[n / 2] + values[n / 2 + 1]) / 2
    }
    END {
        for (op in seen) {
            n = 0
            delete a; delete b; delete r
            for (i = 1; i <= rounds; i++) {
                if (!((op, with, i) in time) || !((op, without, i) in time)) continue
                n++
                a[n] = time[op, with, i]; b[n] = time[op, without, i]
                r[n] = a[n] / b[n]
            }
            if (n == 0) continue
            ma = median(a, n); mb = median(b, n); mr = median(r, n)
            printf "| %s | %.1f ns | %.1f ns | %.3f | %.3f–%.3f |\n", op, ma, mb, mr, r[1], r[n]
        }
    }' "$work/times" | sort)
table=$(printf '%s\n' "| Operation | with the trace, off | without it | with ÷ without: median | range |" \
    "|---|---|---|---|---|" "$rows")

cpu_model=$(grep -m 1 'model name' /proc/cpuinfo | cut -d: -f2- | sed 's/^ *//')
{
    echo "# What the key trace costs when off"
    echo
    echo "Written by \`bash bench/trace_cost.sh $rounds\` on $(date -u '+%Y-%m-%d %H:%M UTC'):" \
        "$(nproc) cores, $cpu_model, Linux $(uname -r), Xvfb 1024 × 768 × 24, release builds."
    echo
    echo "The operation costs of the game as built (the trace in, off) and of a build without the"
    echo "trace, in $rounds rounds, each running both builds one after the other (the order"
    echo "swapped every round). Each time is the median of the benchmark's 5 repetitions; the"
    echo "columns give each build's median over the rounds, and the ratio of the two builds"
    echo "within each round, its median and range."
    echo
    echo "$table"
} > bench/trace_cost.md
cat bench/trace_cost.md
