#pragma once
// The calls of the editor's automation object ("KelvorPro.Application") as they travel between a client
// (the script host) and the editor: the method table with its dispatch ids and parameter types, and the
// frames of a call and of its answer. Both ends check a call against the table, so nothing but a method
// of the table with arguments of its types reaches the editor.
//
// Call frame:   'C', the dispatch id (16 bits), the argument count (8 bits), then per argument its type
//               letter and value: 's' a 32-bit length and the bytes, 'd' an IEEE double (8 bytes),
//               'h' a 16-bit integer, 'b' one byte 0 or 1. All integers little-endian.
// Answer frame: 'R', the outcome (kAnswered, kNotReady, kBadCall) and the method's BOOL (one byte).

#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#include "platform/ipc/local_socket.h"

namespace platform::ipc {

struct AutomationMethod {
  int id;              // 1 to 102
  const char* name;    // as the table spells it; clients match it without regard to case
  const char* params;  // one letter a parameter: s string, d double, h short, b BOOL
  bool returns_value;  // Execute alone returns nothing
};

constexpr int kAutomationMethodCount = 102;
constexpr const char* kAutomationProgId = "KelvorPro.Application";
// The editor's endpoint is "automation-<process id>"; the variable names the one a script host uses.
constexpr const char* kAutomationEndpointPrefix = "automation-";
constexpr const char* kAutomationVariable = "KELVOR_AUTOMATION";

const AutomationMethod& AutomationMethodAt(int id);  // id in 1..102
const AutomationMethod* FindAutomationMethod(std::string_view name);

struct AutomationValue {
  char type = 's';
  std::string text;
  double number = 0;  // 'd', and 'h' and 'b' as their integer value
};

enum AutomationOutcome : uint8_t { kAnswered = 0, kNotReady = 1, kBadCall = 2 };

Bytes EncodeCall(int id, const std::vector<AutomationValue>& args);
// False unless the frame is a call of a method of the table with arguments of its types.
bool DecodeCall(const Bytes& frame, int* id, std::vector<AutomationValue>* args);
Bytes EncodeAnswer(AutomationOutcome outcome, bool result);
bool DecodeAnswer(const Bytes& frame, AutomationOutcome* outcome, bool* result);

// The endpoint name of an editor process, and the process of a name ("" / 0 when it is none).
std::string AutomationEndpointName(int process_id);
int AutomationEndpointProcess(std::string_view name);
// The automation endpoints in the private folder whose editor still runs, by name; the files of
// editors that no longer run are removed on the way.
std::vector<std::string> RunningAutomationEndpoints();

}  // namespace platform::ipc
