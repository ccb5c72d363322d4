/*
 * Shows how the rule language's own tokenizer splits each deck line and what every further word
 * could be read as. Lines are handled in order against the current rule state, so the caller must
 * have set that up, and a constant has a value only from its defining line on.
 */
#include "engine/rules/tests/rule_dump_format.h"

#include <sstream>

#include "engine/rules/rule_keywords.h"
#include "engine/rules/rule_tokenizer.h"
#include "platform/base/text.h"

namespace engine::testing {

namespace {

constexpr size_t kMaxStatementLine = 511;

// The reading of one word: what the statement parsers could take it as.
std::string WordReading(const std::string& word) {
  int32_t integer = 0;
  double real = 0;
  // The order decides the answer when a word fits several readings: integer first, then real, then
  // name.
  if (ParseIntegerText(word, integer)) return platform::StrFormat("integer %d", integer);
  if (ParseRealText(word, real)) return "real " + platform::FormatDouble(real);
  const char* cursor = word.c_str();
  std::string name;
  // The name must cover the whole word; one that matches only its front gives "none".
  if (ReadNameToken(cursor, name) && name == word) return "name";
  return "none";
}

// "$ NAME = value", as the constant statement reads it.
void DefineLineConstant(const char* cursor) {
  std::string name;
  double value = 0;
  if (!ReadToken(cursor, name) || !ExpectKeyword(cursor, "=")) return;
  if (ReadConstantValue(cursor, value, true)) DefineConstant(name, value);
}

std::string ReadableLine(std::string line) {
  // Cut before anything is read, so a line of 600 characters is listed from its first 511.
  if (line.size() > kMaxStatementLine) line.resize(kMaxStatementLine);
  return platform::ToUpperAscii(line);
}

}  // namespace

std::string DumpDeckWords(const std::string& deck_text) {
  std::istringstream in(deck_text);
  std::string raw;
  std::string out;
  int number = 0;
  while (std::getline(in, raw)) {
    ++number;
    while (!raw.empty() && (raw.back() == '\r' || raw.back() == '\n')) raw.pop_back();
    std::string line = ReadableLine(raw);
    const char* cursor = line.c_str();
    std::string word;
    StatementCode code = -1;
    out += platform::StrFormat("%d:", number);
    if (LookupStatementKeyword(cursor, word, code)) {
      out += platform::StrFormat(" code %d", code);
      if (code == kEmptyLineCode || code == kCommentLineCode) {
        out += "\n";
        continue;
      }
      // The cursor is passed by value, so the loop below still lists the words of the definition.
      if (code == 128) DefineLineConstant(cursor);
    } else {
      out += " unknown";
    }
    out += " " + word;
    for (;;) {
      if (!ReadToken(cursor, word)) {
        // Reading stopped either before the end of the line or just past a ';' that closes it;
        // both are shown as a comment. The comparison with the line start protects cursor[-1].
        if (*cursor != '\0' || (cursor > line.c_str() && cursor[-1] == ';')) out += " | ; comment";
        break;
      }
      // The word after "$" is consumed here as the constant's name, so it gets no reading of its
      // own.
      if (word == "$") {
        std::string name;
        ReadWord(cursor, name);
        double value = 0;
        out += " | $ " + name + " constant ";
        out += LookupConstant(name, value) ? platform::FormatDouble(value) : std::string("none");
        continue;
      }
      out += " | " + word + " " + WordReading(word);
    }
    out += "\n";
  }
  return out;
}

}  // namespace engine::testing
