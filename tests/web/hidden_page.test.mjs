// Behind another tab the page lets the program wait instead of polling for keys, and shown again
// it goes on where it was.
import assert from "node:assert/strict";
import { test } from "node:test";
import { Board } from "./support/board.mjs";
import {
    expected_screen, key_timeout_ms, screen_timeout_ms, sleep, shared_site,
} from "./support/game_page.mjs";

const site = shared_site();
const measure_ms = 5000;

// The processor time of every renderer of the browser so far, in seconds: the program's worker
// runs in its page's renderer.
async function renderers_cpu_s(browser) {
    const session = await browser.target().createCDPSession();
    const { processInfo } = await session.send("SystemInfo.getProcessInfo");
    await session.detach();
    return processInfo.filter((process) => process.type === "renderer")
        .reduce((sum, process) => sum + process.cpuTime, 0);
}

// The share of one core the renderers used over measure_ms.
async function renderers_load(browser) {
    const before = await renderers_cpu_s(browser);
    const started = Date.now();
    await sleep(measure_ms);
    const after = await renderers_cpu_s(browser);
    return (after - before) / ((Date.now() - started) / 1000);
}

async function wait_for_hidden(page, hidden) {
    // Polled on a timer: a hidden page runs no animation frames.
    await page.waitForFunction((hidden) => document.hidden === hidden,
        { timeout: key_timeout_ms, polling: 100 }, hidden);
}

test("hidden behind another tab the board waits idle; shown again it is as it was and keys act at once", async (t) => {
    const browser = site.browser();
    const game = await site.open();
    await game.go_to_board();
    const board = new Board();
    for (const key of ["v", "ArrowRight", "ArrowRight", "r", "ArrowDown"]) {
        await game.press(key);
        board.press(key);
        assert.ok((await game.wait_for((p) => board.shown_by(p))).held, `the board after ${key}`);
    }
    // Visible, the drawing loop polls without pause, as it always has: the measure sees it.
    const visible = await renderers_load(browser);
    t.diagnostic(`renderers visible: ${(visible * 100).toFixed(1)} % of a core`);
    assert.ok(visible > 0.2, `visible, the renderers used only ${visible} of a core`);

    const other = await browser.newPage();
    await other.bringToFront();
    await wait_for_hidden(game.page, true);
    const hidden = await renderers_load(browser);
    t.diagnostic(`renderers hidden: ${(hidden * 100).toFixed(1)} % of a core`);
    assert.ok(hidden < 0.05, `hidden, the renderers used ${hidden} of a core`);

    await game.page.bringToFront();
    await wait_for_hidden(game.page, false);
    assert.ok((await game.wait_for((p) => board.shown_by(p))).held, "the board shown again");
    await game.press("ArrowRight");
    board.press("ArrowRight");
    assert.ok((await game.wait_for((p) => board.shown_by(p))).held, "the board after Right");
    assert.deepEqual(game.console, []);
    await other.close();
    await game.close();
});

test("closed while hidden behind another tab, the page asks to confirm only once something is drawn", async () => {
    const other = await site.browser().newPage();
    try {
        for (const drawn of [false, true]) {
            const what = drawn ? "with a trail on the board" : "at the notice";
            const game = await site.open();
            const dialogs = [];
            game.page.on("dialog", async (dialog) => {
                dialogs.push(dialog.type());
                await dialog.dismiss();
            });
            if (drawn) {
                await game.go_to_board();
                const board = new Board();
                await game.press("ArrowRight");
                board.press("ArrowRight");
                assert.ok((await game.wait_for((p) => board.shown_by(p))).held, "the board after Right");
            } else {
                await game.wait_for((p) => p.equals(expected_screen("notice")), screen_timeout_ms);
            }
            await other.bringToFront();
            await wait_for_hidden(game.page, true);
            await game.page.close({ runBeforeUnload: true });
            const give_up = Date.now() + key_timeout_ms;
            while (dialogs.length === 0 && !game.page.isClosed() && Date.now() < give_up) {
                await sleep(50);
            }
            assert.deepEqual(dialogs, drawn ? ["beforeunload"] : [], what);
            assert.equal(game.page.isClosed(), !drawn, what);
            assert.deepEqual(game.console, [], what);
            if (!game.page.isClosed()) await game.close();
        }
    } finally {
        await other.close();
    }
});
