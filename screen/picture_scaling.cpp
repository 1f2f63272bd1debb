#include "screen/picture_scaling.h"

#include <algorithm>
#include <cmath>
#include <cstring>

namespace screen {

namespace {

// The fraction nearest to value with that denominator, at least 1.
DisplayScale nearest(double value, int denominator) {
    if (!std::isfinite(value) || value <= 1.0) return {};
    const double capped = std::min(value, 64.0);
    return reduced(static_cast<int>(std::lround(capped * denominator)), denominator);
}

// Blends two pixels byte by byte: share 256ths of b, the rest of a. Two bytes at a time, each in
// a 16-bit lane wide enough for the product.
std::uint32_t blend(std::uint32_t a, std::uint32_t b, int share) {
    const auto s = static_cast<std::uint32_t>(share);
    const std::uint32_t rest = 256 - s;
    const std::uint32_t even =
        (((a & 0x00FF00FFu) * rest + (b & 0x00FF00FFu) * s) >> 8) & 0x00FF00FFu;
    const std::uint32_t odd =
        (((a >> 8) & 0x00FF00FFu) * rest + ((b >> 8) & 0x00FF00FFu) * s) & 0xFF00FF00u;
    return even | odd;
}

}  // namespace

DisplayScale scale_of_xft_dpi(double dpi) {
    return nearest(dpi / 96.0, 4);
}

DisplayScale scale_of_pixel_ratio(double ratio) {
    return nearest(ratio, 1000);
}

std::vector<PictureScaler::Span> PictureScaler::spans(int device, int picture) {
    // Device pixel d covers [d, d + 1) * picture / device of the picture, at most one picture
    // pixel wide, so it reaches two picture pixels at most.
    std::vector<Span> spans(static_cast<std::size_t>(device));
    for (int d = 0; d < device; ++d) {
        const long long start = static_cast<long long>(d) * picture;
        const long long end = start + picture;
        const int first = static_cast<int>(start / device);
        const long long edge = static_cast<long long>(first + 1) * device;
        // What lies past the edge, in device pixels: (end - edge) / picture, in 256ths.
        int share = 0;
        if (end > edge) share = static_cast<int>(((end - edge) * 256 + picture / 2) / picture);
        if (share >= 256) {
            spans[static_cast<std::size_t>(d)] = {first + 1, 0};
        } else {
            spans[static_cast<std::size_t>(d)] = {first, share};
        }
    }
    return spans;
}

PictureScaler::PictureScaler(PixelSize size)
    : size_{std::max(size.width, screen_width), std::max(size.height, screen_height)},
      columns_(spans(size_.width, screen_width)),
      rows_(spans(size_.height, screen_height)),
      row_pixels_(screen_width) {
    if (size_.width % screen_width == 0 && size_.height % screen_height == 0 &&
        size_.width / screen_width == size_.height / screen_height) {
        whole_ = size_.width / screen_width;
    } else {
        scaled_rows_.resize(static_cast<std::size_t>(size_.width) * screen_height);
    }
}

DirtyRows PictureScaler::device_rows(DirtyRows rows) const {
    if (rows.empty()) return {};
    // The first device row that reaches the first picture row, and the one after the last that
    // reaches the last: spans are in picture order.
    const auto reaches_first = [&](const Span& s) {
        return s.first + (s.next_share > 0 ? 1 : 0) < rows.first;
    };
    const auto before_end = [&](const Span& s) { return s.first < rows.last; };
    const auto begin = std::partition_point(rows_.begin(), rows_.end(), reaches_first);
    const auto end = std::partition_point(begin, rows_.end(), before_end);
    return {static_cast<int>(begin - rows_.begin()), static_cast<int>(end - rows_.begin())};
}

void PictureScaler::scale_row(const std::uint8_t* numbers, const PixelColours& colours,
                              std::uint32_t* out) {
    colour_pixels(numbers, screen_width, colours, row_pixels_.data());
    const std::uint32_t* row = row_pixels_.data();
    if (whole_ == 2) {
        // The usual whole factor, in a loop the compiler widens.
        for (int x = 0; x < screen_width; ++x) out[2 * x] = out[2 * x + 1] = row[x];
        return;
    }
    if (whole_ > 0) {
        for (int x = 0; x < screen_width; ++x) std::fill_n(out + x * whole_, whole_, row[x]);
        return;
    }
    for (std::size_t x = 0; x < columns_.size(); ++x) {
        const Span span = columns_[x];
        out[x] = span.next_share == 0
                     ? row[span.first]
                     : blend(row[span.first], row[span.first + 1], span.next_share);
    }
}

DirtyRows PictureScaler::draw(const TextScreen::Picture& picture, DirtyRows rows,
                              const PixelColours& colours, std::uint8_t* out,
                              std::ptrdiff_t pitch) {
    const DirtyRows device = device_rows(rows);
    if (device.empty()) return device;
    const auto width = static_cast<std::size_t>(size_.width);
    const auto row_at = [&](int y) { return reinterpret_cast<std::uint32_t*>(out + y * pitch); };
    if (whole_ > 0) {
        // Each picture row scaled across once, straight into its first device row, and copied
        // into the others.
        for (int y = device.first; y < device.last; ++y) {
            if (y == device.first || y % whole_ == 0) {
                scale_row(picture.data() + static_cast<std::size_t>(y / whole_) * screen_width,
                          colours, row_at(y));
            } else {
                std::memcpy(row_at(y), row_at(y - 1), width * sizeof(std::uint32_t));
            }
        }
        return device;
    }
    // Every picture row the device rows reach, the neighbours they blend with included.
    const Span& last = rows_[static_cast<std::size_t>(device.last - 1)];
    const int first_needed = rows_[static_cast<std::size_t>(device.first)].first;
    const int last_needed = last.first + (last.next_share > 0 ? 1 : 0);
    for (int r = first_needed; r <= last_needed; ++r) {
        scale_row(picture.data() + static_cast<std::size_t>(r) * screen_width, colours,
                  scaled_rows_.data() + static_cast<std::size_t>(r) * width);
    }
    for (int y = device.first; y < device.last; ++y) {
        const Span span = rows_[static_cast<std::size_t>(y)];
        std::uint32_t* to = row_at(y);
        const std::uint32_t* a = scaled_rows_.data() + static_cast<std::size_t>(span.first) * width;
        if (span.next_share == 0) {
            std::memcpy(to, a, width * sizeof(std::uint32_t));
            continue;
        }
        const std::uint32_t* b = a + width;
        for (std::size_t x = 0; x < width; ++x) to[x] = blend(a[x], b[x], span.next_share);
    }
    return device;
}

}  // namespace screen
