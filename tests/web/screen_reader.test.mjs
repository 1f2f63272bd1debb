// What a screen reader finds in the page: the text of the screen shown, row by row, the entry
// typed at the prompt with it, announced politely as it changes; the board told in a sentence.
import assert from "node:assert/strict";
import { execFileSync } from "node:child_process";
import { test } from "node:test";
import {
    expected_screen, key_timeout_ms, screen_timeout_ms, shared_site, sleep,
} from "./support/game_page.mjs";

const site = shared_site();

// The rows of an information screen's text that hold any, as a reader gets them: spaces run
// together.
function expected_rows(screen, entry = "") {
    const text = execFileSync(process.env.DESSIN_EXPECTED_SCREENS, ["--text", screen, entry],
        { encoding: "utf8" });
    return text.split("\n").map((row) => row.replace(/\s+/g, " ").trim()).filter((row) => row);
}

// The texts of the accessibility tree, in its order, and the live regions' politeness.
async function accessible_texts(page) {
    const session = await page.createCDPSession();
    const { nodes } = await session.send("Accessibility.getFullAXTree");
    await session.detach();
    const texts = nodes.filter((node) => !node.ignored && node.role?.value === "StaticText")
        .map((node) => String(node.name?.value ?? "").replace(/\s+/g, " ").trim())
        .filter((text) => text);
    const live = nodes.flatMap((node) => node.properties ?? [])
        .filter((property) => property.name === "live").map((property) => property.value.value);
    return { texts, live };
}

// Polls the tree until it holds `rows` one after the other; returns what it last held.
async function wait_for_rows(page, rows) {
    const give_up = Date.now() + key_timeout_ms;
    for (;;) {
        const found = await accessible_texts(page);
        const at = found.texts.indexOf(rows[0]);
        if (at >= 0 && rows.every((row, i) => found.texts[at + i] === row)) return found;
        if (Date.now() >= give_up) return found;
        await sleep(100);
    }
}

test("the tree holds the notice's rows and the entry, then the instructions' rows, then the board's sentence", async () => {
    const game = await site.open();
    await game.wait_for((p) => p.equals(expected_screen("notice")), screen_timeout_ms);
    const notice = expected_rows("notice");
    let found = await wait_for_rows(game.page, notice);
    const notice_at = found.texts.indexOf(notice[0]);
    assert.deepEqual(found.texts.slice(notice_at, notice_at + notice.length), notice);
    assert.ok(found.live.includes("polite"), "no polite live region");

    await game.press_character("é");
    assert.ok((await game.wait_for((p) => p.equals(expected_screen("notice", "é")))).held);
    await game.press("t");
    const typed = expected_rows("notice", "ét");
    found = await wait_for_rows(game.page, typed);
    assert.ok(found.texts.includes(typed.at(-1)), `no "${typed.at(-1)}" in ${found.texts}`);

    await game.press("Enter");
    const instructions = expected_rows("instructions");
    found = await wait_for_rows(game.page, instructions);
    const at = found.texts.indexOf(instructions[0]);
    assert.deepEqual(found.texts.slice(at, at + instructions.length), instructions);
    assert.ok(!found.texts.includes(notice[0]), "the notice is still in the tree");

    await game.press("Enter");
    const sentence = "Le tableau de dessin, de 80 colonnes sur 25 lignes : les flèches déplacent " +
        "le crayon, l'espace le lève ou le baisse, une lettre change sa couleur, Suppr efface " +
        "tout et Échap termine le jeu.";
    found = await wait_for_rows(game.page, [sentence]);
    assert.ok(found.texts.includes(sentence), `no sentence for the board in ${found.texts}`);
    assert.ok(!found.texts.includes(instructions[0]), "the instructions are still in the tree");
    assert.deepEqual(game.console, []);
    await game.close();
});

test("the page's buttons are named in French", async () => {
    const game = await site.open({ viewport: { width: 800, height: 900, hasTouch: true, isMobile: true } });
    await game.page.waitForFunction(() => !document.getElementById("pad").hidden,
        { timeout: screen_timeout_ms });
    const names = await game.page.evaluate(() => [...document.querySelectorAll("button")]
        .filter((button) => button.offsetParent !== null)
        .map((button) => button.getAttribute("aria-label") ?? button.textContent));
    assert.deepEqual(names, [
        "haut", "gauche", "bas", "droite", "lever / baisser",
        "noir", "bleu", "vert", "cyan", "rouge", "mauve", "jaune", "blanc",
        "tout effacer", "Entrée", "quitter", "Enregistrer l'image",
    ]);
    assert.deepEqual(game.console, []);
    await game.close();
});
