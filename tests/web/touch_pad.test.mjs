// On a touch screen the page offers a pad whose taps give the keys the board and the prompts
// use, with the same effect as the keys.
import assert from "node:assert/strict";
import { test } from "node:test";
import { Board } from "./support/board.mjs";
import {
    expected_screen, key_timeout_ms, screen_timeout_ms, shared_site,
} from "./support/game_page.mjs";

const site = shared_site();

const tablet = { width: 1024, height: 768, hasTouch: true, isMobile: true };

async function tap(game, key) {
    await game.page.tap(`#pad button[data-key="${key}"]`);
}

async function expect_screen(game, screen) {
    const expected = expected_screen(screen);
    assert.ok((await game.wait_for((p) => p.equals(expected), screen_timeout_ms)).held,
        `the ${screen}`);
}

test("taps on the pad pass the prompts and draw as the keys do, and end the game", async () => {
    const game = await site.open({ viewport: tablet });
    await expect_screen(game, "notice");
    assert.equal(await game.page.evaluate(() => document.getElementById("pad").hidden), false,
        "no pad on a touch screen");
    await tap(game, "Enter");
    await expect_screen(game, "instructions");
    await tap(game, "Enter");
    const board = new Board();
    assert.ok((await game.wait_for((p) => board.shown_by(p), screen_timeout_ms)).held, "the board");
    const taps = [
        "r", "ArrowRight", "ArrowRight", "b", "ArrowDown", " ", "ArrowDown", " ", "m",
        "ArrowLeft", "ArrowUp", "v", "c", "j", "ArrowRight", "n", "ArrowUp", "w", "Delete",
        "ArrowLeft",
    ];
    for (const key of taps) {
        await tap(game, key);
        board.press(key);
        assert.ok((await game.wait_for((p) => board.shown_by(p))).held, `after the tap on ${key}`);
    }
    await tap(game, "Escape");
    await game.page.waitForFunction(() => !document.getElementById("end").hidden,
        { timeout: key_timeout_ms });
    assert.deepEqual(game.console, []);
    await game.close();
});

test("with a mouse and a keyboard the page shows no pad", async () => {
    const game = await site.open();
    await expect_screen(game, "notice");
    await game.page.click("#picture");
    assert.equal(await game.page.evaluate(() => document.getElementById("pad").hidden), true);
    assert.deepEqual(game.console, []);
    await game.close();
});
