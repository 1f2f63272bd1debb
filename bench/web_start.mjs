// The time from navigation to the notice fully drawn in the game's page, on its first visit
// (each sample in a new, empty browser context: nothing cached, no service worker yet), beside
// the load of a page of a few bytes from the same server (its "not found" page). Headless
// Chromium and the project's server on the loopback address. The notice's time is that of the
// last canvas write once the picture has stayed still for a second.
//   node bench/web_start.mjs [samples]   (after bash scripts/web.sh --build)
// Prints "result web_start_<figure>_ms <value>" lines, as the other probes do.
import { screen_timeout_ms, sleep, start_browser, start_server } from "../tests/web/support/game_page.mjs";

const samples = Number(process.argv[2] ?? 10);
const still_ms = 1000;
const poll_ms = 50;

// Runs in the page before its own scripts: the time, since navigation, of each canvas write.
function watch_writes() {
    window.last_write_ms = null;
    const put = CanvasRenderingContext2D.prototype.putImageData;
    CanvasRenderingContext2D.prototype.putImageData = function (...args) {
        put.apply(this, args);
        window.last_write_ms = performance.now();
    };
}

async function notice_ms(browser, address) {
    const context = await browser.createBrowserContext();
    try {
        const page = await context.newPage();
        await page.evaluateOnNewDocument(watch_writes);
        await page.goto(address);
        const give_up = Date.now() + screen_timeout_ms;
        for (;;) {
            const { last, now } = await page.evaluate(() =>
                ({ last: window.last_write_ms, now: performance.now() }));
            if (last !== null && now - last >= still_ms) return last;
            if (Date.now() > give_up) throw new Error("the notice was not drawn");
            await sleep(poll_ms);
        }
    } finally {
        await context.close();
    }
}

async function blank_ms(browser, address) {
    const context = await browser.createBrowserContext();
    try {
        const page = await context.newPage();
        await page.goto(`${address}blank`, { waitUntil: "load" });
        return await page.evaluate(() => performance.getEntriesByType("navigation")[0].loadEventEnd);
    } finally {
        await context.close();
    }
}

function median(values) {
    const sorted = [...values].sort((a, b) => a - b);
    return sorted[Math.floor((sorted.length - 1) / 2)];
}

const server = await start_server();
const chromium = await start_browser();
try {
    const notice = [];
    const blank = [];
    for (let i = 0; i < samples; ++i) {
        notice.push(await notice_ms(chromium.browser, server.address));
        blank.push(await blank_ms(chromium.browser, server.address));
    }
    console.log(`result web_start_notice_p50_ms ${median(notice).toFixed(1)}`);
    console.log(`result web_start_notice_max_ms ${Math.max(...notice).toFixed(1)}`);
    console.log(`result web_start_blank_p50_ms ${median(blank).toFixed(1)}`);
} finally {
    await chromium.close();
    server.stop();
}
