/*
 * Cuts a line into words and writes words back under the same quoting rules, so a word added by
 * AppendQuotedWord comes back unchanged from SplitQuotedWords. The writer adds no separator: the
 * caller puts a blank between words.
 */
#include "platform/base/quoted_words.h"

namespace platform {

namespace {

bool IsBlank(char c) { return c == ' ' || c == '\t'; }

// Reads the word starting at `i` (not a blank) into `out` and returns the position after it.
size_t ReadWord(std::string_view line, size_t i, std::string* out) {
  out->clear();
  if (line[i] != '"') {
    size_t start = i;
    while (i < line.size() && !IsBlank(line[i])) ++i;
    out->assign(line.substr(start, i - start));
    return i;
  }
  // Starts after the opening quote. The text "a ""b""" in its outer quotes reads as a "b", since
  // each doubled quote gives one.
  for (++i; i < line.size(); ++i) {
    if (line[i] != '"') {
      *out += line[i];
    } else if (i + 1 < line.size() && line[i + 1] == '"') {
      *out += '"';
      ++i;
    } else {
      // A word may follow directly: "a"b gives the two words a and b.
      return i + 1;
    }
  }
  return i;
}

}  // namespace

size_t SplitQuotedWords(std::string_view line, std::vector<std::string>* words, std::vector<unsigned char>* quoted) {
  size_t count = 0;
  if (quoted) quoted->clear();
  size_t i = 0;
  for (;;) {
    while (i < line.size() && IsBlank(line[i])) ++i;
    if (i >= line.size()) break;
    // Strings left from an earlier line are overwritten, so the vector grows only past its old
    // size.
    if (count == words->size()) words->emplace_back();
    if (quoted) quoted->push_back(line[i] == '"' ? 1 : 0);
    i = ReadWord(line, i, &(*words)[count++]);
  }
  // Drops words left over from a longer earlier line.
  words->resize(count);
  return count;
}

std::vector<std::string> SplitQuotedWords(std::string_view line) {
  std::vector<std::string> words;
  SplitQuotedWords(line, &words);
  return words;
}

bool NeedsQuotedWord(std::string_view word) { return word.empty() || word.find_first_of(" \t\"") != std::string_view::npos; }

void AppendQuotedWord(std::string* line, std::string_view word) {
  if (!NeedsQuotedWord(word)) {
    *line += word;
    return;
  }
  *line += '"';
  for (char ch : word) {
    if (ch == '"') *line += '"';
    *line += ch;
  }
  *line += '"';
}

}  // namespace platform
