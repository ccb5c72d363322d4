/*
 * Turns the text of a rule file into a program for the real-time checking engine. The text is cut
 * into lines, each line's first word picks a block or a statement reader, and the readers pull
 * tokens from the shared line_ and pos_ and append finished statements to a list. An error sets a
 * flag that lasts for the whole run, so later lines are still read and reported, but nothing is
 * installed. State must be reset before each run, because the scale factor, current block, line
 * number and largest bound carry over from line to line. When a file ends without errors, the
 * statements become a program, which is installed together with a halo taken from the largest
 * bound.
 */
#include "editor/verification/rtdrc/rule_compiler.h"

#include <charconv>
#include <cmath>
#include <filesystem>
#include <fstream>
#include <initializer_list>
#include <iterator>
#include <sstream>
#include <unordered_map>
#include <unordered_set>

namespace {

// The line end counts towards the piece. A line of 600 characters is read as pieces of 511 and 89,
// each parsed as a line of its own and each adding one to the line number.
constexpr size_t kLinePiece = 511;

// A carriage return is not a blank, so ParseLine has to strip it from the line end, or it would
// stick to the last token.
bool IsBlank(char c) { return c == ' ' || c == '\t' || c == '\n'; }
// These characters end the token before them and form a token of their own, so "LAMBDA=0.5" splits
// into three tokens without any blanks.
bool IsSingle(char c) { return c == ',' || c == '=' || c == '&' || c == '"' || c == '$'; }

// The set holds views into string literals, which live as long as the program, so nothing is
// copied.
const std::unordered_set<std::string_view>& ReservedSet() {
  static const std::unordered_set<std::string_view> set(RtDrcReservedWords().begin(), RtDrcReservedWords().end());
  return set;
}

// ParseCheck and ParsePerimeter compare these codes by order: EQ to GE must stay one unbroken run,
// and the SEL codes must stay above all the others.
const std::unordered_map<std::string_view, int>& ConditionCodes() {
  static const std::unordered_map<std::string_view, int> codes = {
      {"LT", kRtLT},       {"LE", kRtLE},       {"EQ", kRtEQ},       {"NE", kRtNE},
      {"GT", kRtGT},       {"GE", kRtGE},       {"RANGE", kRtRange}, {"SELGT", kRtSelGT},
      {"SELGE", kRtSelGE}, {"SELLT", kRtSelLT}, {"SELLE", kRtSelLE}, {"SELRA", kRtSelRange}};
  return codes;
}

// Searches the table backwards, from code to word, for the refusal messages. A code without an
// entry gives empty text.
std::string_view ConditionWord(int code) {
  for (const auto& [word, c] : ConditionCodes())
    if (c == code) return word;
  return "";
}

// A message template: a leading "(%d)" is the line number; each further "%s", "%-10s" or "%d" takes the
// next argument (already text). Nothing of the rule file is ever read as a format.
std::string Expand(std::string_view tmpl, int line, std::initializer_list<std::string_view> args) {
  std::string out;
  auto arg = args.begin();
  size_t i = 0;
  // Only a "(%d)" at the very start is the line number. The ones in "LOWER(%d) MUST BE <
  // UPPER(%d)" take arguments like any other placeholder.
  if (tmpl.substr(0, 4) == "(%d)") {
    out = "(" + std::to_string(line) + ")";
    i = 4;
  }
  for (; i < tmpl.size(); ++i) {
    if (tmpl[i] == '%' && i + 1 < tmpl.size()) {
      size_t width = 0;
      size_t j = i + 1;
      if (tmpl.compare(j, 3, "-10") == 0) {
        width = 10;
        j += 3;
      }
      if (j < tmpl.size() && (tmpl[j] == 's' || tmpl[j] == 'd')) {
        // A placeholder without an argument left expands to nothing, and surplus arguments are
        // ignored.
        std::string_view a = arg != args.end() ? *arg++ : std::string_view();
        out += a;
        // Pads on the right and does not cut: "ABC" gets seven blanks, while a word of twelve
        // characters stays whole.
        if (a.size() < width) out.append(width - a.size(), ' ');
        i = j;
        continue;
      }
    }
    out += tmpl[i];
  }
  return out;
}

// trunc(factor x n x 1000) in thousandths of a micrometre. The product is nudged by a millionth of a unit
// first, so a bound such as 4.35, whose double lies just below, is not cut to 4.349.
double Thousandths(double factor, double n) {
  const double x = factor * n * 1000.0;
  const double limit = 1e15;
  // Written as a negated comparison so that a NaN also ends here. The limit keeps the result well
  // inside int64_t, which RaiseLargest casts to.
  if (!(x < limit)) return limit;
  if (!(x > -limit)) return -limit;
  return std::trunc(x + (x < 0 ? -1e-6 : 1e-6));
}

}  // namespace

// Tokens are matched whole and in upper case. A new statement or condition word must be listed
// here too, otherwise Next returns it as a name and the readers that expect a keyword refuse it.
const std::vector<std::string_view>& RtDrcReservedWords() {
  static const std::vector<std::string_view> words = {
      ",", "\"", "=", "&", "$", "*DESCRIPTION", "*LAYER", "*INPUT-LAYER", "*OPERATION", "*END", "DELCEL", "EXPAND",
      "BOOL-ACUTEANGLE", "BOOL-NON45", "HIERARCHY", "GROUND", "LAMBDA", "LUMPCAP", "MODEL", "NETLIST-FORMAT", "POWER",
      "SHAPE-FILE", "MODE", "FLATTEN", "RESOLUTION", "MICRONS", "MIC", "MILS", "ATTACH", "CONNECT-LAYER", "SUBSTRATE",
      "TEMPORARY-LAYER", "TEXT-LAYER", "TEXTSEQUENCE", "AND", "OR", "NOT", "SELECT", "XOR", "CONNECT", "LINK",
      "SCONNECT", "STAMP", "GROW", "RELOCATE", "SHRINK", "SIZE", "CUT", "TOUCH", "ENCLOSE", "VERTEX", "ISLAND", "SPACE",
      "OVERLAP", "AREA", "ENC", "EXT", "INT", "LENGTH", "PLENGTH", "WIDTH", "ATTRIBUTE", "ELEMENT", "PARAMETER",
      "PARASITIC", "ECONNECT", "ELCOUNT", "LCONNECT", "MULTILAB", "NDCOUNT", "SAMELAB", "PATHCHK", "PROBE", "ERROR",
      "LVSCHK", "SPICE", "HSPICE", "INSIDE", "OUTSIDE", "HOLE", "LABEL", "OUTPUT", "MAG", "LEVEL", "CONN", "DISC", "YES",
      "NO", "TO", "BY", "RANGE", "SELGT", "SELGE", "SELLT", "SELLE", "SELRA", "LT", "LE", "EQ", "NE", "GT", "GE"};
  return words;
}

// The order fixes how option sets are printed in messages. It does not affect reading, since
// ReadOptions takes the longest match.
const std::vector<RtDrcOptionLetter>& RtDrcOptionLetters() {
  static const std::vector<RtDrcOptionLetter> letters = {
      {"C", kRtOptC}, {"C'", kRtOptCp}, {"D", kRtOptD},  {"E", kRtOptE},   {"H", kRtOptH},
      {"N", kRtOptN}, {"N'", kRtOptNp}, {"O", kRtOptO},  {"P", kRtOptP},   {"P'", kRtOptPp},
      {"R", kRtOptR}, {"R'", kRtOptRp}, {"T", kRtOptT},  {"A", kRtOptA}};
  return letters;
}

// Bits of the mask without a table entry are left out of the text.
std::string RtDrcOptionText(uint32_t mask) {
  std::string out;
  for (const RtDrcOptionLetter& l : RtDrcOptionLetters())
    if (mask & l.bit) out += l.letters;
  return out;
}

// Rebuilds the token in a form std::from_chars accepts, since that function ignores the locale but
// refuses a leading plus sign. "+.5E+3" becomes "0.5e3" and gives 500; "1.2.3" becomes "1.23". The
// exponent letter must be upper case, which holds for tokens because ParseLine has converted the
// line. On failure *value is left alone.
bool ParseRtDrcNumber(std::string_view s, double* value) {
  size_t i = 0;
  std::string text;
  if (i < s.size() && (s[i] == '+' || s[i] == '-')) {
    if (s[i] == '-') text += '-';
    ++i;
  }
  std::string whole, fraction;
  bool point = false;
  for (; i < s.size() && ((s[i] >= '0' && s[i] <= '9') || s[i] == '.'); ++i) {
    if (s[i] == '.')
      point = true;
    else
      (point ? fraction : whole) += s[i];
  }
  std::string exponent;
  if (i < s.size() && s[i] == 'E') {
    ++i;
    if (i < s.size() && (s[i] == '+' || s[i] == '-')) {
      if (s[i] == '-') exponent += '-';
      ++i;
    }
    size_t digits = 0;
    for (; i < s.size() && s[i] >= '0' && s[i] <= '9'; ++i, ++digits) exponent += s[i];
    // An exponent without digits is dropped together with its sign, so "5E-" reads as 5.
    if (digits == 0) exponent.clear();
  }
  // Trailing characters make the token no number at all: "10UM" fails here instead of reading as
  // 10.
  if (i != s.size()) return false;
  text += whole.empty() ? "0" : whole;
  if (!fraction.empty()) text += "." + fraction;
  if (!exponent.empty()) text += "e" + exponent;
  double v = 0.0;
  const auto [end, ec] = std::from_chars(text.data(), text.data() + text.size(), v);
  // Also refuses values outside the range of a double, such as "1E999".
  if (ec != std::errc() || end != text.data() + text.size()) return false;
  *value = v;
  return true;
}

// How one check statement is written and what it answers when it is written wrong.
struct CRtDrcRuleParser::CheckForm {
  int kind;              // kRtEnclosure, kRtExternal1, kRtInternal, kRtWidth or kRtLength
  bool swap;             // ENCLOSE: the second layer written is the check's first
  bool two_layers;       // a second layer is required
  bool optional_second;  // EXT: a second layer makes it a two-layer check
  // When false, ReadOptions is not called and the options stay 0.
  bool has_options;
  // The option bits this statement accepts; they are also listed in its refusal message.
  uint32_t allowed;
  int conditions;  // 0 LT, LE and RANGE only; 1 all but EQ, NE, GT, GE; 2 all but SELGT to SELRA
  const char* illegal;
  const char* missing_first;
  const char* missing_second;
  // Printed after ReadCondition's own message, so a bad condition gives two messages.
  const char* missing_range;
  // Used only when conditions is 0; the other two settings have shared refusal texts.
  const char* bad_condition;
  const char* no_open;
  const char* no_close;
};

namespace {

// The refusal for conditions 1. The one below serves conditions 2 and PLENGTH, and carries no line
// number.
constexpr const char* kWidthRefusal =
    "(%d) ERROR> EXPECTING 'LT', 'LE', 'RANGE', 'SELGT', 'SELGE', 'SELLT', 'SELLE' OR 'SELRA' NOT '%s'...";
constexpr const char* kLengthRefusal = "ERROR> EXPECTING 'LT', 'LE', 'NE', 'EQ', 'GT', 'GE' OR 'RANGE' NOT '%s'...";

}  // namespace

// Without this, the LAMBDA or the block of an earlier run would apply to the first lines of the
// next one. The engine and its symbol table are not touched.
void CRtDrcRuleParser::ResetState() {
  statements_.clear();
  line_number_ = 0;
  block_ = Block::kNone;
  failed_ = false;
  lambda_ = 1.0;
  largest_ = 0;
}

// The cut comes before the test for a line end, so a message long enough to lose its "\r\n" here
// is not followed by an empty line. An empty sink drops all messages.
void CRtDrcRuleParser::Say(std::string text) {
  if (text.size() > kRtDrcMaxMessage - 2) text.resize(kRtDrcMaxMessage - 2);
  const bool own_end = text.size() >= 2 && text.compare(text.size() - 2, 2, "\r\n") == 0;
  if (own_end) text.resize(text.size() - 2);
  if (!sink_) return;
  sink_(text);
  if (own_end) sink_(std::string());
}

// Leaves failed_ as it is, so a file with nothing but warnings can still be installed.
void CRtDrcRuleParser::Warn(const char* tmpl, std::initializer_list<std::string_view> args) {
  Say(Expand(tmpl, line_number_, args));
}

// The mark stays set until ResetState. Callers must still return by themselves, as this only
// records and reports.
void CRtDrcRuleParser::Error(const char* tmpl, std::initializer_list<std::string_view> args) {
  failed_ = true;
  Say(Expand(tmpl, line_number_, args));
}

// Returns kNone with empty text at the end of the line, and goes on doing so when called again, so
// readers need no test of their own for a short line.
CRtDrcRuleParser::Token CRtDrcRuleParser::Next() {
  Token t;
  while (pos_ < line_.size() && IsBlank(line_[pos_])) ++pos_;
  if (pos_ >= line_.size()) return t;
  const char c = line_[pos_];
  if (c == ';') {
    // A semicolon starts a comment: moving to the end of the line hides the rest from later calls
    // too.
    pos_ = line_.size();
    return t;
  }
  if (IsSingle(c)) {
    ++pos_;
    t.kind = Kind::kReserved;
    t.text = std::string(1, c);
    return t;
  }
  const size_t start = pos_;
  // An opening bracket ends a word but may begin one, so it is stepped over here first. "ENC[C']"
  // therefore yields "ENC" and leaves pos_ on the bracket, where ReadOptions expects it.
  if (c == '[') ++pos_;
  while (pos_ < line_.size()) {
    const char d = line_[pos_];
    if (IsBlank(d) || d == ';' || IsSingle(d) || (d == '[' && c != '[')) break;
    ++pos_;
  }
  t.text = line_.substr(start, pos_ - start);
  if (ReservedSet().count(t.text)) {
    t.kind = Kind::kReserved;
    // Folding the synonym here means the dispatch in ParseLine needs a branch for EXT only.
    if (t.text == "SPACE") t.text = "EXT";
  } else {
    t.kind = Kind::kName;
  }
  return t;
}

// The token is consumed even when it does not match. A caller that wants to go on after a quiet
// failure must put pos_ back itself.
bool CRtDrcRuleParser::ReadKeyword(std::string_view word, bool quiet) {
  const Token t = Next();
  if (t.kind == Kind::kReserved && t.text == word) return true;
  if (!quiet) Error("ERROR> INVALID KEYWORD %-10s ...", {t.text});
  return false;
}

// Accepts any token that is not reserved, including one that looks like a number. Quiet silences
// only a wrong kind of token: a name that is too long is reported either way.
bool CRtDrcRuleParser::ReadLayerName(std::string* name, bool quiet) {
  const Token t = Next();
  if (t.kind == Kind::kName) {
    if (t.text.size() > kRtDrcMaxName) {
      Error("(%d) ERROR> NAME TOO LONG ...", {});
      return false;
    }
    *name = t.text;
    return true;
  }
  // Leaves without marking the file as failed, which lets ParseCheck probe for an optional second
  // layer.
  if (quiet) return false;
  // A comma or an ampersand only sets the failure mark here; the text comes from the calling
  // statement's own message.
  if (t.kind == Kind::kNone)
    Error("ERROR> INVALID TOKEN : NEED LAYER NAME ...", {});
  else if (t.text != "," && t.text != "&")
    Error("ERROR> INVALID LAYER NAME : %-10s IS THE RESERVED KEYWORD ...", {t.text});
  else
    failed_ = true;
  return false;
}

bool CRtDrcRuleParser::ReadReal(double* value) {
  const Token t = Next();
  // Numbers arrive as names, because the tokenizer knows only reserved words and everything else.
  if (t.kind == Kind::kName && ParseRtDrcNumber(t.text, value)) return true;
  if (t.kind == Kind::kReserved)
    Error("ERROR> INVALID REAL NUMBER : %-10s IS THE RESERVED KEYWORD ...", {t.text});
  else if (t.kind == Kind::kNone)
    Error("ERROR> INVALID TOKEN : NEED REAL NUMBER ...", {});
  else
    Error("ERROR> INVALID REAL NUMBER : '%s' ...", {t.text});
  return false;
}

void CRtDrcRuleParser::RaiseLargest(double thousandths) {
  // The bound only grows during a run, and since it starts at 0 a negative value has no effect.
  if (thousandths > double(largest_)) largest_ = int64_t(thousandths);
}

bool CRtDrcRuleParser::ReadCondition(bool raises, int* code, double* lower, double* upper) {
  const Token t = Next();
  if (t.kind != Kind::kReserved) {
    Error("ERROR> INVALID KEYWORD %-10s ...", {t.text});
    return false;
  }
  // The lookup needs no message for a reserved word that is no condition: it becomes kRtCondNone,
  // and the number after it is still read.
  const auto it = ConditionCodes().find(t.text);
  *code = it == ConditionCodes().end() ? kRtCondNone : it->second;
  const bool ranged = *code == kRtRange || *code == kRtSelRange;
  double n = 0.0;
  if (!ReadReal(&n)) return false;
  const double lo = Thousandths(lambda_, n);
  // Happens before the bounds are checked. A refused bound can thus raise the value, but the same
  // refusal fails the file, so no halo comes of it.
  if (raises && (*code == kRtLT || *code == kRtLE)) RaiseLargest(lo);
  double up = 0.0;
  if (ranged) {
    if (!ReadReal(&n)) return false;
    up = Thousandths(lambda_, n);
    if (raises) RaiseLargest(up);
  }
  if (lo < 0 || up < 0) {
    Error("ERROR> LOWER OR UPPER BOUND VALUE CAN NOT BE < 0 ...", {});
    return false;
  }
  *lower = lo / 1000.0;
  *upper = up / 1000.0;
  // Equal bounds pass. The numbers in the message are cut to whole units, so 1.5 is shown as 1.
  if (ranged && *lower > *upper) {
    Error("ERROR> LOWER(%d) MUST BE < UPPER(%d) ...",
          {std::to_string(int64_t(*lower)), std::to_string(int64_t(*upper))});
    return false;
  }
  return true;
}

int CRtDrcRuleParser::ReadMessage(std::string* message) {
  if (!ReadKeyword("\"", true)) return 0;
  // Takes the text straight from the line instead of through Next, so blanks, commas and
  // semicolons inside the quotes belong to the message. The closing quote must be on the same line
  // piece.
  const size_t close = line_.find('"', pos_);
  if (close == std::string::npos) {
    pos_ = line_.size();
    return 1;
  }
  *message = line_.substr(pos_, close - pos_);
  pos_ = close + 1;
  if (message->size() > kRtDrcMaxMessage) {
    Error("(%d) ERROR> MESSAGE TOO LONG ...", {});
    return 2;
  }
  return 3;
}

// Looks ahead with its own index and moves pos_ only when a complete bracket pair is found, so a
// statement without options continues at its layer name. A blank before the closing bracket counts
// as a missing bracket, while "[]" is a legal empty set.
bool CRtDrcRuleParser::ReadOptions(const CheckForm& form, uint32_t* options) {
  *options = 0;
  size_t p = pos_;
  while (p < line_.size() && IsBlank(line_[p])) ++p;
  if (p >= line_.size() || line_[p] != '[') return true;
  size_t close = p + 1;
  while (close < line_.size() && line_[close] != ']' && !IsBlank(line_[close])) ++close;
  if (close >= line_.size() || line_[close] != ']') {
    Error("(%d) ERROR> NO CLOSING: ']' ...", {});
    return false;
  }
  const std::string text = line_.substr(p + 1, close - p - 1);
  pos_ = close + 1;
  bool legal = true;
  // Takes the longest letter that fits at each place. In "C'P" both C and C' fit at the start, C'
  // wins and two characters are skipped, then P is read. A repeated letter sets the same bit
  // again.
  for (size_t i = 0; i < text.size() && legal;) {
    const RtDrcOptionLetter* found = nullptr;
    for (const RtDrcOptionLetter& l : RtDrcOptionLetters()) {
      if (text.compare(i, l.letters.size(), l.letters) != 0) continue;
      if (!found || l.letters.size() > found->letters.size()) found = &l;
    }
    if (!found || !(form.allowed & found->bit)) {
      legal = false;
      break;
    }
    *options |= found->bit;
    i += found->letters.size();
  }
  if (!legal) {
    Error(form.illegal, {RtDrcOptionText(form.allowed), text});
    return false;
  }
  return true;
}

// Looks at one token after a finished statement. The statement is already in the list by then, so
// an error here does not remove it but fails the whole file.
void CRtDrcRuleParser::ParseRest(bool check_statement) {
  const Token t = Next();
  // The end of the line, or a token that is not reserved, is accepted without a message.
  if (t.kind != Kind::kReserved) return;
  if (t.text == "OUTPUT") {
    Warn("(%d) WARNING> NOT AVAILABLE OPTION 'OUTPUT'", {});
    if (check_statement) {
      const Token u = Next();
      if (u.kind == Kind::kReserved && u.text == "&") Warn("(%d) WARNING> CONJUNCTIVE RULE IS NOT AVAILABLE", {});
    }
  } else if (t.text == "&" && check_statement) {
    Warn("(%d) WARNING> CONJUNCTIVE OPTION IS NOT AVAILABLE", {});
  } else {
    Error("(%d) ERROR> INVALID KEYWORD %-10s ...", {t.text});
  }
}

void CRtDrcRuleParser::ParseLambda() {
  if (block_ != Block::kDescription) {
    Error("(%d) ERROR> '%s' COMMAND MUST BE IN THE DESCRIPTION BLOCK ...", {"LAMBDA"});
    return;
  }
  if (!ReadKeyword("=", true)) {
    Error("(%d) ERROR> SYNTAX ERROR : MISSING '=' ...", {});
    return;
  }
  double v = 0.0;
  if (!ReadReal(&v)) {
    Error("(%d) ERROR> SYNTAX ERROR : INVALID REAL NUMBER ...", {});
    return;
  }
  if (v < 0) {
    Error("ERROR> SYNTAX ERROR : CANNOT USE THE NEGATIVE VALUE AS LAMBDA...", {});
    return;
  }
  // Affects only conditions read from now on, since bounds are scaled as they are read. Zero is
  // accepted and turns every later bound into 0.
  lambda_ = v;
}

// Reads two input layers and then the result layer. The op code goes into values[0] and the three
// names follow in the order written.
void CRtDrcRuleParser::ParseBoolean(int op) {
  std::string names[3];
  for (std::string& name : names)
    if (!ReadLayerName(&name, false)) {
      Error("ERROR> SYNTAX ERROR : MISSING LAYER ...", {});
      return;
    }
  // The result must be a new name, so "AND A B A" is refused here when A exists.
  if (engine_.FindSymbol(names[2]) >= 0) {
    Error("ERROR> '%s' HAS BEEN PREVIOUSLY DEFINED .", {names[2]});
    return;
  }
  for (int i = 0; i < 2; ++i)
    if (engine_.FindSymbol(names[i]) < 0) {
      Error("ERROR> '%s' HAS NOT BEEN PREVIOUSLY DEFINED .", {names[i]});
      return;
    }
  // Registered while parsing, so statements further down can use the derived layer; a use above
  // this line is refused as undefined.
  engine_.AddSymbol(names[2]);
  RtDrcStatement st;
  st.kind = kRtStmtBoolean;
  st.values[0] = RtDrcValue::Integer(op);
  for (int i = 0; i < 3; ++i) st.values[size_t(i) + 1] = RtDrcValue::Text(names[i]);
  statements_.push_back(std::move(st));
  ParseRest(false);
}

// Reads one edge check in written order: options, layers, condition, message. The layers are
// looked up in the engine only after all of that, so a syntax error is reported before an unknown
// layer. The form supplies what differs between the keywords.
void CRtDrcRuleParser::ParseCheck(const CheckForm& form) {
  uint32_t options = 0;
  if (form.has_options && !ReadOptions(form, &options)) return;
  std::string first, second;
  if (!ReadLayerName(&first, false)) {
    Error(form.missing_first, {});
    return;
  }
  if (const size_t bracket = first.find('['); bracket != std::string::npos) {
    Warn("(%d) WARNING> NOT AVAILABLE LAYER OPTION %s", {std::string_view(first).substr(bracket)});
    first.resize(bracket);
  }
  int kind = form.kind;
  if (form.two_layers) {
    if (!ReadLayerName(&second, false)) {
      Error(form.missing_second, {});
      return;
    }
  } else if (form.optional_second) {
    // In "EXT A LT 0.5" the probe consumes LT, so the position is kept and restored for
    // ReadCondition. In "EXT A B LT 0.5" it takes B and the check becomes a two-layer one.
    const size_t before = pos_;
    if (ReadLayerName(&second, true)) {
      kind = kRtExternal2;
      // The whole option set is dropped, not just H: "EXT[CH] A B" continues without C as well.
      if (options & kRtOptH) {
        Warn("(%d) WARNING> EXTERNAL CHECK 'EXT' HAS ONLY ONE INPUT LAYER ALLOW OPTION 'H'", {});
        options = 0;
      }
    } else {
      pos_ = before;
    }
  }
  // LENGTH is left out of the largest bound, and so its limits do not widen the halo.
  const bool raises = form.kind != kRtLength;
  int code = 0;
  double lower = 0.0, upper = 0.0;
  if (!ReadCondition(raises, &code, &lower, &upper)) {
    Error(form.missing_range, {});
    return;
  }
  if (form.conditions == 0 && code != kRtLT && code != kRtLE && code != kRtRange) {
    Error(form.bad_condition, {});
    return;
  }
  // Relies on EQ, NE, GT and GE having neighbouring codes.
  if (form.conditions == 1 && code >= kRtEQ && code <= kRtGE) {
    Error(kWidthRefusal, {ConditionWord(code)});
    return;
  }
  if (form.conditions == 2 && code >= kRtSelGT) {
    Error(kLengthRefusal, {ConditionWord(code)});
    return;
  }
  std::string message;
  switch (ReadMessage(&message)) {
    case 0:
      Error(form.no_open, {});
      return;
    case 1:
      Error(form.no_close, {});
      return;
    // ReadMessage has already reported a text that is too long.
    case 2:
      return;
    default:
      break;
  }
  const int l1 = engine_.FindSymbol(first);
  if (l1 < 0) {
    Error("ERROR> '%s' HAS NOT BEEN PREVIOUSLY DEFINED .", {first});
    return;
  }
  int l2 = -1;
  // Uses kind, not form.kind, because EXT may have turned into a two-layer check above. For one
  // layer l2 stays -1.
  if (RtDrcTwoLayerKind(kind)) {
    l2 = engine_.FindSymbol(second);
    if (l2 < 0) {
      Error("ERROR> '%s' HAS NOT BEEN PREVIOUSLY DEFINED .", {second});
      return;
    }
  }
  RtDrcCheckSpec spec;
  spec.kind = kind;
  spec.options = options;
  // "ENCLOSE A B" stores B as layer1 and A as layer2, the same order as "ENC B A".
  spec.layer1 = form.swap ? l2 : l1;
  spec.layer2 = form.swap ? l1 : l2;
  spec.condition = code;
  spec.lower = lower;
  spec.upper = upper;
  spec.message = message;
  RtDrcStatement st;
  st.kind = kRtStmtCheck;
  st.values[0] = RtDrcValue::Integer(kRtStmtCheck);
  st.message = message;
  st.check = std::move(spec);
  statements_.push_back(std::move(st));
  ParseRest(true);
}

// Works like ParseCheck for a single layer, but keeps its data in the statement's values instead
// of a check spec, and passes false to ReadCondition so the largest bound stays as it is.
void CRtDrcRuleParser::ParsePerimeter() {
  std::string layer;
  if (!ReadLayerName(&layer, false)) {
    Error("ERROR> SYNTAX ERROR : MISSING LAYER ...", {});
    return;
  }
  int code = 0;
  double lower = 0.0, upper = 0.0;
  if (!ReadCondition(false, &code, &lower, &upper)) {
    Error("ERROR> SYNTAX ERROR : MISSING RANGE ...", {});
    return;
  }
  if (code >= kRtSelGT) {
    Error(kLengthRefusal, {ConditionWord(code)});
    return;
  }
  std::string message;
  const int read = ReadMessage(&message);
  if (read == 2) return;
  if (read != 3) {
    Error("ERROR> SYNTAX ERROR : MISSING MESSAGE ...", {});
    return;
  }
  const int symbol = engine_.FindSymbol(layer);
  if (symbol < 0) {
    Error("(%d) ERROR> '%s' HAS NOT BEEN PREVIOUSLY DEFINED .", {layer});
    return;
  }
  // An empty pair of quotes is refused here, whereas ParseCheck lets it through.
  if (message.empty()) {
    Error("(%d) ERROR> MISSING MESSAGE ...", {});
    return;
  }
  RtDrcStatement st;
  st.kind = kRtStmtPerimeter;
  // The places are fixed by position. The layer is stored as its symbol index, unlike the boolean
  // and error statements, which store names.
  st.values[0] = RtDrcValue::Integer(1);
  st.values[1] = RtDrcValue::Integer(symbol);
  st.values[2] = RtDrcValue::Text("");
  st.values[3] = RtDrcValue::Integer(code);
  st.values[4] = RtDrcValue::Real(lower);
  st.values[5] = RtDrcValue::Real(upper);
  st.message = message;
  statements_.push_back(std::move(st));
  ParseRest(true);
}

void CRtDrcRuleParser::ParseErrorOutput() {
  std::string layer;
  if (!ReadLayerName(&layer, false)) {
    Error("ERROR> SYNTAX ERROR : MISSING LAYER ...", {});
    return;
  }
  const size_t after_layer = pos_;
  std::string message;
  switch (ReadMessage(&message)) {
    // A missing message is only a warning here, and a text made from the layer name takes its
    // place: "ERROR M1" gives "ERROR : M1".
    case 0:
      Warn("(%d) WARNING> SYNTAX ERROR : MISSING MESSAGE ...", {});
      message = "ERROR : " + layer;
      // ReadMessage has consumed the token it found instead of a quote. Going back lets ParseRest
      // see it, for instance an OUTPUT.
      pos_ = after_layer;
      break;
    case 1:
      Error("(%d) ERROR> SYNTAX ERROR : MISSING MESSAGE ...", {});
      return;
    case 2:
      return;
    default:
      break;
  }
  if (engine_.FindSymbol(layer) < 0) {
    Error("ERROR> '%s' HAS NOT BEEN PREVIOUSLY DEFINED .", {layer});
    return;
  }
  RtDrcStatement st;
  st.kind = kRtStmtError;
  st.values[0] = RtDrcValue::Integer(1);
  st.values[1] = RtDrcValue::Text(layer);
  st.values[2] = RtDrcValue::Text("6TEMP");
  st.message = message;
  statements_.push_back(std::move(st));
  ParseRest(false);
}

// Handles one line and returns false only at "*END". Errors also return true, so the remaining
// lines are still read.
bool CRtDrcRuleParser::ParseLine(std::string line) {
  if (!line.empty() && line.back() == '\n') line.pop_back();
  if (!line.empty() && line.back() == '\r') line.pop_back();
  // Changes a to z in the whole line, so layer names and quoted messages end up in upper case too;
  // other bytes stay as they are.
  for (char& c : line)
    if (c >= 'a' && c <= 'z') c = char(c - 'a' + 'A');
  line_ = std::move(line);
  pos_ = 0;
  // Counted before anything is read, so the first line is 1 and blank or comment lines count as
  // well.
  ++line_number_;
  const Token t = Next();
  if (t.kind == Kind::kNone) return true;
  // Comes before the block is looked at, so a line that opens with a name is an error in each
  // block.
  if (t.kind == Kind::kName) {
    Error("(%d) ERROR> UNKNOWN KEY WORD %-10s ...", {t.text});
    return true;
  }
  const std::string& w = t.text;
  if (w == "*END") return false;
  // Block headers are accepted at any point and may return, so a later "*DESCRIPTION" can change
  // LAMBDA for the operations after it.
  if (w == "*DESCRIPTION") {
    block_ = Block::kDescription;
  } else if (w == "*LAYER" || w == "*INPUT-LAYER") {
    block_ = Block::kLayer;
  } else if (w == "*OPERATION") {
    block_ = Block::kOperation;
  } else if (block_ == Block::kNone) {
    Error("(%d) ERROR> UNRECOGNIZED LINE.", {});
  } else if (w == "LAMBDA") {
    ParseLambda();
  } else if (block_ != Block::kOperation) {
    // Description statements and layer definitions have no effect here.
  } else {
    // The forms are built once, on the first operation line, and passed by reference. Their text
    // fields are positional, so a new field in CheckForm means going through each of them.
    static const CheckForm kEnc = {kRtEnclosure, false, true, false, true,
                                   kRtOptC | kRtOptCp | kRtOptE | kRtOptN | kRtOptNp | kRtOptO | kRtOptP | kRtOptPp |
                                       kRtOptT | kRtOptA,
                                   0,
                                   "(%d) ERROR> ILLEGAL 'ENC' OPTION, ONLY: [%s] ARE ALLOWED,BUT YOURS [%s]",
                                   "(%d) ERROR> SYNTAX ERROR : MISSING LAYER ...",
                                   "(%d) ERROR> SYNTAX ERROR : MISSING LAYER ...",
                                   "(%d) ERROR> SYNTAX ERROR : MISSING RANGE ...",
                                   "(%d) ERROR> NOT AVAILABLE RANGE CONDITION,LT/LE/RANGE ARE AVAILABLE ...",
                                   "(%d) ERROR> SYNTAX ERROR : MISSING MESSAGE ...",
                                   "(%d) ERROR> SYNTAX ERROR : MISSING MESSAGE ..."};
    // The same check as ENC with the layers swapped, and without the options N, N' and A.
    static const CheckForm kEnclose = {kRtEnclosure, true, true, false, true,
                                       kRtOptC | kRtOptCp | kRtOptE | kRtOptO | kRtOptP | kRtOptPp | kRtOptT,
                                       0,
                                       "(%d) ERROR> ILLEGAL 'ENC' OPTION, ONLY: [%s] ARE ALLOWED, BUT YOURS [%s]",
                                       "ERROR> SYNTAX ERROR : MISSING LAYER ...",
                                       "ERROR> SYNTAX ERROR : MISSING LAYER ...",
                                       "ERROR> SYNTAX ERROR : MISSING RANGE ...",
                                       "(%d) ERROR> NOT AVAILABLE RANGE CONDITION,LT/LE/RANGE ARE AVAILABLE ...",
                                       "(%d) ERROR> SYNTAX ERROR : MISSING MESSAGE ...",
                                       "(%d) ERROR> SYNTAX ERROR : MISSING MESSAGE ..."};
    // Starts as a one-layer check; ParseCheck changes the kind when a second layer follows. SPACE
    // arrives here as well.
    static const CheckForm kExt = {kRtExternal1, false, false, true, true,
                                   kRtOptC | kRtOptCp | kRtOptE | kRtOptH | kRtOptO | kRtOptP | kRtOptPp | kRtOptT,
                                   0,
                                   "(%d) ERROR> ILLEGAL 'EXT' OPTION, ONLY: [%s] ARE ALLOWED,BUT YOURS [%s]",
                                   "ERROR> SYNTAX ERROR : MISSING LAYER ...",
                                   "ERROR> SYNTAX ERROR : MISSING LAYER ...",
                                   "(%d) ERROR> SYNTAX ERROR : MISSING RANGE ...",
                                   "(%d) ERROR> NOT AVAILABLE RANGE OPTION ...",
                                   "(%d) ERROR> SYNTAX ERROR : MISSING MESSAGE ...",
                                   "(%d) ERROR> SYNTAX ERROR : MISSING MESSAGE ..."};
    static const CheckForm kInt = {kRtInternal, false, true, false, true,
                                   kRtOptC | kRtOptCp | kRtOptP | kRtOptPp | kRtOptT | kRtOptA,
                                   0,
                                   "(%d) ERROR> ILLEGAL 'INT' OPTION, ONLY: [%s] ARE ALLOWED,BUT YOURS [%s]",
                                   "ERROR> SYNTAX ERROR : MISSING LAYER ...",
                                   "ERROR> SYNTAX ERROR : MISSING LAYER ...",
                                   "(%d) ERROR> SYNTAX ERROR : MISSING RANGE ...",
                                   "(%d) ERROR> NOT AVAILABLE RANGE OPTION ...",
                                   "(%d) ERROR> SYNTAX ERROR : MISSING MESSAGE ...",
                                   "(%d) ERROR> SYNTAX ERROR : MISSING MESSAGE ..."};
    // The same kind of check as INT, but option A is refused.
    static const CheckForm kOverlap = {kRtInternal, false, true, false, true,
                                       kRtOptC | kRtOptCp | kRtOptP | kRtOptPp | kRtOptT,
                                       0,
                                       "(%d) ERROR> ILLEGAL 'INT' OPTION, ONLY: [%s] ARE ALLOWED, BUT YOURS [%s]",
                                       "(%d) ERROR> SYNTAX ERROR : MISSING LAYER ...",
                                       "ERROR> SYNTAX ERROR : MISSING LAYER ...",
                                       "ERROR> SYNTAX ERROR : MISSING RANGE ...",
                                       "(%d) ERROR> NOT AVAILABLE RANGE CONDITION, LT/LE/RANGE ARE AVAILABLE ...",
                                       "(%d) ERROR> SYNTAX ERROR : MISSING MESSAGE ...",
                                       "ERROR> SYNTAX ERROR : MISSING MESSAGE ..."};
    static const CheckForm kWidth = {kRtWidth, false, false, false, true,
                                     kRtOptC | kRtOptCp | kRtOptD | kRtOptP | kRtOptPp | kRtOptA,
                                     1,
                                     "(%d) ERROR> ILLEGAL 'WIDTH' OPTION, ONLY: [%s] ARE ALLOWED, BUT YOURS [%s]",
                                     "(%d) ERROR> SYNTAX ERROR : MISSING LAYER ...",
                                     "",
                                     "(%d) ERROR> SYNTAX ERROR : MISSING RANGE ...",
                                     "",
                                     "(%d) ERROR> SYNTAX ERROR : MISSING MESSAGE ...",
                                     "(%d) ERROR> SYNTAX ERROR : MISSING MESSAGE ..."};
    // Takes no options and no second layer, so those texts stay empty and are not printed.
    static const CheckForm kLength = {kRtLength, false, false, false, false, 0, 2, "",
                                      "(%d) ERROR> SYNTAX ERROR : MISSING LAYER ...",
                                      "",
                                      "(%d) ERROR> SYNTAX ERROR : MISSING RANGE ...",
                                      "",
                                      "(%d) ERROR> SYNTAX ERROR : MISSING MESSAGE ...",
                                      "ERROR> SYNTAX ERROR : MISSING MESSAGE ..."};
    // The numbers are the op codes that end up in the statement. Reserved words without a branch
    // get a warning, so rule decks that use them can still compile.
    if (w == "AND") ParseBoolean(1);
    else if (w == "OR") ParseBoolean(2);
    else if (w == "NOT") ParseBoolean(3);
    else if (w == "XOR") ParseBoolean(4);
    else if (w == "ENC") ParseCheck(kEnc);
    else if (w == "ENCLOSE") ParseCheck(kEnclose);
    else if (w == "EXT") ParseCheck(kExt);
    else if (w == "INT") ParseCheck(kInt);
    else if (w == "OVERLAP") ParseCheck(kOverlap);
    else if (w == "WIDTH") ParseCheck(kWidth);
    else if (w == "LENGTH") ParseCheck(kLength);
    else if (w == "PLENGTH") ParsePerimeter();
    else if (w == "ERROR") ParseErrorOutput();
    else Warn("(%d) WARNING> NOT SUPPORTED COMMAND OR OPTION %-10s ...", {w});
  }
  return true;
}

void CRtDrcRuleParser::RunText(std::string_view text) {
  size_t start = 0;
  while (start < text.size()) {
    size_t end = start;
    // The line end is included in the piece. A line of exactly 511 characters leaves its line end
    // as a piece of its own, which parses as blank but adds one to the line number. A last line
    // without a line end is read normally.
    while (end < text.size() && end - start < kLinePiece) {
      if (text[end++] == '\n') break;
    }
    // Text after "*END" is not read, so nothing there can cause an error.
    if (!ParseLine(std::string(text.substr(start, end - start)))) return;
    start = end;
  }
}

// Installs no program, but derived layers are still added to the engine's symbol table while
// parsing.
int CRtDrcRuleParser::ParseText(std::string_view text) {
  ResetState();
  RunText(text);
  return failed_ ? 0 : 1;
}

int CRtDrcRuleParser::ParseRtDrcRuleFile(const std::string& path) {
  std::error_code ec;
  std::ifstream in;
  if (!std::filesystem::is_directory(path, ec)) in.open(path, std::ios::binary);
  if (!in) {
    Say(Expand("ERROR>  Can not open the rule file \"%s\"\r\n", 0, {path}));
    return 0;
  }
  // Read in binary mode, so carriage returns reach ParseLine, which removes the one at the line
  // end.
  const std::string text((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
  // Done after the open test, so a file that cannot be opened leaves the results of the previous
  // run in place.
  ResetState();
  RunText(text);
  if (failed_) {
    FreeStatements();
    Say(Expand("ERROR>  Failed to parse the rule file \"%s\"\r\n", 0, {path}));
    return 0;
  }
  std::unique_ptr<RtDrcProgram> program = BuildProgram();
  // A file that parses without errors but yields no steps, such as one with only a description
  // block, counts as a failure.
  if (program->StepCount() == 0) {
    Say("ERROR>  Couldn't generate command sequence\r\n");
    FreeStatements();
    return 0;
  }
  // Program and halo are set together, after the last test that can return 0, so the engine does
  // not end up with one new and one old. A largest bound of 500 thousandths gives a halo of 1000.
  engine_.InstallProgram(std::move(program));
  engine_.SetHalo(RtDrcHaloFor(largest_));
  Say(Expand("FINISH>  Parse file \"%s\"\r\n", 0, {path}));
  FreeStatements();
  return 1;
}
