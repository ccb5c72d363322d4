// The description block: run-wide settings, units, constants, cell lists, device models and windows.
#include <cmath>
#include <string>

#include "engine/layers/engine_helpers.h"
#include "engine/layers/run_context.h"
#include "engine/layers/work_files.h"
#include "engine/rules/device_tables.h"
#include "engine/rules/parsed_rules.h"
#include "engine/rules/rule_state.h"
#include "engine/rules/rule_tables.h"
#include "engine/rules/rule_tokenizer.h"
#include "engine/rules/statement_parsers.h"
#include "platform/base/file_io.h"
#include "platform/base/text.h"

namespace engine {
namespace {

// The cursor is taken by value, so skipping blanks here leaves the caller's position alone. A ';'
// ends a statement just as the terminating zero does.
bool AtEnd(const char* cursor) {
  while (IsRuleBlank(*cursor)) ++cursor;
  return *cursor == '\0' || *cursor == ';';
}

// kFailed means the error has already been reported and the caller just returns false. kMissing
// means nothing has been reported yet, so the caller can name the choices of its own statement.
enum class ValueRead { kRead, kMissing, kFailed };

// "= value" (the "=" optional when `equals_optional`); a statement ending before the value is kMissing.
ValueRead ReadSettingWord(RuleStatement& s, std::string& value, bool equals_optional) {
  if (AtEnd(s.cursor)) return ValueRead::kMissing;
  // The start is kept so that a first word other than "=" can be given back. With
  // `equals_optional`, "MODE FLATTEN" reads FLATTEN, finds it isn't "=", returns to the start and
  // reads it again as the value.
  const char* start = s.cursor;
  std::string word;
  ReadToken(s.cursor, word);
  if (word != "=") {
    if (!equals_optional) {
      ReportRuleError("SYNTAX ERROR : MISSING '=' ...");
      return ValueRead::kFailed;
    }
    s.cursor = start;
  }
  // Reached with nothing behind the "=", which counts as missing in the same way as an empty
  // statement.
  if (!ReadToken(s.cursor, value)) return ValueRead::kMissing;
  return ValueRead::kRead;
}

// Reports and hands back the false of ReportRuleError, so callers can return it directly as the
// failure of the statement.
bool MissingOption(const RuleStatement& s, const char* choices) {
  return ReportRuleError("SYNTAX ERROR : MISSING '%s' OPTION : CAN ONLY BE %s ...", s.word.c_str(), choices);
}

// "= YES" or "= NO".
bool ReadYesNo(RuleStatement& s, bool& yes) {
  std::string value;
  const ValueRead read = ReadSettingWord(s, value, false);
  if (read == ValueRead::kFailed) return false;
  if (read == ValueRead::kMissing) return MissingOption(s, "YES OR NO");
  if (value != "YES" && value != "NO")
    return ReportRuleError("ILLEGAL KEYWORD '%s' : CAN ONLY BE YES OR NO ...", value.c_str());
  // Written only after the word has passed the check, so a failed read leaves the caller's
  // variable as it was.
  yes = value == "YES";
  return true;
}

// "= value" with a real number or constant.
bool ReadAssignedReal(RuleStatement& s, double& value) {
  // RequireEquals has to run first because it moves the cursor past the "=" to where the number is
  // read.
  if (!RequireEquals(s.cursor)) return false;
  if (!ReadNumberOrConstant(s.cursor, value)) return ReportRuleError("SYNTAX ERROR : MISSING REAL NUMBER ...");
  return true;
}

// The unit is mandatory: a statement that ends after its number fails here.
bool ReadUnit(RuleStatement& s, std::string& unit) {
  if (!ReadToken(s.cursor, unit))
    return ReportRuleError("SYNTAX ERROR : MISSING UNIT : CAN ONLY BE MIC, MICRONS OR MILS ...");
  return true;
}

// A cell of HCELL or of an HCELL file line: cell [second] [FRAME BY value].
bool ParseHcellName(const char*& cursor, HcellEntry& entry) {
  if (!ReadToken(cursor, entry.cell)) return ReportRuleError("SYNTAX ERROR : MISSING LAYER ...");
  // A single name stands for both cells, so "A" gives cell A and second A. The second name below
  // replaces this default.
  entry.second = entry.cell;
  entry.frame_size = 0;
  const char* before = cursor;
  std::string word;
  if (!ReadToken(cursor, word)) return true;
  if (word != "FRAME") {
    // The word is a second cell name. "A B FRAME BY 2" gives cell A, second B and frame size 2,
    // while "A FRAME BY 2" skips this branch and keeps A as second.
    entry.second = word;
    before = cursor;
    if (!ReadToken(cursor, word)) return true;
    if (word != "FRAME") {
      // A third word that isn't FRAME doesn't belong to the cell, so the cursor goes back in front
      // of it and the entry is complete without a frame.
      cursor = before;
      return true;
    }
  }
  if (!ExpectKeyword(cursor, "BY")) return ReportRuleError("SYNTAX ERROR : MISSING 'BY' ...");
  if (!ReadNumberOrConstant(cursor, entry.frame_size)) return ReportRuleError("SYNTAX ERROR : MISSING REAL NUMBER ...");
  return true;
}

// Takes the entry by value so that it can be moved into the list. HcellKeys holds the folded names
// for the duplicate test and Hcells the entries in statement order; both grow together, one key
// for each entry.
bool AddHcellEntry(HcellEntry entry) {
  ParsedRuleLists& lists = CurrentParsedLists();
  std::string key = FoldName(entry.cell);
  if (lists.HcellKeys.count(key))
    return ReportRuleError("'%s' CELL HAS BEEN PREVIOUSLY DEFINED AS HCELL ...", entry.cell.c_str());
  // The top cell is skipped with a warning and success, before its key is stored. Naming it twice
  // therefore warns twice and doesn't raise the duplicate error.
  if (platform::EqualsNoCase(entry.cell, CurrentRun().top_cell_name)) {
    ReportRuleWarning("'%s' CELL IS TOP CELL. IT IS IGNORED ...", entry.cell.c_str());
    return true;
  }
  // Both names are checked before either container changes, so a refused entry leaves no key
  // behind that would make a later entry look like a duplicate.
  if (!CheckRuleNameLength(entry.cell) || !CheckRuleNameLength(entry.second)) return false;
  lists.HcellKeys.insert(std::move(key));
  lists.Hcells.push_back(std::move(entry));
  return true;
}

// Reads one number of a list, with an optional comma before it: both "5" and ", 5" give 5. Zero
// and negative numbers are refused with the text the caller passes.
bool ReadPositiveInteger(const char*& cursor, int32_t& value, const char* not_positive) {
  std::string word;
  // Only one comma is skipped. In ", , 5" the word is still "," after this line and the test below
  // refuses it.
  if (ReadToken(cursor, word) && word == ",") ReadToken(cursor, word);
  if (word.empty() || word == "," || !ParseIntegerText(word, value))
    return ReportRuleError("INVALID INTEGER NUMBER ...");
  if (value < 1) return ReportRuleError("%s", not_positive);
  return true;
}

}  // namespace

bool ParseCheckMode(RuleStatement& s) {
  std::string value;
  const ValueRead read = ReadSettingWord(s, value, false);
  if (read == ValueRead::kFailed) return false;
  if (read == ValueRead::kMissing) return MissingOption(s, "FLAT, CELL, COMP OR HIER");
  // The stored numbers are 0 for FLAT, 1 for CELL, 2 for HIER and 3 for COMP. They don't follow
  // the order in which the message lists the words.
  int mode = -1;
  if (value == "FLAT") mode = 0;
  else if (value == "CELL") mode = 1;
  else if (value == "HIER") mode = 2;
  else if (value == "COMP") mode = 3;
  else if (value == "MULTI") {
    // MULTI is accepted only when InDraculaMode is true, and it then runs as mode 2, the same as
    // HIER.
    if (!InDraculaMode())
      return ReportRuleError("ILLEGAL KEYWORD '%s' : CAN ONLY BE FLAT, CELL, COMP OR HIERL ...", value.c_str());
    ReportRuleWarning("VANTRIX DOESN'T SUPPORT 'MULTI' AS 'CELL-CHECK-MODE' ...");
    mode = 2;
  } else {
    return ReportRuleError("ILLEGAL KEYWORD '%s' : CAN ONLY BE FLAT, CELL, COMP OR HIER ...", value.c_str());
  }
  // The mode is kept in the rule settings and in the run settings. Both are written here together
  // so that they agree; a change to one has to be made to the other.
  CurrentRuleSettings().CheckMode = static_cast<uint8_t>(mode);
  CurrentRun().settings.check_mode = mode;
  return true;
}

bool ParseCellErrorRep(RuleStatement& s) {
  std::string value;
  const ValueRead read = ReadSettingWord(s, value, false);
  if (read == ValueRead::kFailed) return false;
  if (read == ValueRead::kMissing) return MissingOption(s, "ONCE, HIER, ALL, ORIG-ALL OR ORIG-DRC");
  // A reference to the stored setting, assigned only in the accepting branches, so an illegal word
  // leaves the earlier value in place.
  uint8_t& setting = CurrentRuleSettings().CellErrorRep;
  if (value == "ONCE") setting = 0;
  else if (value == "HIER") setting = 1;
  else if (value == "ALL") setting = 2;
  else if (InDraculaMode() && (value == "ORIG-ALL" || value == "ORIG-DRC")) {
    // The two extra words are mapped to the nearest supported ones: ORIG-ALL is stored as 2, like
    // ALL, and ORIG-DRC as 1, like HIER.
    const bool all = value == "ORIG-ALL";
    ReportRuleWarning("VANTRIX DOESN'T SUPPORT '%s' AS 'CELL-ERROR-REP' ...", value.c_str());
    ReportRuleDetail("         '%s' WILL BE CHANGED TO '%s' ...", value.c_str(), all ? "ALL" : "HIER");
    setting = all ? 2 : 1;
  } else {
    return ReportRuleError("ILLEGAL KEYWORD '%s' : CAN ONLY BE ONCE, HIER OR ALL ...", value.c_str());
  }
  return true;
}

// One parser for the statements whose value is YES or NO. The value is read once and the statement
// code then picks where it is stored: the rule settings, the run settings or one of the flag
// setters.
bool ParseYesNoSetting(RuleStatement& s) {
  bool yes = false;
  if (!ReadYesNo(s, yes)) return false;
  RuleSettings& settings = CurrentRuleSettings();
  RunSettings& run = CurrentRun().settings;
  switch (s.code) {
    case 102: settings.AbortSoftchk = yes; break;
    // The field has the opposite sense of the statement, so YES stores false and NO stores true.
    case 134: settings.KeepVirtualWires = !yes; break;
    case 157: SetFlagAcuteAngle(yes); break;
    case 158: SetFlagNon45(yes); break;
    case 160: SetFlagPathOffgrid(yes); break;
    case 161: {
      settings.FlagSelfinters = yes;
      // Cleared on each statement, so that a FULL from an earlier one doesn't survive a later
      // plain YES or NO.
      settings.FlagSelfintersFull = 0;
      std::string word;
      // FULL is looked for only after YES. After NO the rest of the statement stays unread.
      if (yes && ReadToken(s.cursor, word)) {
        if (word != "FULL") return ReportRuleError("ILLEGAL KEYWORD '%s' : CAN ONLY BE FULL ...", word.c_str());
        settings.FlagSelfintersFull = 1;
      }
      break;
    }
    case 162: settings.FlagSelftouch = yes; break;
    case 202: run.lumpcap = yes; break;
    case 275: run.shapefile = yes; break;
    case 310: settings.DisplayFlagError = yes; break;
    case 538: settings.GlobalSconnect = yes; break;
    // A code without a case still has its YES or NO checked, but stores nothing.
    default: break;
  }
  return true;
}

// Reads "= YES" or "= NO" with an optional grid behind it. The flag and the grid are stored
// through separate setters.
bool ParseFlagOffgrid(RuleStatement& s) {
  bool yes = false;
  if (!ReadYesNo(s, yes)) return false;
  SetFlagOffgrid(yes);
  const char* before = s.cursor;
  double grid = 0;
  if (!ReadNumberOrConstant(s.cursor, grid)) {
    // Without a number the cursor returns to where the grid was looked for, so whatever stands
    // there is left unread. The default of 1 is in the scaled unit used below and equals a written
    // grid of 0.001.
    s.cursor = before;
    SetOffgridGrid(1);
    return true;
  }
  // Written as a negated range so that a value that isn't a number fails too, since each
  // comparison with it is false.
  if (!(grid > 0 && grid < 1))
    return ReportRuleError("GRID VALUE MUST BE A REAL NUMBER GREATER THAN '0.0' BUT LESS THAN '1.0'...");
  // The grid is kept in thousandths as a whole number and the cast drops any fraction: 0.25
  // becomes 250 and 0.0625 becomes 62.
  SetOffgridGrid(static_cast<int32_t>(grid * 1000));
  return true;
}

bool ParseEnvironmentMax(RuleStatement& s) {
  double value = 0;
  std::string unit;
  if (!ReadAssignedReal(s, value) || !ReadUnit(s, unit)) return false;
  if (!(value > 0)) return ReportRuleError("SYNTAX ERROR : CANNOT USE THE NEGATIVE VALUE AS ENVIRONMENT-MAX ...");
  // Stored as whole thousandths, with any remaining fraction dropped: 2.5 becomes 2500.
  CurrentRuleSettings().EnvironmentMax = static_cast<int64_t>(value * 1000);
  return true;
}

bool ParseResolution(RuleStatement& s) {
  double value = 0;
  std::string unit;
  if (!ReadAssignedReal(s, value) || !ReadUnit(s, unit)) return false;
  if (!(value > 0)) return ReportRuleError("THE RESOLUTION SOULD BE POSITIVE, BUT YOURS [%g] ...", value);
  // The reciprocal must be a whole number; a relative slack absorbs the binary form of decimal values.
  const double reciprocal = 1.0 / value;
  // The test uses the value as written, before any scaling. 0.005 has the reciprocal 200 and
  // passes; 0.003 gives 333.33, which is too far from 333. A value of 3 rounds to 0 and is refused
  // by the first condition, which also keeps the slack from shrinking to nothing.
  const double nearest = std::round(reciprocal);
  if (!(nearest >= 1) || std::fabs(reciprocal - nearest) > 1e-9 * nearest)
    return ReportRuleError("THE RECIPROCAL VALUE OF RESOLUTION MUST BE INTEGER ...");
  CurrentDeck().ResolutionSetting = unit == "MILS" ? value * 1000 * 1000 : value * 1000;
  return true;
}

bool ParseDrcToleranceFactor(RuleStatement& s) {
  double value = 0;
  if (!ReadAssignedReal(s, value)) return false;
  if (!(value > 0)) return ReportRuleError("THE DRC-TOLERANCE-FACTOR SOULD BE POSITIVE, BUT YOURS [%g] ...", value);
  // Stored in thousandths but kept as a real number, so 0.0005 stays 0.5 and isn't cut to 0.
  CurrentRuleSettings().DrcToleranceFactor = value * 1000;
  return true;
}

bool ParseLambda(RuleStatement& s) {
  double value = 0;
  if (!ReadAssignedReal(s, value)) return false;
  // 0 would turn every later bound into 0.
  if (!(value > 0)) return ReportRuleError("SYNTAX ERROR : CANNOT USE THE NEGATIVE VALUE AS LAMBDA ...");
  CurrentRun().settings.lambda = value;
  return true;
}

bool ParseConstantStatement(RuleStatement& s) {
  std::string name;
  if (!ReadToken(s.cursor, name)) return ReportRuleError("SYNTAX ERROR : MISSING CONSTANT NAME ...");
  if (!RequireEquals(s.cursor)) return false;
  double value = 0;
  if (!ReadConstantValue(s.cursor, value, false))
    return ReportRuleError("SYNTAX ERROR : MISSING CONSTANT DEFINITION ...");
  // The answer of DefineConstant is the answer of the statement, so a name or value it refuses
  // fails the whole statement.
  return DefineConstant(name, value);
}

// Reads a list of names for several statements; the statement code decides which table a name goes
// to. Each name is stored as soon as it is read, so the names before a faulty one are already
// recorded when the statement fails.
bool ParseNameListStatement(RuleStatement& s) {
  if (!RequireEquals(s.cursor)) return false;
  // True at the start and after each comma, when a name must follow. "A, B" and "A B" are
  // accepted, while ", A", "A,, B" and "A," are refused as missing a name.
  bool need_name = true;
  std::string word;
  while (true) {
    if (!ReadToken(s.cursor, word)) {
      if (need_name) return ReportRuleError("SYNTAX ERROR : MISSING NAME ...");
      return true;
    }
    if (word == ",") {
      if (need_name) return ReportRuleError("SYNTAX ERROR : MISSING NAME ...");
      need_name = true;
      continue;
    }
    need_name = false;
    bool added = true;
    switch (s.code) {
      case 133: added = AddDeletedCellName(word.c_str()); break;
      case 170: added = AddGroundNode(word.c_str()); break;
      case 250: added = AddPowerNode(word.c_str()); break;
      default: {
        ParsedRuleLists& lists = CurrentParsedLists();
        if (!CheckRuleNameLength(word)) return false;
        // The insert is also the duplicate test: it changes nothing and answers false in `second`
        // when the folded name is already there. The list below keeps the names in statement
        // order, which the key set isn't there to do.
        if (!lists.NotHcellKeys.insert(FoldName(word)).second)
          return ReportRuleError("'%s' CELL HAS BEEN PREVIOUSLY DEFINED AS NOT HCELL ...", word.c_str());
        lists.NotHcells.push_back(word);
        break;
      }
    }
    if (!added) return false;
  }
}

bool ParseHcellStatement(RuleStatement& s) {
  if (!RequireEquals(s.cursor)) return false;
  HcellEntry entry;
  if (!ParseHcellName(s.cursor, entry)) return false;
  return AddHcellEntry(std::move(entry));
}

// Reads one HCELL entry from each line of a named file, through the same two helpers as the HCELL
// statement. Reading stops at the first bad line, and the entries of the lines before it stay in
// the lists.
bool ParseHcellFile(RuleStatement& s) {
  if (!RequireEquals(s.cursor)) return false;
  std::string upper_name;
  const char* before = s.cursor;
  while (IsRuleBlank(*before)) ++before;
  if (!ReadToken(s.cursor, upper_name)) return ReportRuleError("SYNTAX ERROR : MISSING FILE NAME ...");
  // The name keeps the case it was written in.
  const std::string name = s.OriginalText(before, s.cursor);
  CRunContext& run = CurrentRun();
  const std::string path = ResolveNamedFile(ReportDir(), name);
  platform::CLineReader reader;
  if (!reader.Open(path)) return ReportRuleError("CANNOT OPEN '%s' FILE ...", upper_name.c_str());
  // While the file is read, the run's source position names this file and its line. The rule
  // deck's own position is kept here and put back after the loop.
  const std::string saved_path = run.source_path;
  const int64_t saved_line = run.source_line;
  run.source_path = name;
  bool ok = true;
  std::string line;
  while (ok && reader.ReadLine(&line)) {
    PumpRunDialogMessages();
    run.source_line = reader.LineNumber();
    // A string can hold a zero byte, but the parser below works on c_str() and would stop there.
    // Cutting the line at that point makes the checks that follow see the same text as the parser.
    const size_t nul = line.find('\0');
    if (nul != std::string::npos) line.resize(nul);
    // Drops the carriage return of files with CR LF line ends, before the length test, so that it
    // doesn't count towards the limit or end up in a cell name.
    if (!line.empty() && line.back() == '\r') line.pop_back();
    if (line.size() > kMaxStatementLine) {
      ok = ReportRuleError("STATEMENT LINE IS LONGER THAN 511 CHARACTERS ...");
      // Leaves the loop without returning, so that the source position is still restored below.
      break;
    }
    const char* cursor = line.c_str();
    HcellEntry entry;
    ok = ParseHcellName(cursor, entry) && AddHcellEntry(std::move(entry));
  }
  // ReadLine ends the loop for a read error as well as at the end of the file; Failed tells the
  // two apart. It is asked only when no line has already reported an error.
  if (ok && reader.Failed()) ok = ReportRuleError("CANNOT OPEN '%s' FILE ...", upper_name.c_str());
  run.source_path = saved_path;
  run.source_line = saved_line;
  return ok;
}

// Reads pairs of minimum placements and minimum segments. At least one pair is needed. "= 2, 100,
// 3, 50" gives (2,100) and (3,50), since the comma before a number is optional; with an odd count
// of numbers the last pair fails, after the earlier pairs have been stored.
bool ParseHcellRule(RuleStatement& s) {
  if (!RequireEquals(s.cursor)) return false;
  auto& pairs = CurrentParsedLists().HcellRules;
  do {
    int32_t placements = 0;
    int32_t segments = 0;
    if (!ReadPositiveInteger(s.cursor, placements, "THE MINIMUM NUMBER OF CELL PLACEMENTS SHOULD BE POSITIVE ...") ||
        !ReadPositiveInteger(s.cursor, segments, "THE MINIMUM POLYGON SEGMENT SHOULD BE POSITIVE ..."))
      return false;
    pairs.emplace_back(placements, segments);
  } while (!AtEnd(s.cursor));
  return true;
}

bool ParseModeStatement(RuleStatement& s) {
  std::string value;
  // The "=" may be left out here, so "MODE = LUMPED" and "MODE LUMPED" read the same.
  const ValueRead read = ReadSettingWord(s, value, true);
  if (read == ValueRead::kFailed) return false;
  if (read == ValueRead::kMissing) return MissingOption(s, "FLAT, CELL OR COMP");
  // Accepted without changing any setting.
  if (value == "FLATTEN") return true;
  if (value == "HIERARCHY") {
    ReportRuleWarning("'MODE HIERARCHY' ISN'T AVAILABLE. THE COMMAND IS IGNORED...");
    return true;
  }
  if (value == "COUPLING" || value == "COUPLED" || value == "LUMPED") {
    // LUMPED sets the same run field that statement code 202 sets with YES; COUPLING and COUPLED
    // clear it. The last statement that is read decides.
    CurrentRun().settings.lumpcap = value == "LUMPED";
    return true;
  }
  if (InDraculaMode()) {
    ReportRuleWarning("VANTRIX DOESN'T SUPPORT '%s' COMMAND OF DRACULA. IT IS IGNORED ...", s.word.c_str());
    return true;
  }
  return ReportRuleError("ILLEGAL KEYWORD '%s' : CAN ONLY BE FLATTEN OR HIERARCHY...", value.c_str());
}

// Reads one or more "device, model" groups. No comma is read after a model, so the next device
// follows it directly, and the loop runs until the statement ends.
bool ParseModelStatement(RuleStatement& s) {
  if (!RequireEquals(s.cursor)) return false;
  do {
    std::string device;
    // Declared inside the loop so that each device starts without a subtype and can't inherit one
    // from the device before it.
    DeviceKind kind = 0;
    int16_t subtype1 = kNoSubtype;
    int16_t subtype2 = kNoSubtype;
    if (!ReadDeviceSpec(s.cursor, device, kind, subtype1, subtype2)) return false;
    if (!ExpectKeyword(s.cursor, ",")) return ReportRuleError("SYNTAX ERROR : MISSING ',' ...");
    std::string model;
    if (!ReadToken(s.cursor, model)) return ReportRuleError("SYNTAX ERROR : MISSING MODEL ...");
    if (!AddDeviceModel(kind, subtype1, subtype2, device.c_str(), model.c_str())) return false;
  } while (!AtEnd(s.cursor));
  return true;
}

bool ParseNetlistFormat(RuleStatement& s) {
  std::string value;
  const ValueRead read = ReadSettingWord(s, value, true);
  if (read == ValueRead::kFailed) return false;
  if (read == ValueRead::kMissing) return MissingOption(s, "HSPICE OR SPICE");
  if (value != "HSPICE" && value != "SPICE")
    return ReportRuleError("ILLEGAL KEYWORD '%s' : CAN ONLY BE HSPICE OR SPICE ...", value.c_str());
  CurrentRuleSettings().NetlistFormat = value == "HSPICE" ? 1 : 0;
  return true;
}

bool ParseFilterOption(RuleStatement& s) {
  if (!RequireEquals(s.cursor)) return false;
  std::string word;
  if (!ReadToken(s.cursor, word)) return ReportRuleError("SYNTAX ERROR : MISSING option ...");
  return true;
}

bool ParseWindowStatement(RuleStatement& s) {
  // Code 308 takes a keyword; the other codes take a rectangle and go on below.
  if (s.code == 308) {
    std::string value;
    const ValueRead read = ReadSettingWord(s, value, false);
    if (read == ValueRead::kFailed) return false;
    if (read == ValueRead::kMissing) return ReportRuleError("SYNTAX ERROR : MISSING ARGUMENT 'WINDOW-CUT'");
    if (value != "TRAPEZOID" && value != "EDGE")
      return ReportRuleError("ILLEGAL 'WINDOW-CUT' ARGUMENTS, ONLY: 'TRAPEZOID' OR 'EDGE' ARE ALLOWED, BUT YOURS '%s'",
                             value.c_str());
    // Stored as 1 for TRAPEZOID and 2 for EDGE.
    CurrentRuleSettings().WindowCut = value == "TRAPEZOID" ? 1 : 2;
    return true;
  }
  if (!RequireEquals(s.cursor)) return false;
  WindowArea area;
  if (!ReadWindowArea(s.cursor, area, 3)) return false;
  ParsedRuleLists& lists = CurrentParsedLists();
  // Code 307 fills Windows and the remaining code fills Windels. Each list is measured against the
  // limit by itself.
  auto& table = s.code == 307 ? lists.Windows : lists.Windels;
  // Tested before the append, so neither list grows beyond kMaxWindowRectangles entries here.
  if (table.size() >= static_cast<size_t>(kMaxWindowRectangles))
    return ReportRuleError("SYNTAX ERROR : MAXIMUM ALLOWED WINDEL IS '%d' ...", kMaxWindowRectangles + 1);
  table.push_back(area);
  return true;
}

}  // namespace engine
