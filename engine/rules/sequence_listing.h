#pragma once
// The "COMMAND SEQUENCE" listing of the run log: what a deck was compiled into, step by step, with the
// connect-layer sequence, the contact chains, the element table and the ERC command sets. Lines have no
// length limit; each is one run-log line.

#include <cstdint>
#include <string>

#include "engine/layers/record_pools.h"

namespace engine {

void ListCommandSequence();
void ListRuleStep(const RuleStep& step);
void ListStepPayloads(int32_t type, const StepPayload* first);
void FormatPayloadSubtype(std::string& line, int32_t type, const StepPayload& payload);
void FormatOperand(std::string& line, const RuleOperand& operand);
void ListElementEntry(int16_t kind, const char* name, char first, char second, const char* device_layer,
                      const char* term1, const char* term2, const char* term3, const char* term4);
void ListErcCommandSets();
// The contact chains: contact, master and member layer of every member.
void ListContactMasters();

}  // namespace engine
