/*
 * Sets the flags and the grid in the run's shared problem flags, and looks for cells that the deck
 * puts on both the HCELL and the NOT-HCELL list.
 */
#include "engine/rules/parsed_rules.h"

#include "engine/layers/run_context.h"
#include "engine/layers/run_messages.h"

namespace engine {

void SetFlagAcuteAngle(bool on) { CurrentProblemFlags().FlagAcuteAngle = on; }
void SetFlagNon45(bool on) { CurrentProblemFlags().FlagNon45 = on; }
void SetFlagOffgrid(bool on) { CurrentProblemFlags().FlagOffgrid = on; }
void SetFlagPathOffgrid(bool on) { CurrentProblemFlags().FlagPathOffgrid = on; }
void SetOffgridGrid(int32_t grid) { CurrentProblemFlags().OffgridGrid = grid; }

bool CheckHcellConflicts() {
  const ParsedRuleLists& lists = CurrentParsedLists();
  for (const HcellEntry& entry : lists.Hcells) {
    // The name is folded before the lookup because the set holds folded keys.
    if (lists.NotHcellKeys.count(FoldName(entry.cell))) {
      LogRunMessage("ERROR> '%s' CELL IS DEFINED AT HCELL AND NOT HCELL ...", entry.cell.c_str());
      return false;
    }
  }
  return true;
}

}  // namespace engine
