// The button "Enregistrer l'image": the picture as a 640 x 350 PNG file named after the moment,
// on the board every cell in its colour (the pencil's too, never its grey flicker), and the
// game keeping the keyboard.
import assert from "node:assert/strict";
import { mkdtempSync, readdirSync, readFileSync, rmSync } from "node:fs";
import { tmpdir } from "node:os";
import { join } from "node:path";
import { after, test } from "node:test";
import { Board } from "./support/board.mjs";
import {
    expected_screen, height, key_timeout_ms, screen_timeout_ms, shared_site, sleep, width,
} from "./support/game_page.mjs";

const site = shared_site();
const downloads = mkdtempSync(join(tmpdir(), "dessin-downloads-"));
after(() => rmSync(downloads, { recursive: true, force: true }));

// The browser puts what pages download in a folder of `downloads`, for as long as the session
// that asked for it stays open. Each save gets a folder of its own: two saves in one second
// make files of one name, which the browser may write over.
let download_session = null;
async function download_into_new_folder() {
    if (!download_session) download_session = await site.browser().target().createCDPSession();
    const folder = mkdtempSync(join(downloads, "save-"));
    await download_session.send("Browser.setDownloadBehavior",
        { behavior: "allow", downloadPath: folder });
    return folder;
}

// Clicks the button (or taps the pad's) and returns the name and bytes of the file that comes.
async function save(game, { tap = false } = {}) {
    const folder = await download_into_new_folder();
    if (tap) {
        await game.page.tap("#pad .save");
    } else {
        await game.page.click("#tools .save");
    }
    const give_up = Date.now() + key_timeout_ms;
    for (;;) {
        const name = readdirSync(folder).find((n) => n.endsWith(".png"));
        if (name) return { name, bytes: readFileSync(join(folder, name)) };
        assert.ok(Date.now() < give_up, "no file was saved");
        await sleep(50);
    }
}

// The time a file name tells, in local time.
function time_of(name) {
    const [, year, month, day, hours, minutes, seconds] =
        name.match(/^dessin-(\d{4})-(\d{2})-(\d{2})-(\d{2})(\d{2})(\d{2})\.png$/).map(Number);
    return new Date(year, month - 1, day, hours, minutes, seconds);
}

async function check_file(game, file) {
    assert.match(file.name, /^dessin-\d{4}-\d{2}-\d{2}-\d{6}\.png$/);
    assert.ok(Math.abs(time_of(file.name) - Date.now()) < 60000, `${file.name} is not now`);
    assert.deepEqual([file.bytes.readUInt32BE(16), file.bytes.readUInt32BE(20)], [width, height]);
    return game.picture_of_png(file.bytes);
}

test("at the notice the file holds the screen as shown", async () => {
    const game = await site.open();
    const notice = expected_screen("notice", "ab");
    await game.wait_for((p) => p.equals(expected_screen("notice")), screen_timeout_ms);
    await game.press("a");
    await game.press("b");
    assert.ok((await game.wait_for((p) => p.equals(notice))).held);
    const picture = await check_file(game, await save(game));
    assert.ok(picture.equals(notice), `rows ${picture.differing_rows(notice)} differ`);
    // The keys still go to the game.
    await game.press("Backspace");
    assert.ok((await game.wait_for((p) => p.equals(expected_screen("notice", "a")))).held);
    assert.deepEqual(game.console, []);
    await game.close();
});

test("on a touch screen the pad's button saves the screen as shown", async () => {
    const game = await site.open({ viewport: { width: 800, height: 900, hasTouch: true, isMobile: true } });
    await game.wait_for((p) => p.equals(expected_screen("notice")), screen_timeout_ms);
    await game.page.waitForFunction(() => !document.getElementById("pad").hidden,
        { timeout: key_timeout_ms });
    const picture = await check_file(game, await save(game, { tap: true }));
    assert.ok(picture.equals(expected_screen("notice")));
    assert.deepEqual(game.console, []);
    await game.close();
});

test("on the board the file holds every cell in its colour, the pencil's in its own", async () => {
    const game = await site.open();
    await game.go_to_board();
    const board = new Board();
    const press = async (key) => {
        await game.press(key);
        board.press(key);
        assert.ok((await game.wait_for((p) => board.shown_by(p))).held, `the board after ${key}`);
    };
    for (const key of ["r", "ArrowRight", "ArrowRight", "b", "ArrowDown", "ArrowDown"]) await press(key);
    // Saved several times, so that the pencil's grey flicker had its chances to show.
    for (let i = 0; i < 5; ++i) {
        const picture = await check_file(game, await save(game));
        assert.ok(picture.shows_cells(board.cells, null), "the file is not the board");
        await sleep(1100);  // a second apart, at other moments of the flicker
    }
    assert.equal(await game.page.evaluate(() => document.activeElement.id), "picture");
    await press("ArrowLeft");
    assert.deepEqual(game.console, []);
    await game.close();
});

for (const ratio of [1.5, 2]) {
    test(`at a pixel ratio of ${ratio} the file is still the picture's own 640 x 350`, async () => {
        const game = await site.open({ viewport: { width: 800, height: 600, deviceScaleFactor: ratio } });
        const notice = expected_screen("notice");
        const shown = await game.wait_for((p) => p.equals(notice), screen_timeout_ms,
            () => game.shown_picture());
        assert.ok(shown.held, "the notice is not shown");
        const picture = await check_file(game, await save(game));
        assert.ok(picture.equals(notice), `rows ${picture.differing_rows(notice)} differ`);
        assert.deepEqual(game.console, []);
        await game.close();
    });
}
