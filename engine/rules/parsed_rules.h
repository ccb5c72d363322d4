#pragma once
// The rule compiler's setters and checks over the deck's settings and lists (engine/layers/deck_settings.h).

#include <cstdint>
#include <string>
#include <unordered_set>
#include <utility>
#include <vector>

#include "engine/layers/deck_settings.h"
#include "engine/rules/rule_options.h"

namespace engine {

void SetFlagAcuteAngle(bool on);
void SetFlagNon45(bool on);
void SetFlagOffgrid(bool on);
void SetFlagPathOffgrid(bool on);
void SetOffgridGrid(int32_t grid);

// False, after "ERROR> '%s' CELL IS DEFINED AT HCELL AND NOT HCELL ..." for the first such name, when a
// cell is on both lists (case ignored).
bool CheckHcellConflicts();

}  // namespace engine
