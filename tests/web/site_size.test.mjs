// The whole site, as a host would send it compressed, stays light.
import assert from "node:assert/strict";
import { readdirSync, readFileSync } from "node:fs";
import { join } from "node:path";
import { test } from "node:test";
import { gzipSync } from "node:zlib";
import { site } from "./support/game_page.mjs";

const limit_bytes = 60000;

test("the site's files come to less than 60 kB with gzip", (t) => {
    const files = readdirSync(site);
    assert.ok(files.includes("dessin.wasm"), `no build in ${site}`);
    const sizes = files.map((file) => gzipSync(readFileSync(join(site, file)), { level: 9 }).length);
    const total = sizes.reduce((sum, size) => sum + size, 0);
    t.diagnostic(`site: ${total} bytes with gzip`);
    assert.ok(total < limit_bytes, `the site takes ${total} bytes with gzip`);
});
