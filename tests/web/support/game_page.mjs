// The game's page in headless Chromium, served by the project's own server: the picture read
// back from the canvas as colour numbers, keys pressed as a user would, and every message the
// page writes to the browser's console kept for the tests to check.
import { spawn, execFileSync } from "node:child_process";
import { mkdtempSync, rmSync } from "node:fs";
import { tmpdir } from "node:os";
import { join, dirname } from "node:path";
import { fileURLToPath } from "node:url";
import { after, before } from "node:test";
import puppeteer from "puppeteer-core";

export const repository = join(dirname(fileURLToPath(import.meta.url)), "..", "..", "..");
export const site = process.env.DESSIN_WEB_SITE ?? join(repository, "build-web", "site");
export const width = 640;
export const height = 350;
export const rows = 25;
export const columns = 80;
export const cell_width = 8;
export const cell_height = 14;

// The game keeps a core busy, so everything else is slow: poll with generous timeouts.
export const screen_timeout_ms = 20000;
export const key_timeout_ms = 3000;
const poll_interval_ms = 20;

export const palette = [
    [0, 0, 0], [0, 0, 170], [0, 170, 0], [0, 170, 170],
    [170, 0, 0], [170, 0, 170], [170, 85, 0], [170, 170, 170],
    [85, 85, 85], [85, 85, 255], [85, 255, 85], [85, 255, 255],
    [255, 85, 85], [255, 85, 255], [255, 255, 85], [255, 255, 255],
];
export const black = 0;
export const dark_grey = 8;
export const white = 15;
// A pixel that is none of the 16 colours.
export const not_a_colour = 255;

export const sleep = (ms) => new Promise((resolve) => setTimeout(resolve, ms));

// The project's server on a free port of the loopback address, serving `folder` (the site by
// default); `plain` sends no isolation header.
export async function start_server({ plain = false, folder = site } = {}) {
    const args = [join(repository, "scripts", "serve_web.mjs"), folder, "--port", "0"];
    if (plain) args.push("--plain");
    const server = spawn(process.execPath, args, { stdio: ["ignore", "pipe", "inherit"] });
    const address = await new Promise((resolve, reject) => {
        server.once("error", reject);
        server.once("exit", (code) => reject(new Error(`the server ended with ${code}`)));
        server.stdout.once("data", (data) => resolve(String(data).trim()));
    });
    return { address, stop: () => server.kill() };
}

export async function start_browser() {
    const profile = mkdtempSync(join(tmpdir(), "dessin-chromium-"));
    const browser = await puppeteer.launch({
        executablePath: process.env.DESSIN_CHROMIUM ?? "/usr/bin/chromium",
        headless: true,
        args: [
            "--no-sandbox", "--disable-gpu", "--no-first-run", "--disable-background-networking",
            "--disable-component-update", "--disable-sync", `--user-data-dir=${profile}`,
            // A container's /dev/shm is often too small for the renderer's shared memory.
            "--disable-dev-shm-usage",
        ],
    });
    return {
        browser,
        close: async () => {
            await browser.close();
            rmSync(profile, { recursive: true, force: true });
        },
    };
}

// The canvas, or the PNG file given in base64, as colour numbers, one byte a pixel, not_a_colour
// for any other colour; null while the page has no canvas yet.
async function read_picture(page, png = null) {
    const encoded = await page.evaluate(async (palette, not_a_colour, png) => {
        // Read through a copy made for reading, so that the page's own canvas stays as it is.
        const canvas = png === null ? document.getElementById("picture") :
            await createImageBitmap(new Blob([Uint8Array.from(atob(png), (c) => c.charCodeAt(0))]));
        if (!canvas) return null;
        const copy = document.createElement("canvas");
        copy.width = canvas.width;
        copy.height = canvas.height;
        const reader = copy.getContext("2d", { willReadFrequently: true });
        reader.imageSmoothingEnabled = false;
        reader.drawImage(canvas, 0, 0);
        const data = reader.getImageData(0, 0, copy.width, copy.height).data;
        const numbers = new Map(palette.map(([r, g, b], i) => [(r << 16) | (g << 8) | b, i]));
        const out = new Uint8Array(data.length / 4);
        for (let i = 0; i < out.length; ++i) {
            const rgb = (data[4 * i] << 16) | (data[4 * i + 1] << 8) | data[4 * i + 2];
            out[i] = data[4 * i + 3] === 255 ? numbers.get(rgb) ?? not_a_colour : not_a_colour;
        }
        let text = "";
        for (let i = 0; i < out.length; i += 0x8000) {
            text += String.fromCharCode(...out.subarray(i, i + 0x8000));
        }
        return btoa(text);
    }, palette, not_a_colour, png);
    return encoded === null ? null : new Picture(Buffer.from(encoded, "base64"));
}

// Pixels as RGBA bytes, four a pixel, row after row.
export class Pixels {
    constructor(width, height, rgba) {
        this.width = width;
        this.height = height;
        this.rgba = rgba;
    }
    rgb(x, y) {
        const at = 4 * (y * this.width + x);
        return (this.rgba[at] << 16) | (this.rgba[at + 1] << 8) | this.rgba[at + 2];
    }
    // The picture read at the centre of each of its pixels, where they are `scale` device pixels
    // wide: the device pixel there lies inside that picture pixel at every whole scale and at 1.5.
    picture_at_centres(scale) {
        const numbers = new Map(palette.map(([r, g, b], i) => [(r << 16) | (g << 8) | b, i]));
        const out = Buffer.alloc(width * height);
        for (let y = 0; y < height; ++y) {
            const device_y = Math.floor((y + 0.5) * scale);
            for (let x = 0; x < width; ++x) {
                const rgb = this.rgb(Math.floor((x + 0.5) * scale), device_y);
                out[y * width + x] = numbers.get(rgb) ?? not_a_colour;
            }
        }
        return new Picture(out);
    }
    // The first pixel, as "x,y", where these differ from `other` enlarged `factor` times each
    // way, leaving out those for which `skip(x, y)` holds; null when they are the same.
    first_difference_from_enlarged(other, factor, skip = () => false) {
        if (this.width !== other.width * factor || this.height !== other.height * factor) {
            return `size ${this.width} x ${this.height}`;
        }
        for (let y = 0; y < this.height; ++y) {
            for (let x = 0; x < this.width; ++x) {
                const from = other.rgb(Math.floor(x / factor), Math.floor(y / factor));
                if (this.rgb(x, y) !== from && !skip(x, y)) return `${x},${y}`;
            }
        }
        return null;
    }
}

export class Picture {
    constructor(numbers) {
        this.numbers = numbers;
    }
    at(x, y) {
        return this.numbers[y * width + x];
    }
    // The colours of a cell's pixels (row and column from 1).
    cell_colours(row, column) {
        const colours = new Set();
        for (let y = 0; y < cell_height; ++y) {
            for (let x = 0; x < cell_width; ++x) {
                colours.add(this.at((column - 1) * cell_width + x, (row - 1) * cell_height + y));
            }
        }
        return colours;
    }
    // The one colour of a solid cell, or null.
    cell_colour(row, column) {
        const colours = this.cell_colours(row, column);
        return colours.size === 1 ? [...colours][0] : null;
    }
    // Whether every cell but those listed ("row,column" → colour) is black, and those are solid
    // in their colour; the pencil's cell may also show its grey flicker.
    shows_cells(cells, pencil) {
        for (let row = 1; row <= rows; ++row) {
            for (let column = 1; column <= columns; ++column) {
                const expected = cells.get(`${row},${column}`) ?? black;
                const colour = this.cell_colour(row, column);
                const is_pencil = pencil && pencil[0] === row && pencil[1] === column;
                if (colour === expected || (is_pencil && colour === dark_grey)) continue;
                if (is_pencil && colour === null) {
                    const seen = this.cell_colours(row, column);
                    if ([...seen].every((c) => c === expected || c === dark_grey)) continue;
                }
                return false;
            }
        }
        return true;
    }
    equals(numbers) {
        return this.numbers.equals(numbers);
    }
    // The rows of pixels that differ from `numbers`, for a failure's message.
    differing_rows(numbers) {
        const differing = [];
        for (let y = 0; y < height; ++y) {
            const at = y * width;
            if (!this.numbers.subarray(at, at + width).equals(numbers.subarray(at, at + width))) {
                differing.push(y);
            }
        }
        return differing;
    }
}

// The picture an information screen must show, from the font (see expected_screens.cpp).
export function expected_screen(screen, entry = "") {
    const tool = process.env.DESSIN_EXPECTED_SCREENS;
    if (!tool) throw new Error("DESSIN_EXPECTED_SCREENS names the expected_screens tool");
    return execFileSync(tool, [screen, entry], { maxBuffer: width * height + 1 });
}

// The server and the browser that the tests of one file share, started before the first test
// and stopped after the last; `plain` as for start_server. open() opens the game's page in a
// new tab, with GamePage.open's options.
export function shared_site({ plain = false } = {}) {
    let server;
    let chromium;
    before(async () => {
        server = await start_server({ plain });
        chromium = await start_browser();
    });
    after(async () => {
        await chromium?.close();
        server?.stop();
    });
    return {
        open: (options) => GamePage.open(chromium.browser, server.address, options),
        browser: () => chromium.browser,
    };
}

// A new tab. Chromium once refused to make one right after another tab had closed ("Session with
// given id not found"), before any page was loaded: that refusal is asked again once; any other
// failure, or a second refusal, fails the test.
async function new_page(browser) {
    try {
        return await browser.newPage();
    } catch (error) {
        if (!String(error.message).includes("Session with given id not found")) throw error;
        await sleep(100);
        return browser.newPage();
    }
}

// One game in a fresh page.
export class GamePage {
    // `prepare` runs in the page before its own scripts, to watch what the page does.
    static async open(browser, address, { viewport = { width: 800, height: 600 }, prepare } = {}) {
        const page = await new_page(browser);
        const game = new GamePage(page);
        await page.setViewport(viewport);
        // Anything the page's Content-Security-Policy refuses shows in its console.
        await page.evaluateOnNewDocument(() => {
            document.addEventListener("securitypolicyviolation", (event) => {
                console.error(`refused by ${event.effectiveDirective}: ${event.blockedURI}`);
            });
        });
        if (prepare) await page.evaluateOnNewDocument(prepare);
        await page.goto(address);
        return game;
    }

    constructor(page) {
        this.page = page;
        this.console = [];
        page.on("console", (message) => this.console.push(`${message.type()}: ${message.text()}`));
        page.on("pageerror", (error) => this.console.push(`page error: ${error.message}`));
        page.on("requestfailed", (request) => this.console.push(`failed: ${request.url()}`));
    }

    picture() {
        return read_picture(this.page);
    }

    // Stops the page's key trace and reads it: one line per key, each stage's time in nanoseconds
    // since the epoch, or "-".
    key_trace() {
        return this.page.evaluate(() => {
            const at = Module._web_key_trace_text();
            let end = at;
            while (Module.HEAPU8[end] !== 0) ++end;
            return new TextDecoder().decode(Module.HEAPU8.slice(at, end));
        });
    }

    // The canvas's own pixels, at its backing size.
    async canvas_pixels() {
        const { width, height, rgba } = await this.page.evaluate(() => {
            const canvas = document.getElementById("picture");
            const copy = document.createElement("canvas");
            copy.width = canvas.width;
            copy.height = canvas.height;
            const reader = copy.getContext("2d", { willReadFrequently: true });
            reader.drawImage(canvas, 0, 0);
            const data = reader.getImageData(0, 0, copy.width, copy.height).data;
            let text = "";
            for (let i = 0; i < data.length; i += 0x8000) {
                text += String.fromCharCode(...data.subarray(i, i + 0x8000));
            }
            return { width: copy.width, height: copy.height, rgba: btoa(text) };
        });
        return new Pixels(width, height, Buffer.from(rgba, "base64"));
    }

    // What the screen shows of the canvas, in device pixels: a screenshot of the page cut to the
    // canvas's box, and that box in device pixels as the page lays it out.
    async shown_pixels() {
        const shot = await this.page.screenshot({ encoding: "base64" });
        const { box, rgba } = await this.page.evaluate(async (png) => {
            const bitmap = await createImageBitmap(
                new Blob([Uint8Array.from(atob(png), (c) => c.charCodeAt(0))]));
            const css = document.getElementById("picture").getBoundingClientRect();
            const box = {
                x: css.left * devicePixelRatio, y: css.top * devicePixelRatio,
                width: css.width * devicePixelRatio, height: css.height * devicePixelRatio,
            };
            const copy = document.createElement("canvas");
            copy.width = Math.round(box.width);
            copy.height = Math.round(box.height);
            const reader = copy.getContext("2d", { willReadFrequently: true });
            reader.drawImage(bitmap, -Math.round(box.x), -Math.round(box.y));
            const data = reader.getImageData(0, 0, copy.width, copy.height).data;
            let text = "";
            for (let i = 0; i < data.length; i += 0x8000) {
                text += String.fromCharCode(...data.subarray(i, i + 0x8000));
            }
            return { box, rgba: btoa(text) };
        }, shot);
        const pixels = new Pixels(Math.round(box.width), Math.round(box.height),
            Buffer.from(rgba, "base64"));
        return { box, pixels };
    }

    // The picture as the screen shows it, read at the centre of each of its pixels.
    async shown_picture() {
        const { pixels } = await this.shown_pixels();
        return pixels.picture_at_centres(pixels.width / width);
    }

    // A PNG file's picture, decoded by the browser, as picture() gives the canvas's.
    picture_of_png(bytes) {
        return read_picture(this.page, bytes.toString("base64"));
    }

    // Polls the picture until `check` holds; returns the last picture read and whether it did.
    // `read` gives the picture, from the canvas unless told.
    async wait_for(check, timeout_ms = key_timeout_ms, read = () => this.picture()) {
        const give_up = Date.now() + timeout_ms;
        for (;;) {
            const picture = await read().catch((error) => {
                // The page loading itself again (see service_worker.js.in) ends a read.
                if (/context was destroyed|navigation/i.test(error.message)) return null;
                throw error;
            });
            if (picture && check(picture)) return { picture, held: true };
            if (Date.now() >= give_up) return { picture: picture ?? (await read()), held: false };
            await sleep(poll_interval_ms);
        }
    }

    // A key as the keyboard gives it, with modifiers held ("Control", "Alt", "Shift").
    async press(key, ...modifiers) {
        for (const modifier of modifiers) await this.page.keyboard.down(modifier);
        await this.page.keyboard.press(key);
        for (const modifier of modifiers.reverse()) await this.page.keyboard.up(modifier);
    }

    // A key whose character no US keyboard has (é), sent as a layout that has it would.
    async press_character(character) {
        const session = await this.page.createCDPSession();
        await session.send("Input.dispatchKeyEvent", { type: "keyDown", key: character, text: character });
        await session.send("Input.dispatchKeyEvent", { type: "keyUp", key: character });
        await session.detach();
    }

    // Past the notice and the instructions, to the fresh board with the white pencil at 12, 40.
    async go_to_board() {
        const notice = expected_screen("notice");
        if (!(await this.wait_for((p) => p.equals(notice), screen_timeout_ms)).held) {
            throw new Error("the notice did not show");
        }
        await this.press("Enter");
        const instructions = expected_screen("instructions");
        if (!(await this.wait_for((p) => p.equals(instructions), screen_timeout_ms)).held) {
            throw new Error("the instructions did not show");
        }
        await this.press("Enter");
        const board = new Map([["12,40", white]]);
        if (!(await this.wait_for((p) => p.shows_cells(board, [12, 40]), screen_timeout_ms)).held) {
            throw new Error("the board did not show");
        }
    }

    async close() {
        await this.page.close({ runBeforeUnload: false });
    }
}
