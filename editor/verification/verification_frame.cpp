#include "editor/verification/verification_frame.h"
#include "editor/verification/xsection_dlg.h"

#include <QAction>

#include "editor/commands/command_interpreter.h"
#include "editor/document/cell_doc.h"
#include "editor/document/verification_errors.h"
#include "editor/frame/app/main_frame.h"
#include "editor/frame/dialogs/rt_drc_runner.h"
#include "editor/frame/view/cell_view.h"
#include "editor/verification/results/verification_commands.h"
#include "editor/database/cell.h"
#include "editor/verification/rtdrc/rt_merge.h"
#include "editor/verification/rtdrc/rule_compiler.h"
#include "editor/verification/net_marks.h"
#include "editor/verification/verification_errors_dlg.h"
#include "editor/verification/verification_marks.h"
#include "editor/verification/verifier_runs.h"
#include "platform/base/log.h"

namespace {

struct Item {
  int id;
  const char* word;
  const char* prompt;  // status text, newline, tooltip
  int needs;           // 0 a saved document, 1 a document, 2 a non-empty error list
};

const Item kItems[] = {
    {32938, "Drc", "Run DRC for this cell\nDRC...", 0},
    {32939, "Extract", "Extract SPICE netlist for this cell\nExtract && ERC...", 0},
    {32940, "ExtractShape", "Extract netlist & run ERC for this cell\nExtract & ERC with Shape", 0},
    {32941, "Lvs", "Run LVS for this cell\nLVS...", 0},
    {32942, "LoadResult", "Load verification results\nLoad Result...", 1},
    {32943, "NextError", "Show the next error\nNext Error", 2},
    {32944, "PreviousError", "Show the previous error\nPrevious Error", 2},
    {32945, "ShowAllError", "Show all errors\nShow All Errors", 2},
    {32946, "HideError", "Hide errors\nHide Errors", 2},
};

CCellDoc* ActiveDoc(CMainFrame& frame) {
  CCellView* view = frame.ActiveCellView();
  return view ? view->Document() : nullptr;
}

void SetPrompt(CMainFrame& frame, int id, const std::string& prompt) {
  const size_t newline = prompt.find('\n');
  const QString status = QString::fromStdString(prompt.substr(0, newline));
  const QString tip =
      QString::fromStdString(newline == std::string::npos ? prompt : prompt.substr(newline + 1)).replace("&&", "&");
  for (QAction* a : frame.findChildren<QAction*>())
    if (a->data().isValid() && a->data().toInt() == id) {
      a->setStatusTip(status);
      a->setToolTip(tip);
    }
}

// The runner's compiler: the rule language's compiler over the engine that holds the program.
class CRuleFileCompiler : public CRtDrcCompiler {
 public:
  void ResetSymbols(const std::vector<std::string>& layer_names) override { engine_.ResetSymbols(layer_names); }
  void ResetLineNumber() override { parser_.ResetLineNumber(); }
  int Compile(const std::string& path, const std::function<void(const std::string&)>& message) override {
    sink_ = message;
    const int ok = parser_.ParseRtDrcRuleFile(path);
    sink_ = nullptr;
    return ok;
  }
  int32_t Halo() const override { return engine_.Halo(); }
  bool ReadsLayer(int layer) const override { return engine_.ReadsLayer(layer); }
  std::vector<RtDrcError> CheckJob(std::vector<CRtDrcShape>& shapes, std::vector<std::string>* names) override {
    engine_.BuildLayers(shapes, names);
    engine_.Run();
    return engine_.TakeErrors();
  }
  std::vector<RtDrcError> MergeResult(std::vector<RtDrcError> previous, const std::vector<std::string>& ids,
                                      const std::vector<std::string>& names, std::vector<RtDrcError> fresh) override {
    return MergePreviousErrors(std::move(previous), ids, names, std::move(fresh));
  }

 private:
  CRtDrcEngine engine_;
  std::function<void(const std::string&)> sink_;
  CRtDrcRuleParser parser_{engine_, [this](const std::string& line) {
                             if (sink_) sink_(line);
                           }};
};

}  // namespace

CVerificationFrontEnd::CVerificationFrontEnd(CMainFrame& frame)
    : frame_(frame), runs_(std::make_unique<CVerifierRuns>(&frame)) {
  if (CCommandInterpreter* interpreter = frame.GetInterpreter()) {
    InstallVerificationCommands(*interpreter, runs_.get());
    InstallCrossSectionCommand(*interpreter);
  }
  InstallVerificationMarks();
  InstallVerificationErrorsDialog();
  InstallNetMarks();
  SetRtDrcCompilerFactory([] { return std::make_unique<CRuleFileCompiler>(); });
  CMainFrame* f = &frame;
  for (const Item& item : kItems) {
    const std::string word = item.word;
    const int needs = item.needs;
    frame.Commands().Add(
        item.id, [f, word] { f->RunWord(word); },
        [f, needs] {
          CCellDoc* doc = ActiveDoc(*f);
          if (!doc) return false;
          if (needs == 0) return doc->IsModified() == 0;
          if (needs == 2) return doc->GetErrorList() && !doc->GetErrorList()->Empty();
          return true;
        });
    SetPrompt(frame, item.id, item.prompt);
  }
  frame.Commands().Add(
      1171,
      [f] {
        CCellDoc* doc = ActiveDoc(*f);
        if (!doc || !doc->GetErrorList()) return;
        doc->SetShowErrorMessages(!doc->GetShowErrorMessages());
        if (CDocView* view = doc->GetCellView()) {
          view->SetNeedsRedraw(true);
          view->Redraw();
        }
      },
      [f] {
        CCellDoc* doc = ActiveDoc(*f);
        return doc && doc->GetErrorList();
      },
      [f] {
        CCellDoc* doc = ActiveDoc(*f);
        return doc && doc->GetShowErrorMessages() != 0;
      });
  SetPrompt(frame, 1171, "Show/Hide Error Message\nShow Error Message");
  frame.Commands().Add(
      1295, [f] { f->RunWord("CrossSectionViewer"); }, [f] { return ActiveDoc(*f) != nullptr; });
}

CVerificationFrontEnd::~CVerificationFrontEnd() {
  // The frame may be gone already: only what this object set is undone.
  DestroyNetDialogs();
  CurrentShowErrorsHandler() = nullptr;
  ClearVerifierStarter(runs_.get());
}

std::unique_ptr<CVerificationFrontEnd> InstallVerification(CMainFrame& frame) {
  return std::make_unique<CVerificationFrontEnd>(frame);
}
