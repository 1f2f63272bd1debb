// What the page does where the window has its own behaviours: Alt+Enter to full screen and
// back, the beep, keeping the screen awake, the confirmation before closing a drawing, and the end.
import assert from "node:assert/strict";
import { afterEach, test } from "node:test";
import { Board } from "./support/board.mjs";
import {
    expected_screen, key_timeout_ms, screen_timeout_ms, sleep, shared_site,
} from "./support/game_page.mjs";

const site = shared_site();
let game;
afterEach(async () => {
    assert.deepEqual(game.console, [], "the page wrote to the console");
    if (!game.page.isClosed()) await game.close();
});

// Where the canvas stands and at what scale, in the page's pixels.
function placement(page) {
    return page.evaluate(() => {
        const box = document.getElementById("picture").getBoundingClientRect();
        return {
            full_screen: document.fullscreenElement !== null,
            x: box.left, y: box.top, width: box.width, height: box.height,
            page_width: innerWidth, page_height: innerHeight,
        };
    });
}

async function wait_for_full_screen(page, wanted) {
    await page.waitForFunction((wanted) => (document.fullscreenElement !== null) === wanted,
        { timeout: key_timeout_ms }, wanted);
    await sleep(100);  // the layout follows the change
    return placement(page);
}

test("Alt+Enter shows the picture full screen, 65 lines down a 640 x 480 display, and back", async () => {
    game = await site.open();
    await game.go_to_board();
    const board = new Board();
    await game.press("Enter", "Alt");
    const full = await wait_for_full_screen(game.page, true);
    const scale = Math.max(1, Math.floor(Math.min(full.page_width / 640, full.page_height / 480)));
    assert.deepEqual(full, {
        full_screen: true,
        x: (full.page_width - 640 * scale) / 2,
        y: Math.floor((full.page_height - 480 * scale) / 2) + 65 * scale,
        width: 640 * scale,
        height: 350 * scale,
        page_width: full.page_width,
        page_height: full.page_height,
    });
    // The game goes on, and Alt+Enter queued no key.
    await game.press("ArrowRight");
    board.press("ArrowRight");
    assert.ok((await game.wait_for((p) => board.shown_by(p))).held, "the board after Right");
    await game.press("Enter", "Alt");
    const back = await wait_for_full_screen(game.page, false);
    assert.equal(back.width, 640);
    assert.equal(back.height, 350);
});

test("the picture is scaled by whole factors when the page has room", async () => {
    game = await site.open({ viewport: { width: 1500, height: 1100 } });
    await game.wait_for((p) => p.equals(expected_screen("notice")), screen_timeout_ms);
    const shown = await placement(game.page);
    // The picture and the save button's line under it stand in the middle of the page.
    const below = await game.page.evaluate(() => {
        const tools = document.getElementById("tools");
        return innerHeight - tools.getBoundingClientRect().bottom -
            parseFloat(getComputedStyle(tools).marginBottom);
    });
    assert.deepEqual([shown.width, shown.height, shown.x, shown.y], [1280, 700, 110, below]);
    // The canvas keeps its own pixels: scaling is the page's, reading back gives the picture.
    assert.ok((await game.picture()).equals(expected_screen("notice")));
});

test("Delete with nothing to delete at a prompt beeps at 1000 Hz for 250 ms", async () => {
    game = await site.open({
        prepare: () => {
            window.tones = [];
            const start = OscillatorNode.prototype.start;
            const stop = OscillatorNode.prototype.stop;
            OscillatorNode.prototype.start = function (when) {
                this.started_at = this.context.currentTime;
                return start.call(this, when);
            };
            OscillatorNode.prototype.stop = function (when) {
                window.tones.push({
                    frequency: this.frequency.value,
                    duration: Math.round((when - this.started_at) * 1000),
                });
                return stop.call(this, when);
            };
        },
    });
    await game.wait_for((p) => p.equals(expected_screen("notice")), screen_timeout_ms);
    await game.press("a");
    await game.wait_for((p) => p.equals(expected_screen("notice", "a")));
    await game.press("Delete");
    await game.page.waitForFunction(() => window.tones.length > 0, { timeout: key_timeout_ms });
    await game.press("Home");
    await game.press("Delete");
    assert.ok((await game.wait_for((p) => p.equals(expected_screen("notice")))).held);
    await sleep(300);
    assert.deepEqual(await game.page.evaluate(() => window.tones),
        [{ frequency: 1000, duration: 250 }]);
});

test("the screen is kept awake while the game is open, and let go at its end", async () => {
    game = await site.open({
        prepare: () => {
            window.wake_locks = [];
            const sentinel = { released: false, release() { this.released = true; return Promise.resolve(); } };
            Object.defineProperty(navigator, "wakeLock", {
                value: {
                    request(type) {
                        window.wake_locks.push(type);
                        return Promise.resolve(sentinel);
                    },
                },
            });
            window.wake_sentinel = sentinel;
        },
    });
    await game.go_to_board();
    assert.deepEqual(await game.page.evaluate(() => [window.wake_locks, window.wake_sentinel.released]),
        [["screen"], false]);
    await game.press("Escape");
    await game.page.waitForFunction(() => window.wake_sentinel.released, { timeout: key_timeout_ms });
});

test("reloading or closing asks to confirm only once something is drawn on the board, and not once the game has ended", async () => {
    const dialogs = [];
    game = await site.open();
    game.page.on("dialog", async (dialog) => {
        dialogs.push(dialog.type());
        await dialog.dismiss();
    });
    // At the notice, after a key, and on a fresh board: nothing drawn, the reload happens.
    await game.wait_for((p) => p.equals(expected_screen("notice")), screen_timeout_ms);
    await game.press("a");
    assert.ok((await game.wait_for((p) => p.equals(expected_screen("notice", "a")))).held);
    await game.page.reload();
    await game.go_to_board();
    await game.page.reload();
    assert.deepEqual(dialogs, []);

    await game.go_to_board();
    const board = new Board();
    await game.press("ArrowRight");
    board.press("ArrowRight");
    assert.ok((await game.wait_for((p) => board.shown_by(p))).held, "the board after Right");
    await game.page.close({ runBeforeUnload: true });
    const give_up = Date.now() + key_timeout_ms;
    while (dialogs.length === 0 && Date.now() < give_up) await sleep(50);
    assert.deepEqual(dialogs, ["beforeunload"]);
    assert.equal(game.page.isClosed(), false, "the page closed without asking");

    await game.press("Escape");
    await game.page.waitForFunction(() => !document.getElementById("end").hidden,
        { timeout: key_timeout_ms });
    await game.page.close({ runBeforeUnload: true });
    await sleep(500);
    assert.deepEqual(dialogs, ["beforeunload"]);
    assert.equal(game.page.isClosed(), true);
});

test("Escape in full screen ends the game and leaves the full screen", async () => {
    game = await site.open();
    await game.go_to_board();
    await game.press("Enter", "Alt");
    await wait_for_full_screen(game.page, true);
    await game.press("Escape");
    await game.page.waitForFunction(() => !document.getElementById("end").hidden,
        { timeout: key_timeout_ms });
    await wait_for_full_screen(game.page, false);
});

test("without the keyboard the page asks for a click on the picture, and plays after it", async () => {
    game = await site.open();
    await game.wait_for((p) => p.equals(expected_screen("notice")), screen_timeout_ms);
    // Headless Chromium tells every page that it has the focus unless told otherwise.
    const session = await game.page.target().createCDPSession();
    await session.send("Emulation.setFocusEmulationEnabled", { enabled: false });
    const other = await site.browser().newPage();
    await other.bringToFront();
    const message = () => game.page.evaluate(() => document.getElementById("message").textContent);
    await game.page.waitForFunction(() => !document.hasFocus(), { timeout: key_timeout_ms });
    assert.equal(await message(), "Cliquez ou touchez l'image pour jouer avec le clavier.");
    await game.page.bringToFront();
    await game.page.click("#picture");
    await game.page.waitForFunction(() => document.hasFocus(), { timeout: key_timeout_ms });
    assert.equal(await message(), "");
    await game.press("Enter");
    assert.ok((await game.wait_for((p) => p.equals(expected_screen("instructions")))).held);
    await session.detach();
    await other.close();
});
