// The two information screens in the page: pixel for pixel as the font draws them, closed by
// Return, with the entry at the prompt echoed and edited.
import assert from "node:assert/strict";
import { test } from "node:test";
import {
    expected_screen, screen_timeout_ms, shared_site,
} from "./support/game_page.mjs";

const site = shared_site();

async function expect_screen(game, screen, entry, timeout_ms) {
    const expected = expected_screen(screen, entry);
    const { picture, held } = await game.wait_for((p) => p.equals(expected), timeout_ms);
    assert.ok(held, `the ${screen} with "${entry}" typed: pixel rows ` +
        `${picture.differing_rows(expected).slice(0, 10).join(", ")} differ`);
}

test("both screens show pixel for pixel, each closed by Return", async () => {
    const game = await site.open();
    await expect_screen(game, "notice", "", screen_timeout_ms);
    await game.press("Enter");
    await expect_screen(game, "instructions", "", screen_timeout_ms);
    assert.deepEqual(game.console, []);
    await game.close();
});

test("the entry at the prompt is shown and edited, and Escape only erases it", async () => {
    const game = await site.open();
    await expect_screen(game, "notice", "", screen_timeout_ms);
    // Each step waits for its effect: keys sent faster may be merged by the browser's input.
    const steps = [
        [() => game.press("a"), "a"],
        [() => game.press("b"), "ab"],
        [() => game.press_character("é"), "abé"],
        [() => game.press("ArrowLeft"), "abé"],
        [() => game.press("Backspace"), "aé"],
        [() => game.press("Home"), "aé"],
        [() => game.press("Delete"), "é"],
        [() => game.press("End"), "é"],
        [() => game.press("x"), "éx"],
        [() => game.press("ArrowLeft"), "éx"],
        [() => game.press("Y", "Shift"), "éYx"],
        [() => game.press("Escape"), ""],
        [() => game.press("z"), "z"],
    ];
    for (const [act, entry] of steps) {
        await act();
        await expect_screen(game, "notice", entry);
    }
    await game.press("Enter");
    await expect_screen(game, "instructions", "", screen_timeout_ms);
    await game.press("ArrowRight");
    await game.press("q");
    await expect_screen(game, "instructions", "q");
    assert.deepEqual(game.console, []);
    await game.close();
});
