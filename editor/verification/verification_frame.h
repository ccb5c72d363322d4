#pragma once
// The verification front end in a running main frame: the start, load and stepping words with their
// menu items and toolbar buttons (prompts, enabling rules, the check state of "Show Error Message"), the
// batch runs, the Verification Errors dialog behind CCellDoc::ShowVerificationErrors, and the error
// overlay of every cell view. Undone when the object goes; it must go after the frame's views.

#include <memory>

class CMainFrame;
class CVerifierRuns;

class CVerificationFrontEnd {
 public:
  explicit CVerificationFrontEnd(CMainFrame& frame);
  ~CVerificationFrontEnd();
  CVerificationFrontEnd(const CVerificationFrontEnd&) = delete;
  CVerificationFrontEnd& operator=(const CVerificationFrontEnd&) = delete;
  CVerifierRuns& Runs() { return *runs_; }

 private:
  CMainFrame& frame_;
  std::unique_ptr<CVerifierRuns> runs_;
};

std::unique_ptr<CVerificationFrontEnd> InstallVerification(CMainFrame& frame);
