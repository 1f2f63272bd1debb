#!/usr/bin/env bash
# Measures the game's speed: installs what is missing, builds in release mode in build-bench,
# runs the operation costs, the pass rhythm and the key-to-pixel latency (beside xterm's) in a
# private Xvfb server, then the key-to-pixel latency of the page in headless Chromium, then the
# pass rhythm and the key-to-pixel latency of the Windows build under Wine, then the pass rhythm
# and the window's latencies again beside one busy process and beside one busy process per core;
# prints one table and writes it with the machine's details to bench/results.md.
set -euo pipefail
cd "$(dirname "$0")/.."
source bench/prepare.sh

snapshot=$(cpu_snapshot)
measure costs "operation costs" "$build/bench/operation_costs"
measure rhythm "pass rhythm, 10 s" "$build/bench/pass_rhythm"
measure latency "key-to-pixel latency, game then xterm" "$build/bench/latency_probe" \
    "$build/dessin" 300
measure web_latency "key-to-pixel latency in the page" node bench/web_latency.mjs 300
measure web_start "navigation to the notice in the page, first visits" node bench/web_start.mjs 10
measure wine_rhythm "pass rhythm of the Windows build under Wine, 10 s" \
    /usr/lib/wine/wine64 "$windows_build/bench/pass_rhythm.exe"
measure wine_latency "key-to-pixel latency of the Windows build under Wine, then xterm" \
    "$build/bench/latency_probe" "$work/dessin" 300 --keys-only --raw-clock
load_during=$(other_percent "$snapshot" "$(cpu_snapshot)")
grep -h '^result ' "$work"/{costs,rhythm,latency,web_latency,web_start}.log > "$work/results"
grep -h '^result ' "$work"/{wine_rhythm,wine_latency}.log | sed 's/^result /result wine_/' \
    >> "$work/results"

# The same rhythm and latencies beside processes that keep cores busy, as a build or a browser
# would: one, then one per core. Their figures go under the names load<N>_...
loads=(1)
if [ "$(nproc)" -gt 1 ]; then loads+=("$(nproc)"); fi
declare -A load_of
for busy in "${loads[@]}"; do
    start_busy "$busy"
    snapshot=$(cpu_snapshot)
    measure "rhythm$busy" "pass rhythm beside $busy busy processes, 10 s" \
        "$build/bench/pass_rhythm"
    measure "latency$busy" "key-to-pixel latency beside $busy busy processes" \
        "$build/bench/latency_probe" "$build/dessin" 300 --keys-only
    load_of[$busy]=$(other_percent "$snapshot" "$(cpu_snapshot)")
    stop_busy
    grep -h '^result ' "$work/rhythm$busy.log" "$work/latency$busy.log" |
        sed "s/^result /result load${busy}_/" >> "$work/results"
done

# One row per figure: label, value, unit, and the target when there is one (<= limit).
table=$(awk -v cores="$(nproc)" '
    { value[$2] = $3 }
    function show(x, unit) {
        if (x == "" || x == "nan" || x == "-nan") return "n/a"
        if (unit == "x") return sprintf("%.2f ×", x)
        if (unit == "ns") return sprintf("%.0f ns", x)
        if (unit == "us") return sprintf("%.1f µs", x / 1000)
        if (unit == "") return sprintf("%.0f", x)
        if (unit == "/s") return sprintf("%.2f M/s", x / 1e6)
        return sprintf("%.2f %s", x, unit)
    }
    function row(label, key, unit, limit,    x, target, verdict, met) {
        x = value[key]
        target = limit == "" ? "" : "≤ " show(limit, unit)
        verdict = ""
        met = x != "" && x != "nan" && x + 0 <= limit + 0
        if (limit != "") verdict = met ? "pass" : "**FAIL**"
        printf "| %s | %s | %s | %s |\n", label, show(x, unit), target, verdict
    }
    # The rows of a run beside busy processes, with the targets for that load.
    function loaded(what, p, p50, p99, max, pass_p99, pass_max) {
        row("Key to pixel, game, " what ": p50", p "game_latency_p50_ms", "ms", p50)
        row("Key to pixel, game, " what ": p99", p "game_latency_p99_ms", "ms", p99)
        row("Key to pixel, game, " what ": max", p "game_latency_max_ms", "ms", max)
        row("Key to pixel, game, " what ": timeouts (of 300)", p "game_timeouts", "", 0)
        row("Key to pixel, xterm, " what ": p50", p "xterm_latency_p50_ms", "ms")
        row("Key to pixel, xterm, " what ": p99", p "xterm_latency_p99_ms", "ms")
        row("Key to pixel, xterm, " what ": max", p "xterm_latency_max_ms", "ms")
        row("Pass interval, " what ": p50", p "pass_interval_p50_ms", "ms")
        row("Pass interval, " what ": p99", p "pass_interval_p99_ms", "ms", pass_p99)
        row("Pass interval, " what ": max", p "pass_interval_max_ms", "ms", pass_max)
        row("Drawing loop passes, " what, p "drawing_loop_passes_per_s", "/s")
    }
    END {
        value["latency_p50_ratio"] = value["game_latency_p50_ms"] / value["xterm_latency_p50_ms"]
        value["latency_p99_ratio"] = value["game_latency_p99_ms"] / value["xterm_latency_p99_ms"]
        print "| Figure | Measured | Target | Verdict |"
        print "|---|---|---|---|"
        row("Key to pixel, game: p50", "game_latency_p50_ms", "ms", 6)
        row("Key to pixel, game: p90", "game_latency_p90_ms", "ms")
        row("Key to pixel, game: p99", "game_latency_p99_ms", "ms", 11)
        row("Key to pixel, game: max", "game_latency_max_ms", "ms")
        row("Key to pixel, game: timeouts (of 300)", "game_timeouts", "", 0)
        row("Key to pixel, page in Chromium: p50", "web_latency_p50_ms", "ms", 6)
        row("Key to pixel, page in Chromium: p90", "web_latency_p90_ms", "ms")
        row("Key to pixel, page in Chromium: p99", "web_latency_p99_ms", "ms", 11)
        row("Key to pixel, page in Chromium: max", "web_latency_max_ms", "ms")
        row("Key to pixel, page in Chromium: timeouts (of 300)", "web_timeouts", "", 0)
        row("Navigation to the notice drawn, page in Chromium: p50", "web_start_notice_p50_ms", "ms")
        row("Navigation to the notice drawn, page in Chromium: max", "web_start_notice_max_ms", "ms")
        row("Load of a blank page beside it: p50", "web_start_blank_p50_ms", "ms")
        row("Key to pixel, Windows build under Wine: p50", "wine_game_latency_p50_ms", "ms", 6)
        row("Key to pixel, Windows build under Wine: p90", "wine_game_latency_p90_ms", "ms")
        row("Key to pixel, Windows build under Wine: p99", "wine_game_latency_p99_ms", "ms", 11)
        row("Key to pixel, Windows build under Wine: max", "wine_game_latency_max_ms", "ms")
        row("Key to pixel, Windows build under Wine: timeouts (of 300)", "wine_game_timeouts", "",
            0)
        row("Key to pixel, xterm beside it: p50", "wine_xterm_latency_p50_ms", "ms")
        row("Key to pixel, xterm beside it: p99", "wine_xterm_latency_p99_ms", "ms")
        row("Pass interval, Windows build under Wine: p50", "wine_pass_interval_p50_ms", "ms")
        row("Pass interval, Windows build under Wine: p99", "wine_pass_interval_p99_ms", "ms", 11)
        row("Pass interval, Windows build under Wine: max", "wine_pass_interval_max_ms", "ms")
        row("Key to pixel, xterm: p50", "xterm_latency_p50_ms", "ms")
        row("Key to pixel, xterm: p90", "xterm_latency_p90_ms", "ms")
        row("Key to pixel, xterm: p99", "xterm_latency_p99_ms", "ms")
        row("Key to pixel, xterm: max", "xterm_latency_max_ms", "ms")
        row("Key to pixel, xterm: timeouts (of 300)", "xterm_timeouts", "")
        row("Key to pixel, game ÷ xterm: p50", "latency_p50_ratio", "x")
        row("Key to pixel, game ÷ xterm: p99", "latency_p99_ratio", "x")
        row("Pass interval, drawing loop spinning: p50", "pass_interval_p50_ms", "ms")
        row("Pass interval: p99", "pass_interval_p99_ms", "ms", 11)
        row("Pass interval: max", "pass_interval_max_ms", "ms", 20)
        row("Drawing loop passes meanwhile", "drawing_loop_passes_per_s", "/s")
        loaded("one busy process", "load1_", 6, 11.5, "", 11, 20)
        if (cores > 1) loaded("one busy process per core", "load" cores "_", "", 15, 40, 12, 30)
        row("clear_screen ÷ memset of the picture", "clear_screen_over_memset", "x", 2)
        row("clear_screen", "clear_screen_ns", "us")
        row("memset of the 640 × 350 picture", "memset_picture_ns", "us")
        row("print_text of one glyph", "print_text_one_glyph_ns", "ns")
        row("print_text of one glyph ÷ lock and unlock", "print_text_one_glyph_over_lock", "x")
        row("Drawing loop pass (7 operations), uncontended", "drawing_loop_pass_ns", "ns")
        row("Full-window pass ÷ memcpy, drawing loop spinning",
            "full_window_pass_loop_spinning_over_memcpy", "x", 4)
        row("Full-window pass, drawing loop spinning", "full_window_pass_loop_spinning_ns", "us")
        row("Show alone ÷ memcpy, drawing loop spinning",
            "full_window_show_loop_spinning_over_memcpy", "x")
        row("Bare round trip to the X server, drawing loop spinning",
            "x_round_trip_loop_spinning_ns", "us")
        row("memcpy of 640 × 350 × 4 bytes, drawing loop spinning",
            "memcpy_argb_picture_loop_spinning_ns", "us")
        row("Picture into pixels at 200 % ÷ at 100 %, per device pixel",
            "convert_at_200_per_pixel_over_100", "x", 2)
        row("Picture into pixels at 150 % ÷ at 100 %, per device pixel",
            "convert_at_150_per_pixel_over_100", "x")
        row("Picture into pixels at 100 % ÷ memcpy of as many bytes", "convert_at_100_over_memcpy",
            "x")
        row("Picture into pixels at 200 % ÷ memcpy of as many bytes", "convert_at_200_over_memcpy",
            "x")
        row("Picture into pixels at 100 %", "convert_at_100_ns", "us")
        row("Picture into pixels at 150 %", "convert_at_150_ns", "us")
        row("Picture into pixels at 200 %", "convert_at_200_ns", "us")
        row("Full-window pass ÷ memcpy, cores otherwise idle", "full_window_pass_over_memcpy", "x")
        row("Full-window pass: copy, convert into the window, show", "full_window_pass_ns", "us")
        row("  of which convert", "full_window_convert_ns", "us")
        row("  of which show (done by the X server)", "full_window_show_ns", "us")
        row("Show alone ÷ memcpy", "full_window_show_over_memcpy", "x")
        row("Bare round trip to the X server", "x_round_trip_ns", "us")
        row("Bare round trip ÷ memcpy", "x_round_trip_over_memcpy", "x")
        row("memcpy of 640 × 350 × 4 bytes", "memcpy_argb_picture_ns", "us")
        row("Window thread CPU, only the pencil flickering", "window_thread_cpu_percent", "%", 3)
        row("Drawing loop thread CPU meanwhile", "main_thread_cpu_percent", "%")
        row("Resident memory after 10 s of drawing", "resident_memory_mib", "MiB", 40)
    }' "$work/results")

# The way of the game's keys, stage by stage: for each sitting, the time from the stage before,
# p50 / p99 / max in ms.
ways=$(awk -v cores="$(nproc)" '
    { value[$2] = $3 }
    function cell(p, stage,    k) {
        k = p stage
        if (!((k "_p50_ms") in value)) return " n/a |"
        return sprintf(" %.2f / %.2f / %.2f |", value[k "_p50_ms"], value[k "_p99_ms"],
            value[k "_max_ms"])
    }
    END {
        split("system_event received queued read handed_over drawn taken acknowledged pass_ended seen",
            stages, " ")
        header = "| stage | idle | one busy process |"
        rule = "|---|---|---|"
        sittings[1] = "game_stage_"
        sittings[2] = "load1_game_stage_"
        n = 2
        if (cores > 1) {
            header = header " one busy process per core |"
            rule = rule "---|"
            sittings[++n] = "load" cores "_game_stage_"
        }
        header = header " Windows build under Wine, idle |"
        rule = rule "---|"
        sittings[++n] = "wine_game_stage_"
        header = header " page in Chromium, idle |"
        rule = rule "---|"
        sittings[++n] = "web_stage_"
        print header
        print rule
        for (s = 1; s <= 10; ++s) {
            line = "| " stages[s] " |"
            for (i = 1; i <= n; ++i) line = line cell(sittings[i], stages[s])
            print line
        }
    }' "$work/results")
slowest=$(for log in latency wine_latency web_latency "${loads[@]/#/latency}"; do
    grep -h '^slowest ' "$work/$log.log" | sed "s/^slowest [a-z]*/$log:/"
done)

cpu_model=$(grep -m 1 'model name' /proc/cpuinfo | cut -d: -f2- | sed 's/^ *//')
{
    echo "# Measured speed"
    echo
    echo "Written by \`bash bench/run.sh\` on $(date -u '+%Y-%m-%d %H:%M UTC'): $(nproc) cores," \
        "$cpu_model, Linux $(uname -r), Xvfb 1024 × 768 × 24, release build."
    echo "Other programs kept ${load_before} % of the cores busy just before the run," \
        "${load_during} % during the measures without load, and" \
        "$(for busy in "${loads[@]}"; do echo -n "${load_of[$busy]} % beside $busy busy, "; done |
            sed 's/, $//') (the benchmark's own busy processes left out)."
    echo
    echo "$table"
    echo
    echo "Key to pixel: from just before the XTEST press to the end of the first XGetImage that"
    echo "shows the change, polled every 0.5 ms; the game's pencil, lowered, moves into a black"
    echo "cell, which turns grey or its colour; xterm (\`xterm -e cat\`) echoes a letter, erased"
    echo "with BackSpace before the next sample. 300 samples each, 30–80 ms apart at random, with"
    echo "the game's drawing loop spinning throughout. CPU share from /proc over 5 s. Under load,"
    echo "each busy process is a shell loop that keeps one core busy, at the same priority as the"
    echo "game."
    echo
    echo "The Windows build (MinGW-w64, release) runs under Wine $(/usr/lib/wine/wine64 --version)"
    echo "in the same Xvfb, measured by the same probe and by its own pass rhythm program."
    echo
    echo "Key to pixel in the page: measured inside headless Chromium, from the keydown event's"
    echo "own time stamp to the end of the first canvas write whose image shows the pencil's new"
    echo "cell lit; the same moves, gaps and samples as for the window."
    echo
    echo "## The way of a key"
    echo
    echo "For each stage of the game's keys, the time since the stage before it, in ms:"
    echo "p50 / p99 / max. system_event is the X server's or Windows' own time of the event, in"
    echo "whole milliseconds, so it may come before the press; received, the backend read it;"
    echo "queued, its keys were in the queue; read, the program took a key; handed_over, the"
    echo "operation after that handed its picture over; drawn, the program had drawn all that the"
    echo "key did (the drawing loop's second look for a key after it); taken, a pass took that"
    echo "picture; acknowledged, the X server confirmed the show; pass_ended, the show call"
    echo "returned; seen, the probe's XGetImage showed it (it may come before the"
    echo "acknowledgement). Under Wine the game's times come from Wine's clock, brought to the"
    echo "probe's (\`--raw-clock\`). In the page, system_event is the"
    echo "keydown event's own time stamp, and seen the end of the canvas write that showed the key,"
    echo "which comes just before the pass ends."
    echo
    echo "$ways"
    echo
    echo "The five slowest keys of each sitting, in ms from the press:"
    echo
    echo "$slowest" | sed 's/^/    /'
    echo
    echo "Why missed targets are missed, with figures and the fixes: \`bench/findings.md\`."
} > bench/results.md
cat bench/results.md
