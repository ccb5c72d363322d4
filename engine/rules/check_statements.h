#pragma once
// Check-option letters: reading an option text against an allowed set, rendering a set as text, and the
// per-statement check with the Dracula extra letters. The check statements themselves are parsed by
// ParseCheckStatement (statement_parsers.h).

#include <cstdint>
#include <string>

namespace engine {

// The bits of the allowed letters of `text`; false when any character is not an allowed letter (reading
// goes on). C N P R T U V followed by an apostrophe are the primed letters.
bool ParseCheckOptionLetters(const char* text, uint32_t allowed, uint32_t& bits);
// The letters of the bits in the order A B C C' D F E G H I L N N' O P P' R R' S T T' U U' V V' W X Y Z'.
std::string CheckOptionLettersToText(uint32_t bits);
// Reads `text` with `allowed`; in the Dracula dialect the `extra` letters are accepted with a warning and
// dropped. An error otherwise.
bool CheckStatementOptions(uint32_t allowed, uint32_t extra, const char* word, const char* text, uint32_t& bits);

// Range-kind rules of the measuring statements; each reports its own error.
bool RejectSelectRangeKinds(int16_t relation, const std::string& word);
bool CheckSpacingRangeKind(int16_t relation, const std::string& word, uint32_t option_bits);
bool CheckLengthOptionRangeKind(int16_t relation, uint32_t option_bits);

}  // namespace engine
