#pragma once
// The listings of the rule_dump test driver, shared with the golden tests.

#include <string>

namespace engine::testing {

// Per line of the deck text: the statement code (or "unknown") and every further word with its reading.
// Constant statements ("$ NAME = value") define their constant, so later "$" words show its value.
std::string DumpDeckWords(const std::string& deck_text);

}  // namespace engine::testing
