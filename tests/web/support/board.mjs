// What the board must show after each key, kept by the tests as the player sees it: the colour
// of every painted cell and where the pencil stands, down or up, in which colour.
import { black, columns, rows, white } from "./game_page.mjs";

export const colour_keys = [
    ["n", 0], ["b", 9], ["v", 10], ["c", 11], ["r", 12], ["m", 13], ["j", 14], ["w", 15],
];

const moves = {
    ArrowUp: [-1, 0],
    ArrowDown: [1, 0],
    ArrowLeft: [0, -1],
    ArrowRight: [0, 1],
};

export class Board {
    constructor() {
        this.cells = new Map();
        this.pencil = { row: 12, column: 40, down: true, colour: white };
        this.paint();
    }
    paint() {
        const { row, column, down, colour } = this.pencil;
        if (!down) return;
        if (colour === black) {
            this.cells.delete(`${row},${column}`);
        } else {
            this.cells.set(`${row},${column}`, colour);
        }
    }
    // The key's effect, for the keys the board acts on.
    press(key) {
        const colour = colour_keys.find(([letter]) => letter === key.toLowerCase());
        if (key in moves) {
            const [down, right] = moves[key];
            this.pencil.row = Math.min(rows, Math.max(1, this.pencil.row + down));
            this.pencil.column = Math.min(columns, Math.max(1, this.pencil.column + right));
        } else if (key === " ") {
            this.pencil.down = !this.pencil.down;
        } else if (key === "Delete") {
            this.cells.clear();
        } else if (colour) {
            this.pencil.colour = colour[1];
        } else {
            throw new Error(`the board does not act on ${key}`);
        }
        this.paint();
    }
    shown_by(picture) {
        return picture.shows_cells(this.cells, [this.pencil.row, this.pencil.column]);
    }
}
