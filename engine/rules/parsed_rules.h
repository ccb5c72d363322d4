#pragma once
// What a deck's description block sets, and the parse lists the statement tables of the rule language do
// not already hold: the HCELL and NOT-HCELL cells, the HCELL-RULE pairs, the WINDOW and WINDEL
// rectangles and the problem-geometry flags. They live in the rule state of the current run
// (rule_state.h) and start afresh with every deck. Lists are kept in deck order.

#include <cstdint>
#include <string>
#include <unordered_set>
#include <utility>
#include <vector>

#include "engine/rules/rule_options.h"

namespace engine {

constexpr int kMaxWindowRectangles = 49;

struct RuleSettings {
  uint8_t CheckMode = 0;       // mirrored in the run settings' check_mode: 0 FLAT, 1 CELL, 2 HIER, 3 COMP
  uint8_t CellErrorRep = 0;    // 0 ONCE, 1 HIER, 2 ALL
  uint8_t AbortSoftchk = 0;
  uint8_t DisplayFlagError = 0;
  uint8_t GlobalSconnect = 0;
  uint8_t KeepVirtualWires = 1;  // cleared by DEL-VIR-WIRE = YES
  uint8_t FlagSelfinters = 0;
  uint8_t FlagSelfintersFull = 0;
  uint8_t FlagSelftouch = 0;
  uint8_t NetlistFormat = 0;   // 0 SPICE, 1 HSPICE
  uint8_t WindowCut = 0;       // 0 not given, 1 TRAPEZOID, 2 EDGE
  int64_t EnvironmentMax = 0;  // checked only
  double DrcToleranceFactor = 0;  // value x 1000
  std::string GdsiiResultName = "RESULT.GDS";
};

// The problem-geometry flags the geometry listing reads.
struct ProblemGeometryFlags {
  bool FlagAcuteAngle = false;
  bool FlagNon45 = false;
  bool FlagOffgrid = false;
  bool FlagPathOffgrid = false;
  int32_t OffgridGrid = 1;  // database units
};

struct HcellEntry {
  std::string cell;
  std::string second;  // the cell name again when the statement gives none
  double frame_size = 0;
};

struct ParsedRuleLists {
  std::vector<HcellEntry> Hcells;
  std::unordered_set<std::string> HcellKeys;  // case-folded
  std::vector<std::string> NotHcells;
  std::unordered_set<std::string> NotHcellKeys;
  std::vector<std::pair<int32_t, int32_t>> HcellRules;  // (minimum placements, minimum segments)
  std::vector<WindowArea> Windows;
  std::vector<WindowArea> Windels;
};

RuleSettings& CurrentRuleSettings();
ProblemGeometryFlags& CurrentProblemFlags();
ParsedRuleLists& CurrentParsedLists();

void SetFlagAcuteAngle(bool on);
void SetFlagNon45(bool on);
void SetFlagOffgrid(bool on);
void SetFlagPathOffgrid(bool on);
void SetOffgridGrid(int32_t grid);

// False, after "ERROR> '%s' CELL IS DEFINED AT HCELL AND NOT HCELL ..." for the first such name, when a
// cell is on both lists (case ignored).
bool CheckHcellConflicts();

}  // namespace engine
