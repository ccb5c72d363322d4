/*
 * Runs the verification commands without dialogs: a run is logged and recorded, and results are
 * read straight into the document. LoadWithoutDialog sits in the shared handler slot for as long
 * as the object lives.
 */
#include "editor/verification/results/console_verification.h"

#include "editor/commands/command_dialogs.h"
#include "editor/commands/command_host.h"
#include "editor/document/verification_errors.h"
#include "platform/base/log.h"

namespace {

int LoadWithoutDialog(CCellDoc* doc, int mode) {
  if (mode == 0 || mode == 4) {
    // The choice of result file is the dialog's: a script answers it, else the dialog is missing.
    CDialogValues values;
    return OpenCommandDialog(mode == 0 ? "LoadResult" : "LoadResXCal", "Verification Errors", &values) == kDialogMissing ? 0 : 1;
  }
  CCommandHost* host = CommandHost();
  ResultReader reader;
  int filtered = 0;
  // Modes count from 1 here and the reader's kinds from 0, so mode 1 reads kind 0. A null result
  // leaves the document's current list in place.
  std::unique_ptr<CErrorList> list =
      ReadDocumentErrors(doc, host ? host->GetProject() : nullptr, mode - 1, "*", "", &reader, &filtered);
  if (!list) return 0;
  doc->SetErrorList(std::move(list));
  doc->SetLoadedErrorKind(mode);
  return 1;
}

}  // namespace

CConsoleVerification::CConsoleVerification(CCommandInterpreter& interpreter) {
  InstallVerificationCommands(interpreter, this);
  // Saved before the slot is overwritten; overlapping objects must be destroyed in reverse order.
  previous_ = CurrentShowErrorsHandler();
  CurrentShowErrorsHandler() = LoadWithoutDialog;
}

CConsoleVerification::~CConsoleVerification() {
  CurrentShowErrorsHandler() = previous_;
  ClearVerifierStarter(this);
}

int CConsoleVerification::StartRun(CCellDoc*, int, const VerifierCommand& command) {
  std::string line = "Verifier>  " + command.program;
  for (const std::string& a : command.args) line += " " + a;
  platform::LogMessage(platform::kLogNormal, "%s\r\n", line.c_str());
  runs_.push_back(command);
  return 1;
}
