// The picture handed from the program's thread to the backend's: the program publishes a copy
// of its cells at the end of each operation, the backend takes the latest one published and
// draws the rows that changed. Three copies are exchanged through one atomic word, so neither
// side ever waits for the other, and a copy taken always holds the picture as one operation left
// it.
#pragma once

#include <array>
#include <atomic>
#include <cstdint>

#include "screen/model/text_screen.h"

namespace screen {

// What the backend takes with the picture: as TextScreen gives them, as of the same operation.
struct PictureState {
    int background = 0;
    CellPosition focus;
    friend bool operator==(const PictureState&, const PictureState&) = default;
};

class PictureHandover {
public:
    // For the program's thread, at the end of an operation: takes the text screen's changed
    // rows and, when anything the backend takes has changed, publishes its cells as they are.
    void publish(TextScreen& text);

    // For the backend's thread: draws into `shown` the text rows of the latest published
    // picture that changed since the previous call drew them, and returns their pixel rows with
    // that picture's state. `shown` must be the same picture from call to call.
    DirtyRows take_into(TextScreen::Picture& shown, PictureState& state);

private:
    struct Copy {
        TextScreen::Cells cells{};
        // For each text row, the number of the publication that last changed it.
        std::array<std::uint64_t, text_rows> row_versions{};
        PictureState state;
    };
    static constexpr std::uint32_t index_mask = 3;
    // Set in the exchanged word while the copy it names has not been taken yet.
    static constexpr std::uint32_t unread = 4;

    std::array<Copy, 3> copies_;
    // The copy last published; the other two are the program's and the backend's own.
    std::atomic<std::uint32_t> latest_{1};

    // The program's side.
    int writing_ = 0;
    std::uint64_t publications_ = 0;
    std::array<std::uint64_t, text_rows> row_versions_{};
    // For each copy, the text rows [first, last) changed since the program last wrote it.
    std::array<DirtyRows, 3> stale_rows_{};
    PictureState published_state_;

    // The backend's side.
    int reading_ = 2;
    std::array<std::uint64_t, text_rows> shown_versions_{};
};

}  // namespace screen
