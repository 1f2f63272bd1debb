// The time from a key event to the changed pixel of the canvas, measured in the page itself:
// the game's page in headless Chromium, served by the project's server; the pencil, lowered,
// moves into a black cell in a snake over the board. The key's time is its event's own time
// stamp; the pixel's is the end of the canvas write whose image holds the new cell lit.
// The page traces its keys meanwhile: for each stage of a key's way, the time since the stage
// before it, and the whole way of the five slowest keys, as the window's probe prints them.
//   node bench/web_latency.mjs [samples]   (after bash scripts/web.sh --build)
// Prints "result web_latency_<figure>_ms <value>" lines, as the other probes do. When
// DESSIN_KEY_TIMES names a file, adds to it each shown key's press and sight, as latency_probe
// does, for bench/sched_trace.sh.
import { appendFileSync } from "node:fs";
import {
    GamePage, screen_timeout_ms, sleep, start_browser, start_server, white,
} from "../tests/web/support/game_page.mjs";

const samples = Number(process.argv[2] ?? 300);
const min_gap_ms = 30;
const max_gap_ms = 80;
const effect_timeout_ms = 1000;

// Runs in the page before its own scripts: notes each key's time and watches every canvas
// write for the cell named in window.latency_target.
function watch_the_page() {
    window.latency = { key_time: null, target: null, samples: [], shown: null };
    window.addEventListener("keydown", (event) => {
        window.latency.key_time = event.timeStamp;
    }, { capture: true });
    const put = CanvasRenderingContext2D.prototype.putImageData;
    CanvasRenderingContext2D.prototype.putImageData = function (image, dx, dy, x, y, w, h) {
        put.call(this, image, dx, dy, x, y, w, h);
        const state = window.latency;
        if (!state.target || state.key_time === null) return;
        const { px, py } = state.target;
        if (py < y || py >= y + h) return;
        const at = (py * image.width + px) * 4;
        const lit = image.data[at] + image.data[at + 1] + image.data[at + 2] > 0;
        if (!lit) return;
        state.samples.push({
            latency: performance.now() - state.key_time,
            pressed: performance.timeOrigin + state.key_time,
            seen: performance.timeOrigin + performance.now(),
        });
        state.target = null;
        state.shown?.();
    };
}

// Adds "page <n> <pressed> <seen>" for each shown key to the file DESSIN_KEY_TIMES names, in
// seconds of the monotonic clock. The page's times count from the wall clock's epoch, as this
// process's own do; the monotonic clock is this process's high-resolution one.
function add_key_times(samples) {
    const path = process.env.DESSIN_KEY_TIMES;
    if (!path) return;
    const epoch_ms = performance.timeOrigin + performance.now();
    const offset_ms = epoch_ms - Number(process.hrtime.bigint()) / 1e6;
    const seconds = (ms) => ((ms - offset_ms) / 1000).toFixed(6);
    appendFileSync(path, samples.map((sample, i) =>
        `page ${i} ${seconds(sample.pressed)} ${seconds(sample.seen)}\n`).join(""));
}

function percentile(sorted, p) {
    return sorted[Math.min(sorted.length - 1, Math.ceil((p / 100) * sorted.length) - 1)];
}

const stages = ["system_event", "received", "queued", "read", "handed_over", "drawn", "taken",
    "acknowledged", "pass_ended"];

// For each stage, the time since the stage noted before it (from the key event's own time for
// the first), up to the canvas write that showed the key ("seen"), and the whole way of the five
// slowest keys in ms from the event. A key's trace is the one whose event time is its own.
function report_key_ways(samples, trace) {
    const ways = [];
    const lines = trace.trim().split("\n").filter((line) => line);
    for (const sample of samples) {
        const line = lines.find((candidate) => {
            const event = candidate.split(" ")[0];
            return event !== "-" && Math.abs(Number(event) / 1e6 - sample.pressed) < 0.5;
        });
        if (!line) continue;
        const times = line.split(" ").map((word) => (word === "-" ? null : Number(word) / 1e6));
        ways.push({ pressed: sample.pressed, times, seen: sample.seen });
    }
    const intervals = [...stages, "seen"].map(() => []);
    for (const way of ways) {
        let before = way.pressed;
        [...way.times, way.seen].forEach((at, i) => {
            if (at === null) return;
            intervals[i].push(at - before);
            before = at;
        });
    }
    [...stages, "seen"].forEach((stage, i) => {
        const sorted = intervals[i].sort((a, b) => a - b);
        if (sorted.length === 0) return;
        for (const [name, p] of [["p50", 50], ["p99", 99]]) {
            console.log(`result web_stage_${stage}_${name}_ms ${percentile(sorted, p).toFixed(3)}`);
        }
        console.log(`result web_stage_${stage}_max_ms ${sorted[sorted.length - 1].toFixed(3)}`);
    });
    ways.sort((a, b) => (b.seen - b.pressed) - (a.seen - a.pressed));
    for (const way of ways.slice(0, 5)) {
        const steps = way.times.map((at, i) =>
            (at === null ? "" : ` ${stages[i]} ${(at - way.pressed).toFixed(2)}`));
        const total = (way.seen - way.pressed).toFixed(2);
        console.log(`slowest page ${total} ms:${steps.join("")} seen ${total}`);
    }
}

const server = await start_server();
const chromium = await start_browser();
try {
    const game = await GamePage.open(chromium.browser, server.address, { prepare: watch_the_page });
    // Past the two screens, each left a second to be printed whole before its Return.
    let screen = null;
    for (let i = 0; i < 2; ++i) {
        await game.wait_for((p) => p.numbers.some((n) => n !== 0) &&
            (screen === null || !p.equals(screen)), screen_timeout_ms);
        await sleep(1000);
        screen = (await game.picture()).numbers;
        await game.press("Enter");
    }
    const board = new Map([["12,40", white]]);
    if (!(await game.wait_for((p) => p.shows_cells(board, [12, 40]), screen_timeout_ms)).held) {
        throw new Error("the board did not show");
    }
    await game.page.evaluate(() => Module._web_key_trace_start());
    let row = 12;
    let column = 40;
    let direction = 1;
    let timeouts = 0;
    for (let i = 0; i < samples; ++i) {
        let key = direction > 0 ? "ArrowRight" : "ArrowLeft";
        if (column + direction < 1 || column + direction > 80) {
            key = "ArrowDown";
            direction = -direction;
            row = row === 25 ? 1 : row + 1;
        } else {
            column += direction;
        }
        if (key === "ArrowDown" && row === 1) throw new Error("more samples than the board holds");
        const target = { px: (column - 1) * 8 + 3, py: (row - 1) * 14 + 6 };
        // Waits in the page without polling it, so that the page's thread stays free.
        const shown = game.page.evaluate((target, timeout_ms) => new Promise((resolve) => {
            window.latency.target = target;
            window.latency.key_time = null;
            window.latency.shown = () => resolve(true);
            setTimeout(() => resolve(false), timeout_ms);
        }), target, effect_timeout_ms);
        await game.page.waitForFunction(() => window.latency.target !== null);
        await game.page.keyboard.press(key);
        if (!(await shown)) ++timeouts;
        await sleep(min_gap_ms + Math.random() * (max_gap_ms - min_gap_ms));
    }
    const seen = await game.page.evaluate(() => window.latency.samples);
    const measured = seen.map((sample) => sample.latency).sort((a, b) => a - b);
    const figures = {
        p50: percentile(measured, 50),
        p90: percentile(measured, 90),
        p99: percentile(measured, 99),
        max: measured[measured.length - 1],
    };
    for (const [name, value] of Object.entries(figures)) {
        console.log(`result web_latency_${name}_ms ${value.toFixed(3)}`);
    }
    console.log(`result web_timeouts ${timeouts}`);
    report_key_ways(seen, await game.key_trace());
    add_key_times(seen);
    await game.close();
} finally {
    await chromium.close();
    server.stop();
}
