/*
 * Passes the screen's cells from the program's thread to the showing thread through copies swapped
 * by one atomic word: publish writes only stale rows into the copy it owns, exchanges it into
 * latest_ with the unread bit, and takes back the index that was there; take_into swaps the latest
 * unread copy for its own and redraws only rows whose version differs from what it showed. Row
 * versions count publications, so a row is redrawn even when several publications came between.
 */
#include "screen/picture_handover.h"

#include <algorithm>

namespace screen {

namespace {

DirtyRows joined(DirtyRows a, DirtyRows b) {
    if (a.empty()) return b;
    if (b.empty()) return a;
    return {std::min(a.first, b.first), std::max(a.last, b.last)};
}

// The text rows [first, last), counted from 0, that hold the pixel rows.
DirtyRows text_rows_of(DirtyRows pixel_rows) {
    if (pixel_rows.empty()) return {};
    // Rounds outward: pixel rows [20, 30) give text rows [1, 3).
    return {pixel_rows.first / cell_height, (pixel_rows.last + cell_height - 1) / cell_height};
}

}  // namespace

void PictureHandover::publish(TextScreen& text) {
    const DirtyRows changed = text_rows_of(text.take_dirty());
    const PictureState state{text.background(), text.focus()};
    // With no changed row and the same background and focus nothing is published, and the reader
    // keeps its copy.
    if (changed.empty() && state == published_state_) return;
    ++publications_;
    for (int row = changed.first; row < changed.last; ++row) row_versions_[row] = publications_;
    // Every copy owes the changed rows; a copy's stale range is cleared only when that copy is
    // written.
    for (auto& stale : stale_rows_) stale = joined(stale, changed);

    // Only the rows changed since this copy was last written are copied into it.
    Copy& copy = copies_[writing_];
    DirtyRows& stale = stale_rows_[writing_];
    if (!stale.empty()) {
        std::copy(text.cells().begin() + stale.first * text_columns,
                  text.cells().begin() + stale.last * text_columns,
                  copy.cells.begin() + stale.first * text_columns);
        std::copy(row_versions_.begin() + stale.first, row_versions_.begin() + stale.last,
                  copy.row_versions.begin() + stale.first);
        stale = {};
    }
    copy.state = state;
    published_state_ = state;
    const std::uint32_t previous =
        latest_.exchange(static_cast<std::uint32_t>(writing_) | unread, std::memory_order_acq_rel);
    // The index that was in latest_ becomes the next copy to write.
    writing_ = static_cast<int>(previous & index_mask);
}

DirtyRows PictureHandover::take_into(TextScreen::Picture& shown, PictureState& state) {
    if ((latest_.load(std::memory_order_relaxed) & unread) != 0) {
        const std::uint32_t latest =
            latest_.exchange(static_cast<std::uint32_t>(reading_), std::memory_order_acq_rel);
        reading_ = static_cast<int>(latest & index_mask);
    }
    const Copy& copy = copies_[reading_];
    DirtyRows drawn{};
    for (int row = 0; row < text_rows; ++row) {
        if (copy.row_versions[row] == shown_versions_[row]) continue;
        shown_versions_[row] = copy.row_versions[row];
        draw_text_row(shown, row + 1, copy.cells.data() + row * text_columns);
        drawn = joined(drawn, {row * cell_height, (row + 1) * cell_height});
    }
    state = copy.state;
    return drawn;
}

}  // namespace screen
