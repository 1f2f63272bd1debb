// The page's Content-Security-Policy: a script that is not one of the page's own files, put into
// the page as a host's injection or a copy of the page elsewhere would, does not run, and the
// refusal is reported. (Every other test fails on such a report: see GamePage.open.)
import assert from "node:assert/strict";
import { test } from "node:test";
import {
    expected_screen, key_timeout_ms, screen_timeout_ms, shared_site, sleep,
} from "./support/game_page.mjs";

const site = shared_site();

// What is added to the page: an inline script, or the page's own script from another origin
// (the loopback address by another name).
const cases = [
    { name: "an inline script", source: null, blocked: "inline" },
    { name: "a script from another origin", source: "localhost", blocked: "http://localhost" },
];

for (const { name, source, blocked } of cases) {
    test(`${name} added to the page does not run, and is reported`, async () => {
        const game = await site.open();
        await game.wait_for((p) => p.equals(expected_screen("notice")), screen_timeout_ms);
        await game.page.evaluate((source) => {
            const script = document.createElement("script");
            if (source) {
                script.src = `${location.protocol}//${source}:${location.port}/page.js`;
                script.addEventListener("load", () => { window.ran = true; });
            } else {
                script.textContent = "window.ran = true;";
            }
            document.body.append(script);
        }, source);
        const give_up = Date.now() + key_timeout_ms;
        while (!game.console.some((line) => line.includes("refused")) && Date.now() < give_up) {
            await sleep(50);
        }
        assert.equal(await game.page.evaluate(() => window.ran), undefined);
        const refusals = game.console.filter((line) => line.includes("refused"));
        assert.equal(refusals.length, 1, `${game.console}`);
        assert.match(refusals[0], new RegExp(`^error: refused by script-src-elem: ${blocked}`));
        await game.close();
    });
}
