/*
 * A greedy scan: a star first takes nothing, and a mismatch goes back to the last star and gives
 * it one more character.
 */
#include "platform/base/wildcard.h"

#include "platform/base/text.h"

namespace platform {

bool MatchWildcardText(std::string_view pattern, std::string_view text, bool match_case) {
  const auto same = [match_case](char a, char b) { return match_case ? a == b : AsciiLower(a) == AsciiLower(b); };
  size_t p = 0, n = 0, star = std::string_view::npos, resume = 0;
  while (n < text.size()) {
    if (p < pattern.size() && pattern[p] == '*') {
      star = p++;
      resume = n;
    } else if (p < pattern.size() && (pattern[p] == '?' || same(pattern[p], text[n]))) {
      ++p;
      ++n;
    } else if (star != std::string_view::npos) {
      // For "*ab" on "aab" the second a is no b, so resume goes from 0 to 1 and matches.
      p = star + 1;
      n = ++resume;
    } else {
      return false;
    }
  }
  while (p < pattern.size() && pattern[p] == '*') ++p;
  return p == pattern.size();
}

}  // namespace platform
