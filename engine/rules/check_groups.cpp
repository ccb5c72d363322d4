/*
 * Turns checked statement arguments into DRC check records and ERC command records, and chains
 * them in the current rule state. The Add functions look up layers, devices and keywords first,
 * then take a record from a pool, fill it and pass it to AddDrcCheckToGroup or AddErcCommand.
 * Those two link it behind the current tail or start a new group or set, depending on the record's
 * kind and on ConjunctionPending. That flag is read here but neither set nor cleared, so the
 * caller must keep it up until the record has been added. A false result means the statement
 * failed.
 */
#include "engine/rules/check_groups.h"

#include <cstring>

#include "engine/layers/layer_table.h"
#include "engine/layers/run_context.h"
#include "engine/rules/device_tables.h"
#include "engine/rules/rule_operations.h"
#include "engine/rules/rule_state.h"
#include "engine/rules/rule_tables.h"

namespace engine {

namespace {

bool Given(const char* name) { return name != nullptr && *name != '\0'; }
// Lets optional arguments go straight into strcmp and "%s", neither of which accepts a null
// pointer.
const char* Text(const char* text) { return text ? text : ""; }

// Cuts the text to the field: a 10-byte field keeps at most 9 characters. strncpy writes no
// terminator when the text fills its limit, so the last byte is set by hand; shorter text is
// padded with zeros.
template <size_t N>
void CopyText(char (&field)[N], const char* text) {
  std::strncpy(field, Text(text), N - 1);
  field[N - 1] = '\0';
}

bool NeedsSecondLayer(int32_t kind) {
  return kind == kCheckEnclose || kind == kCheckExternalTwoLayers || kind == kCheckInternal;
}

// The pools report their own shortage; the statement is then an error.
RuleCheckRecord* NewCheck(int32_t kind) {
  RuleCheckRecord* check = NewRuleCheckRecord();
  if (!check) {
    MarkStatementFailed();
    return nullptr;
  }
  std::memset(check, 0, sizeof(*check));
  check->check_kind = kind;
  // After the zero fill the layer indices still need -1, the value that stands for "no layer" in a
  // check.
  check->first_layer = -1;
  check->second_layer = -1;
  return check;
}

// Null comes back only after the statement has been marked failed, so callers just return false
// without a message of their own.
RuleOperation* NewErcRecord(int32_t kind) {
  RuleOperation* record = NewRuleOperation();
  if (record) record->kind = kind;
  else MarkStatementFailed();
  return record;
}

// CONN gives 1 and DISC gives 2. For other words, null included, code stays untouched and the
// caller reports the error.
bool ParseCondition(const char* word, int32_t& code) {
  if (std::strcmp(Text(word), "CONN") == 0) code = 1;
  else if (std::strcmp(Text(word), "DISC") == 0) code = 2;
  else return false;
  return true;
}

bool ParseCountRelation(const char* word, int32_t& code) {
  // The position in this list is the mapping: "EQ" at index 2 yields kRangeLt + 2. The order must
  // therefore follow the numbering of the range codes, and a reordered word would silently change
  // its meaning.
  static const char* const kWords[] = {"LT", "LE", "EQ", "NE", "GT", "GE"};
  for (int i = 0; i < 6; ++i) {
    if (std::strcmp(Text(word), kWords[i]) == 0) {
      code = kRangeLt + i;
      return true;
    }
  }
  return false;
}

// Steps 1 and 2 of the device commands: a defined device, and ALL or one of its terminal layers.
bool CheckDeviceLayer(DeviceKind kind, int16_t subtype1, int16_t subtype2, const char* device, const char* layer) {
  if (!IsDeviceDefined(kind, device, subtype1, subtype2))
    return ReportRuleError("DEVICE '%s' IS NOT DEFINED YET ...", Text(device));
  // ALL is accepted before the layer table is asked, since it stands for the terminals of the
  // device and not for one layer.
  if (std::strcmp(Text(layer), "ALL") == 0) return true;
  if (!LayerExists(layer)) return ReportRuleError("'%s' LAYER IS NOT DEFINED YET ...", Text(layer));
  if (!IsDeviceTerminal(kind, device, subtype1, subtype2, layer))
    return ReportRuleError("'%s' LAYER IS NOT DEFINED AS DEVICE'S TERMINAL '%s' ...", layer, Text(device));
  return true;
}

void SetDeviceFields(RuleOperation& record, DeviceKind kind, int16_t subtype1, int16_t subtype2,
                     const char* device) {
  record.device_kind = kind;
  record.subtype1 = subtype1;
  record.subtype2 = subtype2;
  // The first three characters are kept, as in the set's element field, so a device "ABCD" is
  // stored as "ABC".
  CopyText(record.device_word, std::string(Text(device)).substr(0, 3).c_str());
}

// Shared by NDCOUNT and ELCOUNT, which differ in command kind and in the word used for messages.
// The operands are the layer in cell 0, the relation code in cell 1 and the count in cell 2. All
// validation comes before NewErcRecord, so a rejected statement takes no record from the pool.
bool AddCountCommand(int32_t command_kind, const char* statement, DeviceKind kind, int16_t subtype1,
                     int16_t subtype2, const char* device, const char* layer, const char* relation,
                     int32_t count) {
  if (!CheckDeviceLayer(kind, subtype1, subtype2, device, layer)) return false;
  int32_t code = 0;
  if (!ParseCountRelation(relation, code))
    return ReportRuleError("UNKNOWN %s CONDITION %-10s ...", statement, Text(relation));
  RuleOperation* command = NewErcRecord(command_kind);
  if (!command) return false;
  SetDeviceFields(*command, kind, subtype1, subtype2, device);
  SetNameOperand(command->cells[0], layer);
  InitIntegerOperand(command->cells[1], code);
  InitIntegerOperand(command->cells[2], count);
  return AddErcCommand(kind, device, subtype1, subtype2, command);
}

// The ERC commands that name no device.
bool AddPlainErcCommand(RuleOperation* command) {
  // Null is accepted so that callers can pass the result of NewErcRecord on directly; the failure
  // has already been marked there.
  if (!command) return false;
  command->device_kind = -1;
  command->subtype1 = kNoSubtype;
  command->subtype2 = kNoSubtype;
  return AddErcCommand(-1, nullptr, kNoSubtype, kNoSubtype, command);
}

// The device kind decides, and subtypes play no part. For kDeviceBoxElement the first three
// characters must agree as well, so "BOX1" and "BOX2" count as the same device, just as they are
// stored.
bool SameErcDevice(const ErcCommandSet& set, DeviceKind kind, const char* device) {
  if (set.device_type != kind) return false;
  return kind != kDeviceBoxElement || std::strncmp(set.element, Text(device), 3) == 0;
}

}  // namespace

bool AddDrcCheck(int32_t check_kind, uint32_t option_bits, uint32_t layer_option_bits, const char* first,
                 const char* second, const char* output, int16_t relation, double lower, double upper,
                 const char* message) {
  // A selecting range or an R option writes its result to a layer, so these forms need an output
  // name and register it before the inputs are looked up. For other checks the name is merely
  // copied into the record.
  if (IsSelectingRange(relation) || (option_bits & (kOptR | kOptRPrime))) {
    if (!Given(output))
      return ReportRuleError(
          "MUST SPECIFY OUTPUT-LAYER NAME WHEN 'SELGT', 'SELGE', 'SELLT', 'SELLE', 'SELRA', 'SELEQ', 'SELNE', "
          "'R' OR 'R'' IS SPECIFIED ....");
    // A temporary layer may be written again by a later check; a layer defined in another way must
    // not be overwritten.
    if (LayerExists(output) && !IsTemporaryLayer(output))
      return ReportRuleError("'%s' HAS BEEN PREVIOUSLY DEFINED .", output);
    if (!LayerExists(output)) {
      if (!CheckRuleNameLength(output)) return false;
      if (!AddLayerName(output)) return MarkStatementFailed();
    }
    MarkLayerDefined(output);
  }
  if (!LayerExists(first)) return ReportRuleError("'%s' HAS NOT BEEN PREVIOUSLY DEFINED .", Text(first));
  if (NeedsSecondLayer(check_kind) && !LayerExists(second))
    return ReportRuleError("'%s' HAS NOT BEEN PREVIOUSLY DEFINED .", Text(second));
  RuleCheckRecord* check = NewCheck(check_kind);
  if (!check) return false;
  check->option_bits = option_bits;
  check->layer_option_bits = layer_option_bits;
  check->first_layer = static_cast<int16_t>(FindLayerIndex(first));
  // The second layer is stored whenever one is given, though its existence is demanded above only
  // for the kinds in NeedsSecondLayer.
  check->second_layer = Given(second) ? static_cast<int16_t>(FindLayerIndex(second)) : -1;
  check->range_relation = relation;
  check->lower = lower;
  check->upper = upper;
  CopyText(check->output_layer, output);
  CopyText(check->message, message);
  return AddDrcCheckToGroup(check);
}

bool AddCheckOutput(const char* first, const char* second, const char* cell_name, int16_t layer_number,
                    int16_t datatype) {
  if (!Given(cell_name)) return true;
  if (!LayerExists(first)) return ReportRuleError("'%s' HAS NOT BEEN PREVIOUSLY DEFINED.", Text(first));
  if (Given(second) && !LayerExists(second)) return ReportRuleError("'%s' HAS NOT BEEN PREVIOUSLY DEFINED.", second);
  // The cell name and layer number together identify an output, so one cell may appear again under
  // a different layer number.
  if (IsOutputCellDefined(cell_name, layer_number))
    return ReportRuleError("'%s' '%d' HAS BEEN PREVIOUSLY DEFINED .", cell_name, layer_number);
  if (!AddOutputEntry(cell_name, layer_number, datatype)) return false;
  RuleCheckRecord* check = NewCheck(kCheckGroupOutput);
  if (!check) return false;
  check->first_layer = static_cast<int16_t>(FindLayerIndex(first));
  check->second_layer = Given(second) ? static_cast<int16_t>(FindLayerIndex(second)) : -1;
  check->layer_number = layer_number;
  check->datatype = datatype;
  // An output record has no message text of its own; this field carries the cell name instead.
  CopyText(check->message, cell_name);
  return AddDrcCheckToGroup(check);
}

// An output record joins the current group without any "&"; other checks join only while a
// conjunction is pending. For "A &", then B with an OUTPUT clause, A starts the group, B is
// appended because of the flag, and the output follows by its kind: A, B, output. With no current
// check, even an output record starts a group.
bool AddDrcCheckToGroup(RuleCheckRecord* check) {
  CRuleState& state = CurrentRuleState();
  if (state.CurrentCheck && (check->check_kind == kCheckGroupOutput || state.ConjunctionPending)) {
    AppendToDrcCheckGroup(check);
    return true;
  }
  return StartDrcCheckGroup(check);
}

// The group is one operation in the operation list, and its checks hang from it as a chain. The
// state is changed only after the allocation has succeeded, so a shortage leaves the previous
// group current.
bool StartDrcCheckGroup(RuleCheckRecord* check) {
  RuleOperation* group = NewRuleOperation();
  if (!group) return MarkStatementFailed();
  group->kind = kOpCheckGroup;
  InitIntegerOperand(group->cells[kCellMarker], kOpCheckGroup);
  group->checks = check;
  check->next = nullptr;
  AppendRuleOperation(group);
  CRuleState& state = CurrentRuleState();
  // CurrentCheck is the tail to which later checks are linked and moves with each append;
  // CurrentGroupFirst stays on the head.
  state.CurrentCheck = check;
  state.CurrentGroupFirst = check;
  return true;
}

// Needs a current check, because its next pointer is written without a test; AddDrcCheckToGroup
// makes sure of that.
void AppendToDrcCheckGroup(RuleCheckRecord* check) {
  CRuleState& state = CurrentRuleState();
  check->next = nullptr;
  state.CurrentCheck->next = check;
  state.CurrentCheck = check;
}

RuleCheckRecord* CurrentDrcCheck() { return CurrentRuleState().CurrentGroupFirst; }

bool AddEconnectCommand(DeviceKind kind, int16_t subtype1, int16_t subtype2, const char* device,
                        const char* layer, const char* condition, const char* second_layer) {
  if (!CheckDeviceLayer(kind, subtype1, subtype2, device, layer)) return false;
  int32_t code = 0;
  if (!ParseCondition(condition, code))
    return ReportRuleError("UNKNOWN ECONNECT CONDITION %-10s ...", Text(condition));
  RuleOperation* command = NewErcRecord(kErcEconnect);
  if (!command) return false;
  SetDeviceFields(*command, kind, subtype1, subtype2, device);
  SetNameOperand(command->cells[0], layer);
  InitIntegerOperand(command->cells[1], code);
  SetNameOperand(command->cells[2], second_layer);
  return AddErcCommand(kind, device, subtype1, subtype2, command);
}

bool AddNdcountCommand(DeviceKind kind, int16_t subtype1, int16_t subtype2, const char* device,
                       const char* layer, const char* relation, int32_t count) {
  return AddCountCommand(kErcNdcount, "NDCOUNT", kind, subtype1, subtype2, device, layer, relation, count);
}

bool AddElcountCommand(DeviceKind kind, int16_t subtype1, int16_t subtype2, const char* device,
                       const char* layer, const char* relation, int32_t count) {
  return AddCountCommand(kErcElcount, "ELCOUNT", kind, subtype1, subtype2, device, layer, relation, count);
}

bool AddLconnectCommand(const char* layer, const char* condition, const char* second_layer) {
  // No device is involved, so ALL has no meaning here and the name must be a layer in the table.
  if (!LayerExists(layer)) return ReportRuleError("'%s' LAYER IS NOT DEFINED ...", Text(layer));
  int32_t code = 0;
  if (!ParseCondition(condition, code))
    return ReportRuleError("UNKNOWN LCONNECT CONDITION %-10s ...", Text(condition));
  RuleOperation* command = NewErcRecord(kErcLconnect);
  if (!command) return false;
  SetNameOperand(command->cells[0], layer);
  InitIntegerOperand(command->cells[1], code);
  SetNameOperand(command->cells[2], second_layer);
  return AddPlainErcCommand(command);
}

bool AddProbeCommand(const char* layer) {
  RuleOperation* command = NewErcRecord(kErcProbe);
  if (!command) return false;
  SetNameOperand(command->cells[0], layer);
  return AddPlainErcCommand(command);
}

bool AddSamelabCommand() { return AddPlainErcCommand(NewErcRecord(kErcSamelab)); }

bool AddMultilabCommand() { return AddPlainErcCommand(NewErcRecord(kErcMultilab)); }

bool AddPathchkCommand(int32_t level) {
  // Levels 1 to 4 are valid; 0 and 5 are refused before a record is taken.
  if (level < 1 || level > 4) return ReportRuleError("UNKNOWN PATHCHK LEVEL %-10d ...", level);
  RuleOperation* command = NewErcRecord(kErcPathchk);
  if (!command) return false;
  InitIntegerOperand(command->cells[0], level);
  return AddPlainErcCommand(command);
}

bool AddErcOutputCommand(const char* source, const char* cell_name, int16_t layer_number, int16_t datatype,
                         const char* message) {
  if (Given(source) && !LayerExists(source))
    return ReportRuleError("'%s' HAS NOT BEEN PREVIOUSLY DEFINED .", source);
  // The cell is optional. Without one no output entry is made and the duplicate test is skipped,
  // yet the command is still recorded, unlike in AddCheckOutput, which then records nothing.
  if (Given(cell_name)) {
    if (IsOutputCellDefined(cell_name, layer_number))
      return ReportRuleError("'%s' '%d' HAS BEEN PREVIOUSLY DEFINED .", cell_name, layer_number);
    if (!AddOutputEntry(cell_name, layer_number, datatype)) return false;
  }
  RuleOperation* command = NewErcRecord(kErcOutput);
  if (!command) return false;
  InitIntegerOperand(command->cells[0], kErcOutput);
  // A missing source is stored as the default name, so cell 1 is filled in either case.
  SetNameOperand(command->cells[1], Given(source) ? source : kDefaultOutputName);
  SetNameOperand(command->cells[2], cell_name);
  InitIntegerOperand(command->cells[3], layer_number);
  InitIntegerOperand(command->cells[4], datatype);
  SetOperationMessage(*command, message);
  return AddPlainErcCommand(command);
}

bool AddErcCommand(DeviceKind kind, const char* device, int16_t subtype1, int16_t subtype2,
                   RuleOperation* command) {
  CRuleState& state = CurrentRuleState();
  ErcCommandSet* current = state.CurrentErcSet;
  // An output command closes the current set whatever its device and whether or not "&" was given,
  // so this test must come before the conjunction rules.
  if (current && command->kind == kErcOutput) {
    AppendToErcCommandSet(command);
    return true;
  }
  if (current && state.ConjunctionPending) {
    // ECONNECT and NDCOUNT may be mixed in one set as long as the device is the same. The set's
    // kind is that of its first command, so a mixed set keeps the kind it was started with.
    const bool device_command = command->kind == kErcEconnect || command->kind == kErcNdcount;
    const bool device_set = current->kind == kErcEconnect || current->kind == kErcNdcount;
    if (device_command && device_set) {
      if (!SameErcDevice(*current, kind, device)) {
        ReportRuleWarning("DIFFERENT DEVICES CAN NOT BE CONJUNCTED. IT IS IGNORED ...");
        return true;
      }
      AppendToErcCommandSet(command);
      return true;
    }
    // ELCOUNT joins ELCOUNT sets alone, and the devices are not compared here.
    if (command->kind == kErcElcount && current->kind == kErcElcount) {
      AppendToErcCommandSet(command);
      return true;
    }
    // This is a warning without a return: a command that cannot be joined, such as LCONNECT after
    // "PROBE ... &", is kept and starts a set of its own. A device mismatch above drops the
    // command instead.
    ReportRuleWarning("THIS ERC COMMAND DOES NOT CONJUNCTIVE WITH PREVIOUS ERC COMMAND ...");
  }
  return StartErcCommandSet(kind, device, subtype1, subtype2, command);
}

bool StartErcCommandSet(DeviceKind kind, const char* device, int16_t subtype1, int16_t subtype2,
                        RuleOperation* command) {
  // Allocated before the state is touched, so a failure leaves the list and the current set as
  // they were.
  ErcCommandSet* set = AllocErcNode();
  if (!set) return MarkStatementFailed();
  std::memset(set, 0, sizeof(*set));
  set->device_type = kind;
  set->subtype1 = subtype1;
  set->subtype2 = subtype2;
  CopyText(set->element, std::string(Text(device)).substr(0, 3).c_str());
  set->kind = command->kind;
  set->operation = command;
  command->next = nullptr;
  CRuleState& state = CurrentRuleState();
  // Sets are chained in statement order; the first one also becomes the head that
  // FirstErcCommandSet returns.
  if (state.LastErcSet) state.LastErcSet->next = set;
  else state.FirstErcSet = set;
  state.LastErcSet = set;
  state.CurrentErcSet = set;
  state.CurrentErcTail = command;
  return true;
}

// Needs a current set: StartErcCommandSet sets CurrentErcTail together with CurrentErcSet, and
// AddErcCommand tests the latter before coming here.
void AppendToErcCommandSet(RuleOperation* command) {
  CRuleState& state = CurrentRuleState();
  command->next = nullptr;
  state.CurrentErcTail->next = command;
  state.CurrentErcTail = command;
}

ErcCommandSet* FirstErcCommandSet() { return CurrentRuleState().FirstErcSet; }

}  // namespace engine
