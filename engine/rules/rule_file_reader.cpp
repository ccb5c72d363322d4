/*
 * Reads the rule deck line by line, hands each statement to the parser chosen by its code, and
 * generates the command sequence once the whole deck has passed. ParseRuleFile opens the deck,
 * renews the work folder and resets the parser before ParseRuleStatements feeds the lines to
 * ReadStatement. The state behind CurrentRuleState ties the steps together: the statement flags
 * are cleared for each line, while DeckErrorFlag gathers failures over the deck. A bad statement
 * does not stop the reading, so one run reports the errors of all lines, but it does prevent the
 * generation.
 */
#include "engine/rules/rule_file_reader.h"

#include <string>
#include <string_view>
#include <unordered_set>

#include "engine/checks/output_cells.h"
#include "engine/layers/engine_helpers.h"
#include "engine/layers/record_pools.h"
#include "engine/layers/run_context.h"
#include "engine/layers/run_messages.h"
#include "engine/layers/work_dirs.h"
#include "engine/layers/work_files.h"
#include "engine/rules/parsed_rules.h"
#include "engine/rules/rule_state.h"
#include "engine/rules/rule_tokenizer.h"
#include "engine/rules/sequence_generator.h"
#include "engine/rules/statement_parsers.h"
#include "platform/base/file_io.h"
#include "platform/base/files.h"
#include "platform/base/text.h"

namespace engine {
namespace {

// Dispatch blocks beyond the three real ones.
constexpr int kAnyBlock = -1;        // no block check
// Both negative values make ReadStatement skip its block test, which runs only for entries with a
// block of 0 or more.
constexpr int kSubstrateBlocks = -2;  // the parser checks (description or input layer)

bool ParseIgnoredCommand(RuleStatement& s) {
  ReportRuleWarning("'%s' COMMAND ISN'T AVAILABLE. THE COMMAND IS IGNORED...", s.word.c_str());
  // ReadStatement counts by the flags that are left when the parser returns, so clearing this one
  // moves the statement from the warnings to the passed rules while the message stays in the log.
  CurrentRuleState().StatementWarningFlag = false;  // counts as passed
  return true;
}

// Reached only when the program is not the extractor, because FindDispatch sends code 600 to
// ParseByLayerStatement there.
bool ParseBackAnnotateNet(RuleStatement& s) {
  ReportRuleWarning("'%s' COMMAND BELONGS TO THE EXTRACTOR PROGRAM ...", s.word.c_str());
  ReportRuleDetail("         '%s' COMMAND IS IGNORED ...", s.word.c_str());
  CurrentRuleState().StatementWarningFlag = false;
  return true;
}

// The extractor executes no design rule check: each is named and skipped, and counts as passed.
bool ParseRejectedCheck(RuleStatement& s) {
  ReportRuleWarning("'%s' IS PRADEX COMMAND, NOT BRENMO ...", s.word.c_str());
  ReportRuleDetail("         '%s' COMMAND IS IGNORED ...", s.word.c_str());
  CurrentRuleState().StatementWarningFlag = false;
  return true;
}

// BACK-ANNOTATE-NET A BY B in the extractor: the pair (A, B), A a technology layer, B a nodal one. What
// follows B is not read.
bool ParseByLayerStatement(RuleStatement& s) {
  std::string first, by, second;
  if (!ReadToken(s.cursor, first)) return ReportRuleError("SYNTAX ERROR : MISSING LAYER ...");
  // A wrong word in this place gets the same message as a missing one. The plain comparison is
  // enough because the cursor walks the upper-cased line.
  if (!ReadToken(s.cursor, by) || by != "BY") return ReportRuleError("SYNTAX ERROR : MISSING 'BY' ...");
  if (!ReadToken(s.cursor, second)) return ReportRuleError("SYNTAX ERROR : MISSING LAYER ...");
  return AddBackAnnotation(s.word.c_str(), first.c_str(), second.c_str());
}

// ANGLE, ENC, ENCLOSE, EXT and SPACE, INT (and OVERLAP in the own dialect), LENGTH, PLENGTH, WIDTH.
bool IsRejectedCheckCode(StatementCode code) {
  // AREA (504) is not in this list, so the extractor still sends it to ParseCheckStatement.
  return code == 503 || code == 526 || code == 527 || code == 531 || code == 546 || code == 550 || code == 574 ||
         code == 593;
}

// Ties a statement code to its parser. The block is the one ReadStatement demands before it calls
// the parser, or a negative value for no demand.
struct DispatchEntry {
  StatementCode code;
  StatementParser parser;
  int block;
};

// Statement code, parser, the block the statement must stand in.
constexpr DispatchEntry kDispatch[] = {
    {121, ParseCheckMode, kDescriptionBlock},         // CHECK-MODE
    {118, ParseCellErrorRep, kDescriptionBlock},      // CELL-ERROR-REP
    {102, ParseYesNoSetting, kDescriptionBlock},      // ABORT-SOFTCHK
    {134, ParseYesNoSetting, kDescriptionBlock},      // DEL-VIR-WIRE
    {157, ParseYesNoSetting, kDescriptionBlock},      // FLAG-ACUTEANGLE
    {158, ParseYesNoSetting, kDescriptionBlock},      // FLAG-NON45
    {160, ParseYesNoSetting, kDescriptionBlock},      // FLAG-PTH-OFFGRID
    {161, ParseYesNoSetting, kDescriptionBlock},      // FLAG-SELFINTERS
    {162, ParseYesNoSetting, kDescriptionBlock},      // FLAG-SELFTOUCH
    {202, ParseYesNoSetting, kDescriptionBlock},      // LUMPCAP
    {275, ParseYesNoSetting, kDescriptionBlock},      // SHAPEFILE
    {310, ParseYesNoSetting, kDescriptionBlock},      // DISPLAY-FLAG-ERROR
    {538, ParseYesNoSetting, kOperationBlock},        // GLOBAL-SCONNECT
    {159, ParseFlagOffgrid, kDescriptionBlock},       // FLAG-OFFGRID
    {144, ParseEnvironmentMax, kDescriptionBlock},    // ENVIRONMENT-MAX
    {264, ParseResolution, kDescriptionBlock},        // RESOLUTION
    {311, ParseDrcToleranceFactor, kDescriptionBlock},  // DRC-TOLERANCE-FACTOR
    {193, ParseLambda, kDescriptionBlock},            // LAMBDA
    {128, ParseConstantStatement, kDescriptionBlock},  // $
    {133, ParseNameListStatement, kDescriptionBlock},  // DELCEL
    {170, ParseNameListStatement, kDescriptionBlock},  // GROUND
    {250, ParseNameListStatement, kDescriptionBlock},  // POWER
    {228, ParseNameListStatement, kDescriptionBlock},  // NOT-HCELL
    {171, ParseHcellStatement, kDescriptionBlock},    // HCELL
    {173, ParseHcellFile, kDescriptionBlock},         // HCELL-FILE
    {177, ParseHcellRule, kDescriptionBlock},         // HCELL-RULE
    {222, ParseModeStatement, kDescriptionBlock},     // MODE
    {223, ParseModelStatement, kDescriptionBlock},    // MODEL
    {226, ParseNetlistFormat, kDescriptionBlock},     // NETLIST-FORMAT
    {164, ParseNetlistFormat, kDescriptionBlock},     // FORMAT
    {154, ParseFilterOption, kDescriptionBlock},      // FILTER-OPT
    {307, ParseWindowStatement, kDescriptionBlock},   // WINDOW
    {306, ParseWindowStatement, kDescriptionBlock},   // WINDEL
    {308, ParseWindowStatement, kDescriptionBlock},   // WINDOW-CUT
    {179, ParseIgnoredCommand, kAnyBlock},            // HIERARCHY
    {149, ParseIgnoredCommand, kAnyBlock},            // EXPAND
    {401, ParseAttachStatement, kInputLayerBlock},    // ATTACH
    {404, ParseLayerListStatement, kInputLayerBlock},  // CONNECT-LAYER
    {417, ParseLayerListStatement, kInputLayerBlock},  // TEMPORARY-LAYER
    {418, ParseLayerListStatement, kInputLayerBlock},  // TEXT-LAYER
    {419, ParseTextSequence, kInputLayerBlock},       // TEXTSEQUENCE
    {403, ParseCellBoundaryLayer, kInputLayerBlock},  // CELLBNDY
    {410, ParseIdTextLayer, kInputLayerBlock},        // IDTEXT
    {416, ParseSubstrateStatement, kSubstrateBlocks},  // SUBSTRATE
    {501, ParseBooleanOperation, kOperationBlock},    // AND
    {564, ParseBooleanOperation, kOperationBlock},    // OR
    {562, ParseBooleanOperation, kOperationBlock},    // NOT
    {597, ParseBooleanOperation, kOperationBlock},    // XOR
    {584, ParseSelectOperation, kOperationBlock},     // SELECT, SEL
    {513, ParseConnectOperation, kOperationBlock},    // CONNECT
    {583, ParseConnectOperation, kOperationBlock},    // SCONNECT
    {591, ParseStampOperation, kOperationBlock},      // STAMP
    {514, ParseCornerOperation, kOperationBlock},     // CORNER
    {541, ParseGrowShrinkOperation, kOperationBlock},  // GROW
    {585, ParseGrowShrinkOperation, kOperationBlock},  // SHRINK
    {586, ParseSizeOperation, kOperationBlock},       // SIZE
    {563, ParseSizeOperation, kOperationBlock},       // OCTBIAS
    {579, ParseRelocateOperation, kOperationBlock},   // RELOCATE
    {533, ParseFlattenOperation, kOperationBlock},    // FLATTEN
    {523, ParseTextFileStatement, kOperationBlock},   // EDTEXT
    {543, ParseTextFileStatement, kOperationBlock},   // HEDTEXT
    {589, ParseSoftCheck, kOperationBlock},           // SOFTCHK
    {528, ParseErrorOperation, kAnyBlock},            // ERROR
    {593, ParseCheckStatement, kOperationBlock},      // WIDTH
    {531, ParseCheckStatement, kOperationBlock},      // EXT, SPACE
    {546, ParseCheckStatement, kOperationBlock},      // INT (OVERLAP in the own dialect)
    {526, ParseCheckStatement, kOperationBlock},      // ENC
    {527, ParseCheckStatement, kOperationBlock},      // ENCLOSE
    {550, ParseCheckStatement, kOperationBlock},      // LENGTH
    {504, ParseCheckStatement, kOperationBlock},      // AREA
    {503, ParseCheckStatement, kOperationBlock},      // ANGLE
    {574, ParseCheckStatement, kOperationBlock},      // PLENGTH
    {525, ParseDeviceDefinition, kOperationBlock},    // ELEMENT
    {568, ParseDeviceDefinition, kOperationBlock},    // PARASITIC
    {506, ParseDeviceValues, kOperationBlock},        // ATTRIBUTE
    {567, ParseDeviceValues, kOperationBlock},        // PARAMETER
    {521, ParseErcStatement, kOperationBlock},        // ECONNECT
    {524, ParseErcStatement, kOperationBlock},        // ELCOUNT
    {558, ParseErcStatement, kOperationBlock},        // NDCOUNT
    {548, ParseErcStatement, kOperationBlock},        // LCONNECT
    {576, ParseErcStatement, kOperationBlock},        // PROBE
    {556, ParseErcStatement, kOperationBlock},        // MULTILAB
    {582, ParseErcStatement, kOperationBlock},        // SAMELAB
    {569, ParseErcStatement, kOperationBlock},        // PATHCHK
    {554, ParseLvsCheck, kOperationBlock},            // LVSCHK
    {600, ParseBackAnnotateNet, kAnyBlock},           // BACK-ANNOTATE-NET
};

// One entry stands for every rejected code. Its own code of 0 is not looked at, since the parser
// takes the name to report from the statement's word.
constexpr DispatchEntry kRejectedCheck = {0, ParseRejectedCheck, kAnyBlock};
constexpr DispatchEntry kByLayerStatement = {600, ParseByLayerStatement, kOperationBlock};

// Codes 0 to 600 index the table. The extractor replaces the checks and BACK-ANNOTATE-NET.
const DispatchEntry* FindDispatch(StatementCode code) {
  // The extractor's replacements must be tried before the table, which holds the ordinary parsers
  // for the same codes.
  if (CurrentRun().setup.program.extractor) {
    if (IsRejectedCheckCode(code)) return &kRejectedCheck;
    if (code == 600) return &kByLayerStatement;
  }
  // Built once, on the first call, as an array of pointers into kDispatch with one slot for each
  // code from 0 to 600. A new code above 600 needs a larger array, and if a code were listed twice
  // the later entry would win.
  static const auto table = [] {
    std::vector<const DispatchEntry*> index(601, nullptr);
    for (const DispatchEntry& entry : kDispatch) index[entry.code] = &entry;
    return index;
  }();
  // Null means that no parser is registered; ReadStatement then falls through to
  // HandleUnsupportedStatement.
  return code >= 0 && code < static_cast<StatementCode>(table.size()) ? table[code] : nullptr;
}

// The Dracula words read and ignored with a warning, by block.
constexpr std::string_view kIgnoredDraculaWords[] = {
    // description block
    "ABORT-P_G_SHORT", "ACUTE-CLIP", "ARRAY", "AUTOMATCH", "BJT-EA-TOLER", "BJT-M-FACTOR", "BJT-W-TOLER",
    "BJT-L-TOLER", "BLACKBOX-FILE", "BLOCK-NAME-ONLY", "BOUNDING-BOX", "CAP-A-TOLER", "CAP-M-FACTOR",
    "CAP-V-TOLER", "CARE-SPLIT-ORDER", "CELL-CHILD-TEXT", "CELLBOX-LAYER", "CELL-LIBRARY", "CEHCK-PATH",
    "CIF-REF-FILE", "CNAMES-CSEN", "CONN-ALL-WIRE", "CONN-INTER-WIRE", "CONN-OPEN-WIRE", "CONVERT-DATABASE",
    "CPOINT-FILE", "CSH-F-OPTION", "DATAFORMAT", "DIO-A-TOLER", "DIODESEQ", "DIO-M-FACTOR", "DIO-P-TOLER",
    "EBES-MODE", "EBES-STRIPE", "EBES-UNIT", "EMPTY-BLACKBOX", "END-MACRO", "ERROR-PATH-WIDTH",
    "EXPAND-GATE-DELI", "EXPAND-INST-DELI", "EXTERM-NOWARN", "FASTSIZE", "FDELIMITER", "FILTER-LAY-OPT",
    "FILTER-SCH-OPT", "FILTER-MOSCAP", "FIX-INPUT-ORDER", "FLATTEN-PWRGND", "GATE-RES-EXT", "GEN-TEXT-FILE",
    "GEN-GEN-TEXT-FLTNODE", "GEN-TEXT-FRAME", "GEN-TEXT-WIRE", "HCELL-COLUMN-1", "HCELL-IN-HCELL",
    "HCELL-MAX-SEGMENTS", "HCELL-MAX-PLACEMENTS", "HIER-OUTDISK", "INDISK", "INDISK-FILE", "INMAG",
    "INSTPIN-FILE", "INTERNAL-NODE", "INTERNODE-PREFIX", "KEEPDATA", "KEEP-INST-FPIN", "KEEP-SHORT-BJT",
    "KEEP-SHORT-CAP", "KEEP-SHORT-DIO", "KEEP-SHORT-MOS", "KEEP-SHORT-RES", "LAYER-FILE", "LAYER-FILE-TYPE",
    "LIBRARY", "LIMIT-DRC-ERROR", "LISTERROR", "LOOP-TWO-CAP", "LOOP-TWO-RES", "LPE-QUERY", "LVL-PART",
    "LVS-OPTION", "LVSPRT_ONLY", "MOS-M-FACTOR", "MOS-W-TOLER", "MOS-L-TOLER", "MAG-BEF-GRID", "MAGNIFY-IN",
    "MAGNIFY-OUT", "MAP-TEXT-FILE", "MATCH-P-G-BY-TYP", "MAX-FLASH", "MEBES-MODE", "MEBES-PROCESS",
    "MEBES-STRIPE", "MEBES-UNIT", "MIN-FLASH", "MINI-SUMMARY", "MIRROR", "MULTI-PIN-FILE", "MULTIPLE-DISK",
    "NOSIZE-CELL", "NRX-EXTRACT", "OUTDISK", "OUTLIB", "OUTMAG", "OUTPUT-ONE-LAYER", "OUTPUT-TEXT",
    "OVPR-TOLERANCE", "PARALLEL-FILE", "PPARSET", "PATH-W-OFFGRID", "PATH-W-ROUND", "PG", "PGE-COMPACT",
    "PGE-MERGE-STRIPE", "PGE-MIL", "PGE-OFFSET", "PGE-OVERLAPT", "PINCAP-FILE", "PLATE-SIZE", "PLOTLENGTH",
    "POINT-CONNECT", "PREFIX-PARASITIC", "PREINQUERY", "PRIMARY", "PRINTFILE", "PROGRAM-DIR", "PULL-DOWN",
    "PULL-UP", "RAM-CELL", "REDUCER", "REP-UNM-INST-PG", "RES-L-TOLER", "RES-M-FACTOR", "RES-W-TOLER",
    "REV-SCALEIN", "REV-SCALEOUT", "ROTATION", "ROUND-OFF-TOLER", "SCALE", "SCALEIN", "SCALEOUT",
    "SCHEMATIC", "SELECT-MODE", "SIZE-CELL", "SIZE-MAX-VERTEX", "SIZE-MIN-WIDTH", "SKILL-LOADER",
    "SMART-LPE", "SMASH-CAP-TYP", "SMASH-RES-TYP", "SMOOTH-SIZE", "S-OPTION-CLASS", "SPF-MAP-FILE",
    "START-MACRO", "STATUS-COMMAND", "SUBCKT-NAME", "SUBNODE-DELIM", "SUB-PROGRAM-NAME", "SUBTYPE-CSENS",
    "SUMMARY-ONLY", "SVS-LAYOUT", "SVS-SCHEMATIC", "SYSOUT", "SYSIN", "SYSTEM", "TEXT-LEVEL",
    "TEXT-PRI-ONLY", "TNAMES-CSEN", "TRANSISTOR", "UNIT", "UNSPEC-LAY-PARA", "UNSPEC-PARA",
    "UNSPEC-SCH-PARA", "WORK-DIR",
    // input-layer block
    "BASE-LAYER", "CTEXT", "EXPORT", "FRAME-EXCLUSIVE-LAYER", "FRAME-HOLE-LAYER", "GEN-TEXT-LAYER",
    "IMPORT-LAYERS", "KTEXT", "PAD-LAYER", "PIN-TEXT-LAYER", "RCONNECT-LAYER",
    // operation block
    "*BREAK", "ANDNOT", "CALCULATE", "CAT", "CHKPAR", "COEFFICIENT", "COMPUTE", "COVERAGE", "CUT",
    "CUT-TERM", "DENC", "DEVTAG", "DRCANTENNA", "EDGECHK", "EQUATION", "EXPLODE", "EXTRACTPARASITIC",
    "FLOATCHK", "FRACTURE", "FRINGE", "GENRECT", "GPATHCHK", "GPATHDEF", "GROUP", "HIERARCHEN", "HOLE",
    "KEDTEXT", "LEXTRACT", "LINK", "LPECHK", "LPESELECT", "LVSPLOT", "MULTI-SHEETRES", "NEIGHBOR",
    "NODE-FILE", "NODE-SELECT", "OVL", "PERIMETER", "PGCONVERT", "PGEFILE", "PGEMERGE", "POSTENC",
    "RCONNECT", "RECTCHK", "RLENGTH", "RSPFSELECT", "SIZENOT", "SNAP", "SPFSELECT", "TRIANGLE", "XBOX",
    "XCELL", "XDEVICE", "XVIA",
};

// Statements that may follow a "&" of each family.
bool IsGroupCheckCode(StatementCode code) {
  // Narrower than the set of check statements: AREA (504), ANGLE (503) and PLENGTH (574) also go
  // to ParseCheckStatement, but may not follow a "&".
  return code == 526 || code == 527 || code == 531 || code == 546 || code == 550 || code == 593;
}
bool IsErcCode(StatementCode code) {
  // These are the same eight codes that kDispatch sends to ParseErcStatement, so a new statement
  // of that family has to be added in both places.
  return code == 521 || code == 524 || code == 558 || code == 548 || code == 576 || code == 556 ||
         code == 582 || code == 569;
}

// Totals for the report. A counted statement raises exactly one of passed, errors and warnings.
struct ReaderCounts {
  int64_t lines = 0;
  int64_t passed = 0;
  int64_t errors = 0;
  int64_t warnings = 0;
};

// The reader's source position is the run's while a deck is read.
class CSourcePosition {
 public:
  explicit CSourcePosition(const std::string& path) : run_(CurrentRun()) {
    run_.source_path = path;
    run_.source_line = 0;
  }
  // Clears the position when the scope ends, so messages logged after the deck has been read are
  // not tied to its last line.
  ~CSourcePosition() {
    run_.source_path.clear();
    run_.source_line = 0;
  }
  // Copying is ruled out because the destructor of a copy would clear the run's position while the
  // deck is still being read.
  CSourcePosition(const CSourcePosition&) = delete;
  CSourcePosition& operator=(const CSourcePosition&) = delete;

 private:
  CRunContext& run_;
};

bool IsCommentText(std::string_view line) {
  size_t i = 0;
  while (i < line.size() && IsRuleBlank(line[i])) ++i;
  // A line of blanks alone is not a comment. ReadStatement uses this to let a comment of any
  // length past its limit on line length.
  return i < line.size() && line[i] == ';';
}

// One statement line, echoed and marks cleared; what it is decides the rest.
void ReadStatement(const std::string& original, int& block, int64_t line_number, ReaderCounts& counts) {
  CRuleState& state = CurrentRuleState();
  // Parsers match keywords against the upper-cased copy, while the original is kept for text whose
  // case matters, such as file names. Only ASCII letters change, so a position in one string is
  // the same position in the other.
  const std::string upper = platform::ToUpperAscii(original);
  LogTaggedMessage(0, "%s", upper.c_str());
  // Both flags must be cleared for each line, or one failure would be counted again for the lines
  // after it.
  state.StatementErrorFlag = false;
  state.StatementWarningFlag = false;

  RuleStatement s;
  // These pointers refer to strings that live only as long as this call and its caller's line, so
  // a parser must copy what it wants to keep.
  s.line = upper.c_str();
  s.original = original.c_str();
  s.cursor = s.line;
  s.block = block;
  s.line_number = line_number;

  // Set to false for lines that are no rule: blank lines, comments and the lines that move between
  // blocks.
  bool counted = true;
  bool ok = true;
  // The order of these branches matters. Length is tested before the keyword lookup, and blank,
  // comment and block lines are sorted out before the "&" tests, so they may stand between a "&"
  // and its statement without ending the pending state.
  if (upper.size() > kMaxStatementLine && !IsCommentText(upper)) {
    ok = ReportRuleError("STATEMENT LINE IS LONGER THAN 511 CHARACTERS ...");
  } else if (!LookupStatementKeyword(s.cursor, s.word, s.code)) {
    // In Dracula mode an unknown first word may be a layer name. If accepted comes back true, the
    // result of ParseDraculaLayerName counts; otherwise the word is reported as unknown.
    bool accepted = false;
    if (InDraculaMode()) ok = ParseDraculaLayerName(s, accepted);
    if (!accepted) ok = ReportRuleError("UNKNOWN KEY WORD '%s' ...", s.word.c_str());
  } else if (s.code == kEmptyLineCode || s.code == kCommentLineCode) {
    counted = false;
  } else if (s.code >= 20 && s.code <= 23) {
    // Codes 20 to 22 select the block for the lines that follow, which works because block is a
    // reference to the caller's variable. Code 23 leaves the block as it is.
    if (s.code == 20) block = kDescriptionBlock;
    else if (s.code == 21) block = kInputLayerBlock;
    else if (s.code == 22) block = kOperationBlock;
    counted = false;
  } else if (state.ConjunctionPending && state.ConjunctionFamily == 1 && !IsGroupCheckCode(s.code)) {
    // The pending state is dropped together with the error, so the next statement is not blamed
    // for the same "&".
    state.ConjunctionPending = false;
    ok = ReportRuleError("THE STATEMENT AFTER '&' MUST BE A CHECK STATEMENT ...");
  } else if (state.ConjunctionPending && state.ConjunctionFamily == 2 && !IsErcCode(s.code)) {
    state.ConjunctionPending = false;
    ok = ReportRuleError("THE STATEMENT AFTER '&' MUST BE AN ERC STATEMENT ...");
  } else if (const DispatchEntry* entry = FindDispatch(s.code)) {
    // CheckStatementBlock has already reported the mismatch when it returns false, so the branch
    // below only marks the statement as failed.
    if (entry->block >= 0 && !CheckStatementBlock(entry->block, block, s.word.c_str(), false)) {
      ok = MarkStatementFailed();
    } else {
      ok = entry->parser(s);
    }
  } else {
    ok = HandleUnsupportedStatement(s.word.c_str(), s.code);
  }
  if (!counted) return;
  // The deck fails on a false result, while the counts below go by the flags. An error outranks a
  // warning, so a statement with both is counted once, as an error.
  if (!ok) state.DeckErrorFlag = true;
  if (state.StatementErrorFlag) ++counts.errors;
  else if (state.StatementWarningFlag) ++counts.warnings;
  else ++counts.passed;
}

void WriteTotals(const ReaderCounts& counts) {
  auto line = [](const char* title, int64_t value) {
    WriteRuleReportLine(0, platform::StrFormat("%s%lld\n", title, static_cast<long long>(value)));
  };
  // The total is the sum of the three results, so blank, comment and block lines are left out: 5
  // passed, 1 error and 1 warning give 7, however many lines the deck has.
  line("-- TOTAL RULES    : ", counts.passed + counts.errors + counts.warnings);
  line("-- PASSED RULES   : ", counts.passed);
  line("-- ERROR RULES    : ", counts.errors);
  line("-- WARNING RULES  : ", counts.warnings);
}

}  // namespace

bool IsIgnoredDraculaWord(const std::string& word) {
  // Built once from the table. The views point at string literals, so they stay valid for the
  // whole run.
  static const std::unordered_set<std::string_view> words(std::begin(kIgnoredDraculaWords),
                                                          std::end(kIgnoredDraculaWords));
  // The match is exact, so the word must already be in upper case, as the words of a statement
  // are.
  return words.count(word) != 0;
}

bool CheckStatementBlock(int required, int current, const char* word, bool quiet) {
  if (required == current) return true;
  // The deck is marked as failed even in quiet mode, which holds back only the message.
  CurrentRuleState().DeckErrorFlag = true;
  if (quiet) return false;
  const char* name = required == kDescriptionBlock ? "DESCRIPTION"
                     : required == kInputLayerBlock ? "INPUT-LAYER"
                     : required == kOperationBlock  ? "OPERATION"
                                                    : "UNKNOWN";
  return ReportRuleError("'%s' COMMAND MUST BE IN THE %s BLOCK ...", word ? word : "", name);
}

// Last stop for a known keyword without a parser. In Dracula mode a word on the ignore list costs
// only a warning, and unlike ParseIgnoredCommand this leaves the warning flag alone, so the
// statement is counted under the warnings.
bool HandleUnsupportedStatement(const char* word, StatementCode) {
  const std::string text = word ? word : "";
  if (InDraculaMode() && IsIgnoredDraculaWord(text)) {
    ReportRuleWarning("VANTRIX DOESN'T SUPPORT '%s' COMMAND OF DRACULA. IT IS IGNORED ...", text.c_str());
    return true;
  }
  return ReportRuleError("UNKNOWN KEY WORD '%s' ...", text.c_str());
}

// Must run before the statements are parsed, since settings from an earlier deck would otherwise
// carry over into this one. It always returns true, which lets ParseRuleFile chain it with the
// parsing.
bool ResetRuleParser() {
  ResetRuleState();
  CRunContext& run = CurrentRun();
  RunSettings& settings = run.settings;
  settings.lambda = 1.0;
  settings.lumpcap = false;
  // The extractor's options hold until the deck's SHAPEFILE or NETLIST-FORMAT says otherwise.
  settings.shapefile = run.setup.program.shapes;
  // With 0, the HCELL conflict test after parsing is skipped unless the deck sets the mode to 1, 2
  // or 3.
  settings.check_mode = 0;
  settings.text_sequence.clear();
  CurrentRuleState();  // a fresh state: lists empty, ids from 1, flags cleared
  CurrentRuleSettings().NetlistFormat = run.setup.program.passive_models ? 1 : 0;
  // The hook is optional; a run that has not set it goes on without this step.
  if (run.setup.prepare_text_work_area) run.setup.prepare_text_work_area();
  return true;
}

bool ParseRuleStatements(platform::CLineReader& reader) {
  CRuleState& state = CurrentRuleState();
  CRunContext& run = CurrentRun();
  state.ConjunctionPending = false;
  state.ConjunctionFamily = 0;
  LogStepTitle("PARSING THE RULE FILE");
  // The list has to be open before the first statement, because OUTPUT clauses add their cells to
  // it while they are parsed.
  if (!OpenOutputCellList()) return false;
  CreateRuleReport();

  ReaderCounts counts;
  // No block is open at first, so a statement that needs one fails until a block line has been
  // read.
  int block = kNoBlock;
  {
    // The extra scope ends the source position before the totals are written and the checks on the
    // whole deck run.
    CSourcePosition position(run.rule_path);
    std::string line;
    while (reader.ReadLine(&line)) {
      PumpRunDialogMessages();
      // Text ends at a NUL byte, as the C reading of the line would see it.
      const size_t nul = line.find('\0');
      // The cut at the NUL comes before the removal of the carriage return, so a '\r' that stood
      // just before the NUL is dropped too.
      if (nul != std::string::npos) line.resize(nul);
      // The trailing '\r' of a line with Windows line ends would otherwise become part of the
      // statement.
      if (!line.empty() && line.back() == '\r') line.pop_back();
      ++counts.lines;
      // Set before the statement is read, so that messages from its parser refer to this line.
      run.source_line = reader.LineNumber();
      ReadStatement(line, block, reader.LineNumber(), counts);
    }
    // ReadLine also returns false on a read error, so the end of the loop alone does not prove
    // that the whole deck was read. Without this test a deck cut short could pass as complete.
    if (reader.Failed()) {
      LogRunMessage("ERROR> %s", reader.Error().c_str());
      state.DeckErrorFlag = true;
    }
  }
  WriteTotals(counts);
  CloseRuleReport();
  // The statements only mark the table as stale, so it is built at most once here, after the last
  // line.
  if (state.TextSequenceStale) {
    BuildTextSequenceTable();
    state.TextSequenceStale = false;
  }
  const int mode = run.settings.check_mode;
  // The two lists may be filled in any order, so they can be compared only after the last line.
  if ((mode == 1 || mode == 2 || mode == 3) && !CheckHcellConflicts()) state.DeckErrorFlag = true;
  // The close comes before the test of DeckErrorFlag, so the list is closed for a failed deck as
  // well, and a failed close fails the deck.
  if (!CloseOutputCellList()) state.DeckErrorFlag = true;
  if (state.DeckErrorFlag) return false;
  // A hook in the run's setup takes the place of the built-in generator; exactly one of the two
  // runs.
  const bool generated =
      run.setup.generate_command_sequence ? run.setup.generate_command_sequence() : GenerateCommandSequence();
  // The lists are kept until the generator has returned, and are then freed whether it succeeded
  // or not.
  FreeParseLists();
  return generated;
}

// On success the work folder stays in place for the steps that follow; after a failed parse it is
// removed again.
bool ParseRuleFile() {
  CRunContext& run = CurrentRun();
  if (run.rule_path.empty()) {
    LogRunMessage("ERROR> NOT SPECIFY THE RULE FILE.");
    return false;
  }
  platform::CLineReader reader;
  // The deck is opened before the work folder is touched, so a wrong path leaves the results of an
  // earlier run as they were.
  if (!reader.Open(ResolveNamedFile(ReportDir(), run.rule_path))) {
    LogRunMessage("ERROR> CAN NOT OPEN THE RULE FILE.");
    return false;
  }
  // A work folder left by an aborted run would feed stale files to this one.
  RemoveVerifyDir(ResultDir().c_str());
  std::string error;
  if (!platform::CreateFolders(VerifyDir(), &error)) {
    LogRunMessage("ERROR> CAN NOT MAKE A DIRECTORY '%s' ...", VerifyDir().c_str());
    // This is the one failure here that also marks the run as failed; a missing deck or a failed
    // parse is reported through the return value.
    MarkRunFailed();
    return false;
  }
  // Both counters start at 0 for each deck and have to be reset before the parsing below.
  run.display_count = 0;
  run.output_count = 0;
  const bool parsed = ResetRuleParser() && ParseRuleStatements(reader);
  // The reader is closed on both outcomes, ahead of the cleanup for a failed deck.
  reader.Close();
  if (!parsed) {
    RemoveVerifyDir(ResultDir().c_str());
    return false;
  }
  return true;
}

}  // namespace engine
