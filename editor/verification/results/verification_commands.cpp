/*
 * Connects typed command words to runs of the external checkers and to actions on the errors they
 * leave behind. A start word goes from its handler through StartVerifierRun, which tests the
 * document and builds the argument list, to the starter kept in one shared slot. The error words
 * do not use that slot: they find a document and call one of its methods. Handlers look up the
 * document and the starter anew at each call.
 */
#include "editor/verification/results/verification_commands.h"

#include "editor/commands/command.h"
#include "editor/commands/command_host.h"
#include "editor/commands/command_interpreter.h"
#include "editor/database/cell.h"
#include "editor/database/project.h"
#include "editor/document/cell_doc.h"
#include "editor/verification/results/error_filter.h"
#include "platform/base/log.h"

// The 0 for an unknown value doubles as the validity test in StartVerifierRun, so a new run needs
// a case here before it can start.
int RunResultKind(int run) {
  switch (run) {
    case kRunDrc: return 1;
    case kRunExtract:
    case kRunExtractShape: return 2;
    case kRunLvs: return 3;
    default: return 0;
  }
}

const char* RunDisplayName(int run) {
  switch (run) {
    case kRunDrc: return "DRC";
    case kRunExtract: return "Extract & ERC";
    case kRunExtractShape: return "Extract & ERC with Shape";
    case kRunLvs: return "LVS";
    default: return "";
  }
}

VerifierCommand BuildVerifierCommand(int run, const std::string& project_path, const std::string& cell,
                                     bool windowless) {
  VerifierCommand c;
  switch (run) {
    case kRunDrc:
      c.program = "pradexpro";
      c.args = {"-autorun"};
      break;
    case kRunExtract:
    case kRunExtractShape:
      c.program = "brenmopro";
      c.args = {"-autorun"};
      if (run == kRunExtractShape) c.args.push_back("-shape");
      break;
    case kRunLvs:
      c.program = "quillonpro";
      c.args = {"-lvs"};
      break;
    default: return c;
  }
  // The tail is common to all programs and follows their own switches. A windowless
  // kRunExtractShape becomes brenmopro -autorun -shape -p path -s cell -ok.
  c.args.insert(c.args.end(), {"-p", project_path, "-s", cell});
  if (windowless) c.args.push_back("-ok");
  return c;
}

int StartVerifierRun(CCellDoc* doc, const CProject* project, int run, CVerifierStarter* starter, bool windowless) {
  CCell* top = doc ? doc->GetTopCell() : nullptr;
  if (!top || !project || !starter || RunResultKind(run) == 0) return 0;
  const std::string project_path = project->GetFullPath();
  // An empty path or name would leave -p or -s without a usable value, so the run ends here
  // without a message.
  if (project_path.empty() || top->GetName().empty()) return 0;
  // The checker reads the saved cell: what is only in the editor would not be checked.
  if (doc->IsModified()) {
    platform::LogMessage(platform::kLogError, "ERROR>  You must save cell to run %s.\r\n", RunDisplayName(run));
    return 0;
  }
  if (!doc->GetCellView()) return 0;
  return starter->StartRun(doc, run, BuildVerifierCommand(run, project_path, top->GetName(), windowless));
}

std::unique_ptr<CErrorList> ReadDocumentErrors(CCellDoc* doc, const CProject* project, int choice,
                                               const std::string& pattern, const std::string& xcal_path,
                                               ResultReader* reader, int* filtered) {
  // Set before the first early return, so that the caller reads 0 and not an old count when
  // nothing is loaded.
  if (filtered) *filtered = 0;
  CCell* top = doc ? doc->GetTopCell() : nullptr;
  if (!top || !project || !reader) return nullptr;
  std::unique_ptr<CErrorList> list;
  if (choice == kResultXcal) {
    list = reader->ReadTextErrorFile(xcal_path);
    if (!list)
      platform::LogMessage(platform::kLogError, "Error> Failed to parse the error file '%s'\r\n", xcal_path.c_str());
  } else {
    // These results are looked up in the top cell's folder, while XCAL takes the path it is given.
    // Only the XCAL branch logs a failure here; a null list from either ends below.
    list = reader->ReadBinResult(choice, top->GetFolderPath(), pattern.c_str());
  }
  if (!list) return nullptr;
  const int n = ApplyFilterFile(ErrorFilterFilePath(project), choice, list.get());
  if (filtered) *filtered = n;
  return list;
}

CCellDoc* FindDocumentOfCell(const std::string& cell) {
  CCommandHost* host = CommandHost();
  CCommandView* active = host && host->HasMainWindow() ? host->GetActiveView() : nullptr;
  CCellDoc* first = active ? active->GetDocument() : nullptr;
  // Top cells of several open documents can share a name: the active document wins, then the first
  // match in Documents() order.
  if (first && first->GetTopCell() && first->GetTopCell()->GetName() == cell) return first;
  for (CCellDoc* doc : CCellDoc::Documents())
    if (doc != first && doc->GetTopCell() && doc->GetTopCell()->GetName() == cell) return doc;
  platform::LogMessage(platform::kLogError, "ERROR>  '%s' is not opened, \r\n", cell.c_str());
  return nullptr;
}

namespace {

using I = CCommandInterpreter;

// The active window's document without any message, or null.
CCellDoc* ActiveDocumentQuiet() {
  CCommandHost* host = CommandHost();
  CCommandView* view = host && host->HasMainWindow() ? host->GetActiveView() : nullptr;
  return view ? view->GetDocument() : nullptr;
}

// Returns a reference so that callers can assign as well as read. The handlers read the slot when
// a word runs, so clearing it takes effect at once on words already installed.
CVerifierStarter*& StarterSlot() {
  static CVerifierStarter* starter = nullptr;
  return starter;
}

bool Windowless() {
  // The windowless form of the batch programs: no display to open their windows on.
  const char* display = std::getenv("DISPLAY");
  const char* wayland = std::getenv("WAYLAND_DISPLAY");
  const char* platform = std::getenv("QT_QPA_PLATFORM");
  // Decides before the display variables are looked at: "offscreen" counts as windowless even with
  // DISPLAY set. Below, a variable holding an empty string counts as unset.
  if (platform && (std::string_view(platform) == "offscreen" || std::string_view(platform) == "minimal")) return true;
  return !(display && *display) && !(wayland && *wayland);
}

}  // namespace

void ClearVerifierStarter(const CVerifierStarter* starter) {
  // The comparison keeps a starter that is going away from removing another one installed after
  // it.
  if (StarterSlot() == starter) StarterSlot() = nullptr;
}

void InstallVerificationCommands(CCommandInterpreter& interpreter, CVerifierStarter* starter) {
  StarterSlot() = starter;
  const auto set = [&](const char* word, I::Handler h) {
    // A word the interpreter does not resolve is skipped silently, and the remaining words are
    // still installed.
    const int code = interpreter.Resolve(word);
    if (code >= 0) interpreter.SetHandler(code, std::move(h));
  };
  const auto run = [](int which) {
    return [which](I&, int, CCommand&) {
      CCommandHost* host = CommandHost();
      return StartVerifierRun(ActiveDocumentQuiet(), host ? host->GetProject() : nullptr, which, StarterSlot(),
                              Windowless());
    };
  };
  set("drc", run(kRunDrc));
  set("extract", run(kRunExtract));
  set("extractshape", run(kRunExtractShape));
  set("lvs", run(kRunLvs));
  const auto show = [](int mode, bool by_cell) {
    return [mode, by_cell](I&, int, CCommand& c) {
      CCellDoc* doc = nullptr;
      // A cell name selects among the open documents; without an argument the active document is
      // used. An argument that is present but empty returns 0 and does not fall back to the active
      // one.
      if (by_cell && c.GetArgCount() > 0) {
        if (c.GetArg(0).empty()) return 0;
        doc = FindDocumentOfCell(c.GetArg(0));
      } else {
        doc = ActiveDocumentQuiet();
      }
      return doc ? doc->ShowVerificationErrors(mode) : 0;
    };
  };
  set("loadresult", show(0, false));
  set("loadresdrc", show(1, true));
  set("loadreserc", show(2, true));
  set("loadreslvs", show(3, true));
  set("loadresxcal", show(4, false));
  const auto step = [](int (CCellDoc::*op)()) {
    return [op](I&, int, CCommand&) {
      CCellDoc* doc = ActiveDocumentQuiet();
      return doc ? (doc->*op)() : 0;
    };
  };
  set("nexterror", step(&CCellDoc::NextError));
  set("previouserror", step(&CCellDoc::PreviousError));
  set("showallerror", step(&CCellDoc::ShowAllErrors));
  set("hideerror", step(&CCellDoc::HideErrors));
}
