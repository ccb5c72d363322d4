#pragma once
// The keyword tables of the rule language (both dialects) and the classification of a statement line by
// its first word into a StatementCode.

#include <cstdint>
#include <span>
#include <string>
#include <string_view>

namespace engine {

// 0 empty line, 1 comment, 20-23 and 507 block words, 101-311 description keywords (128 is "$"),
// 401-419 layer-block keywords, 501-600 operation keywords.
using StatementCode = int16_t;

constexpr StatementCode kEmptyLineCode = 0;
constexpr StatementCode kCommentLineCode = 1;
// OVERLAP has its own code only in the Dracula dialect; elsewhere it is INT.
constexpr StatementCode kOverlapDraculaCode = 565;
constexpr StatementCode kIntCode = 546;

struct KeywordEntry {
  const char* word;
  StatementCode code;
};

// The four tables, in the order of their definition (aliases next to their main word).
std::span<const KeywordEntry> BlockKeywords();
std::span<const KeywordEntry> DescriptionKeywords();
std::span<const KeywordEntry> LayerBlockKeywords();
std::span<const KeywordEntry> OperationKeywords();

// Exact, case-sensitive lookup of one word in one table; `code` is written only on success. OVERLAP
// follows the current dialect.
bool LookupBlockKeyword(std::string_view word, StatementCode& code);
bool LookupDescriptionKeyword(std::string_view word, StatementCode& code);
bool LookupLayerBlockKeyword(std::string_view word, StatementCode& code);
bool LookupOperationKeyword(std::string_view word, StatementCode& code);

// Classifies a statement line: code 0 at the end of the line, 1 when the cursor (after blanks) is on ";";
// otherwise reads the first word into `word` and looks it up in the block, description, layer-block and
// operation tables, first match winning (so ATTACH is always 401). False when no table holds the word,
// which then stays in `word` for the caller's report.
bool LookupStatementKeyword(const char*& cursor, std::string& word, StatementCode& code);

}  // namespace engine
