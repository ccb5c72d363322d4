#pragma once
// Wildcard patterns over names and texts: "*" takes any run of characters (none included), "?" any one
// character, every other character itself, exactly or without regard to ASCII case. The match keeps
// one resume point per star, so it never backtracks further than the last star and takes time linear
// in the product of the lengths at worst, with no recursion.

#include <string_view>

namespace platform {

bool MatchWildcardText(std::string_view pattern, std::string_view text, bool match_case);

}  // namespace platform
