#pragma once
// The statements of the editor's VBScript files, read and run against the editor's automation object.
// It reads what scripts written for the editor use (blank lines, ' and Rem comments, Option Explicit,
// Dim, Set x = CreateObject("KelvorPro.Application") or WScript.CreateObject, Set x = Nothing,
// x.Method args, x.Method(args), Call x.Method(args), v = x.Method(args), v = expression, WScript.Echo,
// WScript.Sleep, WScript.Quit; " _" continuations and ":" separators; expressions of string literals
// ("" for a quote), numbers, True and False, variables and "&"), and refuses anything else before any of
// it runs: it is no general interpreter, and a script it cannot read whole does nothing.

#include <functional>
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

struct Expression;
struct Term {
  enum Kind { kLiteral, kVariable } kind = kLiteral;
  Value literal;
  std::string variable;  // lower case
};
struct Expression {
  std::vector<Term> terms;  // joined by "&" when more than one
};

struct Statement {
  enum Kind { kDim, kCreateObject, kSetNothing, kCall, kAssign, kEcho, kSleep, kQuit } kind = kDim;
  int line = 0;
  std::string target;  // the variable set (lower case); "" for a call without a result
  std::string object;  // kCall: the object variable (lower case)
  int method = 0;      // kCall: the dispatch id
  std::vector<Expression> args;
};

class CVbsScript {
 public:
  // False with "line N: ..." in `error` when the script holds anything the host does not read.
  bool Parse(std::string_view text, std::string* error);
  const std::vector<Statement>& Statements() const { return statements_; }

 private:
  std::vector<Statement> statements_;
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
