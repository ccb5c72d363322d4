#pragma once
// The rule line a check logs before it measures: the title and layers, the range in the check's words
// and the option letters; and the comparison the range code asks the measurement for.

#include <cstdint>

namespace engine {

// Logs an empty line, "  * <title> - '<layer1>'" (with " AND '<layer2>'" when there is a second layer),
// the range line of `code` naming `name` and "    OPTION(s) : <options>". Limits are user units; the
// two-limit lines print value2 first. Returns the comparison kind: 3 for codes 3, 11, 12; 4 for 4, 10,
// 13; 9 for 9, 14; 5 for 15; 6 for 16. Any other code logs the title line alone and returns 0.
int LogRuleRange(const char* title, const char* name, const char* layer1, const char* layer2,
                 const char* options, int32_t code, double value, double value2);

}  // namespace engine
