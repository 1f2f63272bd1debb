// The page around the game: loads the WebAssembly program (which runs on a worker thread),
// paints the picture's changed rows into the canvas every 10 ms, hands key presses to the
// program, and does what the window does elsewhere: full screen, beep, keeping the screen awake,
// and the end of the game.
"use strict";

(() => {
    const width = 640;
    const height = 350;
    const full_screen_height = 480;
    const full_screen_picture_top = 65;
    const pass_interval_ms = 10;
    // How long the page follows the program after a key it has not acted on within the wait.
    const key_follow_ms = 3 * pass_interval_ms;
    const beep_freq_hz = 1000;
    const beep_duration_s = 0.25;
    const beep_volume = 0.15;
    const modifier_ctrl = 1;
    const modifier_alt = 2;
    const modifier_meta = 4;
    const modifier_alt_graph = 8;
    const key_taken = 1;
    const key_full_screen = 2;
    const rows = 25;
    const columns = 80;
    const cell_width = 8;
    const cell_height = 14;
    const black = 0x000000;
    const white = 0xffffff;
    const start_cell = { row: 11, column: 39 };
    const link_life_ms = 60000;
    const copy_wait_ms = 200;
    // Besides after each key, the screen's text is brought up to date this often.
    const text_interval_ms = 250;

    const stage = document.getElementById("stage");
    const canvas = document.getElementById("picture");
    const message = document.getElementById("message");
    const end = document.getElementById("end");
    const pad = document.getElementById("pad");
    const tools = document.getElementById("tools");
    const screen_text = document.getElementById("screen-text");
    const context = canvas.getContext("2d", { alpha: false });
    let image = context.createImageData(width, height);

    let game = null;  // the program's module, once it runs
    let audio = null;
    let wake_lock = null;
    let laid_out_ratio = 1;  // the device pixel ratio of the last lay_out
    let canvas_top_margin = "";  // in full screen, the 65 lines above the picture
    let passes = null;  // the interval of the passes, while the page is shown
    let texts_followed = null;  // the interval of the screen text's updates, as well
    const copy_waiters = [];  // to be given the next copy of the picture

    const texts = {
        loading: "Chargement du jeu…",
        click: "Cliquez ou touchez l'image pour jouer avec le clavier.",
        no_isolation: "Le jeu ne peut pas démarrer depuis cette adresse : la page doit être " +
            "ouverte en https, ou servie avec les en-têtes d'isolation de l'origine.",
        failed: "Le jeu n'a pas pu démarrer dans ce navigateur.",
        board: "Le tableau de dessin, de 80 colonnes sur 25 lignes : les flèches déplacent le " +
            "crayon, l'espace le lève ou le baisse, une lettre change sa couleur, Suppr efface " +
            "tout et Échap termine le jeu.",
    };

    // The colour of a cell of a picture's pixels (row and column from 0) as 0xRRGGBB, or -1 when
    // its pixels are not all one colour.
    function cell_colour(pixels, row, column) {
        let colour = -1;
        for (let y = row * cell_height; y < (row + 1) * cell_height; ++y) {
            for (let x = column * cell_width; x < (column + 1) * cell_width; ++x) {
                const at = 4 * (y * width + x);
                const rgb = (pixels[at] << 16) | (pixels[at + 1] << 8) | pixels[at + 2];
                if (colour === -1) {
                    colour = rgb;
                } else if (rgb !== colour) {
                    return -1;
                }
            }
        }
        return colour;
    }

    // Whether a copy of the picture is the board with a drawing on it. The board's cells are
    // solid (the information screens' letters are not), and a fresh board shows only the cell
    // the pencil starts on, in white.
    function something_drawn(pixels) {
        let drawn = false;
        for (let row = 0; row < rows; ++row) {
            for (let column = 0; column < columns; ++column) {
                const colour = cell_colour(pixels, row, column);
                if (colour === -1) return false;
                const start = row === start_cell.row && column === start_cell.column;
                if (colour !== black && !(start && colour === white)) drawn = true;
            }
        }
        return drawn;
    }

    // A copy of the picture as the program's operations leave it (the screen facility makes it
    // at the program's next look for a key, so that the pencil's flicker is never half drawn):
    // its text, and its pixels as canvas image data when `with_pixels`; a pass hands it over.
    function copy_picture(with_pixels = false) {
        return new Promise((resolve) => {
            if (copy_waiters.length === 0) game._web_ask_picture_copy();
            copy_waiters.push({ resolve, with_pixels });
        });
    }

    function hand_over_copy() {
        const copy = game._web_picture_copy();
        if (copy === 0) return;
        const pixels = copy_waiters.some((waiter) => waiter.with_pixels) ?
            new Uint8ClampedArray(game.HEAPU8.subarray(copy, copy + width * height * 4)) : null;
        const text_at = game._web_picture_copy_text();
        const text = new TextDecoder().decode(
            game.HEAPU8.slice(text_at, game.HEAPU8.indexOf(0, text_at)));
        for (const { resolve } of copy_waiters.splice(0)) resolve({ pixels, text });
    }

    // The screen's text for a screen reader, in the visually hidden rows that follow the
    // picture; only the rows that change are written, and so announced. The board, all blocks,
    // is told in one sentence.
    function show_text({ text }) {
        const lines = /^[█ \n]*$/.test(text) ? [texts.board] : text.split("\n");
        while (screen_text.children.length < lines.length) {
            screen_text.appendChild(document.createElement("p"));
        }
        [...screen_text.children].forEach((line, i) => {
            const wanted = lines[i] ?? "";
            if (line.textContent !== wanted) line.textContent = wanted;
        });
    }

    function follow_text() {
        if (game) copy_picture().then(show_text);
    }

    function say(text) {
        message.textContent = text;
    }

    // Copies the rows that changed since the last pass into the canvas, then sounds the beeps
    // the program asked for. The device pixel ratio changes when the window moves to another
    // screen or the page is zoomed, not always with an event: the pass looks for that first.
    function pass() {
        if ((window.devicePixelRatio || 1) !== laid_out_ratio) lay_out();
        const rows = game._web_pass();
        if (rows !== 0) {
            const first = rows >>> 16;
            const last = rows & 0xffff;
            const row_bytes = canvas.width * 4;
            const pixels = game._web_pixels();
            image.data.set(game.HEAPU8.subarray(pixels + first * row_bytes,
                pixels + last * row_bytes), first * row_bytes);
            context.putImageData(image, 0, 0, 0, first, canvas.width, last - first);
            game._web_pass_shown();
        }
        for (let beeps = game._web_take_beeps(); beeps > 0; --beeps) beep();
        if (copy_waiters.length > 0) hand_over_copy();
    }

    // After a key the browser runs rendering before timers, so a timer's pass would often come a
    // frame late. The program, on its worker, acts on a key within microseconds: the handler
    // waits for that (2 ms at most) and passes at once, so that the key's effect is in the next
    // frame; should the program not act in time, the page follows it (below). The program may
    // end meanwhile (Escape): the page learns it during the wait.
    function show_key_effect() {
        const handled = game._web_wait_for_keys_handled();
        if (!game) return;
        pass();
        follow_text();
        if (!handled) follow_key_effect(performance.now() + key_follow_ms);
    }

    // The program has not acted within the wait: its worker was kept off the processor. A pass
    // from a timer would then come only after the next frame; instead the page waits, without
    // blocking, on the word that each look of the program for a key changes while watched
    // (Atomics.waitAsync), and passes as soon as it has acted, for three passes' time at most.
    function follow_key_effect(give_up) {
        if (!game || !Atomics.waitAsync) return;
        const seen = game._web_watch_key_looks();
        const left = give_up - performance.now();
        if (game._web_keys_handled() || left <= 0) {
            game._web_unwatch_key_looks();
            if (left > 0) {
                pass();
                follow_text();
            }
            return;
        }
        const words = new Int32Array(game.HEAPU8.buffer);
        const { async, value } =
            Atomics.waitAsync(words, game._web_key_look_word() >> 2, seen | 0, left);
        Promise.resolve(async ? value : null).then(() => {
            if (!game) return;
            game._web_unwatch_key_looks();
            follow_key_effect(give_up);
        });
    }

    // Whether the board holds a drawing now, from a copy the program makes once it has acted on
    // the last key. The page waits for it here: on the board it comes at once, at a prompt
    // within 25 ms. Should none come, the answer is yes, rather than lose a drawing.
    function drawing_kept() {
        game._web_wait_for_keys_handled();
        if (!game) return false;
        game._web_ask_picture_copy();
        const give_up = performance.now() + copy_wait_ms;
        let copy = 0;
        while ((copy = game._web_picture_copy()) === 0) {
            if (performance.now() > give_up) return true;
        }
        return something_drawn(game.HEAPU8.subarray(copy, copy + width * height * 4));
    }

    // The picture as a PNG file named after the moment, from the program's copy: on the board
    // every cell in its colour, the pencil's too.
    async function save_picture() {
        if (!game) return;
        const { pixels } = await copy_picture(true);
        const file = document.createElement("canvas");
        file.width = width;
        file.height = height;
        file.getContext("2d").putImageData(new ImageData(pixels, width, height), 0, 0);
        const blob = await new Promise((resolve) => file.toBlob(resolve, "image/png"));
        const link = document.createElement("a");
        link.href = URL.createObjectURL(blob);
        link.download = file_name(new Date());
        link.click();
        setTimeout(() => URL.revokeObjectURL(link.href), link_life_ms);
    }

    // dessin-AAAA-MM-JJ-HHMMSS.png, in local time.
    function file_name(now) {
        const two = (number) => String(number).padStart(2, "0");
        return `dessin-${now.getFullYear()}-${two(now.getMonth() + 1)}-${two(now.getDate())}-` +
            `${two(now.getHours())}${two(now.getMinutes())}${two(now.getSeconds())}.png`;
    }

    // The picture's size on the screen, in device pixels: whole factors where they fit, so that
    // every pixel of the picture is a square of the screen's pixels; otherwise the picture takes
    // the display's scale, as a window does, or fills a page narrower than that. In full screen
    // the picture stands 65 lines from the top of a 640 x 480 display enlarged by whole factors
    // (`factor`).
    function picture_size(ratio, full_screen, room_width, room_height) {
        const device_width = Math.floor(room_width * ratio);
        const device_height = Math.floor(room_height * ratio);
        const display_height = full_screen ? full_screen_height : height;
        const whole = Math.max(1, Math.floor(Math.min(device_width / width,
            device_height / display_height)));
        const enlarged = { width: width * whole, height: height * whole, factor: whole };
        if (full_screen) return enlarged;
        // The page's own whole factor times the display's scale, kept to a thousandth, halves
        // rounded up.
        const css_factor = Math.max(1, Math.floor(Math.min(room_width / width,
            room_height / height)));
        const thousandths = Math.max(1000, Math.round(ratio * 1000)) * css_factor;
        const scaled = (length) => Math.floor((2 * length * thousandths + 1000) / 2000);
        let size = { width: scaled(width), height: scaled(height) };
        if (size.width > device_width) {
            size = { width: device_width, height: Math.round(device_width * height / width) };
        }
        // Past four times its size a step of a whole factor is a small one: the picture is not
        // scaled past that.
        return size.width <= enlarged.width || size.width > 4 * width ? enlarged : size;
    }

    // The fewest page pixels that make a whole number of device pixels at that ratio (2 at 1.5,
    // 8 at 2.625); 1 when no few do.
    function whole_step(ratio) {
        const step = [1, 2, 3, 4, 5, 6, 8, 10, 16].find((n) =>
            Math.abs(ratio * n - Math.round(ratio * n)) < 1e-6);
        return step ?? 1;
    }

    // Sizes the canvas by picture_size. The browser draws a canvas unscaled only where its size
    // in page pixels makes a whole number of device pixels: so the size is taken down to such a
    // size first. When that is the picture enlarged by a whole factor, the canvas's pixels are
    // the picture's own and the page enlarges them, pixelated; otherwise the program draws the
    // picture scaled to the canvas's device pixels, which the page then shows unscaled. A page
    // narrower than the picture shrinks it.
    function lay_out() {
        const ratio = window.devicePixelRatio || 1;
        laid_out_ratio = ratio;
        const full_screen = document.fullscreenElement !== null;
        const room = window.innerHeight - (full_screen ? 0 : tools.offsetHeight) -
            (full_screen || pad.hidden ? 0 : pad.offsetHeight);
        const size = picture_size(ratio, full_screen, window.innerWidth, room);
        const step = whole_step(ratio);
        // Down to whole steps, unless that leaves fewer device pixels than `least`.
        const css = (length, least = 0) => {
            const down = Math.floor(length / ratio / step) * step;
            return down * ratio >= least ? down : Math.ceil(least / ratio / step) * step;
        };
        const device = (length, least) => Math.round(css(length, least) * ratio);
        const shown = { width: device(size.width, width), height: device(size.height, height) };
        const factor = shown.width / width;
        const enlarged = Number.isInteger(factor) && shown.height === height * factor;
        const narrow = window.innerWidth * ratio < shown.width;
        let backing = enlarged || narrow ? { width, height } : shown;
        if (game && !game._web_set_picture_size(backing.width, backing.height)) {
            backing = { width, height };
            game._web_set_picture_size(width, height);
        }
        if (canvas.width !== backing.width || canvas.height !== backing.height) {
            canvas.width = backing.width;
            canvas.height = backing.height;
            image = context.createImageData(backing.width, backing.height);
            if (game) pass();
        }
        canvas.style.width = `${css(size.width, width)}px`;
        // At ratio 1 and on a page narrower than the picture the height follows the width.
        canvas.style.height = ratio === 1 || narrow ? "" : `${css(size.height, height)}px`;
        const nearest = (length) => Math.round(length / ratio / step) * step;
        stage.style.height = full_screen ? `${nearest(full_screen_height * size.factor)}px` : "";
        canvas_top_margin =
            full_screen ? `${nearest(full_screen_picture_top * size.factor)}px` : "";
        place_on_device_pixels();
    }

    // A canvas placed where whole page pixels make no whole number of device pixels is shown a
    // pixel off or blended with the page (Chromium rounds places to page pixels, as it does
    // sizes). It is moved from where the page centres it to the nearest place in whole steps (see
    // whole_step), whenever anything that may move it changes size: by margins on one side and
    // as much less on the other, which move nothing else. At ratio 1 every place is whole
    // already.
    function place_on_device_pixels() {
        const top = canvas_top_margin;
        canvas.style.marginLeft = "";
        canvas.style.marginRight = "";
        canvas.style.marginTop = top;
        canvas.style.marginBottom = "";
        const ratio = window.devicePixelRatio || 1;
        if (ratio === 1) return;
        const step = whole_step(ratio);
        const box = canvas.getBoundingClientRect();
        const shift = (at) => Math.round(at / step) * step - at;
        const across = shift(box.left + window.scrollX);
        const down = shift(box.top + window.scrollY);
        canvas.style.marginLeft = `${across}px`;
        canvas.style.marginRight = `${-across}px`;
        canvas.style.marginTop = `calc(${top || "0px"} + ${down}px)`;
        canvas.style.marginBottom = `${-down}px`;
    }

    // In full screen the browser would take Escape to leave it; the game keeps it where the
    // browser lets a page lock keys (a long press of Escape still leaves).
    function on_full_screen_change() {
        lay_out();
        if (document.fullscreenElement && navigator.keyboard && navigator.keyboard.lock) {
            navigator.keyboard.lock(["Escape"]).catch(() => {});
        }
    }

    function toggle_full_screen() {
        if (document.fullscreenElement) {
            document.exitFullscreen().catch(() => {});
        } else {
            document.documentElement.requestFullscreen().catch(() => {});
        }
    }

    // The page may only start sound after a key or a tap.
    function wake_audio() {
        if (!audio && window.AudioContext) audio = new AudioContext();
        if (audio && audio.state === "suspended") audio.resume().catch(() => {});
    }

    function beep() {
        if (!audio) return;
        const tone = audio.createOscillator();
        const volume = audio.createGain();
        tone.type = "square";
        tone.frequency.value = beep_freq_hz;
        volume.gain.value = beep_volume;
        tone.connect(volume).connect(audio.destination);
        tone.start();
        tone.stop(audio.currentTime + beep_duration_s);
    }

    async function keep_awake() {
        if (!game || !navigator.wakeLock || document.visibilityState !== "visible") return;
        try {
            wake_lock = await navigator.wakeLock.request("screen");
        } catch {
            wake_lock = null;  // refused (battery saving, a policy): the game plays on
        }
    }

    function let_sleep() {
        if (wake_lock) wake_lock.release().catch(() => {});
        wake_lock = null;
    }

    function modifiers_of(event) {
        return (event.ctrlKey ? modifier_ctrl : 0) | (event.altKey ? modifier_alt : 0) |
            (event.metaKey ? modifier_meta : 0) |
            (event.getModifierState("AltGraph") ? modifier_alt_graph : 0);
    }

    // Hands a key, named as KeyboardEvent.key names it, to the program, with the time its
    // event happened when it has one; returns what the program made of it (key_taken,
    // key_full_screen).
    function send_key(key, modifiers, event_time = null) {
        const characters = [...key];
        const character = characters.length === 1 ? key.codePointAt(0) : 0;
        const age = event_time === null ? -1 : Math.max(0, performance.now() - event_time);
        return game.ccall("web_key", "number", ["string", "number", "number", "number"],
            [character === 0 ? key : "", character, modifiers, age]);
    }

    function on_key(event) {
        if (!game || event.isComposing) return;
        wake_audio();
        const result = send_key(event.key, modifiers_of(event), event.timeStamp);
        if (result & key_taken) {
            event.preventDefault();
            show_key_effect();
        }
        if (result & key_full_screen) toggle_full_screen();
    }

    // The pad's buttons act as soon as they are touched, as a key does when pressed.
    function on_pad(event) {
        const button = event.target.closest("button[data-key]");
        if (!button) return;
        event.preventDefault();
        wake_audio();
        if (game && send_key(button.dataset.key, 0) & key_taken) show_key_effect();
    }

    // A touch screen gets the pad; it may have no keyboard at all.
    function offer_pad(event) {
        if (!pad.hidden || (event && event.pointerType !== "touch")) return;
        pad.hidden = false;
        show_focus_hint();
        lay_out();
    }

    // Hidden, the page tells the program, which then waits at its next look for a key instead
    // of polling, and stops its own passes and sound (a page that may sound is not slowed down
    // by the browser); shown again, everything goes on from where it was.
    function follow_visibility() {
        if (!game) return;
        game._web_set_hidden(document.hidden ? 1 : 0);
        if (document.hidden) {
            clearInterval(passes);
            clearInterval(texts_followed);
            passes = null;
            if (audio) audio.suspend().catch(() => {});
        } else if (passes === null) {
            passes = setInterval(() => {
                if (game) pass();
            }, pass_interval_ms);
            texts_followed = setInterval(follow_text, text_interval_ms);
            pass();
            if (audio) audio.resume().catch(() => {});
        }
    }

    function show_focus_hint() {
        if (game) say(document.hasFocus() || !pad.hidden ? "" : texts.click);
    }

    function started() {
        game = Module;
        lay_out();
        follow_visibility();
        show_focus_hint();
        keep_awake();
    }

    // Escape has ended the program: the picture goes and the page says so.
    function ended() {
        game = null;
        let_sleep();
        if (document.fullscreenElement) document.exitFullscreen().catch(() => {});
        stage.hidden = true;
        tools.hidden = true;
        screen_text.hidden = true;
        pad.hidden = true;
        say("");
        end.hidden = false;
        document.getElementById("again").focus();
    }

    // The service worker keeps the site's files for the page to open with no network.
    function keep_offline() {
        if (!window.isSecureContext || !navigator.serviceWorker) return;
        navigator.serviceWorker.register("service_worker.js").catch(() => {});
    }

    // A host that cannot send the isolation headers: the service worker adds them, and the page
    // loads again under it, once.
    async function isolate() {
        const tried = "dessin-isolation-tried";
        if (!window.isSecureContext || !navigator.serviceWorker || sessionStorage.getItem(tried)) {
            say(texts.no_isolation);
            return;
        }
        sessionStorage.setItem(tried, "1");
        try {
            await navigator.serviceWorker.register("service_worker.js");
            await navigator.serviceWorker.ready;
            window.location.reload();
        } catch {
            say(texts.no_isolation);
        }
    }

    function load_game() {
        sessionStorage.removeItem("dessin-isolation-tried");
        window.Module = {
            onRuntimeInitialized: started,
            onExit: ended,
            onAbort: () => {
                game = null;
                say(texts.failed);
            },
        };
        const script = document.createElement("script");
        script.src = "dessin.js";
        document.body.appendChild(script);
    }

    window.addEventListener("keydown", on_key);
    window.addEventListener("pointerdown", wake_audio);
    window.addEventListener("pointerdown", offer_pad);
    pad.addEventListener("pointerdown", on_pad);
    pad.addEventListener("click", (event) => event.preventDefault());
    window.addEventListener("focus", show_focus_hint);
    window.addEventListener("blur", show_focus_hint);
    window.addEventListener("resize", lay_out);
    const placer = new ResizeObserver(place_on_device_pixels);
    for (const element of [stage, message, tools, pad]) placer.observe(element);
    document.addEventListener("fullscreenchange", on_full_screen_change);
    document.addEventListener("visibilitychange", follow_visibility);
    document.addEventListener("visibilitychange", keep_awake);
    canvas.addEventListener("pointerdown", () => canvas.focus());
    // A page cannot refuse to close; once something is drawn it asks the browser to confirm.
    window.addEventListener("beforeunload", (event) => {
        if (!game || !drawing_kept()) return;
        event.preventDefault();
        event.returnValue = "";
    });
    document.getElementById("again").addEventListener("click", () => window.location.reload());
    // Saving takes neither a key from the game nor the keyboard: the picture keeps the focus.
    for (const button of document.querySelectorAll("button.save")) {
        button.addEventListener("mousedown", (event) => event.preventDefault());
        button.addEventListener("click", () => {
            save_picture();
            canvas.focus();
        });
    }

    if (window.matchMedia("(pointer: coarse)").matches) offer_pad(null);
    lay_out();
    canvas.focus();
    say(texts.loading);
    if (window.crossOriginIsolated) {
        load_game();
        keep_offline();
    } else {
        isolate();
    }
})();
