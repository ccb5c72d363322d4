/*
 * Runs the grammar over a text, with a parse state that joins the scanner, the tables to fill and
 * the texts behind the semantic values. Store and Join hand out indexes into one list of views.
 * Success is judged by the tables' error mark, cleared before the grammar starts.
 */
#include "translators/technology/cadence_parse.h"

#include <new>

#include "platform/base/files.h"

namespace translators::technology {

int CadenceParseState::Store(std::string_view text) {
  int* cached = text.size() == 1 ? &single[static_cast<unsigned char>(text[0])] : nullptr;
  if (cached && *cached >= 0) return *cached;
  try {
    strings.emplace_back(text);
  } catch (const std::bad_alloc&) {
    tables->ReportNoMemory();
    return -1;
  }
  // Cached only once the text is stored, so a failed attempt leaves the slot at -1 and can be
  // repeated.
  if (cached) *cached = int(strings.size() - 1);
  return int(strings.size() - 1);
}

int CadenceParseState::Join(int first, int second) {
  try {
    std::string text(strings[size_t(first)]);
    text += strings[size_t(second)];
    // A deque doesn't move its elements on push_back, so views of earlier joined texts stay valid.
    joined.push_back(std::move(text));
    strings.push_back(joined.back());
  } catch (const std::bad_alloc&) {
    tables->ReportNoMemory();
    return -1;
  }
  return int(strings.size() - 1);
}

void CadenceParseState::ReportSyntaxError(std::string_view text) {
  tables->ReportSyntaxError(text, current_word, scanner.Line());
}

bool ParseCadenceText(std::string_view text, CCadenceTables& tables) {
  tables.ClearErrorMark();
  CadenceParseState state(text, &tables);
  RunCadenceGrammar(&state);
  return !tables.ErrorMark();
}

bool ParseCadenceFile(const std::string& path, CCadenceTables& tables) {
  std::string text;
  if (!platform::ReadWholeFile(path, &text)) return false;
  return ParseCadenceText(text, tables);
}

}  // namespace translators::technology
