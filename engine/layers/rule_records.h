#pragma once
// The records a rule deck is compiled into, taken from the run's pools (record_pools.h): one
// RuleOperation per layer operation, OUTPUT clause, check group or ERC command, and one RuleCheckRecord
// per design-rule check of a group. engine/rules builds them (rule_operations.h, check_groups.h); the
// step generator and the executors read them.

#include <cstdint>

#include "engine/layers/record_pools.h"

namespace engine {

struct RuleCheckRecord;

constexpr int kOperationCells = 30;

struct RuleOperation {
  int16_t device_kind;  // ERC device commands only: DeviceKind, or -1 for the commands without a device
  int16_t subtype1;
  int16_t subtype2;
  char device_word[4];
  uint32_t id;    // 1, 2, ... per deck; 0 for check groups and ERC commands
  int32_t kind;   // operation kind, or an ERC command kind
  RuleOperand cells[kOperationCells];
  const char* message;      // interned (InternOperandText); null or "" when the statement gave none
  RuleOperation* next;      // the operation list, an ERC command chain, or the free list
  RuleCheckRecord* checks;  // first check of a check group
};

struct RuleCheckRecord {
  int32_t check_kind;
  uint32_t option_bits;
  uint32_t layer_option_bits;  // only O occurs
  int16_t first_layer;         // engine layer indexes; -1 for none
  int16_t second_layer;
  int16_t range_relation;
  int16_t layer_number;  // output records only
  int16_t datatype;
  double lower;
  double upper;
  char output_layer[256];  // for a check that selects into a layer
  char message[512];       // the output cell name of an output record
  RuleCheckRecord* next;   // the next check of the group, or the free list
};

}  // namespace engine
