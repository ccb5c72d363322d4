#pragma once
// The rule file reader: reads one deck statement by statement into the parse lists and settings, writes
// the rule report "DRC.REP" and the output cell list, and hands a clean deck to the step generator. Every
// error is listed under its statement and the deck then fails, before anything runs.

#include <cstdint>
#include <string>

#include "engine/rules/rule_keywords.h"

namespace platform {
class CLineReader;
}

namespace engine {

// Blocks of a deck.
enum RuleBlock : int {
  kNoBlock = 0,
  kDescriptionBlock = 1,
  kInputLayerBlock = 2,
  kOperationBlock = 4,
};

// The longest statement line; longer statement lines are refused whole (comment lines may be longer).
constexpr size_t kMaxStatementLine = 511;

// One statement as its parser sees it: the upper-cased line and, at the same offsets, the line as
// written (file names keep their case).
struct RuleStatement {
  const char* cursor = nullptr;    // in `line`, behind the statement word
  const char* line = nullptr;      // upper-cased, NUL-terminated
  const char* original = nullptr;  // as read, same length
  std::string word;
  StatementCode code = 0;
  int block = kNoBlock;
  int64_t line_number = 0;

  // The text of the original line from `from` (a position in `line`) to `to`.
  std::string OriginalText(const char* from, const char* to) const {
    return std::string(original + (from - line), original + (to - line));
  }
};

// True when the deck was read without error (and the step generator ran).
bool ParseRuleFile();
// Start values of every list and setting of a deck.
bool ResetRuleParser();
bool ParseRuleStatements(platform::CLineReader& reader);
// False, after the block message unless quiet, when `current` is not `required`; sets the deck error flag.
bool CheckStatementBlock(int required, int current, const char* word, bool quiet);
// A table word without a parser: the ignored Dracula words warn (true), the others are unknown (false).
bool HandleUnsupportedStatement(const char* word, StatementCode code);
// The Dracula words the reader ignores with a warning.
bool IsIgnoredDraculaWord(const std::string& word);

}  // namespace engine
