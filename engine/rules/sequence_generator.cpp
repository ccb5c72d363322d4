/*
 * Translates the parsed rule deck into the ordered step list of a run. Each generator allocates a
 * payload, fills its numbered cells with operands, work layer names and numbers, and appends it
 * under a step type; false means that this failed. BuildCommandSequence clears the previous result
 * and runs the generators in a fixed order: layer labels and text, the deck's operations in deck
 * order, then devices, parameters, nets, electrical checks, merges and extraction. Design-rule
 * groups go through a small class, because a later rule of a group can start from layers named by
 * an earlier one. The generators share the run's layer table and the rule state.
 */
#include "engine/rules/sequence_generator.h"

#include <initializer_list>
#include <string>

#include "engine/layers/layer_table.h"
#include "engine/layers/run_context.h"
#include "engine/rules/check_groups.h"
#include "engine/rules/connect_generator.h"
#include "engine/rules/extractor_steps.h"
#include "engine/rules/rule_operations.h"
#include "engine/rules/rule_state.h"
#include "engine/rules/sequence_listing.h"
#include "engine/rules/step_list.h"

namespace engine {
namespace {

// Step types of the layer operations and design-rule groups.
constexpr int32_t kStepBoolean = 1;
constexpr int32_t kStepArea = 2;
constexpr int32_t kStepIdLabel = 9;
constexpr int32_t kStepSelect = 15;
constexpr int32_t kStepRelocate = 16;
constexpr int32_t kStepSize = 17;
constexpr int32_t kStepStamp = 18;
constexpr int32_t kStepFlatten = 19;
constexpr int32_t kStepIdText = 27;
constexpr int32_t kStepError = 33;
constexpr int32_t kStepPlength = 34;
constexpr int32_t kStepGrowShrink = 35;
constexpr int32_t kStepCorner = 37;
constexpr int32_t kStepOctbias = 38;
constexpr int32_t kStepDrc = 49;
constexpr int32_t kStepAngle = 50;
constexpr int32_t kStepSoftchk = 52;

// DRC payload subtypes.
constexpr int32_t kDrcProcessEdges = 1;
constexpr int32_t kDrcGenerateEdges = 16;

bool KeepsSubtype(int32_t subtype, std::initializer_list<int32_t> kept) {
  for (int32_t value : kept)
    if (value == subtype) return true;
  return false;
}

// The marker cell selects the variant of a statement. A marker that is not an integer counts as 0,
// the same value the generators use for a variant they do not keep.
int32_t OperationSubtype(const RuleOperation& operation) {
  const RuleOperand& cell = operation.cells[kCellMarker];
  return cell.kind == kOperandInteger ? cell.integer : 0;
}

// Both ends are inclusive and a cell keeps its index, so first 1 and last 4 fill payload cells 1
// to 4 from the same cells of the statement.
void CopyCells(StepPayload& payload, const RuleOperation& operation, int first, int last) {
  for (int i = first; i <= last; ++i) CopyPayloadCell(payload.cells[i], operation.cells[i]);
}

void CopyMessage(StepPayload& payload, const RuleOperation& operation) {
  if (operation.message) SetPayloadMessage(payload, operation.message);
}

// The operation kinds whose statement is one payload: its step type, the subtypes it keeps (others are 0),
// the cells copied, and whether subtype 1 takes the statement's message.
struct OnePayloadKind {
  int32_t kind;
  int32_t step;
  // The last cell copied, inclusive; copying starts at cell 1.
  int last_cell;
  bool message;
};
// GenerateOperationSteps searches this table for kinds that have no case of their own. A kind with
// neither a case nor a row produces no step and is not reported as an error.
constexpr OnePayloadKind kOnePayloadKinds[] = {
    {kOpFlatten, kStepFlatten, 2, false},       {kOpRelocate, kStepRelocate, 5, false},
    {kOpSize, kStepSize, 4, false},             {kOpArea, kStepArea, 5, true},
    {kOpError, kStepError, 4, true},            {kOpPathLength, kStepPlength, 5, true},
    {kOpGrowShrink, kStepGrowShrink, 6, false}, {kOpCorner, kStepCorner, 5, false},
    {kOpOctbias, kStepOctbias, 4, false},       {kOpAngle, kStepAngle, 4, true},
};

// An unkept marker does not drop the statement: a size statement with marker 3 still appends its
// step, with subtype 0. Flatten has subtype 0 whatever its marker says. The message needs both the
// table's flag and subtype 1, so an area statement with marker 2 goes out without one.
bool GenerateOnePayload(const RuleOperation& operation, const OnePayloadKind& kind) {
  const int32_t marker = OperationSubtype(operation);
  const int32_t subtype = kind.kind == kOpFlatten ? 0 : KeepsSubtype(marker, {1, 2}) ? marker : 0;
  StepPayload* payload = NewStepPayload(subtype);
  if (!payload) return false;
  CopyCells(*payload, operation, 1, kind.last_cell);
  if (kind.message && subtype == 1) CopyMessage(*payload, operation);
  return AppendRuleStep(kind.step, payload);
}

bool GenerateBooleanSteps(const RuleOperation& operation) {
  const int32_t marker = OperationSubtype(operation);
  StepPayload* payload = NewStepPayload(KeepsSubtype(marker, {1, 2, 3, 4, 5}) ? marker : 0);
  if (!payload) return false;
  CopyCells(*payload, operation, 1, 4);
  return AppendRuleStep(kStepBoolean, payload);
}

bool GenerateSelectSteps(const RuleOperation& operation) {
  const int32_t marker = OperationSubtype(operation);
  const bool kept = (marker >= 1 && marker <= 12) || marker == kOutputAfterSelect;
  StepPayload* payload = NewStepPayload(kept ? marker : 0);
  if (!payload) return false;
  CopyCells(*payload, operation, 1, 8);
  // From here on payload and statement indexes differ. Payload cell 9 is taken by the pads layer,
  // so the label count from statement cell 9 moves to payload cell 10 and the labels follow from
  // cell 11.
  SetInventedNameCell(payload->cells[9], kPadWorkLayer, "pads", kPadWorkLayer);
  const RuleOperand& count_cell = operation.cells[9];
  CopyPayloadCell(payload->cells[10], count_cell);
  // The limits keep the label loop within kMaxSelectLabels cells; a negative or non-integer count
  // copies no label. A count of 3 fills payload cells 11, 12 and 13.
  int32_t count = count_cell.kind == kOperandInteger ? count_cell.integer : 0;
  if (count < 0) count = 0;
  if (count > kMaxSelectLabels) count = kMaxSelectLabels;
  for (int32_t i = 0; i < count; ++i)
    CopyPayloadCell(payload->cells[11 + i], operation.cells[kCellSelectLabels + i]);
  return AppendRuleStep(kStepSelect, payload);
}

// Subtype 1 has three operands, so cell 4 is free for the pads layer, and it carries the message.
// Subtype 2 uses cell 4 for a fourth operand and has no message. With any other marker the step is
// still appended, but no cell is filled.
bool GenerateStampSteps(const RuleOperation& operation) {
  const int32_t marker = OperationSubtype(operation);
  const int32_t subtype = KeepsSubtype(marker, {1, 2}) ? marker : 0;
  StepPayload* payload = NewStepPayload(subtype);
  if (!payload) return false;
  if (subtype == 1) {
    CopyCells(*payload, operation, 1, 3);
    SetInventedNameCell(payload->cells[4], kPadWorkLayer, "pads", kPadWorkLayer);
    CopyMessage(*payload, operation);
  } else if (subtype == 2) {
    CopyCells(*payload, operation, 1, 4);
  }
  return AppendRuleStep(kStepStamp, payload);
}

// The names go into cells 1, 2 and so on in the order given. For the edge steps and the label and
// text steps this makes the first name cell 1 and the second cell 2.
bool AppendPayload(int32_t type, int32_t subtype, std::initializer_list<std::string_view> names) {
  StepPayload* payload = NewStepPayload(subtype);
  if (!payload) return false;
  int cell = 1;
  for (std::string_view name : names) SetWorkNameCell(payload->cells[cell++], name);
  return AppendRuleStep(type, payload);
}

// Subtype 1 yields a single step. Subtype 2 yields a bracket: one step of subtype 2, one of
// subtype 3 for each matching soft connection, and one of subtype 4. With two matches the subtypes
// run 2, 3, 3, 4; with none the opening and closing steps remain. Other subtypes add nothing and
// count as success. The steps share the "9SOFT_" work layer name, so the bracket must stay in this
// order.
bool GenerateSoftchkSteps(const RuleOperation& operation) {
  const int32_t subtype = OperationSubtype(operation);
  const std::string layer = OperandText(operation.cells[1]);
  const std::string soft6 = WorkLayerName("6SOFT_", layer);
  const std::string soft9 = WorkLayerName("9SOFT_", layer);
  if (subtype == 1) {
    StepPayload* payload = NewStepPayload(1);
    if (!payload) return false;
    CopyPayloadCell(payload->cells[1], operation.cells[1]);
    SetInventedNameCell(payload->cells[2], soft6, "soft connection", layer);
    CopyPayloadCell(payload->cells[3], operation.cells[2]);
    return AppendRuleStep(kStepSoftchk, payload);
  }
  if (subtype != 2) return true;
  StepPayload* begin = NewStepPayload(2);
  if (!begin) return false;
  SetInventedNameCell(begin->cells[1], soft9, "soft check", layer);
  SetInventedNameCell(begin->cells[2], kPadWorkLayer, "pads", kPadWorkLayer);
  if (!AppendRuleStep(kStepSoftchk, begin)) return false;
  for (const ContactLayerRecord* chain = CurrentRun().settings.contact_layers; chain; chain = chain->next) {
    for (int k = 0; k < chain->count; ++k) {
      // A contact without a kinds array has no soft connections to offer, and its other connection
      // kinds are passed over.
      if (!chain->kinds || chain->kinds[k] != kContactSconnect) continue;
      // Layers are matched by folded name rather than by index, because the statement gives its
      // layer as text.
      if (FoldName(LayerName(chain->connects[k])) != FoldName(layer)) continue;
      StepPayload* member = NewStepPayload(3);
      if (!member) return false;
      SetInventedNameCell(member->cells[1], soft6, "soft connection", layer);
      const char* contact = LayerName(chain->contact);
      // The position k within the contact's connections is part of the work name, so k must be
      // counted over all connections, including those skipped above.
      SetInventedNameCell(member->cells[2], ChainWorkName(k, contact), "contact pieces", contact);
      SetInventedNameCell(member->cells[3], soft9, "soft check", layer);
      CopyPayloadCell(member->cells[4], operation.cells[5]);
      if (!AppendRuleStep(kStepSoftchk, member)) return false;
    }
  }
  StepPayload* end = NewStepPayload(4);
  if (!end) return false;
  CopyPayloadCell(end->cells[1], operation.cells[1]);
  SetInventedNameCell(end->cells[2], soft9, "soft check", layer);
  CopyPayloadCell(end->cells[3], operation.cells[5]);
  // Statement cells 2, 3 and 4 land in payload cells 4, 5 and 6, behind the layer, the work layer
  // and statement cell 5.
  for (int i = 0; i < 3; ++i) CopyPayloadCell(end->cells[4 + i], operation.cells[2 + i]);
  return AppendRuleStep(kStepSoftchk, end);
}

// Design-rule groups.

bool IsTwoLayerCheck(int32_t kind) {
  return kind == kCheckEnclose || kind == kCheckExternalTwoLayers || kind == kCheckInternal;
}
bool IsOneLayerCheck(int32_t kind) {
  return kind == kCheckExternal || kind == kCheckLength || kind == kCheckWidth;
}

// These values share one numbering with kDrcProcessEdges (1) and kDrcGenerateEdges (16), since all
// are payloads of the same step type. A new check kind must avoid both.
int32_t CheckSubtype(int32_t kind) {
  switch (kind) {
    case kCheckEnclose: return 2;
    case kCheckExternal: return 3;
    case kCheckExternalTwoLayers: return 4;
    case kCheckInternal: return 5;
    case kCheckLength: return 6;
    case kCheckWidth: return 7;
    case kCheckGroupOutput: return 8;
    default: return 0;
  }
}

// Builds the steps of one linked group of check records. The records are only pointed to, so they
// must outlive the object. Whether a rule reads a plain, prepared or flagged layer depends on the
// rules before it, which is why the start of the group is kept.
class CDrcGroupGenerator {
 public:
  // The first record must not be null. It alone decides the mode for the whole group: one of the
  // two option bits, or a range relation from 10 to 16 inclusive, turns on selection, and later
  // records are not consulted.
  explicit CDrcGroupGenerator(const RuleCheckRecord* first)
      : first_(first),
        selection_((first->option_bits & (0x10000u | 0x20000u)) != 0 ||
                   (first->range_relation >= 10 && first->range_relation <= 16)) {}

  bool Run() {
    BreakStepJoin();
    if (!FirstRule()) return false;
    for (const RuleCheckRecord* q = first_->next; q; q = q->next) {
      PumpRunDialogMessages();
      if (!FollowingRule(*q)) return false;
    }
    return true;
  }

 private:
  // A negative index means that the rule has no such layer; it becomes an empty name and is never
  // looked up.
  static std::string Name(int16_t layer) { return layer >= 0 ? LayerName(layer) : ""; }

  void Prepared(RuleOperand& cell, const std::string& layer) {
    SetInventedNameCell(cell, WorkLayerName("6", layer), "prepared edges", layer);
  }
  void Flagged(RuleOperand& cell, const std::string& layer) {
    SetInventedNameCell(cell, WorkLayerName("8", layer), "flagged edges", layer);
  }
  // The error layer of `layer` for `rule`: "8" + layer, or in a selection group the rule's own output.
  void ErrorLayer(RuleOperand& cell, const RuleCheckRecord& rule, const std::string& layer) {
    if (selection_) SetWorkNameCell(cell, rule.output_layer);
    else Flagged(cell, layer);
  }

  // The mark is kept in the layer table, so a permanent layer gets its edge step once even when
  // several groups use it. A temporary layer gets a new step at every call, marked or not. An
  // index without a table entry needs no step and counts as success.
  bool PrepareEdges(int16_t index) {
    LayerTableEntry* entry = CurrentRun().layers.MutableEntry(index);
    if (!entry) return true;
    if (!(entry->flags & kLayerTemporary) && (entry->flags & kLayerStepMark)) return true;
    entry->flags |= kLayerStepMark;
    return AppendPayload(kStepDrc, kDrcGenerateEdges, {entry->name, entry->name});
  }

  // Inputs as named, outputs "6" + A and "6" + B, or the flagged layers of earlier checks reused.
  bool ProcessEdges(const std::string& a, const std::string& b, bool a_taken, bool b_taken) {
    StepPayload* payload = NewStepPayload(kDrcProcessEdges);
    if (!payload) return false;
    RuleOperand* cells = payload->cells;
    // A taken layer has the same flagged layer as input and output, so it is updated in place
    // instead of starting again from the full layer.
    if (a_taken) {
      Flagged(cells[1], a);
      Flagged(cells[3], a);
    } else {
      SetWorkNameCell(cells[1], a);
      Prepared(cells[3], a);
    }
    if (b_taken) {
      Flagged(cells[2], b);
      Flagged(cells[4], b);
    } else {
      SetWorkNameCell(cells[2], b);
      Prepared(cells[4], b);
    }
    // The number tells which inputs are flagged layers: 1 for neither, 2 for A only, 3 for B only,
    // 4 for both.
    SetIntegerCell(cells[5], 1 + (a_taken ? 1 : 0) + (b_taken ? 2 : 0));
    return AppendRuleStep(kStepDrc, payload);
  }

  // Looks at the records from the start of the group up to, but not including, the given rule, in
  // either layer position. After a rule on A and B, a rule on B and C finds B used and C not.
  bool UsedEarlier(int16_t layer, const RuleCheckRecord& rule) const {
    if (layer < 0) return false;
    for (const RuleCheckRecord* r = first_; r && r != &rule; r = r->next)
      if (r->first_layer == layer || (r->second_layer >= 0 && r->second_layer == layer)) return true;
    return false;
  }

  // Hands over the flagged layers of the group together with the output layer number and datatype.
  // Cell 3 takes the rule's message as a name, not as the payload message. A layer the rule does
  // not have leaves its cell unset.
  bool OutputPayload(const RuleCheckRecord& rule) {
    StepPayload* payload = NewStepPayload(CheckSubtype(kCheckGroupOutput));
    if (!payload) return false;
    if (rule.first_layer >= 0) Flagged(payload->cells[1], Name(rule.first_layer));
    if (rule.second_layer >= 0) Flagged(payload->cells[2], Name(rule.second_layer));
    SetWorkNameCell(payload->cells[3], rule.message);
    SetIntegerCell(payload->cells[4], rule.layer_number);
    SetIntegerCell(payload->cells[5], rule.datatype);
    return AppendRuleStep(kStepDrc, payload);
  }

  // Cells 1 and 4 to 6 and the message of a check payload.
  StepPayload* CheckPayload(const RuleCheckRecord& rule) {
    StepPayload* payload = NewStepPayload(CheckSubtype(rule.check_kind));
    if (!payload) return nullptr;
    SetIntegerCell(payload->cells[1], static_cast<int32_t>(rule.option_bits));
    SetIntegerCell(payload->cells[4], rule.range_relation);
    SetRealCell(payload->cells[5], rule.lower);
    SetRealCell(payload->cells[6], rule.upper);
    SetPayloadMessage(*payload, rule.message);
    return payload;
  }

  // Cell 8 of EXT on one layer and WIDTH, cells 3 and 8 of LENGTH.
  void OneLayerTail(StepPayload& payload, const RuleCheckRecord& rule, const std::string& a) {
    if (rule.check_kind == kCheckLength) {
      SetEmptyTextCell(payload.cells[3]);
      SetEmptyTextCell(payload.cells[8]);
    } else {
      SetWorkNameCell(payload.cells[8], selection_ ? std::string(rule.output_layer) : a);
    }
  }

  // Nothing precedes this rule, so no flagged layer can be reused. A two-layer check needs three
  // stages in this order: edges of both layers, the processing that writes the prepared layers,
  // then the check that reads them. A one-layer check skips the processing and reads its layer
  // under its own name.
  bool FirstRule() {
    const RuleCheckRecord& r = *first_;
    const std::string a = Name(r.first_layer);
    const std::string b = Name(r.second_layer);
    if (r.check_kind == kCheckGroupOutput) return OutputPayload(r);
    if (IsTwoLayerCheck(r.check_kind)) {
      if (!PrepareEdges(r.first_layer) || !PrepareEdges(r.second_layer)) return false;
      if (!ProcessEdges(a, b, false, false)) return false;
    } else if (IsOneLayerCheck(r.check_kind)) {
      if (!PrepareEdges(r.first_layer)) return false;
    }
    StepPayload* payload = CheckPayload(r);
    if (!payload) return false;
    ErrorLayer(payload->cells[7], r, a);
    if (IsTwoLayerCheck(r.check_kind)) {
      Prepared(payload->cells[2], a);
      Prepared(payload->cells[3], b);
      ErrorLayer(payload->cells[8], r, b);
      SetWorkNameCell(payload->cells[9], a);
    } else {
      SetWorkNameCell(payload->cells[2], a);
      OneLayerTail(*payload, r, a);
    }
    return AppendRuleStep(kStepDrc, payload);
  }

  // Take a group without selection whose first rule checks A and B and whose second checks B and
  // C, both two-layer. The first writes its errors to the flagged layers of A and B. For the
  // second, B is taken and C is not, so the processing step gets flagged B, plain C and the number
  // 2, and the check reads flagged B and prepared C.
  bool FollowingRule(const RuleCheckRecord& q) {
    const std::string a = Name(q.first_layer);
    const std::string b = Name(q.second_layer);
    if (!UsedEarlier(q.first_layer, q) && q.first_layer >= 0 && !PrepareEdges(q.first_layer)) return false;
    // The kOptO bit makes the rule start from its first layer afresh although an earlier rule used
    // it. There is no such exception for the second layer.
    const bool a_taken = !(q.layer_option_bits & kOptO) && UsedEarlier(q.first_layer, q);
    const bool b_taken = UsedEarlier(q.second_layer, q);
    const bool two_layer = IsTwoLayerCheck(q.check_kind);
    if (two_layer) {
      if (!b_taken && !PrepareEdges(q.second_layer)) return false;
      if (!ProcessEdges(a, b, a_taken, b_taken)) return false;
    }
    if (q.check_kind == kCheckGroupOutput) return OutputPayload(q);
    StepPayload* payload = CheckPayload(q);
    if (!payload) return false;
    if (a_taken) Flagged(payload->cells[2], a);
    else if (IsOneLayerCheck(first_->check_kind)) SetWorkNameCell(payload->cells[2], a);
    else Prepared(payload->cells[2], a);
    ErrorLayer(payload->cells[7], q, a);
    if (two_layer) {
      if (b_taken) Flagged(payload->cells[3], b);
      else Prepared(payload->cells[3], b);
      ErrorLayer(payload->cells[8], q, b);
      SetWorkNameCell(payload->cells[9], a);
    } else {
      OneLayerTail(*payload, q, a);
    }
    return AppendRuleStep(kStepDrc, payload);
  }

  const RuleCheckRecord* first_;
  const bool selection_;
};

}  // namespace

// An empty group is a success without steps, which also protects the generator's constructor from
// a null record.
bool GenerateDrcGroupSteps(const RuleCheckRecord* first) {
  if (!first) return true;
  return CDrcGroupGenerator(first).Run();
}

// Only layers flagged as coming from the technology get a step, and the layer is both operands, so
// its own name fills cells 1 and 2.
bool GenerateIdLabelSteps() {
  const int count = LayerCount();
  for (int i = 0; i < count; ++i) {
    PumpRunDialogMessages();
    const LayerTableEntry* entry = LayerEntry(i);
    if (!(entry->flags & kLayerFromTechnology)) continue;
    if (!AppendPayload(kStepIdLabel, 0, {entry->name, entry->name})) return false;
  }
  return true;
}

bool GenerateIdTextSteps() {
  const int count = LayerCount();
  for (int i = 0; i < count; ++i) {
    PumpRunDialogMessages();
    const LayerTableEntry* entry = LayerEntry(i);
    if (!(entry->flags & kLayerIdText)) continue;
    // Cell 1 names the layer that the text layer refers to as its source, cell 2 the text layer
    // itself.
    if (!AppendPayload(kStepIdText, 0, {LayerName(entry->source_layer), entry->name})) return false;
  }
  return true;
}

bool GenerateOperationSteps(const RuleOperation& operation) {
  switch (operation.kind) {
    case kOpBoolean: return GenerateBooleanSteps(operation);
    case kOpSelect: return GenerateSelectSteps(operation);
    case kOpStamp: return GenerateStampSteps(operation);
    case kOpSoftCheck: return GenerateSoftchkSteps(operation);
    case kOpCheckGroup: return GenerateDrcGroupSteps(operation.checks);
    case kOpConnect:
    case kOpSconnect:
      // GenerateConnectSteps takes no statement and is called once for the whole deck, at the
      // place of the last connect operation. With connect statements 4, 7 and 9 and a recorded
      // last id of 9, statements 4 and 7 add nothing. LastConnectOperationId must therefore be
      // final before the sequence is built.
      if (static_cast<int32_t>(operation.id) != CurrentRuleState().LastConnectOperationId) return true;
      return GenerateConnectSteps();
    default:
      for (const OnePayloadKind& kind : kOnePayloadKinds)
        if (kind.kind == operation.kind) return GenerateOnePayload(operation, kind);
      return true;  // a kind without steps
  }
}

// The listing is made only from a completed sequence; after a failed build nothing is listed here.
bool GenerateCommandSequence() {
  if (!BuildCommandSequence()) return false;
  ListCommandSequence();
  return true;
}

bool BuildCommandSequence() {
  CRuleState& state = CurrentRuleState();
  // Steps and work names of an earlier build are dropped first, so that building again starts from
  // an empty list and old names cannot count against new ones.
  ClearRuleSteps();
  state.WorkNames.clear();
  state.WorkNameCollisionSeen = false;
  // A generator that meets a failed allocation stops; the ones after it still run, so that every
  // problem of the deck is listed, but the run executes nothing.
  bool allocated = GenerateIdLabelSteps();
  // The call stands on the left of && on purpose: with the operands swapped, an earlier failure
  // would short-circuit and the generator would not run. Keep this form for generators added here.
  allocated = GenerateIdTextSteps() && allocated;
  for (const RuleOperation* operation = FirstRuleOperation(); operation; operation = operation->next) {
    PumpRunDialogMessages();
    allocated = GenerateOperationSteps(*operation) && allocated;
  }
  allocated = GenerateDeviceRegionSteps() && allocated;
  allocated = GenerateParameterSteps() && allocated;
  allocated = GenerateDeviceNetworkSteps() && allocated;
  allocated = GenerateMergeNetSteps() && allocated;
  allocated = GenerateErcSteps() && allocated;
  allocated = GenerateMergeCapSteps() && allocated;
  allocated = GenerateMergeDiodeSteps() && allocated;
  // Unlike the others, the extractor's steps are skipped after a failure, and they are built only
  // for the extractor program.
  if (allocated && CurrentRun().setup.program.extractor) allocated = GenerateExtractorSteps();
  if (!allocated) {
    MarkRunFailed();
    return false;
  }
  // A work name collision makes the build fail even though every payload was allocated, so a
  // caller must not take a filled step list as a sign of success.
  return !WorkNameCollision();
}

}  // namespace engine
