#pragma once
// The statements of the editor's VBScript files, read and run against the editor's automation object.
// It reads what scripts written for the editor use (blank lines, ' and Rem comments, Option Explicit,
// Dim, Set x = CreateObject("KelvorPro.Application") or WScript.CreateObject, Set x = Nothing,
// x.Method args, x.Method(args), Call x.Method(args), v = x.Method(args), v = expression, WScript.Echo,
// WScript.Sleep, WScript.Quit; " _" continuations and ":" separators; expressions of string literals
// ("" for a quote), numbers, True and False, variables and "&"), and refuses anything else before any of
// it runs: it is no general interpreter, and a script it cannot read whole does nothing.

#include <cstdint>
#include <functional>
#include <memory_resource>
#include <string>
#include <string_view>
#include <vector>

#include "platform/ipc/automation_protocol.h"

namespace platform::script {

struct Value {
  enum Kind { kEmpty, kString, kNumber, kBool, kObject, kNothing } kind = kEmpty;
  std::string text;
  double number = 0;  // kNumber; kBool as 0 or 1
};

// A piece of a script's text store (CVbsScript::Text).
struct TextRef {
  uint32_t at = 0, size = 0;
};

struct Term {
  enum Kind { kLiteral, kVariable } kind = kLiteral;
  Value::Kind literal = Value::kEmpty;  // kLiteral: kString, kNumber or kBool
  double number = 0;                    // kNumber; kBool as 0 or 1
  TextRef text;                         // a string literal's text, or the variable (lower case)
};
// Terms [first, first + count) of the script, joined by "&" when more than one.
struct Expression {
  uint32_t first = 0, count = 0;
};

// The parts of a statement are kept in the script's shared lists and text, not in lists of their own: a
// script of 10^5 calls reads without an allocation per statement.
struct Statement {
  enum Kind { kDim, kCreateObject, kSetNothing, kCall, kAssign, kEcho, kSleep, kQuit } kind = kDim;
  int line = 0;
  TextRef target;   // the variable set (lower case); empty for a call without a result
  TextRef object;   // kCall: the object variable (lower case)
  int method = 0;   // kCall: the dispatch id
  uint32_t first_arg = 0, args = 0;  // expressions [first_arg, first_arg + args) of the script
};

class CVbsScript {
 public:
  // The lists take their memory from `memory`, which outlives the script: a long script's host gives
  // one of large blocks, so that filling them costs a few page faults instead of one per page.
  explicit CVbsScript(std::pmr::memory_resource* memory = std::pmr::get_default_resource())
      : statements_(memory), args_(memory), terms_(memory), text_(memory) {}
  // False with "line N: ..." in `error` when the script holds anything the host does not read.
  bool Parse(std::string_view text, std::string* error);
  const std::pmr::vector<Statement>& Statements() const { return statements_; }
  std::string_view Text(TextRef r) const { return std::string_view(text_).substr(r.at, r.size); }
  const Expression& Arg(const Statement& s, size_t i) const { return args_[s.first_arg + i]; }
  const Term& TermOf(const Expression& e, size_t i) const { return terms_[e.first + i]; }

 private:
  std::pmr::vector<Statement> statements_;
  std::pmr::vector<Expression> args_;
  std::pmr::vector<Term> terms_;
  std::pmr::string text_;
};

// What running a script needs of the outside world.
struct ScriptWorld {
  // Makes the object's connection (once, at the first CreateObject); false with the reason.
  std::function<bool(std::string* error)> connect;
  // One method call; false with the reason when the editor cannot be reached any more.
  std::function<bool(int id, const std::vector<ipc::AutomationValue>& args, bool* result, std::string* error)> call;
  // Waits until every call made so far has been answered (a host may send calls that return nothing
  // without waiting); false with the reason when the editor cannot be reached. Optional.
  std::function<bool(std::string* error)> sync;
  std::function<void(const std::string& line)> echo;
  std::function<void(int ms)> sleep;
};

// Runs the statements in order. Returns the exit status: 0 ran to the end (or WScript.Quit's code), 1 a
// runtime failure with the reason in `error`.
int RunScript(const CVbsScript& script, const ScriptWorld& world, std::string* error);

// The text of a value as VBScript's CStr gives it.
std::string ValueText(const Value& v);

}  // namespace platform::script
