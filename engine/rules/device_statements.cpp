// Device definitions, their values, and the ERC statements with their message and output tail.
#include <string>
#include <vector>

#include "engine/checks/output_cells.h"
#include "engine/rules/check_groups.h"
#include "engine/rules/check_statements.h"
#include "engine/rules/device_tables.h"
#include "engine/rules/rule_options.h"
#include "engine/rules/rule_state.h"
#include "engine/rules/rule_tokenizer.h"
#include "engine/rules/statement_parsers.h"

namespace engine {
namespace {

// Bounds the words read from one statement: the layers of a device definition, body included, and
// the numbers of a value statement.
constexpr int kMaxDeviceWords = 10;

// What ReadDeviceSpec delivers for one device. The subtypes start as kNoSubtype, so a device
// written without one can be told from a device that has one.
struct DeviceWords {
  std::string word;
  DeviceKind kind = 0;
  int16_t subtype1 = kNoSubtype;
  int16_t subtype2 = kNoSubtype;
};

bool ReadDevice(RuleStatement& s, DeviceWords& device) {
  return ReadDeviceSpec(s.cursor, device.word, device.kind, device.subtype1, device.subtype2);
}

// Operands of the ERC statements, recorded through their builders.
bool ReadErcOperands(RuleStatement& s) {
  DeviceWords device;
  std::string layer, condition, second;
  int32_t number = 0;
  switch (s.code) {
    case 521:  // ECONNECT
      // The reads are chained in the order in which the operands stand in the statement, and the
      // first failure stops the chain before the builder is called.
      if (!ReadDevice(s, device) || !ReadLayerName(s.cursor, layer) || !ReadLayerName(s.cursor, condition) ||
          !ReadLayerName(s.cursor, second))
        return false;
      return AddEconnectCommand(device.kind, device.subtype1, device.subtype2, device.word.c_str(), layer.c_str(),
                                condition.c_str(), second.c_str());
    case 524:  // ELCOUNT
    case 558:  // NDCOUNT
      if (!ReadDevice(s, device) || !ReadLayerName(s.cursor, layer) || !ReadLayerName(s.cursor, condition)) return false;
      if (!ReadIntegerToken(s.cursor, number)) return ReportRuleError("INVALID LEVEL NUMBER ...");
      // ELCOUNT and NDCOUNT take the same operands and differ only in the builder that records
      // them.
      return s.code == 524 ? AddElcountCommand(device.kind, device.subtype1, device.subtype2, device.word.c_str(),
                                               layer.c_str(), condition.c_str(), number)
                           : AddNdcountCommand(device.kind, device.subtype1, device.subtype2, device.word.c_str(),
                                               layer.c_str(), condition.c_str(), number);
    case 548:  // LCONNECT
      if (!ReadLayerName(s.cursor, layer) || !ReadLayerName(s.cursor, condition) || !ReadLayerName(s.cursor, second))
        return false;
      return AddLconnectCommand(layer.c_str(), condition.c_str(), second.c_str());
    case 576:  // PROBE
      if (!ReadLayerName(s.cursor, layer)) return false;
      return AddProbeCommand(layer.c_str());
    case 556: return AddMultilabCommand();
    case 582: return AddSamelabCommand();
    // Takes every code without a case above. Options come first and are limited to F and X, then
    // LEVEL and its number must follow.
    default: {  // PATHCHK
      std::string options;
      uint32_t bits = 0;
      if (!ParseBracketOptions(s.cursor, options) ||
          !CheckStatementOptions(0, kOptF | kOptX, s.word.c_str(), options.c_str(), bits))
        return false;
      if (!ExpectKeyword(s.cursor, "LEVEL")) return ReportRuleError("SYNTAX ERROR : MISSING 'LEVEL' ...");
      if (!ReadIntegerToken(s.cursor, number)) return ReportRuleError("INVALID LEVEL NUMBER ...");
      return AddPathchkCommand(number);
    }
  }
}

// The codes are ECONNECT, ELCOUNT, NDCOUNT, LCONNECT and PROBE. After MULTILAB, SAMELAB or PATHCHK
// an "&" is refused.
bool MayConjoin(StatementCode code) { return code == 521 || code == 524 || code == 558 || code == 548 || code == 576; }

// Handles the end of an ERC statement, which is one of three: nothing more, an "&" that carries on
// the condition, or an output. `message` is empty unless `has_message` is set.
bool ParseErcTail(RuleStatement& s, std::string& message, bool has_message) {
  CRuleState& state = CurrentRuleState();
  std::string word;
  if (!ReadToken(s.cursor, word)) {
    if (!has_message) return ReportRuleError("EITHER MESSAGE OR OUTPUT MUST BE PROVIDED ...");
    // A message alone is enough. The -1 values stand for an output without layer number and
    // datatype.
    return AddErcOutputCommand(nullptr, nullptr, -1, -1, message.c_str());
  }
  if (word == "&") {
    if (!MayConjoin(s.code)) return ReportRuleError("INVALID KEYWORD '%s' ...", word.c_str());
    // No output command is added for this statement. The pending flag and family 2 stay in the
    // rule state for the statement that follows.
    state.ConjunctionPending = true;
    state.ConjunctionFamily = 2;
    return true;
  }
  if (!IsOutputWord(word)) return ReportRuleError("INVALID KEYWORD '%s' ...", word.c_str());
  std::string cell_name;
  int32_t layer_number = -1;
  int32_t datatype = -1;
  if (!ReadOutputTarget(s, cell_name, layer_number, datatype, true)) return false;
  // An "&" is valid only in place of an output, so one that follows an output is refused, before
  // anything is written.
  if (PeekWord(s.cursor) == "&") return ReportRuleError("CONJUNCTED CARD CAN NOT HAVE OUTPUT SPECIFICATION");
  if (layer_number < 0) {
    // Without a layer number the name is the error message.
    if (has_message) ReportRuleWarning("'%s' IS IGNORED AS ERROR MESSAGE ...", cell_name.c_str());
    else message = cell_name;
    return AddErcOutputCommand(nullptr, nullptr, -1, -1, message.c_str());
  }
  // The cell entry is written first; if that fails, the statement is marked as failed and no
  // output command refers to the cell.
  if (!WriteOutputCellEntry(cell_name.c_str(), layer_number, datatype)) return MarkStatementFailed();
  return AddErcOutputCommand(nullptr, cell_name.c_str(), static_cast<int16_t>(layer_number),
                             static_cast<int16_t>(datatype), message.c_str());
}

bool ParseErcBody(RuleStatement& s) {
  if (!ReadErcOperands(s)) return false;
  CRuleState& state = CurrentRuleState();
  // Cleared only after the operands were recorded, so the builders above still run with the
  // conjunction state of the statement before. From here on only an "&" in this statement's tail
  // sets it again.
  state.ConjunctionPending = false;
  state.ConjunctionFamily = 0;
  std::string message;
  bool has_message = false;
  const std::string next = PeekWord(s.cursor);
  if (next == "\"") {
    // PeekWord left the quote in place; this reads it, so that ReadQuotedText starts at the
    // message itself.
    ExpectKeyword(s.cursor, "\"");
    if (!ReadQuotedText(s.cursor, message)) return ReportRuleError("SYNTAX ERROR : MISSING MESSAGE ...");
    has_message = true;
  } else if (InDraculaMode()) {
    // In this mode a word that isn't an output word is read and dropped with a warning, and the
    // tail starts at the word after it. Otherwise such a word reaches ParseErcTail, which refuses
    // it unless it is an "&".
    if (next.empty()) return ReportRuleError("SYNTAX ERROR : MISSING LAYER ...");
    if (!IsOutputWord(next)) {
      std::string skipped;
      ReadToken(s.cursor, skipped);
      ReportRuleWarning("'%s' OUTPUT IS IGNORED ...", skipped.c_str());
    }
  }
  return ParseErcTail(s, message, has_message);
}

}  // namespace

// The first layer is the body and the others are terminals, so three layer names give two
// terminals. More names are read than a device can have, so that the count is passed on truly: six
// names give five terminals, which the terminal check refuses.
bool ParseDeviceDefinition(RuleStatement& s) {
  DeviceWords device;
  if (!ReadDevice(s, device)) return false;
  std::vector<std::string> layers;
  std::string layer;
  while (static_cast<int>(layers.size()) < kMaxDeviceWords && ReadToken(s.cursor, layer)) layers.push_back(layer);
  if (layers.empty()) return ReportRuleError("SYNTAX ERROR : MISSING LAYER ...");
  const int terminals = static_cast<int>(layers.size()) - 1;
  // Absent layers become null pointers. The others point into `layers`, which isn't changed any
  // more and outlives the calls below.
  auto at = [&layers](size_t i) { return i < layers.size() ? layers[i].c_str() : nullptr; };
  // Code 525 defines an element device; otherwise the definition is parasitic.
  if (s.code == 525)
    return CheckElementTerminals(device.kind, device.subtype1, device.subtype2, device.word.c_str(), terminals, at(0),
                                 at(1), at(2), at(3), at(4));
  return CheckParasiticTerminals(device.kind, device.subtype1, device.subtype2, device.word.c_str(), terminals, at(0),
                                 at(1), at(2), at(3));
}

bool ParseDeviceValues(RuleStatement& s) {
  DeviceWords device;
  if (!ReadDevice(s, device)) return false;
  double values[2] = {0, 0};
  int count = 0;
  std::string word;
  while (count < kMaxDeviceWords && !PeekWord(s.cursor).empty()) {
    double value = 0;
    if (!ReadNumberOrConstant(s.cursor, value)) return ReportRuleError("SYNTAX ERROR : INVALID REAL NUMBER ...");
    // Only two values are kept, but counting goes on, because the table code judges the statement
    // by its count. Four values arrive there as count 4 with the first two.
    if (count < 2) values[count] = value;
    ++count;
  }
  if (s.code == 567)
    return SetElementParameters(device.kind, device.subtype1, device.subtype2, device.word.c_str(), count, values[0],
                                values[1]);
  return SetParasiticAttributes(device.kind, device.subtype1, device.subtype2, device.word.c_str(), count, values[0],
                                values[1]);
}

bool ParseErcStatement(RuleStatement& s) {
  const bool ok = ParseErcBody(s);
  CRuleState& state = CurrentRuleState();
  // A failure in the operands returns before ParseErcBody clears the conjunction state, so it is
  // cleared here. Otherwise an "&" from the statement before would stay pending after this failed
  // one.
  if (!ok) {
    state.ConjunctionPending = false;
    state.ConjunctionFamily = 0;
  }
  return ok;
}

bool ParseLvsCheck(RuleStatement&) { return true; }

}  // namespace engine
