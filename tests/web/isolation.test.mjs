// On a static host that sends no header of its own, the page isolates itself through its
// service worker, loads again once, and plays.
import assert from "node:assert/strict";
import { test } from "node:test";
import { Board } from "./support/board.mjs";
import { shared_site } from "./support/game_page.mjs";

const site = shared_site({ plain: true });

test("served without the isolation headers, the page still plays", async () => {
    const game = await site.open();
    await game.go_to_board();
    assert.deepEqual(await game.page.evaluate(() => [
        window.crossOriginIsolated, navigator.serviceWorker.controller !== null,
    ]), [true, true]);
    const board = new Board();
    await game.press("v");
    board.press("v");
    await game.press("ArrowUp");
    board.press("ArrowUp");
    assert.ok((await game.wait_for((p) => board.shown_by(p))).held, "the board after v and Up");
    assert.deepEqual(game.console, []);
    await game.close();

    // Opened again, the page is isolated from the start.
    const again = await site.open();
    await again.go_to_board();
    assert.equal(await again.page.evaluate(() => performance.getEntriesByType("navigation")[0].type),
        "navigate", "the page loaded itself again");
    assert.deepEqual(again.console, []);
    await again.close();
});
