// Reading the trace of keys a game writes when it ends, where DESSIN_KEY_TRACE names a file: one
// line per key, each stage's time in nanoseconds of the monotonic clock, or "-" where the stage
// was not noted.
#pragma once

#include <cstdint>
#include <filesystem>
#include <fstream>
#include <initializer_list>
#include <optional>
#include <sstream>
#include <string>
#include <vector>

#include "screen/key_trace.h"

namespace e2e {

using KeyTraceEntry = std::vector<std::optional<std::int64_t>>;

inline std::vector<KeyTraceEntry> read_key_trace(const std::filesystem::path& file) {
    std::vector<KeyTraceEntry> entries;
    std::ifstream in(file);
    std::string line;
    while (std::getline(in, line)) {
        std::istringstream words(line);
        KeyTraceEntry entry;
        std::string word;
        while (words >> word) {
            entry.push_back(word == "-" ? std::nullopt : std::optional{std::stoll(word)});
        }
        entries.push_back(entry);
    }
    return entries;
}

// What is wrong with a key's trace: a stage of `required` missing, or a stage noted earlier than
// the one noted before it; empty when nothing is.
inline std::string key_trace_fault(const KeyTraceEntry& entry,
                                   std::initializer_list<screen::KeyStage> required) {
    if (entry.size() != screen::key_stage_count) {
        return "a line of " + std::to_string(entry.size()) + " stages";
    }
    for (const screen::KeyStage stage : required) {
        if (!entry[static_cast<std::size_t>(stage)]) {
            return std::string("no ") + screen::key_stage_name(stage);
        }
    }
    std::optional<std::int64_t> before;
    std::size_t before_index = 0;
    for (std::size_t i = 0; i < entry.size(); ++i) {
        if (!entry[i]) continue;
        if (before && *entry[i] < *before) {
            return std::string(screen::key_stage_name(static_cast<screen::KeyStage>(i))) + " " +
                   std::to_string(*before - *entry[i]) + " ns before " +
                   screen::key_stage_name(static_cast<screen::KeyStage>(before_index));
        }
        before = entry[i];
        before_index = i;
    }
    return "";
}

}  // namespace e2e
