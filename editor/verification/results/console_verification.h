#pragma once
// The verification words in command_console: a run prints its command ("Verifier>  pradexpro -autorun
// -p <path> -s <cell>") and starts nothing; "LoadResDRC", "LoadResERC" and "LoadResLVS" read the result
// file, apply the filter and hand the list to the document without a dialog; the stepping words work on
// that list. "LoadResult" and "LoadResXCal" need the dialog and refuse.

#include <vector>

#include "editor/document/cell_doc.h"
#include "editor/verification/results/verification_commands.h"

class CConsoleVerification : public CVerifierStarter {
 public:
  // Installs the words into the interpreter and itself as the document's dialog handler; the destructor
  // puts the previous handler back.
  explicit CConsoleVerification(CCommandInterpreter& interpreter);
  ~CConsoleVerification() override;
  int StartRun(CCellDoc* doc, int run, const VerifierCommand& command) override;
  const std::vector<VerifierCommand>& Runs() const { return runs_; }

 private:
  std::vector<VerifierCommand> runs_;
  ShowErrorsHandler previous_;
};
