// On a static host that sends no header of its own, the page isolates itself through its
// service worker, loads again once, and plays.
import assert from "node:assert/strict";
import { after, before, test } from "node:test";
import { Board } from "./support/board.mjs";
import { GamePage, start_browser, start_server } from "./support/game_page.mjs";

let server;
let chromium;
before(async () => {
    server = await start_server({ plain: true });
    chromium = await start_browser();
});
after(async () => {
    await chromium?.close();
    server?.stop();
});

test("served without the isolation headers, the page still plays", async () => {
    const game = await GamePage.open(chromium.browser, server.address);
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
    const again = await GamePage.open(chromium.browser, server.address);
    await again.go_to_board();
    assert.equal(await again.page.evaluate(() => performance.getEntriesByType("navigation")[0].type),
        "navigate", "the page loaded itself again");
    assert.deepEqual(again.console, []);
    await again.close();
});
