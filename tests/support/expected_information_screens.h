// The notice and the instructions as they must appear, written out from their row tables:
// code page 437 rows from row 1, ending with the prompt and what was typed after it.
#pragma once

#include <string>
#include <vector>

inline constexpr int notice_prompt_row = 22;
inline constexpr int instructions_prompt_row = 20;
inline constexpr int column_after_prompt = 32;

std::vector<std::string> expected_notice(const std::string& entry = "");
std::vector<std::string> expected_instructions(const std::string& entry = "");
