// DRC check statements, their option letters and range kinds.
#include "engine/rules/check_statements.h"

#include <string>

#include "engine/checks/output_cells.h"
#include "engine/rules/check_groups.h"
#include "engine/rules/rule_operations.h"
#include "engine/rules/rule_options.h"
#include "engine/rules/rule_state.h"
#include "engine/rules/rule_tokenizer.h"
#include "engine/rules/statement_parsers.h"

namespace engine {
namespace {

// A test against this mask is true for R, for R' and for both.
constexpr uint32_t kPrimedR = kOptR | kOptRPrime;

// The letters that may be followed by an apostrophe. After another letter the apostrophe is looked
// up as a letter by itself.
bool IsPrimable(char c) { return c == 'C' || c == 'N' || c == 'P' || c == 'R' || c == 'T' || c == 'U' || c == 'V'; }

// Returns 0 for letters that are not in the table, which the parser treats as illegal.
uint32_t LetterBit(const std::string& letters) {
  for (const CheckOptionLetter& letter : kCheckOptionLetters)
    if (letters == letter.letters) return letter.bit;
  return 0;
}

// The letters a statement accepts, and its Dracula extras.
struct CheckLetters {
  uint32_t allowed;
  // Letters tolerated in Dracula mode alone; they are reported in a warning and then dropped from
  // the result.
  uint32_t extra;
};

// The spacing letters are common to the enclose, external and internal checks, and each case adds
// its own. A code that is not listed accepts no letters at all.
CheckLetters LettersOf(StatementCode code) {
  const uint32_t spacing = kOptC | kOptCPrime | kOptN | kOptNPrime | kOptP | kOptPPrime | kOptR | kOptRPrime |
                           kOptS | kOptT;
  switch (code) {
    case 526:
    case 527: return {spacing | kOptE | kOptO, kOptU | kOptUPrime | kOptV | kOptW | kOptX | kOptY};
    case 531:
      return {spacing | kOptE | kOptH | kOptO, kOptG | kOptI | kOptTPrime | kOptU | kOptUPrime | kOptV |
                                                    kOptVPrime | kOptX | kOptY | kOptZ};
    case 546: return {spacing, kOptU | kOptUPrime | kOptV | kOptX | kOptY};
    case 593:
      return {kOptC | kOptCPrime | kOptD | kOptL | kOptP | kOptPPrime | kOptR | kOptRPrime | kOptS,
              kOptF | kOptL | kOptX | kOptY};
    default: return {0, 0};
  }
}

// Relies on the selecting kinds being numbered without gaps from kRangeSelGt to kRangeSelRa.
bool IsSelRange(int16_t relation) { return relation >= kRangeSelGt && relation <= kRangeSelRa; }

// Words that stand for a range where EXT's second layer would be.
bool IsExtRangeWord(const std::string& word) {
  // A word outside this list is taken as the name of the second layer, and that includes the plain
  // EQ, NE, GT and GE.
  static const char* const kWords[] = {"LT", "LE", "RANGE", "SELLT", "SELLE", "SELGT", "SELEQ", "SELNE", "SELGE",
                                       "SELRA"};
  for (const char* w : kWords)
    if (word == w) return true;
  return false;
}

// The pointer belongs to the string passed in, so it must be a variable that outlives the call
// using it.
const char* NameOrNull(const std::string& name) { return name.empty() ? nullptr : name.c_str(); }

// The tail of a group check: nothing, "&", or an OUTPUT clause.
bool ParseCheckTail(RuleStatement& s, int16_t relation, uint32_t bits, const std::string& a, const std::string& b) {
  CRuleState& state = CurrentRuleState();
  std::string word;
  if (!ReadToken(s.cursor, word)) return true;
  const bool sel = IsSelRange(relation);
  const char* kIllegalOutput =
      "ILLEGAL 'OUTPUT' STATEMENT, DO NOT USE 'OUTPUT' WITH 'SELGT', 'SELGE', 'SELLT', 'SELLE' OR 'SELRA' ...";
  if (word == "&") {
    // A selecting check writes a layer and yields no errors to combine, so it is refused as a
    // member of a conjunction with the same text as for OUTPUT.
    if (sel) return ReportRuleError("%s", kIllegalOutput);
    // This flag makes the next check join the group just extended; family 1 lets
    // ParseCheckStatement recognize the conjunction as its own.
    state.ConjunctionPending = true;
    state.ConjunctionFamily = 1;
    return true;
  }
  if (!IsOutputWord(word)) return ReportRuleError("INVALID KEYWORD '%s' ...", word.c_str());
  if (bits & kPrimedR) return ReportRuleError("CAN'T USE 'OUTPUT' STATEMENT WITH [R] OR [R'] OPTION");
  if (sel) return ReportRuleError("%s", kIllegalOutput);
  std::string cell_name;
  int32_t layer_number = 0;
  int32_t datatype = 0;
  if (!ReadOutputTarget(s, cell_name, layer_number, datatype, false)) return false;
  // OUTPUT closes the group, so "&" is legal before it ends the statement but not after the output
  // target.
  if (PeekWord(s.cursor) == "&") return ReportRuleError("CONJUNCTED CARD CAN NOT HAVE OUTPUT SPECIFICATION");
  if (!WriteOutputCellEntry(cell_name.c_str(), layer_number, datatype)) return MarkStatementFailed();
  // The check recorded just before is still current, so the output record is appended to its
  // group. For ENCLOSE, a and b arrive here already swapped.
  return AddCheckOutput(a.c_str(), NameOrNull(b), cell_name.c_str(), static_cast<int16_t>(layer_number),
                        static_cast<int16_t>(datatype));
}

bool ParseCheckBody(RuleStatement& s) {
  CRuleState& state = CurrentRuleState();
  const StatementCode code = s.code;
  const bool area = code == 504, angle = code == 503, plength = code == 574, length = code == 550;
  const bool width = code == 593, ext = code == 531, enclose = code == 527;
  // These three become operations of their own and never enter a check group. They take no bracket
  // options, and neither does LENGTH, although LENGTH is a group check.
  const bool operation_kind = area || angle || plength;
  const bool has_options = !operation_kind && !length;
  // True when the previous check ended in "&". It is saved here because the flag itself is cleared
  // further down, once this check has been added.
  const bool conjunct = state.ConjunctionPending;

  // 1. Options.
  uint32_t bits = 0;
  if (has_options) {
    std::string options;
    const CheckLetters letters = LettersOf(code);
    if (!ParseBracketOptions(s.cursor, options) ||
        !CheckStatementOptions(letters.allowed, letters.extra, s.word.c_str(), options.c_str(), bits))
      return false;
    if (conjunct && (bits & kOptO))
      return ReportRuleError("ILLEGAL '%s' OPTION, OVERLAP CHECK OPTION 'O' WITH CONJUNCTIVE ISN'T ALLOWED ...",
                             s.word.c_str());
    if (conjunct && (bits & kOptE))
      return ReportRuleError(
          "ILLEGAL '%s' OPTION, TOTALLY OUTSIDE CHECK OPTION 'E' WITH CONJUNCTIVE ISN'T ALLOWED ...",
          s.word.c_str());
    // L stands alone: with [LS] the S is dropped after a warning and the check goes on with L.
    if ((bits & kOptL) && bits != kOptL) {
      ReportRuleWarning("ANOTHER OPTIONS WITH 'L' ARE IGNORED...");
      bits = kOptL;
    }
  }
  // For area, angle and path length this falls through to kCheckWidth, but the value is not used,
  // as they leave through the operation branch. EXT may still change to the two-layer kind below.
  int32_t kind = code == 526 || enclose ? kCheckEnclose
                 : ext                  ? kCheckExternal
                 : code == 546          ? kCheckInternal
                 : length               ? kCheckLength
                                        : kCheckWidth;
  // 2. First layer, 3. its options.
  std::string a;
  if (!ReadLayerName(s.cursor, a)) return false;
  uint32_t layer_bits = 0;
  if (!operation_kind && PeekWord(s.cursor).find('[') != std::string::npos) {
    std::string options;
    if (!ParseBracketOptions(s.cursor, options)) return false;
    if (!ParseCheckOptionLetters(options.c_str(), kOptO, layer_bits))
      return ReportRuleError("ILLEGAL OPTION IN LAYER, ONLY: [%s] ARE ALLOWED, BUT YOURS [%s]",
                             CheckOptionLettersToText(kOptO).c_str(), options.c_str());
    // The layer's own O has an effect only in a check that continues a conjunction; otherwise it
    // is warned about and cleared, and the statement stands.
    if (layer_bits && !conjunct) {
      ReportRuleWarning("'O' OPTION IN LAYER WITHOUT CONJUNCTIVE IS IGNORED...");
      layer_bits = 0;
    }
  }
  // 4. Second layer; 5. ENCLOSE reads its layers the other way round.
  std::string b;
  if (code == 526 || enclose || code == 546) {
    if (!ReadLayerName(s.cursor, b)) return false;
  } else if (ext) {
    // One word of lookahead tells the two forms apart. "EXT A LT 2" finds LT and stays a one-layer
    // check; "EXT A B LT 2" finds B, reads it as the second layer and changes the kind.
    const std::string next = PeekWord(s.cursor);
    if (next.empty()) return ReportRuleError("SYNTAX ERROR : MISSING LAYER OR RANGE ...");
    if (!IsExtRangeWord(next)) {
      ReadToken(s.cursor, b);
      kind = kCheckExternalTwoLayers;
      if (bits & kOptH) return ReportRuleError("'EXT' ONLY ONE INPUT LAYER EXTERNAL CHECK ALLOW OPTION 'H'");
    }
  }
  // "ENCLOSE A B" continues with a = B and b = A, and both the record and a later OUTPUT clause
  // use that order. Code 526 shares the check kind but keeps the layers as written.
  if (enclose) std::swap(a, b);
  // 6. Condition and its range-kind rule.
  std::string word;
  int16_t relation = 0;
  double lower = 0, upper = 0;
  int32_t angle_option = 0;
  if (angle) {
    if (!ReadAngleOption(s.cursor, word, angle_option)) return false;
  } else {
    if (!ReadRangeCondition(s.cursor, word, relation, lower, upper, area ? 6 : 3)) return false;
    // Area, length and path length refuse the selecting ranges altogether. WIDTH with L accepts
    // any relation apart from the R rule, while the remaining checks also lose EQ, NE, GT and GE.
    if (area || length || plength) {
      if (!RejectSelectRangeKinds(relation, word)) return false;
    } else if (width && (bits & kOptL)) {
      if (!CheckLengthOptionRangeKind(relation, bits)) return false;
    } else if (!CheckSpacingRangeKind(relation, word, bits)) {
      return false;
    }
  }
  // 7. The Dracula WIDTH angle, read and ignored.
  if (width && InDraculaMode() && PeekWord(s.cursor) == "ANGLE") {
    ReadToken(s.cursor, word);
    if (!ExpectKeyword(s.cursor, "=")) return ReportRuleError("SYNTAX ERROR : MISSING '=' IN 'ANGLE'...");
    std::string value;
    if (!ReadToken(s.cursor, value)) return ReportRuleError("SYNTAX ERROR : MISSING OPTION IN 'ANGLE' ...");
    if (value != "45" && value != "NON-45" && value != "90" && value != "NON-90")
      return ReportRuleError("INVALID '%s' ANGLE OPTION IN 'WIDTH' ...", value.c_str());
    ReportRuleWarning("'%s' ANGLE OPTION IN 'WIDTH' IS IGNORED ...", value.c_str());
  }
  // 8. Output layer.
  const bool sel = IsSelRange(relation);
  std::string out;
  const std::string next = PeekWord(s.cursor);
  if (operation_kind) {
    // For these kinds the next word is the output layer unless it starts an OUTPUT clause or a
    // message.
    if (!next.empty() && !IsOutputWord(next) && next != "\"") ReadToken(s.cursor, out);
  } else if (!length && (sel || (bits & kPrimedR))) {
    // A name is read here only for forms that produce a layer. If it is missing, out stays empty
    // and AddDrcCheck reports the error.
    if (!next.empty() && next != "\"") ReadToken(s.cursor, out);
  }
  // 9. Message.
  std::string message;
  bool has_message = false;
  if (PeekWord(s.cursor) == "\"") {
    ExpectKeyword(s.cursor, "\"");
    if (!ReadQuotedText(s.cursor, message)) return ReportRuleError("SYNTAX ERROR : MISSING MESSAGE ...");
    has_message = true;
    // Results that go to a layer have no error text, so a message is refused for selecting ranges
    // and for the R options.
    if (sel)
      return ReportRuleError(
          "ILLEGAL MESSAGE, DO NOT USE MESSAGE WITH 'SELGT', 'SELGE', 'SELLT', 'SELLE' OR 'SELRA' ...");
    if (bits & kPrimedR) return ReportRuleError("ILLEGAL MESSAGE, DO NOT USE MESSAGE WITH [R/R'] OPTION ...");
  }
  // 10. Record; 11. the tail of the operation kinds.
  if (operation_kind) {
    // The tail is tested before the operation is added, so "&" or a stray word is refused with
    // nothing recorded.
    const std::string tail = PeekWord(s.cursor);
    if (!tail.empty() && !IsOutputWord(tail)) return ReportRuleError("INVALID KEYWORD '%s' ...", tail.c_str());
    // Without a layer, a message or an OUTPUT clause the operation's result would go nowhere.
    if (tail.empty() && out.empty() && !has_message)
      return ReportRuleError("EITHER OUTPUT-LAYER, MESSAGE OR OUTPUT MUST BE PROVIDED ...");
    bool added = false;
    int32_t op_kind = kOpArea;
    if (angle) {
      added = AddAngleOperation(a.c_str(), NameOrNull(out), angle_option, message.c_str());
      op_kind = kOpAngle;
    } else if (area) {
      added = AddAreaOperation(a.c_str(), NameOrNull(out), relation, lower, upper, message.c_str());
    } else {
      added = AddPathLengthOperation(a.c_str(), NameOrNull(out), relation, lower, upper, message.c_str());
      op_kind = kOpPathLength;
    }
    if (!added) return false;
    return ParseOutputClause(s, op_kind, kOutputAfterOther, NameOrNull(out));
  }
  const bool added = AddDrcCheck(kind, bits, layer_bits, a.c_str(), NameOrNull(b), NameOrNull(out), relation, lower,
                                 upper, message.c_str());
  // AddDrcCheckToGroup reads the flag, so it is cleared after AddDrcCheck, even when that failed.
  // It must also happen before ParseCheckTail, which sets it again for a further "&": in "A &", "B
  // &", C, the flag is renewed by B and all three share one group.
  state.ConjunctionPending = false;
  state.ConjunctionFamily = 0;
  if (!added) return false;
  // 12. Tail of the group checks.
  return ParseCheckTail(s, relation, bits, a, b);
}

}  // namespace

// A bad letter does not stop the scan: with C and R' allowed, "CR'S" returns false while bits
// holds C and R'. Repeated letters do no harm, and null or empty text is valid and gives no bits.
bool ParseCheckOptionLetters(const char* text, uint32_t allowed, uint32_t& bits) {
  bits = 0;
  bool ok = true;
  for (const char* p = text ? text : ""; *p != '\0'; ++p) {
    std::string letters(1, *p);
    // Reading p[1] stays within the text because *p is not the terminator. The apostrophe is
    // consumed with its letter, so C' is not also counted as C.
    if (IsPrimable(*p) && p[1] == '\'') {
      letters.push_back('\'');
      ++p;
    }
    const uint32_t bit = LetterBit(letters);
    if (bit == 0 || !(allowed & bit)) ok = false;
    else bits |= bit;
  }
  return ok;
}

// The letters come out in the table's order, not in the order written: the bits for S, C and R'
// give "CR'S".
std::string CheckOptionLettersToText(uint32_t bits) {
  static const struct {
    uint32_t bit;
    const char* text;
  } kOrder[] = {
      {kOptA, "A"},   {kOptB, "B"},   {kOptC, "C"},        {kOptCPrime, "C'"}, {kOptD, "D"},  {kOptF, "F"},
      {kOptE, "E"},   {kOptG, "G"},   {kOptH, "H"},        {kOptI, "I"},       {kOptL, "L"},  {kOptN, "N"},
      {kOptNPrime, "N'"}, {kOptO, "O"}, {kOptP, "P"},      {kOptPPrime, "P'"}, {kOptR, "R"},  {kOptRPrime, "R'"},
      {kOptS, "S"},   {kOptT, "T"},   {kOptTPrime, "T'"},  {kOptU, "U"},       {kOptUPrime, "U'"}, {kOptV, "V"},
      {kOptVPrime, "V'"}, {kOptW, "W"}, {kOptX, "X"},      {kOptY, "Y"},       {kOptZ, "Z'"},
  };
  std::string text;
  for (const auto& entry : kOrder)
    if (bits & entry.bit) text += entry.text;
  return text;
}

// Tries the supported letters first and, in Dracula mode, a second time with the extras added.
// bits is written on success alone.
bool CheckStatementOptions(uint32_t allowed, uint32_t extra, const char* word, const char* text, uint32_t& bits) {
  uint32_t read = 0;
  if (ParseCheckOptionLetters(text, allowed, read)) {
    bits = read;
    return true;
  }
  const char* statement = word ? word : "";
  const char* written = text ? text : "";
  if (!InDraculaMode() || !ParseCheckOptionLetters(text, allowed | extra, read))
    return ReportRuleError("ILLEGAL '%s' OPTION, ONLY: [%s] ARE ALLOWED, BUT YOURS [%s]", statement,
                           CheckOptionLettersToText(allowed).c_str(), written);
  ReportRuleWarning("NOT SUPPORT '%s' OPTION, ONLY: [%s] ARE ALLOWED, BUT YOURS [%s]", statement,
                    CheckOptionLettersToText(allowed).c_str(), written);
  // The extras are masked out here. For the internal check, [SX] in Dracula mode fails the first
  // pass on X, passes the second with S and X, and returns S after the warning.
  bits = read & allowed;
  return true;
}

bool RejectSelectRangeKinds(int16_t relation, const std::string& word) {
  // Counts on the selecting kinds being numbered above all plain ones; relation 0 passes too.
  if (relation < kRangeSelGt) return true;
  return ReportRuleError("EXPECTING 'LT', 'LE', 'NE', 'EQ', 'GT', 'GE' OR 'RANGE' NOT '%s'...", word.c_str());
}

bool CheckSpacingRangeKind(int16_t relation, const std::string& word, uint32_t option_bits) {
  // Spacing checks look for distances below a limit or within a range, so equality, inequality and
  // the plain greater kinds are refused. SELGT and SELGE are still accepted.
  if (relation == kRangeEq || relation == kRangeNe || relation == kRangeGt || relation == kRangeGe ||
      relation == kRangeSelEq || relation == kRangeSelNe)
    return ReportRuleError("EXPECTING 'LT', 'LE', 'RANGE', 'SELGT', 'SELGE', 'SELLT', 'SELLE' OR 'SELRA' NOT '%s'...",
                           word.c_str());
  return CheckLengthOptionRangeKind(relation, option_bits);
}

// The R options and the selecting ranges are two ways of asking for an output layer, and one check
// may use just one of them.
bool CheckLengthOptionRangeKind(int16_t relation, uint32_t option_bits) {
  if (IsSelectingRange(relation) && (option_bits & kPrimedR))
    return ReportRuleError("ILLEGAL CONDITON, DO NOT USE [R/R'] WITH 'SELGT', 'SELGE', 'SELLT', 'SELLE' OR 'SELRA' ...");
  return true;
}

bool ParseCheckStatement(RuleStatement& s) {
  const bool ok = ParseCheckBody(s);
  CRuleState& state = CurrentRuleState();
  // A check that failed before its record ends a pending conjunction too.
  if (!ok && state.ConjunctionPending && state.ConjunctionFamily == 1) {
    // A successful check must keep the flag, since its own "&" may just have set it. On failure it
    // is cleared so that the next check does not join a group whose last member is absent;
    // conjunctions of another family are left alone.
    state.ConjunctionPending = false;
    state.ConjunctionFamily = 0;
  }
  return ok;
}

}  // namespace engine
