// A new build on the host: the open game goes on with the files of the build it started with,
// and the page takes the new build's files, all of them, at its next start; the caches of another
// site of the same origin are left alone.
import assert from "node:assert/strict";
import { appendFileSync, cpSync, mkdtempSync, readFileSync, rmSync, writeFileSync } from "node:fs";
import { tmpdir } from "node:os";
import { join } from "node:path";
import { test } from "node:test";
import { Board } from "./support/board.mjs";
import {
    GamePage, expected_screen, screen_timeout_ms, site, start_browser, start_server,
} from "./support/game_page.mjs";

// The cache the page's service worker uses, and whether the style sheet it got has the mark of
// the new build.
function served(page) {
    return page.evaluate(async () => {
        await navigator.serviceWorker.ready;
        const style = await (await fetch("page.css")).text();
        return { caches: (await caches.keys()).sort(), new_style: style.includes("/* new build */") };
    });
}

test("a new build is taken at the page's next start, never during a game, and whole", async () => {
    const folder = mkdtempSync(join(tmpdir(), "dessin-site-"));
    cpSync(site, folder, { recursive: true });
    const server = await start_server({ folder });
    const chromium = await start_browser();
    try {
        const first = await GamePage.open(chromium.browser, server.address);
        await first.wait_for((p) => p.equals(expected_screen("notice")), screen_timeout_ms);
        const old_build = await served(first.page);
        assert.equal(old_build.caches.length, 1);
        // Caches are named after the site's scope, then the build.
        const scope = old_build.caches[0].split(" ")[0];
        const new_cache = `${scope} dessin-0123456789abcdef`;
        const other_site = `${scope}autre/ dessin-fedcba9876543210`;
        await first.page.evaluate((name) => caches.open(name), other_site);
        await first.close();

        // The new build: another style sheet, so another worker with another cache.
        appendFileSync(join(folder, "page.css"), "/* new build */\n");
        const worker = join(folder, "service_worker.js");
        writeFileSync(worker, readFileSync(worker, "utf8")
            .replace(/dessin-[0-9a-f]{16}/, "dessin-0123456789abcdef"));

        const during = await GamePage.open(chromium.browser, server.address);
        await during.go_to_board();
        await during.page.waitForFunction(async () =>
            (await navigator.serviceWorker.getRegistration()).waiting !== null,
        { timeout: screen_timeout_ms, polling: 100 });
        assert.deepEqual(await served(during.page),
            { caches: [...old_build.caches, new_cache, other_site].sort(), new_style: false });
        const board = new Board();
        await during.press("j");
        board.press("j");
        await during.press("ArrowUp");
        board.press("ArrowUp");
        assert.ok((await during.wait_for((p) => board.shown_by(p))).held, "the board after j, Up");
        assert.deepEqual(during.console, []);
        await during.close();

        const next = await GamePage.open(chromium.browser, server.address);
        await next.go_to_board();
        assert.deepEqual(await served(next.page),
            { caches: [new_cache, other_site].sort(), new_style: true });
        assert.deepEqual(next.console, []);
        await next.close();
    } finally {
        await chromium.close();
        server.stop();
        rmSync(folder, { recursive: true, force: true });
    }
});
