// Runs the whole program on a thread of its own with a headless screen: keys go straight into
// the facility's queue, the picture is read from the model, and end_program ends the thread
// (with its status recorded) instead of the process. The drawing loop's reads of the keyboard
// and the line read's looks for a key are counted, so that a test knows when a key was handled.
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <thread>

#include "drawing/drawing_board.h"
#include "screen/model/text_screen.h"

// The program's own variables and its picture at one moment.
struct ProgramState {
    TextScreen screen;
    std::array<std::array<std::int32_t, board_columns + 1>, board_rows + 1> board;
    Pencil pencil;
};

class HeadlessProgram {
public:
    enum class StartAt {
        drawing_board,  // past both information screens, the drawing loop polling
        notice_prompt,  // the notice shown and its prompt being read
    };

    // Starts the program and waits until it has come as far as `start_at`: by default it
    // closes both information screens with Return and waits until the drawing loop polls.
    explicit HeadlessProgram(StartAt start_at = StartAt::drawing_board);
    // Ends a program still running: Return at any prompt, then Escape on the board.
    ~HeadlessProgram();

    // Queues a key while the program polls, and waits until it has handled it and drawn again.
    void press(const std::string& key);
    // Queues several keys at once, as a user typing faster than the program reads.
    void queue_keys_at_once(const std::initializer_list<std::string>& keys);
    // Waits until the program has read the keyboard `reads` more times.
    void wait_for_reads(std::uint64_t reads);

    // Queues a key while a prompt is read, and waits until the line read has acted on it:
    // drawn the entry again, beeped, or ended.
    void type(const std::string& key);
    // Waits until the drawing loop polls the keyboard.
    void wait_for_board();
    bool has_ended() const;

    // Holds the program at its next look for a key, as the page's backend does while the page is
    // hidden, and returns once it is held there; let_go lets it go on.
    void hold_at_key_looks();
    void let_go();

    // The status passed to end_program, once the program has ended.
    std::optional<int> wait_for_end();

    // A copy of the picture and text position, taken between two screen operations.
    TextScreen screen() const;
    // The picture with the board and the pencil, taken while the program waits for the
    // facility's lock, so that it cannot change its variables during the copy.
    ProgramState state() const;
    int beeps() const;

private:
    std::thread thread_;
};

// A stable colour of the cell: every pixel of it, or -1 when its pixels differ.
int cell_colour(const TextScreen& screen, int row, int column);
