/*
 * Turns the operand text of a rule statement into codes, numbers and ranges. The readers share one
 * convention: the caller's cursor moves forward over what was read, results go into reference
 * parameters, and false means the statement is refused. Keywords are looked up in constant tables,
 * while bounds and window corners go through one helper that scales before it rounds. Results are
 * written as reading proceeds, so after a false return they may be partly filled and must not be
 * used. Errors are reported on the spot, except by the layer number reader, which hands its
 * message back to the caller.
 */
#include "engine/rules/rule_options.h"

#include <cstring>

#include "engine/rules/rule_state.h"
#include "engine/rules/rule_tokenizer.h"

namespace engine {

// A primed letter is an entry of its own with its own flag, so "C" and "C'" are told apart by the
// whole string. The explicit size must follow the list: a larger number would leave zeroed entries
// at the end.
const CheckOptionLetter kCheckOptionLetters[29] = {
    {"A", kOptA}, {"B", kOptB}, {"C", kOptC}, {"C'", kOptCPrime}, {"D", kOptD}, {"E", kOptE},
    {"F", kOptF}, {"G", kOptG}, {"H", kOptH}, {"I", kOptI}, {"L", kOptL}, {"N", kOptN},
    {"N'", kOptNPrime}, {"O", kOptO}, {"P", kOptP}, {"P'", kOptPPrime}, {"R", kOptR},
    {"R'", kOptRPrime}, {"S", kOptS}, {"T", kOptT}, {"T'", kOptTPrime}, {"U", kOptU},
    {"U'", kOptUPrime}, {"V", kOptV}, {"V'", kOptVPrime}, {"W", kOptW}, {"X", kOptX}, {"Y", kOptY},
    {"Z", kOptZ},
};

namespace {

struct NamedCode {
  const char* word;
  int32_t code;
};

// OVERLAP and OVERL share code 7, so later stages cannot tell which spelling was written.
constexpr NamedCode kSelectRelations[] = {
    {"INSIDE", 1}, {"OUTSIDE", 2}, {"TOUCH", 3}, {"CUT", 4}, {"HOLE", 5}, {"ENCLOSE", 6},
    {"OVERLAP", 7}, {"OVERL", 7}, {"VERTEX", 8}, {"LABEL", 9}, {"ISLAND", 10}, {"ANGLE", 11}, {"BY", 12},
};
constexpr NamedCode kAngleOptions[] = {
    {"ALL", 1}, {"90", 2}, {"NON-90", 3}, {"45", 4}, {"NON-45", 5}, {"ACUTE", 6}, {"NON-ACUTE", 7},
};
// The SEL forms do not sit at a fixed distance from the plain ones: LT 3 pairs with SELLT 12, but
// GT 7 with SELGT 10. Convert between them by name, not by adding an offset.
constexpr NamedCode kRangeRelations[] = {
    {"LT", 3}, {"LE", 4}, {"EQ", 5}, {"NE", 6}, {"GT", 7}, {"GE", 8}, {"RANGE", 9}, {"SELGT", 10},
    {"SELGE", 11}, {"SELLT", 12}, {"SELLE", 13}, {"SELRA", 14}, {"SELEQ", 15}, {"SELNE", 16},
};
struct DevicePrefix {
  const char* prefix;
  DeviceKind kind;
};
constexpr DevicePrefix kDevicePrefixes[] = {
    {"MOS", kDeviceMos}, {"LDD", kDeviceLdd}, {"BJT", kDeviceBjt}, {"CAP", kDeviceCap},
    {"RES", kDeviceRes}, {"DIO", kDeviceDio}, {"PAD", kDevicePad},
};

// Exact, case-sensitive match by linear search. On a miss `code` keeps its previous value, so
// callers must test the result first.
template <size_t N>
bool FindCode(const NamedCode (&table)[N], std::string_view word, int32_t& code) {
  for (const NamedCode& entry : table) {
    if (word == entry.word) {
      code = entry.code;
      return true;
    }
  }
  return false;
}

void SkipRuleBlanks(const char*& cursor) {
  while (IsRuleBlank(*cursor)) ++cursor;
}

bool IsDigit(char c) { return c >= '0' && c <= '9'; }
bool IsCapital(char c) { return c >= 'A' && c <= 'Z'; }

// A run of decimal digits as a non-negative value; false when it does not fit `limit`.
bool ReadDigitRun(const char*& p, const char* end, int64_t limit, int64_t& value) {
  // An empty run yields 0 and counts as fitting; callers that need a digit must check that `p`
  // moved.
  value = 0;
  bool fits = true;
  while (p < end && IsDigit(*p)) {
    if (fits) {
      value = value * 10 + (*p - '0');
      // Once the limit is passed, accumulation stops but digits are still consumed, so the 64-bit
      // value cannot overflow and `p` always ends after the run. With limit 32767, "327680" stops
      // adding at 32768, yet all six digits are skipped.
      if (value > limit) fits = false;
    }
    ++p;
  }
  return fits;
}

// A bound of a range or a window corner: a number or constant, scaled by LAMBDA and rounded.
bool ReadScaledValue(const char*& cursor, int places, double& value) {
  if (!ReadNumberOrConstant(cursor, value)) return false;
  // Scaling comes before rounding, so the result itself has the requested precision: 3 with a
  // factor of 0.5 is rounded as 1.5.
  value = RoundToDecimals(value * LambdaFactor(), places);
  return true;
}

}  // namespace

// The group is optional: without "[" the result is true with empty text, and only blanks are
// consumed. "[AB]" gives "AB" with the cursor after the bracket. A blank ends the scan, so "[A B]"
// is refused with the cursor left on that blank.
bool ParseBracketOptions(const char*& cursor, std::string& text) {
  text.clear();
  SkipRuleBlanks(cursor);
  if (*cursor != '[') return true;
  const char* p = cursor + 1;
  while (*p != '\0' && *p != ']' && *p != ' ' && *p != '\t' && *p != '\n') ++p;
  if (*p != ']') {
    cursor = p;
    return ReportRuleError("NO CLOSING: ']' ...");
  }
  text.assign(cursor + 1, p);
  cursor = p + 1;
  return true;
}

// Subtypes are stored as character codes, not as numbers: "N1" gives 78 and 49. A position that is
// not written stays kNoSubtype, and empty text is valid.
bool ParseDeviceSubtype(std::string_view text, int16_t& subtype1, int16_t& subtype2) {
  subtype1 = kNoSubtype;
  subtype2 = kNoSubtype;
  if (text.empty()) return true;
  if (text.size() >= 3) return ReportRuleError("DEVICE SUBTYPE MUST BE AT MOST TWO CHARACTER ...");
  if (!IsCapital(text[0])) return ReportRuleError("FIRST DEVICE SUBTYPE MUST BE CHARACTER ...");
  subtype1 = static_cast<int16_t>(text[0]);
  if (text.size() == 2) {
    if (!IsCapital(text[1]) && !IsDigit(text[1]))
      return ReportRuleError(
          "SECOND DEVICE SUBTYPE MUST BE CHARACTER OR NUMBER BETWEEN '0' AND '9'...");
    subtype2 = static_cast<int16_t>(text[1]);
  }
  return true;
}

bool ReadDeviceSpec(const char*& cursor, std::string& device, DeviceKind& kind, int16_t& subtype1,
                    int16_t& subtype2) {
  subtype1 = kNoSubtype;
  subtype2 = kNoSubtype;
  if (!ReadToken(cursor, device)) return ReportRuleError("SYNTAX ERROR : MISSING DEVICE ...");
  for (const DevicePrefix& prefix : kDevicePrefixes) {
    // Only the first three characters decide, so "MOSX" matches MOS and `device` keeps the full
    // token. A shorter token such as "MO" matches no prefix and falls through to the box element
    // case.
    if (device.compare(0, 3, prefix.prefix) == 0) {
      kind = prefix.kind;
      std::string group;
      if (!ParseBracketOptions(cursor, group))
        return ReportRuleError("THERE IS A ERROR IN DEVICE SUBTYPE ...\n");
      return ParseDeviceSubtype(group, subtype1, subtype2);
    }
  }
  kind = kDeviceBoxElement;
  if (device.size() <= 3) {
    if (std::strchr("BCDMPR", device[0]) != nullptr)
      return ReportRuleError("BOX ELEMENT NAME '%s' CAN NOT START WITH '%c' ...", device.c_str(),
                             device[0]);
  } else {
    ReportRuleWarning("ONLY THE FIRST  3 CHARACTERS OF THE ELEMENT '%s' IS USED ...", device.c_str());
  }
  return true;
}

bool ReadSelectRelation(const char*& cursor, std::string& word, int32_t& relation) {
  SkipRuleBlanks(cursor);
  if (*cursor == '\0') return ReportRuleError("SYNTAX ERROR : MISSING SELECT RELATION ...");
  ReadWord(cursor, word);
  if (FindCode(kSelectRelations, word, relation)) return true;
  // These two words are accepted only in Dracula mode. The call still succeeds with their own
  // relation codes, so the caller has to handle those as well as the table's codes.
  if (InDraculaMode() && (word == "CONN" || word == "NODE")) {
    relation = word == "CONN" ? kSelectConn : kSelectNode;
    ReportRuleWarning("'%s' SELECT OPTION IS IGNORED ...", word.c_str());
    return true;
  }
  return ReportRuleError("SYNTAX ERROR : INVALID '%s' SELECT RELATION ...", word.c_str());
}

bool ReadAngleOption(const char*& cursor, std::string& word, int32_t& option) {
  SkipRuleBlanks(cursor);
  if (*cursor == '\0') return ReportRuleError("SYNTAX ERROR : MISSING ANGLE OPTION ...");
  ReadWord(cursor, word);
  if (FindCode(kAngleOptions, word, option)) return true;
  return ReportRuleError("SYNTAX ERROR : INVALID '%s' ANGLE OPTION ...", word.c_str());
}

// Reads a relation word followed by one bound, or by two for the range relations. With a single
// bound `upper` stays 0, which is a placeholder and not a limit. Signs are tested after scaling
// and rounding, and equal bounds are accepted.
bool ReadRangeCondition(const char*& cursor, std::string& word, int16_t& relation, double& lower,
                        double& upper, int places) {
  SkipRuleBlanks(cursor);
  if (*cursor == '\0') return ReportRuleError("SYNTAX ERROR : MISSING RANGE ...");
  ReadWord(cursor, word);
  relation = 0;
  lower = 0;
  upper = 0;
  int32_t code = 0;
  if (!FindCode(kRangeRelations, word, code)) return ReportRuleError("INVALID KEYWORD '%s' ...", word.c_str());
  relation = static_cast<int16_t>(code);
  if (!ReadScaledValue(cursor, places, lower)) return ReportRuleError("SYNTAX ERROR : INVALID REAL NUMBER ...");
  if (lower < 0) return ReportRuleError("LOWER OR UPPER BOUND VALUE CAN NOT BE < 0 ...");
  if (relation != kRangeRange && relation != kRangeSelRa) return true;
  if (!ReadScaledValue(cursor, places, upper)) return ReportRuleError("SYNTAX ERROR : INVALID REAL NUMBER ...");
  if (upper < 0) return ReportRuleError("LOWER OR UPPER BOUND VALUE CAN NOT BE < 0 ...");
  if (upper < lower) return ReportRuleError("LOWER(%g) MUST BE < UPPER(%g) ...", lower, upper);
  return true;
}

// Parses "[low:high]" with both counts at least 1, so "[2 : 5]" gives 2 and 5. When `optional` is
// set and no "[" follows, the cursor is put back and the bounds stay untouched, so the caller must
// preset them.
bool ReadCountRange(const char*& cursor, int32_t& lower, int32_t& upper, bool optional) {
  const char* start = cursor;
  std::string word;
  if (!ReadToken(cursor, word) || word[0] != '[') {
    if (optional) {
      cursor = start;
      return true;
    }
    return ReportRuleError("INVALID SELECT RELATIONSHIP '%s' ...", word.c_str());
  }
  // The group runs from its "[" to the first "]" of the line, blanks allowed inside.
  const char* open = cursor - word.size();
  // The token may end at a blank inside the group, so the closing bracket is searched in the line
  // itself. Stepping back by the token's length relies on the cursor standing directly after it.
  const char* close = std::strchr(open, ']');
  if (close == nullptr) return ReportRuleError("INVALID SELECT RELATIONSHIP '%s' ...", word.c_str());
  std::string group(open, close + 1);
  const char* p = open + 1;
  auto skip = [&p, close] {
    while (p < close && IsRuleBlank(*p)) ++p;
  };
  int64_t low = 0;
  int64_t high = 0;
  skip();
  bool fits = ReadDigitRun(p, close, INT32_MAX, low);
  skip();
  if (p == close || *p != ':') return ReportRuleError("INVALID SELECT RELATIONSHIP '%s' ...", group.c_str());
  ++p;
  skip();
  // The call stands left of `&&` so that the second run is consumed even when the first did not
  // fit.
  fits = ReadDigitRun(p, close, INT32_MAX, high) && fits;
  skip();
  if (p != close || !fits) return ReportRuleError("INVALID SELECT RELATIONSHIP '%s' ...", group.c_str());
  // What follows "]" up to the end of that word is ignored.
  cursor = close + 1;
  while (*cursor != '\0' && !IsRuleBlank(*cursor) && !IsSeparatorChar(*cursor) && *cursor != '[') ++cursor;
  lower = static_cast<int32_t>(low);
  upper = static_cast<int32_t>(high);
  // This also catches a missing count, since "[:5]" reads its lower bound as 0.
  if (lower < 1 || upper < 1) return ReportRuleError("LOWER OR UPPER BOUND VALUE CAN NOT BE < 1 ...");
  if (upper < lower) return ReportRuleError("LOWER(%d) MUST BE <= UPPER(%d) ...", lower, upper);
  return true;
}

bool ReadSelectAngle(const char*& cursor, int32_t& angle) {
  std::string word;
  ReadToken(cursor, word);
  const char* p = word.c_str();
  const char* end = p + word.size();
  bool well_formed = p < end && *p == '[';
  const char* digits = ++p;
  if (well_formed && p < end && *p == '-') ++p;
  int64_t magnitude = 0;
  const char* first_digit = p;
  ReadDigitRun(p, end, INT32_MAX, magnitude);
  well_formed = well_formed && p > first_digit && p < end && *p == ']';
  if (!well_formed) return ReportRuleError("INVALID SELECT ANGLE OPTION '%s' ...", word.c_str());
  // The comparison uses the text as written, so "[045]" is refused although its value is 45. It
  // also makes the ignored overflow result of the digit run harmless. "[-45]" has magnitude 45 and
  // yields -45.
  std::string written(digits, p);
  if (written == "90" || written == "45" || written == "-90" || written == "-45") {
    angle = written[0] == '-' ? -static_cast<int32_t>(magnitude) : static_cast<int32_t>(magnitude);
    return true;
  }
  return ReportRuleError(
      "ILLEGAL 'SELECT ANGLE' OPTION, ONLY: [90], [45], [-90] OR [-45] ARE ALLOWED, BUT YOURS [%s]",
      written.c_str());
}

bool ReadWindowArea(const char*& cursor, WindowArea& area, int places) {
  SkipRuleBlanks(cursor);
  if (*cursor == '\0') return ReportRuleError("SYNTAX ERROR : MISSING WINDOW AREA ...");
  // Corners are read in the order x_min, y_min, x_max, y_max. Unlike range bounds, they may be
  // negative.
  for (double* corner : {&area.x_min, &area.y_min, &area.x_max, &area.y_max}) {
    if (!ReadScaledValue(cursor, places, *corner))
      return ReportRuleError("SYNTAX ERROR : INVALID REAL NUMBER ...");
  }
  // Written as a negated "less than" so that equal corners, and any NaN, are refused too.
  if (!(area.x_min < area.x_max))
    return ReportRuleError("SYNTAX ERROR : '%g' (XMAX) MUST BE GREATER THAN '%g' (XMIN) ...", area.x_max,
                           area.x_min);
  if (!(area.y_min < area.y_max))
    return ReportRuleError("SYNTAX ERROR : '%g' (YMAX) MUST BE GREATER THAN '%g' (YMIN) ...", area.y_max,
                           area.y_min);
  return true;
}

// Accepts one number or "first:last" within a single token: "5" gives 5 and 5, "3:7" gives 3 and
// 7, "7:3" is refused. The INT16_MAX limit is what keeps the narrowing casts lossless.
bool ReadLayerNumberRange(const char*& cursor, int16_t& first, int16_t& last, std::string& message) {
  std::string word;
  if (!ReadToken(cursor, word)) {
    message = "SYNTAX ERROR : MISSING LAYER NUMBER ...";
    return false;
  }
  auto invalid = [&message, &word](const char* tail) {
    message = "INVALID LAYER '" + word + "' ..." + tail;
    return false;
  };
  const char* p = word.c_str();
  const char* end = p + word.size();
  int64_t value = 0;
  if (!ReadDigitRun(p, end, INT16_MAX, value)) return invalid("");
  first = static_cast<int16_t>(value);
  last = first;
  if (p == end) return true;
  if (*p != ':') return invalid("\n       MISSIN ':' ...");
  ++p;
  if (!ReadDigitRun(p, end, INT16_MAX, value)) return invalid("");
  last = static_cast<int16_t>(value);
  if (last < first) return invalid("");
  return true;
}

}  // namespace engine
