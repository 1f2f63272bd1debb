// The board in the page: trails in every colour, the pencil raised and lowered, the clamps at
// the edges, Delete, the keys that do nothing, the page itself not scrolling, and Escape.
import assert from "node:assert/strict";
import { afterEach, test } from "node:test";
import { Board, colour_keys } from "./support/board.mjs";
import {
    key_timeout_ms, sleep, shared_site,
} from "./support/game_page.mjs";

const site = shared_site();
let game;
afterEach(async () => {
    assert.deepEqual(game.console, [], "the page wrote to the console");
    await game.close();
});

async function open_board(options) {
    game = await site.open(options);
    await game.go_to_board();
    return new Board();
}

// Presses a key the board acts on and waits until the page shows its effect.
async function press(board, key, ...modifiers) {
    await game.press(key, ...modifiers);
    board.press(key);
    const { held } = await game.wait_for((picture) => board.shown_by(picture));
    assert.ok(held, `after ${[...modifiers, key].join("+")} the board is not as expected at ` +
        `pencil ${board.pencil.row}, ${board.pencil.column}`);
}

async function press_times(board, key, times) {
    for (let i = 0; i < times; ++i) await press(board, key);
}

// Several reads over a while must all show the board unchanged.
async function expect_unchanged(board, what) {
    await sleep(300);
    for (let i = 0; i < 3; ++i) {
        assert.ok(board.shown_by(await game.picture()), `${what} changed the board`);
        await sleep(50);
    }
}

// The picture is read as exact red, green and blue values: any other colour fails the match.
test("a trail in every colour, in the palette's exact colours, both cases of each key", async () => {
    const board = await open_board();
    for (const [index, [letter, colour]] of colour_keys.entries()) {
        await press(board, index % 2 === 0 ? letter : letter.toUpperCase(), ...(index % 2 ? ["Shift"] : []));
        await press(board, "ArrowRight");
    }
});

test("a raised pencil passes over the drawing, and lowered again paints", async () => {
    const board = await open_board();
    await press(board, "r");
    await press_times(board, "ArrowDown", 2);
    await press(board, " ");
    await press_times(board, "ArrowUp", 3);
    await press(board, "ArrowLeft");
    await press(board, " ");
    await press(board, " ");
    await press(board, "ArrowLeft");
    await press(board, " ");
    await press(board, "b");
    await expect_unchanged(board, "a colour key with the pencil up");
    await press(board, " ");
    await press(board, "ArrowRight");
});

test("the pencil stops at every edge, and the corner does not scroll", async () => {
    const board = await open_board();
    await press_times(board, "ArrowUp", 11);
    await press(board, "ArrowUp");
    await press_times(board, "ArrowLeft", 39);
    await press(board, "ArrowLeft");
    await press(board, "ArrowDown");
    await press(board, " ");
    await press_times(board, "ArrowDown", 23);
    await press(board, " ");
    await press(board, "ArrowDown");
    await press_times(board, "ArrowRight", 79);
    await press(board, "ArrowRight");
    await expect_unchanged(board, "the pencil at row 25, column 80");
    await press(board, "ArrowUp");
});

test("Delete erases everything and keeps the pencil as it was", async () => {
    const board = await open_board();
    await press(board, "j");
    await press_times(board, "ArrowRight", 3);
    await press(board, "ArrowDown");
    await press(board, "Delete");
    await press(board, "ArrowLeft");
    await press(board, " ");
    await press(board, "ArrowLeft");
    await press(board, "Delete");
    await press(board, "ArrowDown");
});

test("keys the board does not use change nothing", async () => {
    const board = await open_board();
    const ignored = [
        ["1"], ["x"], ["Enter"], ["Tab"], ["Backspace"], ["Home"], ["End"], ["PageUp"],
        ["PageDown"], ["Insert"], ["F1"], ["F5"], ["F10"], ["F12"],
        ["ArrowLeft", "Control"], ["ArrowUp", "Control"], ["Delete", "Control"],
        ["ArrowRight", "Alt"], ["ArrowLeft", "Alt"], ["Delete", "Alt"], ["r", "Control"],
    ];
    // An effect shows within a pass or two, and a move or a painted cell stays: one read a key,
    // then several at the end.
    for (const [key, ...modifiers] of ignored) {
        await game.press(key, ...modifiers);
        await sleep(100);
        assert.ok(board.shown_by(await game.picture()), `${[...modifiers, key].join("+")} changed the board`);
    }
    await expect_unchanged(board, "the keys above");
    await press(board, "ArrowRight");
    await press(board, "ArrowRight", "Shift");
});

test("the keys the game takes do not scroll the page or move the focus", async () => {
    // A window smaller than the picture, so that the page could scroll.
    const board = await open_board({ viewport: { width: 500, height: 200 } });
    const page = game.page;
    await page.evaluate(() => {
        window.taken = [];
        window.addEventListener("keydown", (event) => window.taken.push(event.defaultPrevented));
    });
    const focused = () => page.evaluate(() => document.activeElement?.id ?? "");
    const before_focus = await focused();
    await press(board, "ArrowDown");
    await press(board, " ");
    await press(board, "ArrowDown");
    await press(board, " ");
    await press(board, "ArrowRight");
    await game.press("PageDown");
    await game.press("End");
    await game.press("Tab");
    await game.press("Backspace");
    await sleep(300);
    assert.deepEqual(await page.evaluate(() => window.taken), Array(9).fill(true));
    assert.deepEqual(await page.evaluate(() => [window.scrollX, window.scrollY]), [0, 0]);
    assert.equal(await focused(), before_focus);
    assert.equal(await page.evaluate(() => document.documentElement.scrollHeight > innerHeight), true,
        "the page has nothing to scroll, which proves nothing");
});

test("Escape ends the game: the picture goes, the page says so and can start again", async () => {
    await open_board();
    await game.press("Escape");
    const ended = await game.page.waitForFunction(() => {
        const end = document.getElementById("end");
        return !end.hidden && document.getElementById("stage").hidden && end.innerText;
    }, { timeout: key_timeout_ms });
    assert.match(await ended.jsonValue(), /La partie est terminée\./);
    await Promise.all([game.page.waitForNavigation(), game.page.click("#again")]);
    await game.go_to_board();
});
