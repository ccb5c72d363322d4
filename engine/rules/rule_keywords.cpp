#include "engine/rules/rule_keywords.h"

#include <array>
#include <unordered_map>

#include "engine/rules/rule_state.h"
#include "engine/rules/rule_tokenizer.h"

namespace engine {

namespace {

const KeywordEntry kBlockKeywords[] = {
    {"*DESCRIPTION", 20}, {"*LAYER", 21}, {"*INPUT-LAYER", 21}, {"*OPERATION", 22}, {"*END", 23},
    {"*BREAK", 507},
};

const KeywordEntry kDescriptionKeywords[] = {
    {"ABORT-P_G_SHORT", 101}, {"ABORT-SOFTCHK", 102}, {"ACUTE-CLIP", 103}, {"ARRAY", 104}, {"AUTOMATCH", 105},
    {"BJT-EA-TOLER", 106}, {"BJT-M-FACTOR", 107}, {"BJT-W-TOLER", 108}, {"BJT-L-TOLER", 109},
    {"BLACKBOX-FILE", 110}, {"BLOCK-NAME-ONLY", 111}, {"BOUNDING-BOX", 112}, {"CAP-A-TOLER", 113},
    {"CAP-M-FACTOR", 114}, {"CAP-V-TOLER", 115}, {"CARE-SPLIT-ORDER", 116}, {"CELL-CHILD-TEXT", 117},
    {"CELL-ERROR-REP", 118}, {"CELLBOX-LAYER", 119}, {"CELL-LIBRARY", 120}, {"CHECK-MODE", 121},
    {"CEHCK-PATH", 122}, {"CIF-REF-FILE", 123}, {"CNAMES-CSEN", 124}, {"CONN-ALL-WIRE", 125},
    {"CONN-INTER-WIRE", 126}, {"CONN-OPEN-WIRE", 127}, {"$", 128}, {"CONVERT-DATABASE", 129},
    {"CPOINT-FILE", 130}, {"CSH-F-OPTION", 131}, {"DATAFORMAT", 132}, {"DELCEL", 133}, {"DEL-VIR-WIRE", 134},
    {"DIODESEQ", 135}, {"DIO-A-TOLER", 136}, {"DIO-M-FACTOR", 137}, {"DIO-P-TOLER", 138}, {"EBES-MODE", 139},
    {"EBES-STRIPE", 140}, {"EBES-UNIT", 141}, {"EMPTY-BLACKBOX", 142}, {"END-MACRO", 143},
    {"ENVIRONMENT-MAX", 144}, {"ERROR-PATH-WIDTH", 145}, {"EXPAND-GATE-DELI", 146}, {"EXPAND-INST-DELI", 147},
    {"EXTERM-NOWARN", 148}, {"EXPAND", 149}, {"FASTSIZE", 150}, {"FDELIMITER", 151}, {"FILTER-LAY-OPT", 152},
    {"FILTER-SCH-OPT", 153}, {"FILTER-OPT", 154}, {"FILTER-MOSCAP", 155}, {"FIX-INPUT-ORDER", 156},
    {"FLAG-ACUTEANGLE", 157}, {"FLAGACUTEANGLE", 157}, {"FLAG-NON45", 158}, {"FLAGNON45", 158},
    {"FLAG-OFFGRID", 159}, {"FLAGOFFGRID", 159}, {"FLAG-PTH-OFFGRID", 160}, {"FLAGPTHOFFGRID", 160},
    {"FLAG-SELFINTERS", 161}, {"FLAGSELFINTERS", 161}, {"FLAG-SELFTOUCH", 162}, {"FLAGSELFTOUCH", 162},
    {"FLATTEN-PWRGND", 163}, {"FORMAT", 164}, {"GATE-RES-EXT", 165}, {"GEN-TEXT-FILE", 166},
    {"GEN-GEN-TEXT-FLTNODE", 167}, {"GEN-TEXT-FRAME", 168}, {"GEN-TEXT-WIRE", 169}, {"GROUND", 170},
    {"GROUND-NODE", 170}, {"HCELL", 171}, {"HCELL-COLUMN-1", 172}, {"HCELL-FILE", 173},
    {"HCELL-IN-HCELL", 174}, {"HCELL-MAX-SEGMENTS", 175}, {"HCELL-MAX-PLACEMENTS", 176}, {"HCELL-RULE", 177},
    {"HIER-OUTDISK", 178}, {"HIERARCHY", 179}, {"INDISK", 180}, {"INDISK-FILE", 181}, {"INMAG", 182},
    {"INSTPIN-FILE", 183}, {"INTERNAL-NODE", 184}, {"INTERNODE-PREFIX", 185}, {"KEEPDATA", 186},
    {"KEEP-INST-FPIN", 187}, {"KEEP-SHORT-BJT", 188}, {"KEEP-SHORT-CAP", 189}, {"KEEP-SHORT-DIO", 190},
    {"KEEP-SHORT-MOS", 191}, {"KEEP-SHORT-RES", 192}, {"LAMBDA", 193}, {"LAYER-FILE", 194},
    {"LAYER-FILE-TYPE", 195}, {"LIBRARY", 196}, {"LIMIT-DRC-ERROR", 197}, {"LISTERROR", 198},
    {"LOOP-TWO-CAP", 199}, {"LOOP-TWO-RES", 200}, {"LPE-QUERY", 201}, {"LUMPCAP", 202}, {"LVL-PART", 203},
    {"LVS-OPTION", 204}, {"LVSPRT_ONLY", 205}, {"MOS-M-FACTOR", 206}, {"MOS-W-TOLER", 207},
    {"MOS-L-TOLER", 208}, {"MAG-BEF-GRID", 209}, {"MAGNIFY-IN", 210}, {"MAGNIFY-OUT", 211},
    {"MAP-TEXT-FILE", 212}, {"MATCH-P-G-BY-TYP", 213}, {"MAX-FLASH", 214}, {"MEBES-MODE", 215},
    {"MEBES-PROCESS", 216}, {"MEBES-STRIPE", 217}, {"MEBES-UNIT", 218}, {"MIN-FLASH", 219},
    {"MINI-SUMMARY", 220}, {"MIRROR", 221}, {"MODE", 222}, {"MODEL", 223}, {"MULTI-PIN-FILE", 224},
    {"MULTIPLE-DISK", 225}, {"NETLIST-FORMAT", 226}, {"NOSIZE-CELL", 227}, {"NOT-HCELL", 228},
    {"NRX-EXTRACT", 229}, {"OUTDISK", 230}, {"OUTLIB", 231}, {"OUTMAG", 232}, {"OUTPUT-ONE-LAYER", 233},
    {"OUTPUT-TEXT", 234}, {"OVPR-TOLERANCE", 235}, {"PARALLEL-FILE", 236}, {"PPARSET", 237},
    {"PATH-W-OFFGRID", 238}, {"PATH-W-ROUND", 239}, {"PG", 240}, {"PGE-COMPACT", 241},
    {"PGE-MERGE-STRIPE", 242}, {"PGE-MIL", 243}, {"PGE-OFFSET", 244}, {"PGE-OVERLAPT", 245},
    {"PINCAP-FILE", 246}, {"PLATE-SIZE", 247}, {"PLOTLENGTH", 248}, {"POINT-CONNECT", 249}, {"POWER", 250},
    {"POWER-NODE", 250}, {"PREFIX-PARASITIC", 251}, {"PREINQUERY", 252}, {"PRIMARY", 253}, {"PRINTFILE", 254},
    {"PROGRAM-DIR", 255}, {"PULL-DOWN", 256}, {"PULL-UP", 257}, {"RAM-CELL", 258}, {"REDUCER", 259},
    {"REP-UNM-INST-PG", 260}, {"RES-L-TOLER", 261}, {"RES-M-FACTOR", 262}, {"RES-W-TOLER", 263},
    {"RESOLUTION", 264}, {"REV-SCALE", 265}, {"REV-SCALEIN", 266}, {"REV-SCALEOUT", 267}, {"ROTATION", 268},
    {"ROUND-OFF-TOLER", 269}, {"SCALE", 270}, {"SCALEIN", 271}, {"SCALEOUT", 272}, {"SCHEMATIC", 273},
    {"SELECT-MODE", 274}, {"SHAPEFILE", 275}, {"SHAPE-FILE", 275}, {"SIZE-CELL", 276},
    {"SIZE-MAX-VERTEX", 277}, {"SIZE-MIN-WIDTH", 278}, {"SKILL-LOADER", 279}, {"SMART-LPE", 280},
    {"SMASH-CAP-TYP", 281}, {"SMASH-RES-TYP", 282}, {"SMOOTH-SIZE", 283}, {"S-OPTION-CLASS", 284},
    {"SPF-MAP-FILE", 285}, {"START-MACRO", 286}, {"STATUS-COMMAND", 287}, {"SUBCKT-NAME", 288},
    {"SUBNODE-DELIM", 289}, {"SUB-PROGRAM-NAME", 290}, {"SUBTYPE-CSENS", 291}, {"SUMMARY-ONLY", 292},
    {"SVS-LAYOUT", 293}, {"SVS-SCHEMATIC", 294}, {"SYSOUT", 295}, {"SYSIN", 296}, {"SYSTEM", 297},
    {"TEXT-LEVEL", 298}, {"TEXT-PRI-ONLY", 299}, {"TNAMES-CSEN", 300}, {"TRANSISTOR", 301}, {"UNIT", 302},
    {"UNSPEC-LAY-PARA", 303}, {"UNSPEC-PARA", 304}, {"UNSPEC-SCH-PARA", 305}, {"WINDEL", 306},
    {"WINDOW", 307}, {"WINDOW-CUT", 308}, {"WORK-DIR", 309}, {"DISPLAY-FLAG-ERROR", 310},
    {"DRC-TOLERANCE-FACTOR", 311},
};

const KeywordEntry kLayerBlockKeywords[] = {
    {"ATTACH", 401}, {"BASE-LAYER", 402}, {"CELLBNDY", 403}, {"CONNECT-LAYER", 404}, {"CTEXT", 405},
    {"EXPORT", 406}, {"FRAME-EXCLUSIVE-LAYER", 407}, {"FRAME-HOLE-LAYER", 408}, {"GEN-TEXT-LAYER", 409},
    {"IDTEXT", 410}, {"IMPORT-LAYERS", 411}, {"KTEXT", 412}, {"PAD-LAYER", 413}, {"PIN-TEXT-LAYER", 414},
    {"RCONNECT-LAYER", 415}, {"SUBSTRATE", 416}, {"TEMPORARY-LAYER", 417}, {"TEXT-LAYER", 418},
    {"TEXTSEQUENCE", 419},
};

const KeywordEntry kOperationKeywords[] = {
    {"AND", 501}, {"ANDNOT", 502}, {"ANGLE", 503}, {"AREA", 504}, {"ATTACH", 505}, {"ATTRIBUTE", 506},
    {"CALCULATE", 508}, {"CAT", 509}, {"CHKPAR", 510}, {"COEFFICIENT", 511}, {"COMPUTE", 512},
    {"CONNECT", 513}, {"CORNER", 514}, {"COVERAGE", 515}, {"CUT", 516}, {"CUT-TERM", 517}, {"DENC", 518},
    {"DEVTAG", 519}, {"DRCANTENNA", 520}, {"ECONNECT", 521}, {"EDGECHK", 522}, {"EDTEXT", 523},
    {"ELCOUNT", 524}, {"ELEMENT", 525}, {"ENC", 526}, {"ENCLOSE", 527}, {"ERROR", 528}, {"EQUATION", 529},
    {"EXPLODE", 530}, {"EXT", 531}, {"SPACE", 531}, {"EXTRACTPARASITIC", 532}, {"FLATTEN", 533},
    {"FLOATCHK", 534}, {"FRACTURE", 535}, {"FRINGE", 536}, {"GENRECT", 537}, {"GLOBAL-SCONNECT", 538},
    {"GPATHCHK", 539}, {"GPATHDEF", 540}, {"GROW", 541}, {"GROUP", 542}, {"HEDTEXT", 543},
    {"HIERARCHEN", 544}, {"HOLE", 545}, {"INT", 546}, {"KEDTEXT", 547}, {"LCONNECT", 548}, {"LEXTRACT", 549},
    {"LENGTH", 550}, {"LINK", 551}, {"LPECHK", 552}, {"LPESELECT", 553}, {"LVSCHK", 554}, {"LVSPLOT", 555},
    {"MULTILAB", 556}, {"MULTI-SHEETRES", 557}, {"NDCOUNT", 558}, {"NEIGHBOR", 559}, {"NODE-FILE", 560},
    {"NODE-SELECT", 561}, {"NOT", 562}, {"OCTBIAS", 563}, {"OR", 564}, {"OVERLAP", 565}, {"OVL", 566},
    {"PARAMETER", 567}, {"PARASITIC", 568}, {"PATHCHK", 569}, {"PERIMETER", 570}, {"PGCONVERT", 571},
    {"PGEFILE", 572}, {"PGEMERGE", 573}, {"PLENGTH", 574}, {"POSTENC", 575}, {"PROBE", 576},
    {"RCONNECT", 577}, {"RECTCHK", 578}, {"RELOCATE", 579}, {"RLENGTH", 580}, {"RSPFSELECT", 581},
    {"SAMELAB", 582}, {"SCONNECT", 583}, {"SEL", 584}, {"SELECT", 584}, {"SHRINK", 585}, {"SIZE", 586},
    {"SIZENOT", 587}, {"SNAP", 588}, {"SOFTCHK", 589}, {"SPFSELECT", 590}, {"STAMP", 591}, {"TRIANGLE", 592},
    {"WIDTH", 593}, {"XBOX", 594}, {"XCELL", 595}, {"XDEVICE", 596}, {"XOR", 597}, {"XVIA", 598},
    {"BACK-ANNOTATE-NET", 600},
};
enum KeywordTable { kBlockTable, kDescriptionTable, kLayerBlockTable, kOperationTable, kTableCount };

// One hash index over the four tables: per word, its code in each table (0 when absent). Built once per
// process; the tables are constant.
struct KeywordCodes {
  std::array<StatementCode, kTableCount> codes{};
};

const std::unordered_map<std::string_view, KeywordCodes>& KeywordIndex() {
  static const auto index = [] {
    std::unordered_map<std::string_view, KeywordCodes> map;
    auto add = [&map](std::span<const KeywordEntry> table, KeywordTable which) {
      for (const KeywordEntry& entry : table) {
        StatementCode& slot = map[entry.word].codes[which];
        if (slot == 0) slot = entry.code;
      }
    };
    add(kBlockKeywords, kBlockTable);
    add(kDescriptionKeywords, kDescriptionTable);
    add(kLayerBlockKeywords, kLayerBlockTable);
    add(kOperationKeywords, kOperationTable);
    return map;
  }();
  return index;
}

StatementCode DialectCode(StatementCode code) {
  if (code == kOverlapDraculaCode && !InDraculaMode()) return kIntCode;
  return code;
}

bool LookupIn(KeywordTable table, std::string_view word, StatementCode& code) {
  const auto& index = KeywordIndex();
  auto it = index.find(word);
  if (it == index.end() || it->second.codes[table] == 0) return false;
  code = DialectCode(it->second.codes[table]);
  return true;
}

}  // namespace

std::span<const KeywordEntry> BlockKeywords() { return kBlockKeywords; }
std::span<const KeywordEntry> DescriptionKeywords() { return kDescriptionKeywords; }
std::span<const KeywordEntry> LayerBlockKeywords() { return kLayerBlockKeywords; }
std::span<const KeywordEntry> OperationKeywords() { return kOperationKeywords; }

bool LookupBlockKeyword(std::string_view word, StatementCode& code) {
  return LookupIn(kBlockTable, word, code);
}
bool LookupDescriptionKeyword(std::string_view word, StatementCode& code) {
  return LookupIn(kDescriptionTable, word, code);
}
bool LookupLayerBlockKeyword(std::string_view word, StatementCode& code) {
  return LookupIn(kLayerBlockTable, word, code);
}
bool LookupOperationKeyword(std::string_view word, StatementCode& code) {
  return LookupIn(kOperationTable, word, code);
}

bool LookupStatementKeyword(const char*& cursor, std::string& word, StatementCode& code) {
  while (IsRuleBlank(*cursor)) ++cursor;
  if (*cursor == '\0') {
    code = kEmptyLineCode;
    return true;
  }
  if (IsCommentLine(cursor)) {
    code = kCommentLineCode;
    return true;
  }
  ReadWord(cursor, word);
  const auto& index = KeywordIndex();
  auto it = index.find(word);
  if (it == index.end()) return false;
  for (StatementCode found : it->second.codes) {
    if (found != 0) {
      code = DialectCode(found);
      return true;
    }
  }
  return false;
}

}  // namespace engine
