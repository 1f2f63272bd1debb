// The page as an app: Chromium finds nothing missing to install it, its manifest and icons are
// what a home screen needs, and after one visit it opens and plays with no server at all.
import assert from "node:assert/strict";
import { test } from "node:test";
import { Board } from "./support/board.mjs";
import {
    GamePage, expected_screen, screen_timeout_ms, shared_site, start_browser, start_server,
} from "./support/game_page.mjs";

const site = shared_site();

// Resolves once the service worker is active and its cache holds every file of the site; returns
// the cache's names and how many files the one named by the build holds.
function wait_for_offline_files(page) {
    return page.evaluate(async () => {
        await navigator.serviceWorker.ready;
        const names = await caches.keys();
        const kept = await (await caches.open(names[0])).keys();
        return { names, files: kept.map((request) => new URL(request.url).pathname) };
    });
}

// Where the icon's pixels that are not the board's black lie, as the largest distance from its
// centre in parts of its side; and its size.
function icon_extent(page, src) {
    return page.evaluate(async (src) => {
        const bitmap = await createImageBitmap(await (await fetch(src)).blob());
        const canvas = new OffscreenCanvas(bitmap.width, bitmap.height);
        const context = canvas.getContext("2d");
        context.drawImage(bitmap, 0, 0);
        const data = context.getImageData(0, 0, bitmap.width, bitmap.height).data;
        let farthest = 0;
        for (let y = 0; y < bitmap.height; ++y) {
            for (let x = 0; x < bitmap.width; ++x) {
                const at = 4 * (y * bitmap.width + x);
                if (data[at] + data[at + 1] + data[at + 2] === 0) continue;
                const dx = x + 0.5 - bitmap.width / 2;
                const dy = y + 0.5 - bitmap.height / 2;
                farthest = Math.max(farthest, Math.hypot(dx, dy) / bitmap.width);
            }
        }
        return { width: bitmap.width, height: bitmap.height, farthest };
    }, src);
}

test("Chromium finds the page installable, with the manifest's name, colours, start page and icons", async () => {
    const game = await site.open();
    await game.wait_for((p) => p.equals(expected_screen("notice")), screen_timeout_ms);
    await wait_for_offline_files(game.page);
    const session = await game.page.createCDPSession();
    // The browser looks at the manifest and the worker as they arrive: ask until it settles.
    let errors;
    const give_up = Date.now() + screen_timeout_ms;
    do {
        ({ installabilityErrors: errors } = await session.send("Page.getInstallabilityErrors"));
    } while (errors.length > 0 && Date.now() < give_up);
    assert.deepEqual(errors, []);

    const manifest = await session.send("Page.getAppManifest");
    assert.deepEqual(manifest.errors, []);
    const fields = JSON.parse(manifest.data);
    assert.deepEqual({
        name: fields.name, lang: fields.lang, display: fields.display, start_url: fields.start_url,
        background_color: fields.background_color, theme_color: fields.theme_color,
    }, {
        name: "Dessin", lang: "fr", display: "standalone", start_url: "./",
        background_color: "#000000", theme_color: "#000000",
    });
    assert.deepEqual(fields.icons.map(({ sizes, purpose }) => [sizes, purpose]),
        [["192x192", "any"], ["512x512", "maskable"]]);
    for (const { src, sizes, purpose } of fields.icons) {
        const extent = await icon_extent(game.page, src);
        const side = Number(sizes.split("x")[0]);
        assert.deepEqual([extent.width, extent.height], [side, side], src);
        assert.ok(extent.farthest > 0, `${src} is all black`);
        // A mask keeps at least the circle of 40 % of the side around the centre.
        if (purpose === "maskable") assert.ok(extent.farthest <= 0.4, `${src} reaches ${extent.farthest}`);
    }
    await session.detach();
    assert.deepEqual(game.console, []);
    await game.close();
});

test("after one visit the page opens and plays through both screens to the board with no server", async () => {
    const server = await start_server();
    const chromium = await start_browser();
    try {
        const first = await GamePage.open(chromium.browser, server.address);
        await first.wait_for((p) => p.equals(expected_screen("notice")), screen_timeout_ms);
        const { names, files } = await wait_for_offline_files(first.page);
        assert.equal(names.length, 1);
        // Named after the site's scope, then the build.
        assert.equal(names[0].replace(/dessin-[0-9a-f]{16}$/, "<build>"),
            `${server.address} <build>`);
        assert.ok(["/", "/index.html", "/dessin.wasm", "/dessin.worker.js"]
            .every((file) => files.includes(file)), `the cache holds ${files}`);
        await first.close();

        server.stop();
        await assert.rejects(fetch(server.address), "the server still answers");
        const offline = await GamePage.open(chromium.browser, server.address);
        await offline.go_to_board();
        const board = new Board();
        for (const key of ["c", "ArrowLeft"]) {
            await offline.press(key);
            board.press(key);
            assert.ok((await offline.wait_for((p) => board.shown_by(p))).held, `the board after ${key}`);
        }
        assert.deepEqual(offline.console, []);
        await offline.close();
    } finally {
        await chromium.close();
        server.stop();
    }
});
