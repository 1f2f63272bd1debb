// The page on screens of several device pixel ratios, in a window, on phones and in full screen:
// the canvas's size in device pixels, the screen showing its pixels unscaled or as whole squares,
// the picture sharp (each of its pixels read at its centre on the screen), and the picture kept
// as the ratio changes.
import assert from "node:assert/strict";
import { test } from "node:test";
import { Board, colour_keys } from "./support/board.mjs";
import {
    cell_height, cell_width, expected_screen, screen_timeout_ms, shared_site, width,
} from "./support/game_page.mjs";

const site = shared_site();
const viewport = { width: 800, height: 600 };

// At 1.5 the canvas holds the picture scaled by the program, shown unscaled; at whole ratios it
// holds the picture's own pixels, which the page enlarges.
const ratios = [
    { ratio: 1, backing: [640, 350], shown: [640, 350] },
    { ratio: 1.5, backing: [960, 525], shown: [960, 525] },
    { ratio: 2, backing: [640, 350], shown: [1280, 700] },
];

// The canvas's backing size, its box on the screen in device pixels, and that what the screen
// shows is the canvas's pixels, each a square of shown / backing device pixels. The canvas and the
// screen are read one after the other: the pencil's cell (row and column from 1), which flickers,
// is left out.
async function check_canvas(game, { ratio, backing, shown }, pencil = null) {
    const size = await game.page.evaluate(() => {
        const canvas = document.getElementById("picture");
        return [canvas.width, canvas.height];
    });
    assert.deepEqual(size, backing, `the canvas's pixels at ${ratio}`);
    const { box, pixels } = await game.shown_pixels();
    assert.deepEqual([box.width, box.height], shown, `the canvas on the screen at ${ratio}`);
    assert.ok(Number.isInteger(box.x) && Number.isInteger(box.y),
        `the canvas stands between device pixels: ${box.x}, ${box.y}`);
    const scale = shown[0] / width;
    const in_pencil = (x, y) => pencil !== null &&
        Math.floor(x / scale / cell_width) === pencil[1] - 1 &&
        Math.floor(y / scale / cell_height) === pencil[0] - 1;
    const difference = pixels.first_difference_from_enlarged(await game.canvas_pixels(),
        shown[0] / backing[0], in_pencil);
    assert.equal(difference, null, `the screen differs from the canvas at ${difference}`);
}

async function expect_shown(game, check, what, timeout_ms) {
    const { held } = await game.wait_for(check, timeout_ms, () => game.shown_picture());
    assert.ok(held, what);
}

for (const c of ratios) {
    test(`at a pixel ratio of ${c.ratio} both screens and a trail in every colour show sharp`, async () => {
        const game = await site.open({ viewport: { ...viewport, deviceScaleFactor: c.ratio } });
        const notice = expected_screen("notice");
        await expect_shown(game, (p) => p.equals(notice), "the notice", screen_timeout_ms);
        await check_canvas(game, c);
        await game.press("Enter");
        const instructions = expected_screen("instructions");
        await expect_shown(game, (p) => p.equals(instructions), "the instructions");
        await game.press("Enter");
        const board = new Board();
        await expect_shown(game, (p) => board.shown_by(p), "the fresh board", screen_timeout_ms);
        for (const [letter] of colour_keys) {
            for (const key of [letter, "ArrowRight"]) {
                await game.press(key);
                board.press(key);
                await expect_shown(game, (p) => board.shown_by(p), `the board after ${key}`);
            }
        }
        await check_canvas(game, c, [board.pencil.row, board.pencil.column]);
        assert.deepEqual(game.console, []);
        await game.close();
    });
}

// Phones, with their pad under the picture: the picture fills the page's width, scaled by the
// program to the device pixels of a canvas whose size and place are whole device pixels.
const phones = [
    { ratio: 2.625, page: [412, 915], backing: [1071, 588], shown: [1071, 588] },
    { ratio: 3, page: [360, 740], backing: [1080, 591], shown: [1080, 591] },
];

for (const c of phones) {
    test(`on a ${c.page.join(" x ")} phone at ${c.ratio} the screen shows the canvas's pixels unscaled`, async () => {
        const [page_width, page_height] = c.page;
        const game = await site.open({
            viewport: {
                width: page_width, height: page_height, deviceScaleFactor: c.ratio,
                isMobile: true, hasTouch: true,
            },
        });
        await game.page.waitForFunction(() => !document.getElementById("pad").hidden,
            { timeout: screen_timeout_ms });
        // The notice, in the page's text; then its pixels in the canvas.
        await game.page.waitForFunction(() => document.getElementById("screen-text").textContent !== "",
            { timeout: screen_timeout_ms });
        const drawn = (pixels) => pixels.rgba.some((value, i) => i % 4 !== 3 && value !== 0);
        assert.ok((await game.wait_for(drawn, screen_timeout_ms, () => game.canvas_pixels())).held,
            "nothing is drawn in the canvas");
        await check_canvas(game, c);
        assert.deepEqual(game.console, []);
        await game.close();
    });
}

// Full screen on an 800 x 600 page: a 640 x 480 display enlarged by whole factors of device
// pixels, the picture 65 of its lines down. At 1.5 the factor is 1, and 640 device pixels make no
// whole number of CSS pixels: the canvas takes the nearest whole steps of 2 CSS pixels above the
// picture's size (428 x 234, so 642 x 351 device pixels), and 44 CSS pixels (66 device pixels)
// above it.
const full_screens = [
    { ratio: 1.5, backing: [642, 351], shown: [642, 351], display: [210, 480], top: 66 },
    { ratio: 2, backing: [640, 350], shown: [1280, 700], display: [120, 960], top: 130 },
];

for (const c of full_screens) {
    test(`at a pixel ratio of ${c.ratio} Alt+Enter shows the picture full screen, sharp, and back`, async () => {
        const game = await site.open({ viewport: { ...viewport, deviceScaleFactor: c.ratio } });
        await expect_shown(game, (p) => p.equals(expected_screen("notice")), "the notice",
            screen_timeout_ms);
        await game.press("Enter", "Alt");
        await game.page.waitForFunction(() => document.fullscreenElement !== null,
            { timeout: screen_timeout_ms });
        await game.page.waitForFunction(([w, h]) => {
            const canvas = document.getElementById("picture");
            return canvas.width === w && canvas.height === h;
        }, { timeout: screen_timeout_ms }, c.backing);
        const display = await game.page.evaluate(() => {
            const stage = document.getElementById("stage").getBoundingClientRect();
            const canvas = document.getElementById("picture").getBoundingClientRect();
            return [stage.top, stage.height, canvas.top - stage.top].map((v) => v * devicePixelRatio);
        });
        assert.deepEqual(display, [...c.display, c.top]);
        await check_canvas(game, c);
        await game.press("Enter", "Alt");
        await game.page.waitForFunction(() => document.fullscreenElement === null,
            { timeout: screen_timeout_ms });
        const windowed = ratios.find(({ ratio }) => ratio === c.ratio);
        await game.page.waitForFunction(([w, h]) => {
            const canvas = document.getElementById("picture");
            return canvas.width === w && canvas.height === h;
        }, { timeout: screen_timeout_ms }, windowed.backing);
        await check_canvas(game, windowed);
        assert.deepEqual(game.console, []);
        await game.close();
    });
}

test("the picture follows the pixel ratio as it changes, drawn anew at each", async () => {
    const game = await site.open({ viewport: { ...viewport, deviceScaleFactor: 1 } });
    await game.go_to_board();
    const board = new Board();
    for (const key of ["r", "ArrowDown", "ArrowDown"]) {
        await game.press(key);
        board.press(key);
        await expect_shown(game, (p) => board.shown_by(p), `the board after ${key}`);
    }
    for (const c of [ratios[1], ratios[2], ratios[1], ratios[0]]) {
        await game.page.setViewport({ ...viewport, deviceScaleFactor: c.ratio });
        await game.page.waitForFunction((ratio, [w, h]) => {
            const canvas = document.getElementById("picture");
            return devicePixelRatio === ratio && canvas.width === w && canvas.height === h;
        }, { timeout: screen_timeout_ms }, c.ratio, c.backing);
        await expect_shown(game, (p) => board.shown_by(p), `the board at ${c.ratio}`);
        await check_canvas(game, c, [board.pencil.row, board.pencil.column]);
    }
    assert.deepEqual(game.console, []);
    await game.close();
});
