#pragma once
// Layer operation records: every derived-layer statement of the operation block and every OUTPUT clause
// becomes a RuleOperation on the run's operation list, in statement order. A builder checks its layers
// against the engine layer table, defines its output layer there, fills the record's cells and appends
// it; on a refusal it reports the first failed test and appends nothing.

#include <cstdint>

#include "engine/layers/rule_records.h"

namespace engine {

constexpr int kMaxSelectLabels = 20;
constexpr size_t kMaxMessageLength = 511;

// Operation kinds.
enum RuleOperationKind : int32_t {
  kOpBoolean = 1, kOpSelect = 2, kOpConnect = 3, kOpSconnect = 4, kOpStamp = 5, kOpFlatten = 6,
  kOpRelocate = 7, kOpSize = 8, kOpArea = 9, kOpError = 10, kOpPathLength = 11, kOpGrowShrink = 12,
  kOpCorner = 13, kOpCheckGroup = 14, kOpOctbias = 16, kOpAngle = 32, kOpSoftCheck = 48,
};

// Cells read in more than one place.
constexpr int kCellMarker = 0;  // operator, relation, 1, or the OUTPUT marker
constexpr int kCellInput = 1;
constexpr int kCellOutput = 2;  // most one-input kinds; boolean and SELECT keep it in cell 3
constexpr int kCellBooleanOutput = 3;
constexpr int kCellSelectOutput = 3;
// GROW and SHRINK: the four directional sizes, in the order GrowShrinkLayer takes them.
constexpr int kCellGrowRight = 3;
constexpr int kCellGrowTop = 4;
constexpr int kCellGrowLeft = 5;
constexpr int kCellGrowBottom = 6;
// OUTPUT records and the second SOFTCHK record.
constexpr int kCellOutputSource = 1;
constexpr int kCellOutputCellName = 2;
constexpr int kCellOutputLayerNumber = 3;
constexpr int kCellOutputDatatype = 4;
constexpr int kCellSelectLabels = 10;

// OUTPUT markers.
constexpr int32_t kOutputAfterBoolean = 5;
constexpr int32_t kOutputAfterSelect = 15;
constexpr int32_t kOutputAfterOther = 2;

// The output cell of a statement that names no output layer.
inline constexpr const char kDefaultOutputName[] = "6TEMP";

// Operand kinds.
constexpr int32_t kOperandEmpty = 0;
constexpr int32_t kOperandName = 1;
constexpr int32_t kOperandInteger = 2;
constexpr int32_t kOperandReal = 4;

// Cell setters. A name is copied with at most 255 characters; null gives the empty name.
void SetNameOperand(RuleOperand& cell, const char* name);
void InitIntegerOperand(RuleOperand& cell, int32_t value);
void SetRealOperand(RuleOperand& cell, double value);
// Copies by kind; kinds other than name, integer and real copy nothing.
void CopyOperand(RuleOperand& target, const RuleOperand& source);
void SetOperationMessage(RuleOperation& record, const char* message);
// The name of a name cell; "" for any other cell.
const char* OperandText(const RuleOperand& cell);

// Appends to the operation list (O(1)) and clears the record's next field.
void AppendRuleOperation(RuleOperation* record);
RuleOperation* FirstRuleOperation();

bool AddBooleanOperation(const char* operator_word, const char* layer_a, const char* layer_b, const char* output);
bool AddSelectOperation(int32_t relation, const char* input, const char* second, const char* output,
                        int32_t lower, int32_t upper, int32_t not_flag, int32_t n_flag, uint32_t option_bits,
                        int label_count, const char* const* labels);
bool AddConnectOperation(int32_t kind, const char* layer1, const char* layer2, const char* contact);
bool AddStampOperation(const char* target, const char* source);
bool AddFlattenOperation(const char* input, const char* output);
bool AddRelocateOperation(const char* input, const char* output, double x, double y, double magnification);
bool AddSizeOperation(const char* input, const char* output, double size);
bool AddOctbiasOperation(const char* input, const char* output, double size);
// `output` may be null or empty: the record then names "6TEMP".
bool AddAreaOperation(const char* input, const char* output, int16_t relation, double lower, double upper,
                      const char* message);
bool AddPathLengthOperation(const char* input, const char* output, int16_t relation, double lower,
                            double upper, const char* message);
bool AddAngleOperation(const char* input, const char* output, int32_t angle_option, const char* message);
bool AddErrorOperation(const char* input, const char* output, const char* message);
// Sizes in statement order; with two sizes the caller passes sizes 3 and 4 as 0 and `four_given` 0.
bool AddGrowOperation(const char* input, const char* output, double size1, double size2, double size3,
                      double size4, int four_given);
bool AddShrinkOperation(const char* input, const char* output, double size1, double size2, double size3,
                        double size4, int four_given);
// Corner option 1 [A] or none, 2 [B], 3 [C]; position bits INSIDE 1, OUTSIDE 2, INNER 4, OUTER 8.
bool AddCornerOperation(int32_t corner_option, const char* input, int32_t position_bits, double size,
                        const char* output);
// Option 1 none, 2 [A], 3 [U]. With [A] or [U] the target "U" + cell name is taken too.
bool AddSoftCheckOperation(const char* lower, const char* output, int32_t option, const char* cell_name,
                           int16_t layer_number, int16_t datatype);
bool AddOutputOperation(int32_t kind, int32_t marker, const char* source, const char* cell_name,
                        int16_t layer_number, int16_t datatype);

}  // namespace engine
