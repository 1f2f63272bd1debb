// Runs the whole program on a thread of its own with a headless screen: keys go straight into
// the facility's queue, the picture is read from the model, and end_program ends the thread
// (with its status recorded) instead of the process.
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <thread>

#include "screen/text_screen.h"

class HeadlessProgram {
public:
    // Starts the program and waits until it polls the keyboard.
    HeadlessProgram();
    // Ends a program still running with Escape.
    ~HeadlessProgram();

    // Queues a key while the program polls, and waits until it has handled it and drawn again.
    void press(const std::string& key);
    // Queues several keys at once, as a user typing faster than the program reads.
    void queue_keys_at_once(const std::initializer_list<std::string>& keys);
    // Waits until the program has read the keyboard `reads` more times.
    void wait_for_reads(std::uint64_t reads);

    // The status passed to end_program, once the program has ended.
    std::optional<int> wait_for_end();

    // A copy of the picture and text position, taken between two screen operations.
    TextScreen screen() const;
    int beeps() const;

private:
    std::thread thread_;
};

// A stable colour of the cell: every pixel of it, or -1 when its pixels differ.
int cell_colour(const TextScreen& screen, int row, int column);
