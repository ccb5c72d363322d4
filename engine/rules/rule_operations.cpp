#include "engine/rules/rule_operations.h"

#include <cmath>
#include <cstring>
#include <initializer_list>

#include "engine/layers/layer_table.h"
#include "engine/layers/run_context.h"
#include "engine/rules/rule_state.h"
#include "engine/rules/rule_tables.h"

namespace engine {

namespace {

constexpr int32_t kCornerInside = 1;
constexpr int32_t kCornerOutside = 2;
constexpr int32_t kCornerInner = 4;
constexpr int32_t kCornerOuter = 8;
constexpr double kDefaultCornerSize = 0.2;

bool Given(const char* name) { return name != nullptr && *name != '\0'; }
const char* Text(const char* text) { return text ? text : ""; }

// Step 1 of every derived-layer builder: an ordinary layer is derived once, a temporary one again and
// again.
bool OutputIsFree(const char* output) {
  if (Given(output) && LayerExists(output) && !IsTemporaryLayer(output))
    return ReportRuleError("'%s' HAS BEEN PREVIOUSLY DEFINED .", output);
  return true;
}

bool InputsExist(std::initializer_list<const char*> inputs) {
  for (const char* input : inputs)
    if (!LayerExists(input)) return ReportRuleError("'%s' HAS NOT BEEN PREVIOUSLY DEFINED .", Text(input));
  return true;
}

// Step 3: a new output joins the layer table; every output is marked defined.
bool DefineOutput(const char* output) {
  if (!Given(output)) return true;
  if (!LayerExists(output)) {
    if (!CheckRuleNameLength(output)) return false;
    if (!AddLayerName(output)) return MarkStatementFailed();
  }
  MarkLayerDefined(output);
  return true;
}

RuleOperation* NewNumberedRecord(int32_t kind) {
  RuleOperation* record = NewRuleOperation();
  if (!record) {
    MarkStatementFailed();  // the pool has reported it
    return nullptr;
  }
  record->id = CurrentRuleState().NextOperationId++;
  record->kind = kind;
  return record;
}

// The common record of the one-input kinds: cell 0 = 1, input, output (or "6TEMP").
RuleOperation* NewSimpleRecord(int32_t kind, const char* input, const char* output) {
  RuleOperation* record = NewNumberedRecord(kind);
  if (!record) return nullptr;
  InitIntegerOperand(record->cells[kCellMarker], 1);
  SetNameOperand(record->cells[kCellInput], input);
  SetNameOperand(record->cells[kCellOutput], Given(output) ? output : kDefaultOutputName);
  return record;
}

// SIZE and OCTBIAS, AREA and PLENGTH share their steps.
bool AddAmountOperation(int32_t kind, const char* input, const char* output, double size) {
  if (!OutputIsFree(output) || !InputsExist({input}) || !DefineOutput(output)) return false;
  RuleOperation* record = NewSimpleRecord(kind, input, output);
  if (!record) return false;
  SetRealOperand(record->cells[3], size);
  AppendRuleOperation(record);
  return true;
}

bool AddRangeOperation(int32_t kind, const char* input, const char* output, int16_t relation, double lower,
                       double upper, const char* message) {
  if (!OutputIsFree(output) || !InputsExist({input}) || !DefineOutput(output)) return false;
  RuleOperation* record = NewSimpleRecord(kind, input, output);
  if (!record) return false;
  InitIntegerOperand(record->cells[3], relation);
  SetRealOperand(record->cells[4], lower);
  SetRealOperand(record->cells[5], upper);
  SetOperationMessage(*record, message);
  AppendRuleOperation(record);
  return true;
}

// GROW and SHRINK: `sign` is +1 for GROW and -1 for SHRINK.
bool AddGrowShrink(double sign, const char* input, const char* output, double size1, double size2,
                   double size3, double size4, int four_given) {
  if (!OutputIsFree(output) || !InputsExist({input})) return false;
  double cells[4] = {0, 0, 0, 0};
  if (four_given) {
    double sizes[4] = {size1, size2, size3, size4};
    for (int i = 0; i < 4; ++i) {
      if (sizes[i] < 0) {
        ReportRuleWarning("ALL THE VALUES SHOULD BE POSITIVE IF TWO SETS OF DIRECTIONS ARE GIVEN.");
        ReportRuleDetail("         THE VALUE '%g' WILL BE SET TO '%g'.", sizes[i], std::fabs(sizes[i]));
      }
      cells[i] = sign * std::fabs(sizes[i]);
    }
  } else {
    // A negative size works in the opposite direction.
    cells[0] = size1 >= 0 ? sign * size1 : 0;
    cells[1] = size2 >= 0 ? sign * size2 : 0;
    cells[2] = size1 < 0 ? sign * -size1 : 0;
    cells[3] = size2 < 0 ? sign * -size2 : 0;
  }
  if (!DefineOutput(output)) return false;
  RuleOperation* record = NewSimpleRecord(kOpGrowShrink, input, output);
  if (!record) return false;
  const int order[4] = {kCellGrowRight, kCellGrowTop, kCellGrowLeft, kCellGrowBottom};
  for (int i = 0; i < 4; ++i) SetRealOperand(record->cells[order[i]], cells[i] + 0.0);
  AppendRuleOperation(record);
  return true;
}

// Layer 2 of an SCONNECT record already on the operation list (exact name).
bool IsSconnectLowerLayer(const char* layer) {
  return CurrentRuleState().SconnectLowerLayers.count(Text(layer)) != 0;
}

bool RefuseTakenOutput(const char* cell_name, int layer_number) {
  return ReportRuleError("'%s' '%d' HAS BEEN PREVIOUSLY DEFINED .", Text(cell_name), layer_number);
}

}  // namespace

void SetNameOperand(RuleOperand& cell, const char* name) {
  cell.kind = kOperandName;
  std::string_view text = Text(name);
  cell.text = InternOperandText(text.substr(0, kMaxRuleName));
}

void InitIntegerOperand(RuleOperand& cell, int32_t value) {
  cell.kind = kOperandInteger;
  cell.integer = value;
}

void SetRealOperand(RuleOperand& cell, double value) {
  cell.kind = kOperandReal;
  cell.real = value;
}

void CopyOperand(RuleOperand& target, const RuleOperand& source) {
  switch (source.kind) {
    case kOperandName: SetNameOperand(target, OperandText(source)); break;
    case kOperandInteger: InitIntegerOperand(target, source.integer); break;
    case kOperandReal: SetRealOperand(target, source.real); break;
    default: break;
  }
}

void SetOperationMessage(RuleOperation& record, const char* message) {
  std::string_view text = Text(message);
  record.message = InternOperandText(text.substr(0, kMaxMessageLength));
}

const char* OperandText(const RuleOperand& cell) { return cell.text ? cell.text : ""; }

void AppendRuleOperation(RuleOperation* record) {
  CRuleState& state = CurrentRuleState();
  record->next = nullptr;
  if (state.LastOperation) state.LastOperation->next = record;
  else state.FirstOperation = record;
  state.LastOperation = record;
}

RuleOperation* FirstRuleOperation() { return CurrentRuleState().FirstOperation; }

bool AddBooleanOperation(const char* operator_word, const char* layer_a, const char* layer_b,
                         const char* output) {
  if (!OutputIsFree(output) || !InputsExist({layer_a, layer_b}) || !DefineOutput(output)) return false;
  static const char* const kOperators[] = {"AND", "OR", "NOT", "XOR"};
  int32_t code = 0;
  for (int i = 0; i < 4; ++i)
    if (std::strcmp(Text(operator_word), kOperators[i]) == 0) code = i + 1;
  if (code == 1 || code == 3) CopyNodalFlag(output, layer_a);
  RuleOperation* record = NewNumberedRecord(kOpBoolean);
  if (!record) return false;
  InitIntegerOperand(record->cells[kCellMarker], code);
  SetNameOperand(record->cells[1], layer_a);
  SetNameOperand(record->cells[2], layer_b);
  SetNameOperand(record->cells[kCellBooleanOutput], output);
  AppendRuleOperation(record);
  return true;
}

bool AddSelectOperation(int32_t relation, const char* input, const char* second, const char* output,
                        int32_t lower, int32_t upper, int32_t not_flag, int32_t n_flag, uint32_t option_bits,
                        int label_count, const char* const* labels) {
  if (!OutputIsFree(output) || !InputsExist({input})) return false;
  if (n_flag && !LayerHasNodalInfo(input)) return ReportRuleError("'%s' DOESN'T HAVE NODAL INFORMATION .", input);
  const bool no_second = relation == kSelectVertex || relation == kSelectIsland || relation == kSelectAngle;
  if (relation == kSelectLabel) {
    if (!(option_bits & kOptR) && !LayerHasNodalInfo(input))
      return ReportRuleError("'%s' DOESN'T HAVE NODAL INFORMATION .", input);
    if (!Given(second)) return ReportRuleError("LABEL STRING ISN'T GIVEN .");
    if (!CheckRuleNameLength(second)) return false;
  } else if (relation == kSelectBy) {
    if (!InputsExist({second})) return false;
    if (label_count < 1) return ReportRuleError("MISSING LABEL(S) ...");
    if (label_count > kMaxSelectLabels)
      return ReportRuleError("SYNTAX ERROR : MAXIMUM ALLOWED LABELS IS '%d' IN 'SELECT BY' ...", kMaxSelectLabels);
    for (int i = 0; i < label_count; ++i)
      if (!CheckRuleNameLength(Text(labels[i]))) return false;
    if (option_bits != kOptT && option_bits != kOptTPrime) {
      ReportRuleWarning("[T] OR [T'] OPTION MUST BE SPECIFIED ...");
      ReportRuleDetail("         [T] OPTION WILL BE SET TO SLECT OPTION ...");
      option_bits = kOptT;
    }
  } else if (!no_second && !InputsExist({second})) {
    return false;
  }
  if (!DefineOutput(output)) return false;
  CopyNodalFlag(output, input);
  RuleOperation* record = NewNumberedRecord(kOpSelect);
  if (!record) return false;
  InitIntegerOperand(record->cells[kCellMarker], relation);
  SetNameOperand(record->cells[kCellInput], input);
  if (!no_second) SetNameOperand(record->cells[2], second);
  SetNameOperand(record->cells[kCellSelectOutput], output);
  InitIntegerOperand(record->cells[4], lower);
  InitIntegerOperand(record->cells[5], upper);
  InitIntegerOperand(record->cells[6], not_flag);
  InitIntegerOperand(record->cells[7], n_flag);
  InitIntegerOperand(record->cells[8], static_cast<int32_t>(option_bits));
  InitIntegerOperand(record->cells[9], relation == kSelectBy ? label_count : 0);
  if (relation == kSelectBy)
    for (int i = 0; i < label_count; ++i) SetNameOperand(record->cells[kCellSelectLabels + i], labels[i]);
  AppendRuleOperation(record);
  return true;
}

bool AddConnectOperation(int32_t kind, const char* layer1, const char* layer2, const char* contact) {
  if (!InputsExist({layer1, layer2, contact})) return false;
  if (!RegisterContactMaster(kind, layer1, layer2, contact)) return false;
  for (const char* layer : {layer1, layer2, contact}) MarkLayerNodal(layer);
  RuleOperation* record = NewNumberedRecord(kind);
  if (!record) return false;
  SetNameOperand(record->cells[0], layer1);
  SetNameOperand(record->cells[1], layer2);
  SetNameOperand(record->cells[2], contact);
  AppendRuleOperation(record);
  CRuleState& state = CurrentRuleState();
  state.LastConnectOperationId = static_cast<int32_t>(record->id);
  if (kind == kOpSconnect) state.SconnectLowerLayers.insert(Text(layer2));
  return true;
}

bool AddStampOperation(const char* target, const char* source) {
  if (!InputsExist({source, target})) return false;
  CopyNodalFlag(target, source);
  RuleOperation* record = NewNumberedRecord(kOpStamp);
  if (!record) return false;
  InitIntegerOperand(record->cells[kCellMarker], 1);
  SetNameOperand(record->cells[1], target);
  SetNameOperand(record->cells[2], source);
  SetNameOperand(record->cells[3], kDefaultOutputName);
  AppendRuleOperation(record);
  return true;
}

bool AddFlattenOperation(const char* input, const char* output) {
  if (LayerExists(output)) return ReportRuleError("'%s' HAS BEEN PREVIOUSLY DEFINED .", output);
  if (!InputsExist({input}) || !DefineOutput(output)) return false;
  RuleOperation* record = NewNumberedRecord(kOpFlatten);
  if (!record) return false;
  SetNameOperand(record->cells[kCellInput], input);
  SetNameOperand(record->cells[kCellOutput], output);
  AppendRuleOperation(record);
  return true;
}

bool AddRelocateOperation(const char* input, const char* output, double x, double y, double magnification) {
  if (!OutputIsFree(output) || !InputsExist({input})) return false;
  if (magnification == 0) return ReportRuleError("RELOCATE MAGIFICATION CAN NOT BE ZERO.");
  if (magnification < 0) return ReportRuleError("NEGATIVE NUMBER IS NOT ALLOWED : %f", magnification);
  if (!DefineOutput(output)) return false;
  RuleOperation* record = NewSimpleRecord(kOpRelocate, input, output);
  if (!record) return false;
  SetRealOperand(record->cells[3], x);
  SetRealOperand(record->cells[4], y);
  SetRealOperand(record->cells[5], magnification);
  AppendRuleOperation(record);
  return true;
}

bool AddSizeOperation(const char* input, const char* output, double size) {
  return AddAmountOperation(kOpSize, input, output, size);
}

bool AddOctbiasOperation(const char* input, const char* output, double size) {
  return AddAmountOperation(kOpOctbias, input, output, size);
}

bool AddAreaOperation(const char* input, const char* output, int16_t relation, double lower, double upper,
                      const char* message) {
  return AddRangeOperation(kOpArea, input, output, relation, lower, upper, message);
}

bool AddPathLengthOperation(const char* input, const char* output, int16_t relation, double lower,
                            double upper, const char* message) {
  return AddRangeOperation(kOpPathLength, input, output, relation, lower, upper, message);
}

bool AddAngleOperation(const char* input, const char* output, int32_t angle_option, const char* message) {
  if (!OutputIsFree(output) || !InputsExist({input}) || !DefineOutput(output)) return false;
  RuleOperation* record = NewSimpleRecord(kOpAngle, input, output);
  if (!record) return false;
  InitIntegerOperand(record->cells[3], angle_option);
  SetOperationMessage(*record, message);
  AppendRuleOperation(record);
  return true;
}

bool AddErrorOperation(const char* input, const char* output, const char* message) {
  if (!OutputIsFree(output) || !InputsExist({input}) || !DefineOutput(output)) return false;
  if (Given(output)) CopyNodalFlag(output, input);
  RuleOperation* record = NewSimpleRecord(kOpError, input, output);
  if (!record) return false;
  SetOperationMessage(*record, message);
  AppendRuleOperation(record);
  return true;
}

bool AddGrowOperation(const char* input, const char* output, double size1, double size2, double size3,
                      double size4, int four_given) {
  return AddGrowShrink(1.0, input, output, size1, size2, size3, size4, four_given);
}

bool AddShrinkOperation(const char* input, const char* output, double size1, double size2, double size3,
                        double size4, int four_given) {
  return AddGrowShrink(-1.0, input, output, size1, size2, size3, size4, four_given);
}

bool AddCornerOperation(int32_t corner_option, const char* input, int32_t position_bits, double size,
                        const char* output) {
  if (!OutputIsFree(output) || !InputsExist({input}) || !DefineOutput(output)) return false;
  if ((position_bits & kCornerInside) && (position_bits & kCornerOutside))
    return ReportRuleError("'INSIDE' AND 'OUTSIDE' MUST NOT BE SPECIFIED TOGETHER.");
  if ((position_bits & kCornerInner) && (position_bits & kCornerOuter))
    return ReportRuleError("'INNER' AND 'OUTER' MUST NOT BE SPECIFIED TOGETHER.");
  if (size == 0) {
    double resolution = CurrentDeck().ResolutionSetting;
    if (resolution > 0) {
      size = 2 * resolution / 1000;
    } else {
      ReportRuleWarning("CORNER-SIZE OR RESOULUTION SHOULD BE SPECIFIED.");
      ReportRuleDetail("         '%g' WILL BE SET TO CORNER-SIZE.", kDefaultCornerSize);
      size = kDefaultCornerSize;
    }
  } else if (size < 0) {
    ReportRuleWarning("CORNER-SIZE SHOULD BE POSITIVE.");
    ReportRuleDetail("         THE VALUE '%g' WILL BE SET TO '%g'.", size, -size);
    size = -size;
  }
  RuleOperation* record = NewNumberedRecord(kOpCorner);
  if (!record) return false;
  InitIntegerOperand(record->cells[kCellMarker], 1);
  InitIntegerOperand(record->cells[1], corner_option);
  InitIntegerOperand(record->cells[2], position_bits);
  SetNameOperand(record->cells[3], input);
  SetNameOperand(record->cells[4], output);
  SetRealOperand(record->cells[5], size);
  AppendRuleOperation(record);
  return true;
}

bool AddSoftCheckOperation(const char* lower, const char* output, int32_t option, const char* cell_name,
                           int16_t layer_number, int16_t datatype) {
  if (!InputsExist({lower})) return false;
  if (!IsSconnectLowerLayer(lower))
    return ReportRuleError("'%s' LAYER IS NOT DEFINED AS LOWER LAYER IN SCONNECT ...", lower);
  if (!OutputIsFree(output)) return false;
  // The target, and with [A] or [U] also its "U" twin, must not name a file already taken.
  const bool twin = option == 2 || option == 3;
  const std::string twin_name = std::string("U") + Text(cell_name);
  if (IsOutputCellDefined(cell_name, layer_number)) return RefuseTakenOutput(cell_name, layer_number);
  if (twin && IsOutputCellDefined(twin_name.c_str(), layer_number))
    return RefuseTakenOutput(twin_name.c_str(), layer_number);
  if (!CheckRuleNameLength(Text(cell_name))) return false;
  MarkLayerSconnectLower(lower);
  if (Given(output)) {
    if (!DefineOutput(output)) return false;
    MarkLayerNodal(output);
    RuleOperation* first = NewNumberedRecord(kOpSoftCheck);
    if (!first) return false;
    InitIntegerOperand(first->cells[kCellMarker], 1);
    SetNameOperand(first->cells[1], lower);
    SetNameOperand(first->cells[2], output);
    AppendRuleOperation(first);
  }
  if (!AddOutputEntry(cell_name, layer_number, datatype)) return false;
  if (twin) CurrentRuleState().OutputFiles.insert(OutputFileKey(twin_name.c_str(), layer_number));
  RuleOperation* second = NewNumberedRecord(kOpSoftCheck);
  if (!second) return false;
  InitIntegerOperand(second->cells[kCellMarker], 2);
  SetNameOperand(second->cells[1], lower);
  SetNameOperand(second->cells[kCellOutputCellName], cell_name);
  InitIntegerOperand(second->cells[kCellOutputLayerNumber], layer_number);
  InitIntegerOperand(second->cells[kCellOutputDatatype], datatype);
  InitIntegerOperand(second->cells[5], option);
  AppendRuleOperation(second);
  return true;
}

bool AddOutputOperation(int32_t kind, int32_t marker, const char* source, const char* cell_name,
                        int16_t layer_number, int16_t datatype) {
  if (Given(source) && !InputsExist({source})) return false;
  if (IsOutputCellDefined(cell_name, layer_number)) return RefuseTakenOutput(cell_name, layer_number);
  if (!AddOutputEntry(cell_name, layer_number, datatype)) return false;
  RuleOperation* record = NewNumberedRecord(kind);
  if (!record) return false;
  InitIntegerOperand(record->cells[kCellMarker], marker);
  SetNameOperand(record->cells[kCellOutputSource], Given(source) ? source : kDefaultOutputName);
  SetNameOperand(record->cells[kCellOutputCellName], cell_name);
  InitIntegerOperand(record->cells[kCellOutputLayerNumber], layer_number);
  InitIntegerOperand(record->cells[kCellOutputDatatype], datatype);
  AppendRuleOperation(record);
  return true;
}

}  // namespace engine
