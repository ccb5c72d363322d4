// The operation block's derived-layer statements and the OUTPUT clause.
#include <string>
#include <vector>

#include "engine/checks/output_cells.h"
#include "engine/rules/check_statements.h"
#include "engine/rules/rule_operations.h"
#include "engine/rules/rule_options.h"
#include "engine/rules/rule_state.h"
#include "engine/rules/rule_tables.h"
#include "engine/rules/rule_tokenizer.h"
#include "engine/rules/statement_parsers.h"

namespace engine {
namespace {

// Helpers that need a word report its absence themselves and return false, so callers chain them
// with || and pass the false up without a second message.
bool RequireBy(const char*& cursor) {
  if (!ExpectKeyword(cursor, "BY")) return ReportRuleError("SYNTAX ERROR : MISSING 'BY' ...");
  return true;
}

// A length: a number or constant scaled by LAMBDA, rounded to 3 decimals.
bool ReadLength(const char*& cursor, double& value) {
  if (!ReadNumberOrConstant(cursor, value)) return ReportRuleError("SYNTAX ERROR : MISSING REAL NUMBER ...");
  // Scaling comes before rounding, so the result has at most three decimals: with a LAMBDA of
  // 0.35, a written 2.5 becomes 0.875, and 0.012 becomes 0.0042 and then 0.004.
  value = RoundToDecimals(value * LambdaFactor(), 3);
  return true;
}

// True when the next word reads as a number or a constant (nothing is consumed).
bool NextIsNumber(const char* cursor) {
  double value = 0;
  return ReadNumberOrConstant(cursor, value);
}

// Turns an optional name that was left out into null. The pointer borrows the string's buffer, so
// it holds only while that string lives unchanged.
const char* NameOrNull(const std::string& name) { return name.empty() ? nullptr : name.c_str(); }

// The range is fixed at 0 to 255; the two texts only choose the messages. When the range fails,
// value and cursor have already changed, so callers must give up on false.
bool ReadIntegerBetween(const char*& cursor, int32_t& value, const char* missing, const char* range) {
  if (!ReadIntegerToken(cursor, value)) return ReportRuleError("%s", missing);
  if (value < 0 || value > 255) return ReportRuleError("%s", range);
  return true;
}

}  // namespace

bool ReadLayerName(const char*& cursor, std::string& layer) {
  if (!ReadToken(cursor, layer)) return ReportRuleError("SYNTAX ERROR : MISSING LAYER ...");
  return true;
}

bool RequireEquals(const char*& cursor) {
  if (!ExpectKeyword(cursor, "=")) return ReportRuleError("SYNTAX ERROR : MISSING '=' ...");
  return true;
}

// The cursor comes by value, so the word must still be read to consume it. The parsers take an
// empty result as the end of the statement.
std::string PeekWord(const char* cursor) {
  std::string word;
  ReadToken(cursor, word);
  return word;
}

bool IsOutputWord(const std::string& word) { return word == "OUTPUT" || word == "OUT"; }

// Reads what follows the word OUTPUT. "CHK 12 3" gives layer 12 and datatype 3, and "CHK 12" gives
// 12 and 0. With number_optional, a bare "CHK" succeeds and leaves both numbers at -1, which
// differs from a written 0.
bool ReadOutputTarget(RuleStatement& s, std::string& cell_name, int32_t& layer_number, int32_t& datatype,
                      bool number_optional) {
  layer_number = -1;
  datatype = -1;
  if (!ReadToken(s.cursor, cell_name)) return ReportRuleError("MISSING C-NAME ...");
  if (!CheckRuleNameLength(cell_name)) return false;
  int32_t value = 0;
  if (number_optional) {
    // The probe is a copy of the cursor, so a following word that is no integer stays unread for
    // the caller.
    const char* probe = s.cursor;
    if (!ReadIntegerToken(probe, value)) return true;
  }
  if (!ReadIntegerBetween(s.cursor, layer_number, "INVALID L-NUM ...", "L-NUM IN OUTPUT MUST BE BETWEEN 0 AND 255."))
    return false;
  // The layer number is known from here on, so a missing datatype means 0 and no longer -1.
  datatype = 0;
  const char* probe = s.cursor;
  if (ReadIntegerToken(probe, value)) {
    s.cursor = probe;
    if (value < 0 || value > 255) return ReportRuleError("D-NUM IN OUTPUT MUST BE BETWEEN 0 AND 255.");
    datatype = value;
  }
  return true;
}

// Handles the optional tail shared by the layer operations. The callers add their own operation
// first and come here only if that worked, so the output operation follows the one it belongs to.
bool ParseOutputClause(RuleStatement& s, int32_t kind, int32_t marker, const char* source) {
  std::string word;
  // No further word means no OUTPUT clause, which is a success. Another word than OUTPUT or OUT is
  // an error, so this also catches stray text after the operation.
  if (!ReadToken(s.cursor, word)) return true;
  if (!IsOutputWord(word)) return ReportRuleError("INVALID KEYWORD '%s' ...", word.c_str());
  std::string cell_name;
  int32_t layer_number = 0;
  int32_t datatype = 0;
  if (!ReadOutputTarget(s, cell_name, layer_number, datatype, false)) return false;
  if (!WriteOutputCellEntry(cell_name.c_str(), layer_number, datatype)) return MarkStatementFailed();
  // The narrowing loses nothing, because ReadOutputTarget has held both numbers to 0 to 255.
  return AddOutputOperation(kind, marker, source, cell_name.c_str(), static_cast<int16_t>(layer_number),
                            static_cast<int16_t>(datatype));
}

// Passes the keyword itself on as the operation's name, so one parser serves AND, OR, NOT and XOR.
// The form is two inputs, then the result layer.
bool ParseBooleanOperation(RuleStatement& s) {
  std::string a, b, out;
  if (!ReadLayerName(s.cursor, a) || !ReadLayerName(s.cursor, b) || !ReadLayerName(s.cursor, out)) return false;
  if (!AddBooleanOperation(s.word.c_str(), a.c_str(), b.c_str(), out.c_str())) return false;
  return ParseOutputClause(s, kOpBoolean, kOutputAfterBoolean, out.c_str());
}

// Reads the prefixes, the layer and the relation, then operands that depend on the relation, and
// last the output layer. The <= and >= tests rely on the order of the kSelect values, so a new
// relation must be placed to match them.
bool ParseSelectOperation(RuleStatement& s) {
  int32_t not_flag = 0;
  int32_t n_flag = 0;
  // The two prefixes may come in either order, with or without brackets. Each is consumed only on
  // a match, since the next word may already be the layer.
  for (int i = 0; i < 2; ++i) {
    const std::string word = PeekWord(s.cursor);
    if (word == "NOT" || word == "[NOT]") not_flag = 1;
    else if (word == "N" || word == "[N]") n_flag = 1;
    else break;
    std::string skipped;
    ReadToken(s.cursor, skipped);
  }
  std::string a;
  if (!ReadLayerName(s.cursor, a)) return false;
  std::string relation_word;
  int32_t relation = 0;
  if (!ReadSelectRelation(s.cursor, relation_word, relation)) return false;
  if (n_flag && relation >= kSelectVertex)
    return ReportRuleError("SYNTAX ERROR : 'N' OPTION ISN'T ALLOWED FOR '%s' SELECT RELATIONSHIP...",
                           relation_word.c_str());
  // No operation is added for these two, and the rest of the line stays unread.
  if (relation == kSelectConn || relation == kSelectNode) return true;  // warned and ignored
  int32_t lower = 0;
  int32_t upper = 0;
  // Only these five relations take a count range. Otherwise both bounds reach the builder as 0,
  // except that an angle travels in lower.
  if (relation == kSelectTouch || relation == kSelectCut || relation == kSelectEnclose ||
      relation == kSelectOverlap || relation == kSelectVertex) {
    if (!ReadCountRange(s.cursor, lower, upper, true)) return false;
  } else if (relation == kSelectAngle) {
    if (!ReadSelectAngle(s.cursor, lower)) return false;
  }
  std::string second;
  std::string out;
  uint32_t option_bits = 0;
  std::vector<std::string> labels;
  // The meaning of second depends on the relation: another layer, a label text, or the layer of
  // the BY form. Where none is read, it reaches the builder as null.
  if (relation <= kSelectOverlap) {
    if (!ReadLayerName(s.cursor, second)) return false;
  } else if (relation == kSelectLabel) {
    std::string options;
    if (!ParseBracketOptions(s.cursor, options) ||
        !CheckStatementOptions(kOptR, 0, s.word.c_str(), options.c_str(), option_bits))
      return false;
    ReadToken(s.cursor, second);  // the label text; the builder refuses it missing
  } else if (relation == kSelectBy) {
    if (!ReadLayerName(s.cursor, second)) return false;
    if (!ExpectKeyword(s.cursor, "LABEL")) return ReportRuleError("SYNTAX ERROR : MISSING 'BY' ...");
    std::string options;
    if (!ParseBracketOptions(s.cursor, options) ||
        !CheckStatementOptions(kOptT | kOptTPrime, 0, s.word.c_str(), options.c_str(), option_bits))
      return false;
    // The label list has no count, so words are gathered up to OUTPUT and the last one is the
    // output layer: "L1 L2 M OUTPUT" gives the labels L1 and L2 with the output layer M. Hence at
    // least two words are needed.
    std::string word;
    while (PeekWord(s.cursor) != "OUTPUT" && ReadToken(s.cursor, word)) labels.push_back(word);
    if (labels.size() < 2) return ReportRuleError("SYNTAX ERROR : MISSING LABEL(S) OR OUTPUT LAYER ...");
    out = labels.back();
    labels.pop_back();
  }
  // The BY form has already taken its output layer from the end of the label list.
  if (relation != kSelectBy && !ReadLayerName(s.cursor, out)) return false;
  std::vector<const char*> label_names;
  // These pointers refer into labels, which must not change until AddSelectOperation has returned.
  for (const std::string& label : labels) label_names.push_back(label.c_str());
  if (!AddSelectOperation(relation, a.c_str(), NameOrNull(second), out.c_str(), lower, upper, not_flag, n_flag,
                          option_bits, static_cast<int>(label_names.size()), label_names.data()))
    return false;
  return ParseOutputClause(s, kOpSelect, kOutputAfterSelect, out.c_str());
}

// CONNECT (code 513) and SCONNECT share the form "A B BY contact". No OUTPUT clause is looked for
// here.
bool ParseConnectOperation(RuleStatement& s) {
  std::string a, b, contact;
  if (!ReadLayerName(s.cursor, a) || !ReadLayerName(s.cursor, b) || !RequireBy(s.cursor) || !ReadLayerName(s.cursor, contact))
    return false;
  return AddConnectOperation(s.code == 513 ? kOpConnect : kOpSconnect, a.c_str(), b.c_str(), contact.c_str());
}

bool ParseStampOperation(RuleStatement& s) {
  std::string a, b;
  if (!ReadLayerName(s.cursor, a) || !RequireBy(s.cursor) || !ReadLayerName(s.cursor, b)) return false;
  if (!AddStampOperation(a.c_str(), b.c_str())) return false;
  // The statement names no result layer, so the clause gets null as its source.
  return ParseOutputClause(s, kOpStamp, kOutputAfterOther, nullptr);
}

bool ParseFlattenOperation(RuleStatement& s) {
  std::string in, out;
  if (!ReadLayerName(s.cursor, in) || !ReadLayerName(s.cursor, out)) return false;
  return AddFlattenOperation(in.c_str(), out.c_str());
}

// Reads "in BY dx dy out" and an optional "MAG = m". With a LAMBDA of 0.5, "BY 10 5" gives 5 and
// 2.5, while MAG is a plain factor that is not scaled.
bool ParseRelocateOperation(RuleStatement& s) {
  std::string in, out;
  double dx = 0, dy = 0, magnification = 1.0;
  if (!ReadLayerName(s.cursor, in) || !RequireBy(s.cursor) || !ReadLength(s.cursor, dx) || !ReadLength(s.cursor, dy) ||
      !ReadLayerName(s.cursor, out))
    return false;
  if (PeekWord(s.cursor) == "MAG") {
    std::string word;
    ReadToken(s.cursor, word);
    if (!ExpectKeyword(s.cursor, "=")) return ReportRuleError("SYNTAX ERROR : MISSING '=' ...");
    if (!ReadNumberOrConstant(s.cursor, magnification))
      return ReportRuleError("SYNTAX ERROR : MISSING REAL NUMBER ...");
  }
  if (!AddRelocateOperation(in.c_str(), out.c_str(), dx, dy, magnification)) return false;
  return ParseOutputClause(s, kOpRelocate, kOutputAfterOther, out.c_str());
}

// SIZE and OCTBIAS share the form "in BY size out". In Dracula mode SIZE also accepts bracket
// options, WITHIN and STEP, none of which reaches AddSizeOperation.
bool ParseSizeOperation(RuleStatement& s) {
  const bool octbias = s.code == 563;
  const bool dracula_size = !octbias && InDraculaMode();
  // True after the error when the statement ends here.
  auto need_more = [&s]() {
    if (!PeekWord(s.cursor).empty()) return false;
    ReportRuleError("SYNTAX ERROR : NEED MORE ARGUMENTS ...");
    return true;
  };
  if (dracula_size) {
    std::string options;
    uint32_t bits = 0;
    const uint32_t extra = kOptA | kOptB | kOptD | kOptE | kOptG | kOptL | kOptN | kOptO | kOptP | kOptR | kOptS |
                           kOptT | kOptW;
    if (!ParseBracketOptions(s.cursor, options) ||
        !CheckStatementOptions(0, extra, s.word.c_str(), options.c_str(), bits))
      return false;
  }
  std::string in, out;
  double size = 0;
  if (!ReadLayerName(s.cursor, in)) return false;
  if (dracula_size) {
    // Testing for the end first gives a line that stops here the general message and not the one
    // for a missing BY.
    if (need_more()) return false;
    if (PeekWord(s.cursor) == "WITHIN") {
      std::string word, layer;
      // WITHIN and its layer must be consumed, or RequireBy below would meet them instead of BY.
      ReadToken(s.cursor, word);
      if (!ReadLayerName(s.cursor, layer)) return false;
      ReportRuleWarning("'WITHIN %s'  IN 'SIZE' IS IGNORED ...", layer.c_str());
    }
  }
  if (!RequireBy(s.cursor) || !ReadLength(s.cursor, size)) return false;
  if (dracula_size) {
    if (need_more()) return false;
    if (PeekWord(s.cursor) == "STEP") {
      std::string word;
      ReadToken(s.cursor, word);
      double step = 0;
      // The step must be consumed although it is dropped, or its number would be taken for the
      // output layer.
      if (!ReadLength(s.cursor, step)) return false;
      ReportRuleWarning("'SIZE %g'  IN 'SIZE' IS IGNORED ...", size);
    }
  }
  if (!ReadLayerName(s.cursor, out)) return false;
  const bool added = octbias ? AddOctbiasOperation(in.c_str(), out.c_str(), size)
                             : AddSizeOperation(in.c_str(), out.c_str(), size);
  if (!added) return false;
  return ParseOutputClause(s, octbias ? kOpOctbias : kOpSize, kOutputAfterOther, out.c_str());
}

// The output layer, the message and the OUTPUT clause are each optional. The word after the input
// layer is the output layer unless it is OUTPUT, OUT or a quote, which the tokenizer delivers as
// its own token.
bool ParseErrorOperation(RuleStatement& s) {
  std::string in, out, message;
  if (!ReadLayerName(s.cursor, in)) return false;
  const std::string next = PeekWord(s.cursor);
  if (!next.empty() && !IsOutputWord(next) && next != "\"") ReadToken(s.cursor, out);
  if (PeekWord(s.cursor) == "\"") {
    ExpectKeyword(s.cursor, "\"");
    if (!ReadQuotedText(s.cursor, message)) return ReportRuleError("SYNTAX ERROR : MISSING MESSAGE ...");
  }
  if (!AddErrorOperation(in.c_str(), NameOrNull(out), message.c_str())) return false;
  return ParseOutputClause(s, kOpError, kOutputAfterOther, NameOrNull(out));
}

// Takes two or four lengths. With a LAMBDA of 1, "A 1 2 B" gives {1, 2, 0, 0} and "A 1 2 3 4 B"
// gives {1, 2, 3, 4}; a third number makes the fourth mandatory.
bool ParseGrowShrinkOperation(RuleStatement& s) {
  std::string in, out;
  double sizes[4] = {0, 0, 0, 0};
  // Lets the builder tell two lengths that were left out from two that were written as 0.
  int four_given = 0;
  if (!ReadLayerName(s.cursor, in) || !ReadLength(s.cursor, sizes[0]) || !ReadLength(s.cursor, sizes[1])) return false;
  if (NextIsNumber(s.cursor)) {
    four_given = 1;
    if (!ReadLength(s.cursor, sizes[2]) || !ReadLength(s.cursor, sizes[3])) return false;
  }
  if (!ReadLayerName(s.cursor, out)) return false;
  const bool grow = s.code == 541;
  const bool added = grow ? AddGrowOperation(in.c_str(), out.c_str(), sizes[0], sizes[1], sizes[2], sizes[3], four_given)
                          : AddShrinkOperation(in.c_str(), out.c_str(), sizes[0], sizes[1], sizes[2], sizes[3],
                                               four_given);
  if (!added) return false;
  return ParseOutputClause(s, kOpGrowShrink, kOutputAfterOther, out.c_str());
}

bool ParseCornerOperation(RuleStatement& s) {
  std::string options;
  if (!ParseBracketOptions(s.cursor, options)) return false;
  int32_t corner = 1;
  if (options == "B") corner = 2;
  else if (options == "C") corner = 3;
  else if (!options.empty() && options != "A")
    return ReportRuleError("ILLEGAL 'CORNER' OPTION, ONLY: [A], [B], OR [C] ARE ALLOWED, BUT YOURS [%s]",
                           options.c_str());
  std::string in, out;
  if (!ReadLayerName(s.cursor, in)) return false;
  int32_t positions = 0;
  // Up to two position words are gathered as bits: "INSIDE OUTER" gives 1 | 8 = 9, and none leaves
  // 0. The first other word ends the loop unread, because it belongs to the steps below.
  for (int i = 0; i < 2; ++i) {
    const std::string word = PeekWord(s.cursor);
    int32_t bit = word == "INSIDE" ? 1 : word == "OUTSIDE" ? 2 : word == "INNER" ? 4 : word == "OUTER" ? 8 : 0;
    if (bit == 0) break;
    std::string skipped;
    ReadToken(s.cursor, skipped);
    positions |= bit;
  }
  double size = 0;
  if (PeekWord(s.cursor) == "CORNER-SIZE") {
    std::string word;
    ReadToken(s.cursor, word);
    if (!ReadLength(s.cursor, size)) return false;
  }
  if (!ReadLayerName(s.cursor, out)) return false;
  if (!AddCornerOperation(corner, in.c_str(), positions, size, out.c_str())) return false;
  return ParseOutputClause(s, kOpCorner, kOutputAfterOther, out.c_str());
}

// OUTPUT is mandatory here and carries a bracket option before the cell name, so this parser reads
// the clause itself and does not call ParseOutputClause.
bool ParseSoftCheck(RuleStatement& s) {
  std::string layer, out, word;
  if (!ReadLayerName(s.cursor, layer)) return false;
  const std::string next = PeekWord(s.cursor);
  if (!next.empty() && !IsOutputWord(next)) ReadToken(s.cursor, out);
  if (!ReadToken(s.cursor, word)) return ReportRuleError("'OUTPUT' MUST BE SPECIFIED IN 'SOFTCHK' ...");
  if (!IsOutputWord(word)) return ReportRuleError("INVALID KEYWORD '%s' ...", word.c_str());
  std::string options;
  if (!ParseBracketOptions(s.cursor, options)) return false;
  // 1 means that no option was given; [A] gives 2 and [U] gives 3.
  int32_t option = 1;
  if (options == "A") option = 2;
  else if (options == "U") option = 3;
  else if (options.size() == 1)
    return ReportRuleError("ILLEGAL 'SOFTCHK' OPTION, ONLY: [A] OR [U] ARE ALLOWED, BUT YOURS [%s]", options.c_str());
  else if (options.size() > 1)
    return ReportRuleError("SOFTCHK' OPTION, ONLY: [A] OR [U] ARE ALLOWED, BUT YOURS [%s]", options.c_str());
  std::string cell_name;
  int32_t layer_number = 0;
  int32_t datatype = 0;
  if (!ReadOutputTarget(s, cell_name, layer_number, datatype, false)) return false;
  if (!WriteOutputCellEntry(cell_name.c_str(), layer_number, datatype)) return MarkStatementFailed();
  // Either option registers a second cell with a U in front, so "SOFT" is joined by "USOFT" with
  // the same numbers.
  if (option != 1 && !WriteOutputCellEntry(("U" + cell_name).c_str(), layer_number, datatype))
    return MarkStatementFailed();
  return AddSoftCheckOperation(layer.c_str(), NameOrNull(out), option, cell_name.c_str(),
                               static_cast<int16_t>(layer_number), static_cast<int16_t>(datatype));
}

bool ParseTextFileStatement(RuleStatement& s) {
  if (!ExpectKeyword(s.cursor, "=")) return ReportRuleError("SYNTAX ERROR : MISSING '=' ...");
  // The start must be noted, past the blanks, before ReadToken moves the cursor. The cursor walks
  // the upper-cased line, so a token TOP.TXT is looked up again over the same span to get back
  // Top.txt.
  const char* start = s.cursor;
  while (IsRuleBlank(*start)) ++start;
  std::string word;
  if (!ReadToken(s.cursor, word)) return ReportRuleError("SYNTAX ERROR : MISSING TEXT COORDINATE FILE NAME ...");
  // File names keep the case they were written in.
  const std::string name = s.OriginalText(start, s.cursor);
  return s.code == 523 ? AddEdtextFile(name.c_str()) : AddHedtextFile(name.c_str());
}

}  // namespace engine
