#include "engine/rules/step_list.h"

#include <algorithm>
#include <cstring>

#include "engine/rules/rule_state.h"

namespace engine {

RuleStep* FirstRuleStep() { return CurrentRuleState().FirstStep; }
RuleStep* LastRuleStep() { return CurrentRuleState().LastStep; }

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
  if (!step) return false;  // the pool has reported it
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

void ClearRuleSteps() {
  CRuleState& state = CurrentRuleState();
  state.FirstStep = state.LastStep = nullptr;
  state.StepJoinPoint = nullptr;
}

StepPayload* NewStepPayload(int32_t subtype) {
  StepPayload* payload = AllocStepPayload();
  if (!payload) return nullptr;
  payload->cells[0].kind = 2;
  payload->cells[0].integer = subtype;
  return payload;
}

void SetWorkNameCell(RuleOperand& cell, std::string_view name) {
  cell.kind = 1;
  cell.integer = 0;
  cell.real = 0.0;
  cell.text = InternOperandText(name);
}

void SetPayloadMessage(StepPayload& payload, std::string_view message) {
  const size_t length = std::min(message.size(), sizeof payload.message - 1);
  std::memcpy(payload.message, message.data(), length);
  payload.message[length] = '\0';
}

std::string WorkLayerName(std::string_view prefix, std::string_view layer) {
  std::string name;
  name.reserve(prefix.size() + layer.size());
  name.append(prefix).append(layer);
  return name;
}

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

std::string DeviceLetterSuffix(char first, char second) {
  std::string suffix = "X";
  suffix += first ? first : '8';
  if (first && second) suffix += second;
  return suffix;
}

}  // namespace engine
