/*
 * Renders a compiled step list as readable text in the run log. Each step gives a title line, then
 * one line per payload, in which the number in cell 0 becomes a padded name and the remaining
 * cells follow as 20-character columns. Type and subtype numbers are turned into words through
 * fixed tables, and a few pairs whose text carries an element name or needs another width are
 * handled ahead of those tables. After the steps come the connect layers, contact chains, element
 * table and ERC command sets, read from the current run and the ERC set list. The code only reads
 * those records, so they must be complete before the listing starts.
 */
#include "engine/rules/sequence_listing.h"

#include <charconv>
#include <cinttypes>
#include <cstdio>
#include <string_view>

#include "engine/layers/device_table.h"
#include "engine/layers/layer_table.h"
#include "engine/layers/run_context.h"
#include "engine/layers/run_messages.h"
#include "engine/rules/check_groups.h"
#include "engine/rules/rule_operations.h"
#include "engine/rules/rule_options.h"
#include "engine/rules/rule_state.h"
#include "engine/rules/step_list.h"
#include "platform/base/text.h"

namespace engine {
namespace {

using platform::StrFormat;

// Types 32, 33, 35 and 241 have no entry here because ListRuleStep writes their title lines
// itself. Any other number without a case is titled UNKNOWN, so a new step type needs a case here
// or there.
const char* StepTitle(int32_t type) {
  switch (type) {
    case 1: return "LOGICAL OPERATION";
    case 2: return "AREA";
    case 7: return "IDENTIFY THE REGION ID";
    case 8: return "NODAL INFORMATION";
    case 9: return "GENERATE TEXT FILE";
    case 10: return "PRE_ATTACH";
    case 11: return "POST_ATTACH";
    case 14: return "GENERATE CELL PIN DATA";
    case 15: return "SELECT";
    case 16: return "RELOCATE";
    case 17: return "SIZE";
    case 18: return "STAMP";
    case 19: return "FLATTEN";
    case 20: return "CREATE THE NET";
    case 21: return "MERGE THE NET";
    case 22: return "CALCULATE THE PARAMETER";
    case 23: return "GENERATE THE DEVICE NETWORK";
    case 24: return "MERGE THE CAPACITOR";
    case 26: return "DISPLAY";
    case 27: return "GENERATE IDTEXT";
    case 30: return "COMMAND SET FOR ERC";
    case 31: return "SHTEST";
    case 34: return "PLENGTH";
    case 37: return "CORNER";
    case 38: return "OCTBIAS";
    case 49: return "DESIGN RULE CHECKING";
    case 50: return "ANGLE";
    case 51: return "SCONNECT";
    case 52: return "SOFTCHK";
    case 53: return "BACK-ANNOTATE";
    default: return "UNKNOWN";
  }
}

// The subtype names of a step type's row: the width of the row, the width of its unknown subtypes, the
// unknown word and the names by subtype.
struct SubtypeRow {
  // A minimum, not a limit: a longer name is written whole and pushes the later columns to the
  // right.
  int width;
  int unknown_width;
  const char* unknown;
  // Returns null for a subtype it has no name for; FormatPayloadSubtype then writes the unknown
  // word in its own width.
  const char* (*name)(int32_t subtype);
};

// The null at index 0 lets the subtype index the table directly, so 3 gives OR. The range test has
// to run before the lookup and must be widened together with the table; the other table-based name
// functions work the same way.
const char* BooleanName(int32_t s) {
  static const char* const kNames[] = {nullptr, "AND", "OR", "NOT", "XOR", "OUTPUT"};
  return s >= 1 && s <= 5 ? kNames[s] : nullptr;
}
const char* AreaName(int32_t s) { return s == 1 ? "AREA" : s == 2 ? "OUTPUT" : nullptr; }
const char* NodalName(int32_t s) {
  static const char* const kNames[] = {nullptr,
                                       "CONNECT",
                                       "NODE CONVERSION",
                                       "INSTANCE PIN NODE CONVERSION",
                                       "CONNECT PINS BETWEEN COMPOSITE AND HCELLS",
                                       "GENERATE INSTANCE PINS FROM HCELL PINS",
                                       "UPDATE INSTANCE PINS FROM COMPOSITE-TO-HCELLS CONNECTION",
                                       "LOAD INSTANCE PINS",
                                       "CONNECT PINS BETWEEN HCELLS AND HCELLS",
                                       "UPDATE INSTANCE PINS FROM HCELL-TO-HCELL CONNECTION"};
  return s >= 1 && s <= 9 ? kNames[s] : nullptr;
}
const char* CellPinName(int32_t s) {
  static const char* const kNames[] = {nullptr, "GENERATE THE CELL FRAME", "GENERATE CELL PIN EDGE",
                                       "INITIALIZE CELL PIN", "GENERATE CELL PIN"};
  return s >= 1 && s <= 4 ? kNames[s] : nullptr;
}
const char* SelectName(int32_t s) {
  static const char* const kNames[] = {nullptr, "INSIDE", "OUTSIDE", "TOUCH",  "CUT",   "HOLE",
                                       "ENCLOSE", "OVERLAP", "VERTEX", "LABEL", "ISLAND", "ANGLE"};
  // OUTPUT has number 15, well past the table's last index of 11, so it is tested separately; 12
  // to 14 remain unnamed.
  if (s == 15) return "OUTPUT";
  return s >= 1 && s <= 11 ? kNames[s] : nullptr;
}
const char* RelocateName(int32_t s) { return s == 1 ? "RELOCATE" : s == 2 ? "OUTPUT" : nullptr; }
const char* SizeName(int32_t s) { return s == 1 ? "SIZE" : s == 2 ? "OUTPUT" : nullptr; }
const char* StampName(int32_t s) { return s == 1 ? "STAMP" : s == 2 ? "OUTPUT" : nullptr; }
const char* MergeNetName(int32_t s) { return s == 1 ? "MERGE THE NETS" : s == 2 ? "COPY THE NET" : nullptr; }
const char* ParameterName(int32_t s) {
  static const char* const kNames[] = {nullptr, "CALCULATE THE WIDTH", "CALCULATE THE AREA", "CALCULATE THE PERI"};
  return s >= 1 && s <= 3 ? kNames[s] : nullptr;
}
// The subtypes are single bits rather than a running count, hence a switch instead of a table.
// Subtype 128 never gets here, because FormatPayloadSubtype handles it first to put the element
// name in the text.
const char* NetworkName(int32_t s) {
  switch (s) {
    case 1: return "GENERATE THE MOS NETWORK";
    case 2: return "GENERATE THE LDD NETWORK";
    case 4: return "GENERATE THE CAPACITOR NETWORK";
    case 8: return "GENERATE THE RESISTOR NETWORK";
    case 16: return "GENERATE THE DIODE NETWORK";
    case 32: return "GENERATE THE BJT NETWORK";
    default: return nullptr;
  }
}
// Subtypes 4 and 5 share one text, so the listing does not tell them apart by name. Subtype 11 is
// handled earlier, in FormatPayloadSubtype.
const char* DisplayName(int32_t s) {
  switch (s) {
    case 1: return "DISPLAY THE SUBCKT";
    case 2: return "DISPLAY THE END SUBCKT";
    case 3: return "DISPLAY THE SUBCIRCUIT CALL";
    case 4:
    case 5: return "DISPLAY THE MOS NET";
    case 6: return "DISPLAY THE CAPACITOR NET";
    case 7: return "DISPLAY THE RESISTOR NET";
    case 8: return "DISPLAY THE DIODE NET";
    case 9: return "DISPLAY THE BJT NET";
    default: return nullptr;
  }
}
const char* ErcName(int32_t s) {
  static const char* const kNames[] = {nullptr, "READ THE EDGE FILE", "ECONNECT", "NDCOUNT", "LCONNECT", "ELCOUNT",
                                       "OPEN",  "SHORT",              "PROBE",    "PATHCHK", "OUTPUT",   "SET THE FLAGS"};
  return s >= 1 && s <= 11 ? kNames[s] : nullptr;
}
const char* ShortTestName(int32_t s) {
  static const char* const kNames[] = {nullptr, "ATTACH FOR SHORT CHECKING", "CONNECT FOR SHORT CHECKING",
                                       "TOUCH FOR SHORT CHECKING", "OUTPUT FOR SHORT CHECKING"};
  return s >= 1 && s <= 4 ? kNames[s] : nullptr;
}
const char* ErrorName(int32_t s) { return s == 1 ? "ERROR" : s == 2 ? "OUTPUT" : nullptr; }
const char* PlengthName(int32_t s) { return s == 1 ? "PLENGTH" : s == 2 ? "OUTPUT" : nullptr; }
const char* CornerName(int32_t s) { return s == 1 ? "CORNER" : s == 2 ? "OUTPUT" : nullptr; }
// Subtype 1 is missing on purpose: FormatPayloadSubtype writes it with a width of 15 instead of
// this row's 10.
const char* GrowShrinkName(int32_t s) { return s == 2 ? "OUTPUT" : nullptr; }
const char* OctbiasName(int32_t s) { return s == 1 ? "OCTBIAS" : s == 2 ? "OUTPUT" : nullptr; }
// Subtypes 3, 4 and 64 all read EXT. Subtypes 1 and 16 are written by FormatPayloadSubtype, since
// their texts need 20 characters and this row is 10 wide.
const char* DrcName(int32_t s) {
  switch (s) {
    case 2: return "ENC";
    case 3:
    case 4:
    case 64: return "EXT";
    case 5: return "INT";
    case 6: return "LENGTH";
    case 7: return "WIDTH";
    case 8: return "OUTPUT";
    default: return nullptr;
  }
}
const char* AngleName(int32_t s) { return s == 1 ? "ANGLE" : s == 2 ? "OUTPUT" : nullptr; }
const char* SconnectName(int32_t s) { return s == 1 ? "SCONNECT" : nullptr; }
const char* SoftchkName(int32_t s) {
  static const char* const kNames[] = {nullptr, "SOFT CONNECTION", "BEGIN", "OUTPUT", "END"};
  return s >= 1 && s <= 4 ? kNames[s] : nullptr;
}
const char* BackAnnotateName(int32_t s) {
  static const char* const kNames[] = {nullptr, "BACK-ANNOTATE NET INIT", "BACK-ANNOTATE NET",
                                       "OUTPUT BACK-ANNOTATE NET"};
  return s >= 1 && s <= 3 ? kNames[s] : nullptr;
}
const char* RegionIdName(int32_t s) {
  return s == 1 ? "COPY THE DEVICE REGION ID" : s == 2 ? "MERGE THE DEVICE REGION ID" : nullptr;
}

// Gives the row for a step type, or null when its payloads have no subtype text, as with 7 or 19;
// such payload lines then hold operands only. The rows are static, so the returned pointer stays
// valid after the call.
const SubtypeRow* FindSubtypeRow(int32_t type) {
  static const SubtypeRow kBoolean{10, 10, "UNKNOWN", BooleanName}, kArea{10, 10, "UNKNOWN", AreaName},
      kNodal{20, 10, "UNKNOWN", NodalName}, kCellPin{20, 10, "UNKNOWN", CellPinName},
      kSelect{10, 10, "UNKNOWN", SelectName}, kRelocate{10, 10, "UNKNOWN", RelocateName},
      kSize{10, 10, "UNKNOWN", SizeName}, kStamp{10, 10, "UNKNOWN", StampName},
      kMergeNet{20, 10, "UNKNOWN", MergeNetName}, kParameter{40, 10, "UNKNOWN", ParameterName},
      kNetwork{40, 10, "UNKNOWN", NetworkName}, kDisplay{40, 10, "UNKONWN", DisplayName},
      kErc{20, 20, "UNKNOWN", ErcName}, kShortTest{40, 20, "UNKNOWN", ShortTestName},
      kError{10, 10, "UNKNOWN", ErrorName}, kPlength{10, 10, "UNKNOWN", PlengthName},
      kCorner{10, 10, "UNKNOWN", CornerName}, kOctbias{10, 10, "UNKNOWN", OctbiasName}, kGrowShrink{10, 10, "UNKNOWN", GrowShrinkName},
      kDrc{10, 10, "UNKNOWN", DrcName}, kAngle{10, 10, "UNKNOWN", AngleName},
      kSconnect{10, 10, "UNKNOWN", SconnectName}, kSoftchk{20, 10, "UNKNOWN", SoftchkName},
      kBackAnnotate{20, 10, "UNKNOWN", BackAnnotateName}, kRegionId{40, 10, "UNKNOWN", RegionIdName};
  switch (type) {
    case 1: return &kBoolean;
    case 2: return &kArea;
    case 8: return &kNodal;
    case 14: return &kCellPin;
    case 15: return &kSelect;
    case 16: return &kRelocate;
    case 17: return &kSize;
    case 18: return &kStamp;
    case 21: return &kMergeNet;
    case 22: return &kParameter;
    case 23: return &kNetwork;
    case 26: return &kDisplay;
    case 30: return &kErc;
    case 31: return &kShortTest;
    case 33: return &kError;
    case 34: return &kPlength;
    case 35: return &kGrowShrink;
    case 37: return &kCorner;
    case 38: return &kOctbias;
    case 49: return &kDrc;
    case 50: return &kAngle;
    case 51: return &kSconnect;
    case 52: return &kSoftchk;
    case 53: return &kBackAnnotate;
    case 241: return &kRegionId;
    default: return nullptr;
  }
}

// "%-*s" without a formatter: the listing appends tens of thousands of these.
void AppendPadded(std::string& line, std::string_view text, int width) {
  line += text;
  // The comparison must come before the subtraction: both sizes are unsigned, so a 25-character
  // text in a 20-wide column would otherwise wrap to a huge blank count. The width must not be
  // negative, for the same reason.
  if (text.size() < size_t(width)) line.append(size_t(width) - text.size(), ' ');
}

// Yields an empty string for a cell that is not text or has a null pointer, so the result can go
// straight to a %s or be dereferenced.
const char* TextOf(const RuleOperand& cell) { return cell.kind == 1 && cell.text ? cell.text : ""; }

const char* SetDeviceWord(const ErcCommandSet& set) {
  switch (set.device_type) {
    case kDeviceMos: return "MOS";
    case kDeviceLdd: return "LDD";
    case kDeviceCap: return "CAP";
    case kDeviceRes: return "RES";
    case kDeviceDio: return "DIODE";
    case kDeviceBjt: return "BJT";
    case kDevicePad: return "PAD";
    case kDeviceBoxElement: return set.element;
    default: return "";
  }
}

// Cell meaning depends on the command kind, and the printed order is not always the cell order:
// LCONNECT shows the integer in cell 1 before the text in cell 0. ECONNECT, SAMELAB and MULTILAB
// print the pad work layer, which comes from a constant and not from the command. Kinds without a
// case write no line.
void ListErcCommand(const RuleOperation& command) {
  const RuleOperand* c = command.cells;
  switch (command.kind) {
    case kErcEconnect:
      LogRunMessage("   ERC_ECONNECT %-20s %-20ld %-20s %-20s", TextOf(c[0]), static_cast<long>(c[1].integer),
                    TextOf(c[2]), kPadWorkLayer);
      break;
    case kErcNdcount:
      LogRunMessage("   ERC_NDCOUNT %-20s %-20ld %-20ld", TextOf(c[0]), static_cast<long>(c[1].integer),
                    static_cast<long>(c[2].integer));
      break;
    case kErcElcount:
      LogRunMessage("   ERC_ELCOUNT %-20s %-20ld %-20ld", TextOf(c[0]), static_cast<long>(c[1].integer),
                    static_cast<long>(c[2].integer));
      break;
    case kErcLconnect:
      LogRunMessage("   ERC_LCONNECT %-20ld %-20s %-20s", static_cast<long>(c[1].integer), TextOf(c[0]),
                    TextOf(c[2]));
      break;
    case kErcSamelab: LogRunMessage("   ERC_SAMELAB %-20s", kPadWorkLayer); break;
    case kErcMultilab: LogRunMessage("   ERC_MULTILAB %-20s", kPadWorkLayer); break;
    case kErcPathchk: LogRunMessage("   ERC_PATHCHK %-20ld", static_cast<long>(c[0].integer)); break;
    case kErcProbe: LogRunMessage("   ERC_PROBE %-20s", TextOf(c[0])); break;
    case kErcOutput: {
      const char* cell_name = TextOf(c[2]);
      // The name in cell 2 takes precedence; cell 1 is shown only when cell 2 has no text.
      LogRunMessage("   OUTPUT %-20s", *cell_name ? cell_name : TextOf(c[1]));
      break;
    }
    default: break;
  }
}

}  // namespace

// Appends one operand as a 20-wide column. A cell of another kind, or a text cell that is null or
// empty, adds nothing at all, not even blanks, so the operands after it move left by one column.
void FormatOperand(std::string& line, const RuleOperand& operand) {
  switch (operand.kind) {
    case 1:
      if (operand.text && *operand.text) AppendPadded(line, operand.text, 20);
      break;
    case 2: {
      char digits[16];
      // to_chars writes no terminating zero, so the text is bounded by the returned end pointer.
      // Sixteen characters are ample for a 32-bit value, which needs at most 11 with its sign.
      const auto end = std::to_chars(digits, digits + sizeof digits, operand.integer).ptr;
      AppendPadded(line, std::string_view(digits, size_t(end - digits)), 20);
      break;
    }
    case 4: {
      char number[64];
      // %g keeps six significant digits, so 0.123456789 is listed as 0.123457. If formatting
      // fails, n is negative and the column is left blank.
      const int n = std::snprintf(number, sizeof number, "%g", operand.real);
      AppendPadded(line, std::string_view(number, n > 0 ? size_t(n) : 0), 20);
      break;
    }
    default: break;
  }
}

// Appends the words for the subtype in cell 0. The special pairs must be tested before the table
// lookup, because their name functions return null for them and the line would show the unknown
// word.
void FormatPayloadSubtype(std::string& line, int32_t type, const StepPayload& payload) {
  const SubtypeRow* row = FindSubtypeRow(type);
  if (!row) return;
  const int32_t subtype = payload.cells[0].integer;
  if (type == 23 && subtype == 128) {
    // The pieces add up to the row width of 40: 20 for the text, a blank, 5 for the quoted name, a
    // blank and 13. A name longer than three characters widens the line. ListStepPayloads still
    // lists cell 1 as an operand afterwards.
    line += StrFormat("%20s '%3s' %-13s", "GENERATE THE ELEMENT", TextOf(payload.cells[1]), "NETWORK");
    return;
  }
  if (type == 26 && subtype == 11) {
    // Also 40 wide, as 19 + 1 + 5 + 1 + 14, but here the element name sits in cell 2 rather than
    // cell 1.
    line += StrFormat("%19s '%3s' %-14s", "DISPLAY THE ELEMENT", TextOf(payload.cells[2]), "NET");
    return;
  }
  if (type == 49 && (subtype == 1 || subtype == 16)) {
    AppendPadded(line, subtype == 1 ? "PROCESS DRC EDGES" : "GENERATE EDGES", 20);
    return;
  }
  if (type == 35 && subtype == 1) {
    // The 15 matches the first column of the heading ListRuleStep writes for type 35, so the
    // operands line up under their layer and direction titles.
    AppendPadded(line, "GROW/SHRINK", 15);
    return;
  }
  const char* name = row->name(subtype);
  if (!name) {
    AppendPadded(line, row->unknown, row->unknown_width);
    return;
  }
  AppendPadded(line, name, row->width);
}

// Writes one line per payload, following the next pointers; a null first payload writes nothing.
void ListStepPayloads(int32_t type, const StepPayload* first) {
  // The line is built behind its three blanks and goes out as LogRunMessage("   %s") would send it.
  constexpr size_t kIndent = 3;
  std::string line;
  for (const StepPayload* payload = first; payload; payload = payload->next) {
    // assign resets the line to the indent while normally keeping its buffer, so long lists rarely
    // allocate again.
    line.assign(kIndent, ' ');
    FormatPayloadSubtype(line, type, *payload);
    // Starts at 1 because cell 0 holds the subtype, which has already been turned into words.
    for (int i = 1; i < kStepPayloadCells; ++i) FormatOperand(line, payload->cells[i]);
    // A payload that added neither a subtype text nor an operand would leave a blank line, so it
    // is skipped.
    if (line.size() == kIndent) continue;
    line += '\n';
    AppendToRunLog(line);
    ShowInLogPane(line);
  }
}

// Writes the title line and then the payloads. Type 32 returns early, so its payloads are never
// listed; the other cases break to reach the shared call at the end.
void ListRuleStep(const RuleStep& step) {
  switch (step.type) {
    case 32: LogRunMessage(">> GENERATE THE SHAPE FILE FOR NET"); return;
    case 33: LogRunMessage(">> PROCESS ERROR COMMANDS"); break;
    case 35:
      LogRunMessage(">> %-15s%-20s%-20s%-20s%-20s%-20s%-20s", "GROW/SHRINK", "INPUT-LAYER", "OUTPUT-LAYER",
                    "RIGHT DIRECTION", "TOP DIRECTION", "LEFT DIRECTION", "BOTTOM DIRECTION");
      break;
    case 241: LogRunMessage(">> MERGE THE DEVICE REGION ID"); break;
    default: LogRunMessage(">> %s", StepTitle(step.type)); break;
  }
  ListStepPayloads(step.type, step.payload);
}

// A zero first letter means no letters are shown, and second is then ignored. The name is used for
// box elements alone and may be null; the layer and terminal strings go to %s unchecked and must
// not be null. An unlisted kind writes no line.
void ListElementEntry(int16_t kind, const char* name, char first, char second, const char* device_layer,
                      const char* term1, const char* term2, const char* term3, const char* term4) {
  const char* word = nullptr;
  switch (kind) {
    case kDeviceMos: word = "MOS"; break;
    case kDeviceLdd: word = "LDD"; break;
    case kDeviceCap: word = "CAP"; break;
    case kDeviceRes: word = "RES"; break;
    case kDeviceDio: word = "DIODE"; break;
    case kDeviceBjt: word = "BJT"; break;
    case kDevicePad: word = "PAD"; break;
    case kDeviceBoxElement:
      LogRunMessage("   %3s        %-20s %-20s %-20s %-20s %-20s", name ? name : "", device_layer, term1, term2,
                    term3, term4);
      return;
    default: return;
  }
  // The word with its letters in a column of 11 ("DIODE[N]" and the two-letter forms keep their widths).
  std::string head = word;
  const bool diode = kind == kDeviceDio;
  // The blanks fill the column: MOS plus 8, MOS[N] plus 5, DIODE plus 6 and DIODE[N] plus 3 all
  // make 11. With two letters the same padding gives 12, so those rows sit one character further
  // right.
  if (!first) head += diode ? "      " : "        ";
  else if (!second) head += StrFormat("[%c]%s", first, diode ? "   " : "     ");
  else head += StrFormat("[%c%c]%s", first, second, diode ? "   " : "     ");
  LogRunMessage("   %s%-20s %-20s %-20s %-20s %-20s", head.c_str(), device_layer, term1, term2, term3, term4);
}

void ListErcCommandSets() {
  for (const ErcCommandSet* set = FirstErcCommandSet(); set; set = set->next) {
    PumpRunDialogMessages();
    std::string header = std::string("ERC COMMANDS : ") + SetDeviceWord(*set);
    // The second letter is looked at only when the first is present, so a set with just a second
    // subtype shows the device word alone.
    if (set->subtype1 != kNoSubtype && set->subtype1 > 0) {
      if (set->subtype2 != kNoSubtype && set->subtype2 > 0)
        header += StrFormat("[%c%c]", static_cast<char>(set->subtype1), static_cast<char>(set->subtype2));
      else
        header += StrFormat("[%c]", static_cast<char>(set->subtype1));
    }
    LogRunMessage(">> %s", header.c_str());
    for (const RuleOperation* command = set->operation; command; command = command->next) ListErcCommand(*command);
  }
}

void ListContactMasters() { ListMasterLayers(CurrentRun().settings.contact_layers); }

// The order of the calls is the order of the sections in the log. Dialog messages are pumped once
// before each step, element and ERC set, never in the middle of one step's lines.
void ListCommandSequence() {
  LogStepTitle("COMMAND SEQUENCE");
  for (const RuleStep* step = FirstRuleStep(); step; step = step->next) {
    PumpRunDialogMessages();
    ListRuleStep(*step);
  }
  ListConnectLayerSequence(CurrentRun().settings.connect_layers);
  ListContactMasters();
  LogRunMessage(">> %-10s %-20s %-20s %-20s %-20s %-20s", "ELEMENT", "DEVICE", "TERM1", "TERM2", "TERM3", "TERM4");
  for (const DeviceDefinition& e : CurrentRun().devices.definitions) {
    PumpRunDialogMessages();
    // Turns the kNoSubtype marker into the zero character that ListElementEntry reads as no
    // letter. The second letter is dropped whenever the first is absent.
    const char first = e.subtype1 == kNoSubtype ? '\0' : static_cast<char>(e.subtype1);
    const char second = first && e.subtype2 != kNoSubtype ? static_cast<char>(e.subtype2) : '\0';
    ListElementEntry(e.kind, e.name, first, second, e.body.c_str(), e.terminals[0].c_str(), e.terminals[1].c_str(),
                     e.terminals[2].c_str(), e.terminals[3].c_str());
  }
  ListErcCommandSets();
}

}  // namespace engine
