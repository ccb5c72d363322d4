#pragma once
// Design-rule check groups and ERC command sets. Consecutive checks joined by "&" form one check group
// (a kind-14 operation on the operation list) that the run evaluates together; ERC commands joined the
// same way form one command set for a device. An OUTPUT clause ends a group or a set.

#include <cstdint>

#include "engine/layers/rule_records.h"
#include "engine/rules/rule_options.h"

namespace engine {

// Check kinds.
enum DrcCheckKind : int32_t {
  kCheckEnclose = 256, kCheckExternal = 512, kCheckExternalTwoLayers = 768, kCheckInternal = 1024,
  kCheckLength = 1280, kCheckWidth = 1536, kCheckGroupOutput = 1792,
};

// ERC command kinds; a set's group key is the kind of its first command.
enum ErcCommandKind : int32_t {
  kErcMultilab = 256, kErcEconnect = 512, kErcNdcount = 1024, kErcLconnect = 2048, kErcElcount = 4096,
  kErcProbe = 8192, kErcSamelab = 16384, kErcPathchk = 32768, kErcOutput = 65536,
};

// One ERC command set: the device, the group key, its first command; commands chain through next.
using ErcCommandSet = ErcNode;

bool AddDrcCheck(int32_t check_kind, uint32_t option_bits, uint32_t layer_option_bits, const char* first,
                 const char* second, const char* output, int16_t relation, double lower, double upper,
                 const char* message);
// Without a cell name nothing is recorded.
bool AddCheckOutput(const char* first, const char* second, const char* cell_name, int16_t layer_number,
                    int16_t datatype);
bool AddDrcCheckToGroup(RuleCheckRecord* check);
bool StartDrcCheckGroup(RuleCheckRecord* check);
void AppendToDrcCheckGroup(RuleCheckRecord* check);
// The first check of the last group started; null before any.
RuleCheckRecord* CurrentDrcCheck();

bool AddEconnectCommand(DeviceKind kind, int16_t subtype1, int16_t subtype2, const char* device,
                        const char* layer, const char* condition, const char* second_layer);
bool AddNdcountCommand(DeviceKind kind, int16_t subtype1, int16_t subtype2, const char* device,
                       const char* layer, const char* relation, int32_t count);
bool AddElcountCommand(DeviceKind kind, int16_t subtype1, int16_t subtype2, const char* device,
                       const char* layer, const char* relation, int32_t count);
bool AddLconnectCommand(const char* layer, const char* condition, const char* second_layer);
bool AddProbeCommand(const char* layer);
bool AddSamelabCommand();
bool AddMultilabCommand();
bool AddPathchkCommand(int32_t level);
// Without a cell name the caller passes -1, -1 for the numbers.
bool AddErcOutputCommand(const char* source, const char* cell_name, int16_t layer_number, int16_t datatype,
                         const char* message);
// Joins the command to the current set or starts a new one; a conjunction of different devices is
// dropped with a warning (true: the statement stands, nothing of it is kept).
bool AddErcCommand(DeviceKind kind, const char* device, int16_t subtype1, int16_t subtype2,
                   RuleOperation* command);
bool StartErcCommandSet(DeviceKind kind, const char* device, int16_t subtype1, int16_t subtype2,
                        RuleOperation* command);
void AppendToErcCommandSet(RuleOperation* command);
ErcCommandSet* FirstErcCommandSet();

}  // namespace engine
