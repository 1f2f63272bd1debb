// The way of a key in the page, stage by stage, as the benchmarks read it: from the event's own
// time to the end of the pass that put what the program drew for it on the canvas.
import assert from "node:assert/strict";
import { test } from "node:test";
import { Board } from "./support/board.mjs";
import { shared_site } from "./support/game_page.mjs";

const site = shared_site();
const stages = ["system_event", "received", "queued", "read", "handed_over", "drawn", "taken",
    "acknowledged", "pass_ended"];
// Only an X server acknowledges a show.
const required = stages.filter((stage) => stage !== "acknowledged");
// The page's clock counts in steps of 5 µs, each reading placed at random within its step
// (Chromium's coarsening in an isolated page): two stages noted on different threads less than a
// step apart may come out in either order.
const clock_step_ns = 5000n;

test("a key's trace holds every stage of its way, each no earlier than the one before", async () => {
    const game = await site.open();
    await game.go_to_board();
    await game.page.evaluate(() => Module._web_key_trace_start());
    const board = new Board();
    await game.press("ArrowRight");
    board.press("ArrowRight");
    assert.ok((await game.wait_for((p) => board.shown_by(p))).held, "the board after Right");

    const lines = (await game.key_trace()).trim().split("\n");
    assert.equal(lines.length, 1, `one key traced: ${lines}`);
    const times = new Map(lines[0].split(" ").map((word, i) =>
        [stages[i], word === "-" ? null : BigInt(word)]));
    assert.deepEqual(required.filter((stage) => times.get(stage) === null), [],
        `stages missing from ${lines[0]}`);
    let before = null;
    for (const stage of stages) {
        const at = times.get(stage);
        if (at === null) continue;
        if (before !== null && at + clock_step_ns < before.at) {
            assert.fail(`${stage} ${before.at - at} ns before ${before.stage}: ${lines[0]}`);
        }
        before = { stage, at };
    }
    assert.deepEqual(game.console, []);
    await game.close();
});
