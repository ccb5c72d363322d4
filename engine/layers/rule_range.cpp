/*
 * Logs the heading of a rule check and turns its range code into the comparison kind that it
 * returns. Several codes share a kind, so the result alone does not tell which wording was logged.
 */
#include "engine/layers/rule_range.h"

#include "engine/layers/run_messages.h"

namespace engine {

int LogRuleRange(const char* title, const char* name, const char* layer1, const char* layer2,
                 const char* options, int32_t code, double value, double value2) {
  LogRunMessage("%s", "");
  if (layer2 && *layer2) {
    LogRunMessage("  * %s - '%s' AND '%s'", title, layer1 ? layer1 : "", layer2);
  } else {
    LogRunMessage("  * %s - '%s'", title, layer1 ? layer1 : "");
  }
  int kind = 0;
  switch (code) {
    case 3: LogRunMessage("    %s : LESS THAN '%.3f'", name, value); kind = 3; break;
    case 4: LogRunMessage("    %s : LESS THAN OR EQUAL TO '%.3f'", name, value); kind = 4; break;
    // With value 0.5 and value2 2 this reads LESS THAN '2.000' AND GREATER THAN '0.500'.
    case 9: LogRunMessage("    %s : LESS THAN '%.3f' AND GREATER THAN '%.3f'", name, value2, value); kind = 9; break;
    // SELGT and SELGE return the complementary comparison (4 and 3), whereas SELLT and SELLE
    // return their own.
    case 10: LogRunMessage("    %s : SELGT '%.3f'", name, value); kind = 4; break;
    case 11: LogRunMessage("    %s : SELGE '%.3f'", name, value); kind = 3; break;
    case 12: LogRunMessage("    %s : SELLT '%.3f'", name, value); kind = 3; break;
    case 13: LogRunMessage("    %s : SELLE '%.3f'", name, value); kind = 4; break;
    case 14: LogRunMessage("    %s : SELRA '%.3f' AND '%.3f'", name, value2, value); kind = 9; break;
    case 15: LogRunMessage("    %s : SELEQ '%.3f'", name, value); kind = 5; break;
    case 16: LogRunMessage("    %s : SELNE '%.3f'", name, value); kind = 6; break;
    default: return 0;
  }
  LogRunMessage("    OPTION(s) : %s", options ? options : "");
  return kind;
}

}  // namespace engine
