#pragma once
// What a deck's description block sets and the parse lists the statement tables of the rule language do
// not already hold (the HCELL and NOT-HCELL cells, the HCELL-RULE pairs, the WINDOW and WINDEL
// rectangles, the problem-geometry flags, RESOLUTION), with the cell whose steps run and its highest node
// number. The rule reader and the run flow fill them; they live here so the layer functions below the
// rule compiler (the HCELL choice, windows, result writers) read them too. They live in the current run
// and start afresh with every deck. Lists are kept in deck order.

#include <cstdint>
#include <string>
#include <unordered_map>
#include <unordered_set>
#include <utility>
#include <vector>

#include "engine/layers/layout_records.h"

namespace engine {

constexpr int kMaxWindowRectangles = 49;

struct WindowArea {
  double x_min = 0, y_min = 0, x_max = 0, y_max = 0;
};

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

// A TEXT-LAYER or ATTACH declaration: the text layer (engine layer index) and its target (the conductor
// layer its labels attach to), empty when none.
struct TextLayerRecord {
  int16_t layer_index = -1;
  int16_t unused = -1;
  std::string target;
};

struct ParsedRuleLists {
  std::vector<HcellEntry> Hcells;
  std::unordered_set<std::string> HcellKeys;  // case-folded
  std::vector<std::string> NotHcells;
  std::unordered_set<std::string> NotHcellKeys;
  std::vector<std::pair<int32_t, int32_t>> HcellRules;  // (minimum placements, minimum segments)
  std::vector<WindowArea> Windows;
  std::vector<WindowArea> Windels;
  std::vector<TextLayerRecord> TextLayers;           // in statement order
  std::unordered_map<int, size_t> TextLayerByIndex;  // engine layer index -> TextLayers entry
};

// One run's deck settings and lists and the run flow's current cell.
struct DeckState {
  RuleSettings Settings;
  ProblemGeometryFlags ProblemFlags;
  ParsedRuleLists Lists;
  double ResolutionSetting = 0.0;  // RESOLUTION in database units; 0 until set
  std::vector<std::string> CellBoundaryLayers;  // CELLBNDY: the layers whose shapes frame a cell
  // The cell whose steps run, and the highest node number of that cell.
  const CellRecord* RunCell = nullptr;
  int32_t HighestNodeNumber = 0;
};

DeckState& CurrentDeck();
RuleSettings& CurrentRuleSettings();
ProblemGeometryFlags& CurrentProblemFlags();
ParsedRuleLists& CurrentParsedLists();
// The cell whose steps are running (FLATTEN, the pins, and the result writers that write sub-cell errors
// through its placements).
const CellRecord* CurrentRunCell();

}  // namespace engine
