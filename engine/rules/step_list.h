#pragma once
// The run's step list: the compiled steps the run flow executes, each a step type with its chain of
// payloads. Consecutive payloads of one type share a step unless the join is broken (a DRC group, an ERC
// command set). Also the names of the work layers that link one step's output to a later step's input.

#include <cstdint>
#include <string>
#include <string_view>

#include "engine/layers/record_pools.h"

namespace engine {

// The step list of the current run; empty until generation appends.
RuleStep* FirstRuleStep();
RuleStep* LastRuleStep();
// Appends `payload` to the last step when it has `type` and the join holds, else opens a new step. A null
// payload (a failed allocation, already reported) appends nothing. False when the step allocation fails,
// which marks the run failed.
bool AppendRuleStep(int32_t type, StepPayload* payload);
// The next append opens a new step even for the same type.
void BreakStepJoin();
// Forgets the list (its records go with the run's pools).
void ClearRuleSteps();

// A zeroed payload with its subtype in cell 0; null after the pool's out-of-memory report, which marks the
// run failed.
StepPayload* NewStepPayload(int32_t subtype);
// A name cell holding the whole text: work names and operand texts are never cut.
void SetWorkNameCell(RuleOperand& cell, std::string_view name);
// The payload message, at most 511 characters as a statement's text is.
void SetPayloadMessage(StepPayload& payload, std::string_view message);
// The payload message, "" when it has none.
inline const char* PayloadMessage(const StepPayload& payload) { return payload.message ? payload.message : ""; }
void SetIntegerCell(RuleOperand& cell, int32_t value);
void SetRealCell(RuleOperand& cell, double value);
// An empty text: listed as nothing, but a name cell all the same.
void SetEmptyTextCell(RuleOperand& cell);
// Copies a name, integer or real cell; an empty source leaves the target as it is.
void CopyPayloadCell(RuleOperand& target, const RuleOperand& source);

// Every name the generator invents for a work layer goes through here with its meaning (what kind of work
// layer, made from which layer). Invented names share the deck's layer namespace, so a name that a deck
// layer already has, or that an earlier invention gave another meaning, would silently overwrite a layer:
// that is logged as "ERROR> WORK LAYER '<name>' OF '<source>' HAS THE NAME OF ANOTHER LAYER ." and marks
// the generation refused (WorkNameCollision). The name goes into the cell either way.
void SetInventedNameCell(RuleOperand& cell, std::string_view name, std::string_view meaning,
                         std::string_view source);
bool WorkNameCollision();

// Work layer names.
inline constexpr const char kPadWorkLayer[] = "9PAD";
inline constexpr const char kPreAttachWorkLayer[] = "6PAD";
std::string WorkLayerName(std::string_view prefix, std::string_view layer);
// Decimal k followed by the layer: contact pieces left after k layers, texts left after k+1 attaches.
std::string ChainWorkName(int32_t k, std::string_view layer);
// The device word of a device kind: "MOS", "LDD", "CAP", "RES", "DIO", "BJT", "PAD", or for the box
// element (kind 128) its own word, at most 3 characters. "" for an unknown kind.
std::string DeviceWord(int32_t kind, std::string_view own_word);
// "X", then the first letter or "8" when there is none, then the second letter when there is one.
std::string DeviceLetterSuffix(char first, char second);

}  // namespace engine
