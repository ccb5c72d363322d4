#pragma once
// The compiled form of a real-time rule file: the symbol table that binds layer names to numbers, the
// tagged values of statements and steps, the description of each check, the step groups of the program and
// the halo by which an edited area is grown before it is checked. The rule compiler (rule_compiler.h)
// produces it; the real-time runner's worker only reads it, so it is written only while no worker runs.

#include <array>
#include <cstdint>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <unordered_map>
#include <vector>

// Field sizes: a name holds at most 255 characters and a message at most 511.
inline constexpr size_t kRtDrcMaxName = 255;
inline constexpr size_t kRtDrcMaxMessage = 511;
inline constexpr int kRtDrcMaxSymbols = 512;

// A tagged value of a statement or a step.
struct RtDrcValue {
  enum Tag : int { kEmpty = 0, kText = 1, kInteger = 2, kReal = 4 };
  int tag = kEmpty;
  std::string text;  // kText; never longer than kRtDrcMaxName, so no layer name is cut
  int32_t integer = 0;
  double real = 0.0;  // kReal; bounds in micrometres

  static RtDrcValue Text(std::string_view s);
  static RtDrcValue Integer(int32_t v);
  static RtDrcValue Real(double v);
  bool operator==(const RtDrcValue&) const = default;
};

// Check kinds of a check statement and the check codes of its check step.
enum RtDrcCheckKind : int {
  kRtEnclosure = 256,   // ENC, ENCLOSE
  kRtExternal1 = 512,   // EXT on one layer
  kRtExternal2 = 768,   // EXT on two layers
  kRtInternal = 1024,   // INT, OVERLAP
  kRtLength = 1280,     // LENGTH
  kRtWidth = 1536,      // WIDTH
};
// 2 enclosure, 3 external on one layer, 4 on two, 5 internal, 6 length, 7 width.
int RtDrcCheckCode(int check_kind);
// True for the kinds that read two layers (enclosure, two-layer external, internal).
bool RtDrcTwoLayerKind(int check_kind);

// Option bits of a check.
enum RtDrcOption : uint32_t {
  kRtOptC = 0x0001,
  kRtOptCp = 0x0002,
  kRtOptD = 0x0004,
  kRtOptE = 0x0008,
  kRtOptH = 0x0010,
  kRtOptN = 0x0020,
  kRtOptNp = 0x0040,
  kRtOptO = 0x0080,
  kRtOptP = 0x0100,
  kRtOptPp = 0x0200,
  kRtOptR = 0x0400,
  kRtOptRp = 0x0800,
  kRtOptT = 0x1000,
  kRtOptA = 0x2000,
};

// Condition codes; 0 is another reserved word in the condition's place.
enum RtDrcCondition : int {
  kRtCondNone = 0,
  kRtLT = 3,
  kRtLE = 4,
  kRtEQ = 5,
  kRtNE = 6,
  kRtGT = 7,
  kRtGE = 8,
  kRtRange = 9,
  kRtSelGT = 10,
  kRtSelGE = 11,
  kRtSelLT = 12,
  kRtSelLE = 13,
  kRtSelRange = 14,
};

// The check of a check statement. layer2 is -1 for the one-layer kinds; upper is 0 unless the condition
// is RANGE or SELRA.
struct RtDrcCheckSpec {
  int kind = 0;
  uint32_t options = 0;
  int layer1 = -1;
  int layer2 = -1;
  int condition = 0;
  double lower = 0.0;
  double upper = 0.0;
  std::string message;
  bool operator==(const RtDrcCheckSpec&) const = default;
};

// Statement kinds.
enum RtDrcStatementKind : int { kRtStmtBoolean = 1, kRtStmtError = 10, kRtStmtPerimeter = 11, kRtStmtCheck = 13 };

// One parsed statement, in file order. `check` is set for kind 13 only.
struct RtDrcStatement {
  int kind = 0;
  std::array<RtDrcValue, 10> values{};
  std::string message;
  std::optional<RtDrcCheckSpec> check;
};

// Step group types.
enum RtDrcGroupType : int { kRtGroupBoolean = 1, kRtGroupError = 33, kRtGroupPerimeter = 34, kRtGroupCheck = 49 };

struct RtDrcStep {
  std::array<RtDrcValue, 12> values{};
  std::string message;
};

struct RtDrcStepGroup {
  int type = 0;
  std::vector<RtDrcStep> steps;
};

// The installed rule program: its groups in the order they run.
struct RtDrcProgram {
  std::vector<RtDrcStepGroup> groups;
  size_t StepCount() const;
};

// The halo that covers every edge-pair check of a program whose largest bound is `largest_thousandths`
// (thousandths of a micrometre): twice the bound, so a window's end extension is inside it too.
int32_t RtDrcHaloFor(int64_t largest_thousandths);

// Appends steps to a program being built. With no group yet the step starts the first; when the last
// group has the step's type and its chain is open, the step joins it; otherwise a new group starts.
class CRtDrcProgramBuilder {
 public:
  CRtDrcProgramBuilder() : program_(std::make_unique<RtDrcProgram>()) {}
  void AppendStep(int step_type, RtDrcStep step);
  // The next step starts a group of its own.
  void CloseChain() { open_ = false; }
  std::unique_ptr<RtDrcProgram> Take() { return std::move(program_); }

 private:
  std::unique_ptr<RtDrcProgram> program_;
  bool open_ = false;
};

// Converts the statements, in order, into the program's steps: a derived layer into one step of a type-1
// group, an error output of type 33, a perimeter length of type 34 (consecutive statements of one of
// these kinds share a group), and each check into a type-49 group of its own holding the load steps, for
// two-layer checks the combine step, and the check step.
std::unique_ptr<RtDrcProgram> BuildProgram(const std::vector<RtDrcStatement>& statements);
