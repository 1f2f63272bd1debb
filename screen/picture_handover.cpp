#include "screen/picture_handover.h"

#include <algorithm>
#include <cstddef>

namespace screen {

namespace {

DirtyRows joined(DirtyRows a, DirtyRows b) {
    if (a.empty()) return b;
    if (b.empty()) return a;
    return {std::min(a.first, b.first), std::max(a.last, b.last)};
}

void copy_rows(const TextScreen::Picture& from, TextScreen::Picture& to, int first, int last) {
    const auto offset = static_cast<std::size_t>(first) * screen_width;
    const auto length = static_cast<std::size_t>(last - first) * screen_width;
    std::copy_n(from.begin() + offset, length, to.begin() + offset);
}

}  // namespace

void PictureHandover::publish(TextScreen& text) {
    const DirtyRows changed = text.take_dirty();
    const PictureState state{text.background(), text.focus()};
    if (changed.empty() && state == published_state_) return;
    ++publications_;
    for (int row = changed.first; row < changed.last; ++row) row_versions_[row] = publications_;
    for (auto& stale : stale_rows_) stale = joined(stale, changed);

    // Only the rows changed since this copy was last written are copied into it.
    Copy& copy = copies_[writing_];
    DirtyRows& stale = stale_rows_[writing_];
    if (!stale.empty()) {
        copy_rows(text.picture(), copy.picture, stale.first, stale.last);
        std::copy(row_versions_.begin() + stale.first, row_versions_.begin() + stale.last,
                  copy.row_versions.begin() + stale.first);
        stale = {};
    }
    copy.state = state;
    published_state_ = state;
    const std::uint32_t previous =
        latest_.exchange(static_cast<std::uint32_t>(writing_) | unread, std::memory_order_acq_rel);
    writing_ = static_cast<int>(previous & index_mask);
}

DirtyRows PictureHandover::take_into(TextScreen::Picture& shown, PictureState& state) {
    if ((latest_.load(std::memory_order_relaxed) & unread) != 0) {
        const std::uint32_t latest =
            latest_.exchange(static_cast<std::uint32_t>(reading_), std::memory_order_acq_rel);
        reading_ = static_cast<int>(latest & index_mask);
    }
    const Copy& copy = copies_[reading_];
    DirtyRows taken{};
    for (int row = 0; row < screen_height; ++row) {
        if (copy.row_versions[row] == shown_versions_[row]) continue;
        shown_versions_[row] = copy.row_versions[row];
        copy_rows(copy.picture, shown, row, row + 1);
        taken = joined(taken, {row, row + 1});
    }
    state = copy.state;
    return taken;
}

}  // namespace screen
