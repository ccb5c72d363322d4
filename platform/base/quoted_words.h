#pragma once
// The one way a command line is cut into words and put back together: typed lines, macro files, journal
// lines and lines sent by automation clients all go through these two functions, so whatever the writer
// quotes reads back as the same words.
//
// Words are separated by blanks and tabs. A word that starts with a double quote runs to the next quote
// not followed by another one; "" inside it stands for one quote, and blanks and tabs inside it belong to
// the word. A quote inside an unquoted word is an ordinary character. A quoted run left open at the end
// of the line ends there.

#include <string>
#include <string_view>
#include <vector>

namespace platform {

// Cuts `line` into `words`, reusing the strings `words` already holds (one vector often carries line
// after line). Returns the number of words. `quoted`, when given, receives one flag a word: 1 for a
// word that was written in quotes.
size_t SplitQuotedWords(std::string_view line, std::vector<std::string>* words, std::vector<unsigned char>* quoted = nullptr);
std::vector<std::string> SplitQuotedWords(std::string_view line);

// True when `word` must be quoted to read back as one word: empty, or holding a blank, a tab or a quote.
bool NeedsQuotedWord(std::string_view word);
// Appends `word` to `line` as SplitQuotedWords reads it back, quoted only when needed.
void AppendQuotedWord(std::string* line, std::string_view word);

}  // namespace platform
