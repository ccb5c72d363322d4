/*
 * Builds the current run's linked list of steps and fills the payloads that hang from it.
 * NewStepPayload takes a record and stamps its subtype, the cell setters fill it, and
 * AppendRuleStep chains it to the last step or opens a new one. The head, tail and join point live
 * in the rule state; the join point is the last payload of the last step, or null once the join is
 * broken.
 */
#include "engine/rules/step_list.h"

#include <algorithm>
#include <cstring>

#include "engine/layers/layer_table.h"
#include "engine/layers/run_context.h"
#include "engine/layers/run_messages.h"
#include "engine/rules/rule_operations.h"
#include "engine/rules/rule_state.h"

namespace engine {

RuleStep* FirstRuleStep() { return CurrentRuleState().FirstStep; }
RuleStep* LastRuleStep() { return CurrentRuleState().LastStep; }

// Only the last step can be joined: appending types 49, 49, 2, 49 gives three steps, the first
// with two payloads.
bool AppendRuleStep(int32_t type, StepPayload* payload) {
  if (!payload) return false;
  CRuleState& state = CurrentRuleState();
  payload->next = nullptr;
  if (state.LastStep && state.StepJoinPoint && state.LastStep->type == type) {
    state.StepJoinPoint->next = payload;
    state.StepJoinPoint = payload;
    return true;
  }
  RuleStep* step = AllocRuleStep();
  if (!step) {  // the pool has reported it; a run with a step missing must not pass
    MarkRunFailed();
    return false;
  }
  step->type = type;
  step->payload = payload;
  step->next = nullptr;
  if (state.LastStep) {
    state.LastStep->next = step;
  } else {
    state.FirstStep = step;
  }
  state.LastStep = step;
  state.StepJoinPoint = payload;
  return true;
}

void BreakStepJoin() { CurrentRuleState().StepJoinPoint = nullptr; }

// Leaves the recorded work names and the collision flag as they are.
void ClearRuleSteps() {
  CRuleState& state = CurrentRuleState();
  state.FirstStep = state.LastStep = nullptr;
  state.StepJoinPoint = nullptr;
}

StepPayload* NewStepPayload(int32_t subtype) {
  StepPayload* payload = AllocStepPayload();
  if (!payload) {
    MarkRunFailed();
    return nullptr;
  }
  payload->cells[0].kind = 2;
  payload->cells[0].integer = subtype;
  return payload;
}

// Clears the numeric fields too, so a reused cell keeps no old number beside its text.
void SetWorkNameCell(RuleOperand& cell, std::string_view name) {
  cell.kind = 1;
  cell.integer = 0;
  cell.real = 0.0;
  cell.text = InternOperandText(name);
}

void SetPayloadMessage(StepPayload& payload, std::string_view message) {
  payload.message = InternOperandText(message.substr(0, kMaxMessageLength));
}

// Leaves the cell's other fields alone, since readers go by kind.
void SetIntegerCell(RuleOperand& cell, int32_t value) {
  cell.kind = 2;
  cell.integer = value;
}

void SetRealCell(RuleOperand& cell, double value) {
  cell.kind = 4;
  cell.real = value;
}

void SetEmptyTextCell(RuleOperand& cell) { SetWorkNameCell(cell, ""); }

void CopyPayloadCell(RuleOperand& target, const RuleOperand& source) {
  if (source.kind == 1 || source.kind == 2 || source.kind == 4) target = source;
}

// Repeating a name with the same meaning and source is accepted. The cell is filled first because
// the layer lookup and the error text use its stored copy.
void SetInventedNameCell(RuleOperand& cell, std::string_view name, std::string_view meaning,
                         std::string_view source) {
  SetWorkNameCell(cell, name);
  CRuleState& state = CurrentRuleState();
  std::string key = FoldName(name);
  auto found = state.WorkNames.find(key);
  if (found != state.WorkNames.end()) {
    if (found->second.first == meaning && found->second.second == source) return;
  } else {
    // A name that hits a deck layer is not recorded, so using it again is reported again.
    if (FindLayerIndex(cell.text) < 0) {
      state.WorkNames.emplace(std::move(key), std::make_pair(std::string(meaning), std::string(source)));
      return;
    }
  }
  LogRunMessage("ERROR> WORK LAYER '%s' OF '%s' HAS THE NAME OF ANOTHER LAYER .", cell.text,
                std::string(source).c_str());
  state.WorkNameCollisionSeen = true;
}

bool WorkNameCollision() { return CurrentRuleState().WorkNameCollisionSeen; }

std::string WorkLayerName(std::string_view prefix, std::string_view layer) {
  std::string name;
  name.reserve(prefix.size() + layer.size());
  name.append(prefix).append(layer);
  return name;
}

// For example, k = 2 and layer "MET" give "2MET".
std::string ChainWorkName(int32_t k, std::string_view layer) {
  return WorkLayerName(std::to_string(k), layer);
}

std::string DeviceWord(int32_t kind, std::string_view own_word) {
  switch (kind) {
    case 1: return "MOS";
    case 2: return "LDD";
    case 4: return "CAP";
    case 8: return "RES";
    case 16: return "DIO";
    case 32: return "BJT";
    case 64: return "PAD";
    case 128: return std::string(own_word.substr(0, 3));
    default: return {};
  }
}

// 'N' and 'D' give "XND", 'N' alone "XN". Without a first letter the result is "X8", even if a
// second is given.
std::string DeviceLetterSuffix(char first, char second) {
  std::string suffix = "X";
  suffix += first ? first : '8';
  if (first && second) suffix += second;
  return suffix;
}

}  // namespace engine
