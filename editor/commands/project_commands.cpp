// The project group: making, opening, saving and closing the project, its read-only switch, binding,
// unbinding and merging reference libraries, import and export through the converter, opening the cell
// of a selected instance and the backup. A form given without its values asks its dialog: the dialog's
// values complete the typed line (echoed, then run as typed), or, where a typed line cannot carry them
// (a layer filter, chosen cells, the converter's flags), the record goes into the calls the typed form
// makes; Make Hierarchy File and the two batch forms are done by their dialogs. Forms that need a dialog
// not built yet print their "... Fail" text and return 0. None of these commands writes a journal line.

#include <unistd.h>

#include <string>
#include <vector>
#include <utility>

#include "editor/commands/command.h"
#include "editor/commands/command_host.h"
#include "editor/commands/command_interpreter.h"
#include "editor/commands/document_commands.h"
#include "editor/commands/project_dialog_values.h"
#include "editor/database/cell.h"
#include "editor/database/instance.h"
#include "editor/database/project.h"
#include "editor/document/cell_doc.h"
#include "editor/document/cell_operation.h"
#include "platform/base/atomic_write.h"
#include "platform/base/clock.h"
#include "platform/base/files.h"
#include "platform/base/install.h"
#include "platform/base/log.h"
#include "platform/base/paths.h"
#include "platform/base/profile.h"
#include "platform/base/prompts.h"
#include "platform/base/text.h"

using CI = CCommandInterpreter;

namespace {

// The highest library number the commands accept. Typed numbers are held in 64 bits and compared
// with this limit before they are narrowed, since a plain cast to 32 bits could turn 4294967297
// into library 1.
constexpr int32_t kLastLibraryNumber = 32767;

void Error(const char* text) { platform::LogText(platform::kLogError, text); }

// The dialog form: true when the dialog completed the command; otherwise false with *result the row's
// answer (1 after Cancel or when the dialog did the work itself, 0 when it is missing).
bool FromDialog(CCommand& c, const char* caption, std::vector<std::string> preset, int* result,
                std::any* extra = nullptr) {
  const DialogAnswer answer = CompleteWithDialog(c, caption, std::move(preset), extra);
  // On success *result is left alone and the caller goes on with the completed line; it is set
  // only when the caller has to return it.
  if (answer == kDialogOk) return true;
  *result = answer == kDialogMissing ? 0 : 1;
  return false;
}

// A dialog that does the work itself: 1 when it did or was cancelled, 0 when it is missing.
int DialogDoes(const char* word, const char* caption) {
  CDialogValues values;
  // The values the dialog fills in are dropped here, as nothing is left to run after it.
  return OpenCommandDialog(word, caption, &values) == kDialogMissing ? 0 : 1;
}

CProject* Project() {
  CCommandHost* host = CommandHost();
  return host ? host->GetProject() : nullptr;
}

// The open, writable project; null silently without one, with the read-only message on a read-only one.
CProject* WritableProject() {
  CProject* project = Project();
  // Both refusals come back as null, so a caller just returns 0 and adds no message of its own.
  if (project && project->IsReadOnly()) {
    Error("ERROR>  Project has read-only attribute.\r\n");
    return nullptr;
  }
  return project;
}

// Runs a command through the interpreter without echo.
int RunInner(const std::string& word, const std::vector<std::string>& args = {}) {
  CCommandHost* host = CommandHost();
  CCommandInterpreter* interpreter = host ? host->GetInterpreter() : nullptr;
  // Without a host or interpreter the answer is 0, the same as a failed command, so callers that
  // test the result stop in both cases.
  return interpreter ? interpreter->RunCommand(word, args) : 0;
}

std::string AbsolutePath(const std::string& path) {
  if (platform::IsAbsolutePath(path)) return path;
  char cwd[4096];
  // A relative path is taken from the process's working directory. If that cannot be read, for
  // instance because it does not fit the buffer, the path is returned as it was given.
  return getcwd(cwd, sizeof cwd) ? platform::MakeAbsolutePath(cwd, path) : path;
}

// The mark of a temporary technology change blocks technology writes; a project (re)opened clears it.
void ClearTempTechChange() {
  platform::CProfile(platform::ProfileRoot::kCurrentUser, platform::kEditorProfileKey)
      .WriteInt("TempTechChange", "ChangeEnable", 0);
}

// A library number as typed: false when it does not fit 64 bits.
bool ReadNumber(const std::string& text, int64_t* value) {
  auto number = platform::ParseInt(text);
  // On failure *value keeps its old content, so callers test the return value before they use the
  // number.
  if (!number) return false;
  *value = *number;
  return true;
}

// Cell windows from the active one on.
std::vector<CCellDoc*> WindowsFromActive() {
  // The list is a separate vector, so CloseProjectCommand can close windows while it walks it.
  // Without a main window or an active document it simply holds the documents in their own order.
  std::vector<CCellDoc*> docs;
  CCommandHost* host = CommandHost();
  CCommandView* view = host && host->HasMainWindow() ? host->GetActiveView() : nullptr;
  CCellDoc* active = view ? view->GetDocument() : nullptr;
  if (active) docs.push_back(active);
  for (CCellDoc* doc : CCellDoc::Documents())
    if (doc != active) docs.push_back(doc);
  return docs;
}

// ---------------------------------------------------------------- new, open, save, close

int OpenProjectCommand(CCommand& c) {
  CCommandHost* host = CommandHost();
  if (!host) return 0;
  std::string path;
  // A typed path and one chosen in the file dialog go through the same checks below. Leaving the
  // file dialog without a choice returns 0, unlike the command dialogs, where Cancel usually gives
  // 1.
  if (c.GetArgCount() > 0) {
    path = c.GetArg(0);
  } else {
    platform::FileDialogRequest request;
    request.title = "Open Project";
    request.filter = "Project Files (*.prj)|*.prj||";
    request.default_extension = "prj";
    request.must_exist = true;
    auto chosen = platform::Prompts().ChooseFile(request, nullptr);
    if (!chosen || chosen->empty()) return 0;
    path = *chosen;
  }
  path = AbsolutePath(path);
  // The file is looked for before the open project is touched, so a mistyped path does not cost
  // the user the project in hand.
  if (platform::GetPathKind(path) == platform::PathKind::kMissing) {
    platform::LogMessage(platform::kLogError, "ERROR>  Project File - '%s' does not exist.\r\n", path.c_str());
    return 0;
  }
  if (CProject* open = host->GetProject()) {
    // Asking for the project that is already open counts as success and reloads nothing, which
    // leaves its unsaved edits alone. Both sides are made absolute first, so a relative path typed
    // for the same file matches too.
    if (AbsolutePath(open->GetFullPath()) == path) return 1;
    // A cancelled close keeps the open project (and its edits).
    if (!RunInner("CloseProject")) return 0;
  }
  // The earlier project is closed by now. After a failed open, CloseProject clears away a project
  // the host may still hold; with none there it returns 0 and does nothing.
  if (!host->OpenProjectFile(path)) {
    RunInner("CloseProject");
    return 0;
  }
  ClearTempTechChange();
  return 1;
}

// Collects a path and a technology file, closes the current project, writes a minimal project file
// with its options file and then opens the result through OpenProject. Both files have to be
// written before that last step, since it refuses a missing path.
int NewProjectCommand(CCommand& c) {
  CCommandHost* host = CommandHost();
  if (!host) return 0;
  // The dialog forms and the wrong counts are answered before the open project is closed for nothing.
  if (c.GetArgCount() > 2) {
    Error("ERROR>  Invalid Command\nUsage>  NewProject {name:project} {name:tech_file}\r\n");
    return 0;
  }
  if (c.GetArgCount() < 2) {
    int result = 0;
    // One argument is the path the dialog opens with.
    if (!FromDialog(c, "New Project", c.Args(), &result)) return result;
    // The dialog has to leave exactly two arguments, as GetArg(0) and GetArg(1) are both read
    // below.
    if (c.GetArgCount() != 2) return 0;
  }
  if (host->GetProject()) {
    // Declining here counts as a cancelled command and returns 1, while a close that is broken off
    // at a modified cell returns 0.
    if (platform::ShowMessageBox("Project must be closed.", "", platform::MessageIcon::kNone,
                                 platform::MessageButtons::kOkCancel) != platform::IDOK)
      return 1;
    if (!RunInner("CloseProject")) return 0;
  }
  std::string path = c.GetArg(0);
  const std::string tech = c.GetArg(1);
  if (path.empty() || tech.empty()) return 0;
  // The extension is completed, not doubled: "chip" and "chip." both become "chip.prj", and
  // "chip.PRJ" stays as typed. The length test asks for at least one character before the
  // extension, so a bare ".prj" becomes ".prj.prj".
  if (!(path.size() >= 5 && platform::EqualsNoCase(path.substr(path.size() - 4), ".prj")))
    path += path.back() == '.' ? "prj" : ".prj";
  path = AbsolutePath(path);
  if (platform::GetPathKind(path) != platform::PathKind::kMissing) {
    Error("ERROR>  Can't overwrite existing project.\r\n");
    return 0;
  }
  std::string error;
  // The technology name is written as typed, not made absolute. A bare name therefore stays bare
  // in the file, and ExportLayoutArgs looks for such names in the project folder.
  if (!platform::FolderExists(platform::PathFolderOrDot(path)) ||
      !platform::AtomicWriteFile(path, "[CHIP]\nTECH_FILE\t" + tech + "\n[COMMON]\n", &error)) {
    Error("ERROR>  Can't make project file.\r\n");
    return 0;
  }
  static const char kOptions[] =
      "#\n#Vantrix Station Layout Editor Project Configuration\n#\nSGscale 0.1 0.1\nSGrid 1 5\nSSnapEnable ON\n"
      "SSnapDistance 0\nSSnapIncludeRuler OFF\nSGravityMode WC\nVDtype OFF\nSDtype OFF\n"
      "VKind ON BD CB EB PB PC TX TO SE\nVKind OFF SO PR\nSKind ON BD CB EB PB PC TX TO SE\nSKind OFF SO PR\n"
      "SCirclesize 50\n";
  // The options file takes the project's path with the extension replaced, so "chip.prj" gets
  // "chip.ini" beside it.
  if (!platform::AtomicWriteFile(platform::ReplaceExtension(path, ".ini"), kOptions, &error)) {
    Error("ERROR>  Can't make configuration file(ini).\r\n");
    return 0;
  }
  // Opening goes through the command, so a new project gets the same steps as any other, including
  // the reset of the temporary technology mark.
  return RunInner("OpenProject", {path});
}

// Closes the windows with modified cells first, and only when all of them agreed lets the project
// go. A refusal returns 0 with the project still open, though windows closed earlier in the loop
// stay closed.
int CloseProjectCommand() {
  CCommandHost* host = CommandHost();
  CProject* project = host ? host->GetProject() : nullptr;
  if (!project) return 0;
  CDocFrame* frame = DocFrame();
  for (CCellDoc* doc : WindowsFromActive()) {
    // Only modified cells need a decision from the user; other windows are passed over here and
    // left to the release of the project.
    if (!doc->GetEditCell() || !doc->GetEditCell()->IsModified()) continue;
    if (frame) frame->CloseFlags().several = 1;
    if (!doc->CloseCell()) {
      // The flags are put back on this way out as well as at the end, so that what was set for
      // this run does not reach a later close of a single window.
      if (frame) frame->CloseFlags() = CCloseFlags{};
      return 0;
    }
  }
  platform::LogText(platform::kLogNormal, ">  Closing current project...\r\n");
  // The cache is written while the project still exists; after ReleaseProject the pointer must not
  // be used.
  project->WriteHierarchyCache();
  host->ReleaseProject();
  if (frame) frame->CloseFlags() = CCloseFlags{};
  return 1;
}

// ---------------------------------------------------------------- libraries

int BindLibraryCommand(CCommand& c) {
  CProject* project = WritableProject();
  if (!project) return 0;
  int result = 0;
  // Only a bare command asks the dialog. The line it completes then meets the same checks as a
  // typed one, so the dialog's values need no separate validation.
  if (c.GetArgCount() == 0 && !FromDialog(c, "Bind Library", {}, &result)) return result;
  int64_t number = 0;
  // The count is tested first so that GetArg(0) is read only when it exists. ReadNumber then
  // refuses digits that pass as an integer but do not fit 64 bits.
  if (c.GetArgCount() != 2 || !CI::IsIntegerText(c.GetArg(0)) || !ReadNumber(c.GetArg(0), &number)) {
    Error("ERROR>  Invalid Command\nUsage>  BindLibrary {pnumber name:project}\r\n");
    return 0;
  }
  // Numbers from 1 to 32767 pass. The two bounds have to be tested before the cast in the last
  // line, which relies on the value fitting 32 bits.
  if (number <= 0) {
    platform::ShowMessageBox("Library # must be larger than 0.");
    return 0;
  }
  if (number > kLastLibraryNumber) {
    platform::ShowMessageBox(platform::StrFormat("Library # must be smaller than %d.", kLastLibraryNumber));
    return 0;
  }
  return project->BindLibrary(int32_t(number), c.GetArg(1)) ? 1 : 0;
}

// The noted values joined by ", ", and the message of one or of several.
void SayNoted(const std::vector<std::string>& noted, const char* one, const char* several) {
  if (noted.empty()) return;
  std::string joined;
  for (const std::string& n : noted) joined += (joined.empty() ? "" : ", ") + n;
  // One value picks the first text and more pick the second, so 3 and 7 are reported together as
  // "3, 7". Each text must hold exactly one %s, because the joined string is the only argument
  // passed.
  platform::LogMessage(platform::kLogError, noted.size() == 1 ? one : several, joined.c_str());
}

// The library selected in the project pane, or null.
CProject* SelectedLibrary(CProject* project) {
  // The host is used without a test because the caller's project came from it. A number of 0 or
  // below means no library is selected and is not looked up.
  const int32_t number = CommandHost()->GetSelectedLibrary();
  return number > 0 ? project->FindLibraryByNumber(number) : nullptr;
}

// One argument goes straight to the project as a number or a name, several are sorted and unbound
// one at a time, and none means the library selected in the pane or, without a selection, the
// dialog's choice.
int UnbindLibraryCommand(CCommand& c) {
  CProject* project = WritableProject();
  if (!project) return 0;
  if (project->Libraries().GetSize() == 0) {
    platform::LogText(platform::kLogWarning, "ERROR>  There is no library to unbind.\r\n");
    return 0;
  }
  const int n = c.GetArgCount();
  if (n == 1) {
    const std::string& arg = c.GetArg(0);
    int64_t number = 0;
    // Out-of-range numbers are pinned just outside the valid range instead of being cast: -5
    // becomes -1 and 70000 becomes 32768, neither of which BindLibraryCommand would assign. Digits
    // too long for 64 bits fail ReadNumber and are tried as a name.
    if (CI::IsIntegerText(arg) && ReadNumber(arg, &number))
      return project->UnbindLibrary(number < 0 ? -1 : number > kLastLibraryNumber ? kLastLibraryNumber + 1
                                                                                    : int32_t(number))
                 ? 1
                 : 0;
    return project->UnbindLibraryByName(arg) ? 1 : 0;
  }
  if (n >= 2) {
    // Arguments that cannot be used are gathered by reason, so each reason gives one message after
    // the loop and the remaining libraries are still unbound.
    std::vector<std::string> as_project, invalid, numbers_missing, paths_missing;
    for (const std::string& arg : c.Args()) {
      CProject* library = nullptr;
      int64_t number = 0;
      if (CI::IsIntegerText(arg) && ReadNumber(arg, &number)) {
        if (number == 0) {
          as_project.push_back(arg);
          continue;
        }
        if (number < 0) {
          invalid.push_back(arg);
          continue;
        }
        // The limit is tested before the cast, so a number too large for 32 bits is noted as not
        // found and cannot reach some other library.
        library = number <= kLastLibraryNumber ? project->FindLibraryByNumber(int32_t(number)) : nullptr;
        if (!library) numbers_missing.push_back(arg);
      } else {
        library = project->FindLibraryByPath(arg);
        // The lookup by path can also yield the project itself, which is no library to unbind, so
        // it is noted as not found.
        if (!library || library == project) {
          paths_missing.push_back("'" + arg + "'");
          library = nullptr;
        }
      }
      // This runs the one-argument form with the library's number. Each argument is looked up
      // after the earlier ones were handled, so a library named twice is noted as not found the
      // second time, once its first unbind has succeeded.
      if (library) RunInner("unbindlibrary", {std::to_string(library->GetLibraryNumber())});
    }
    SayNoted(as_project, "ERROR>  Library number %s is Project.\r\n", "ERROR>  Library number %s is Project.\r\n");
    SayNoted(invalid, "ERROR>  Library number %s is invalid.\r\n", "ERROR>  Library number '%s' are invalid.\r\n");
    SayNoted(numbers_missing, "ERROR>  Library number %s is not found.\r\n",
             "ERROR>  Library number '%s' are not found.\r\n");
    SayNoted(paths_missing, "ERROR>  Library %s is not found.\r\n", "ERROR>  Library '%s' are not found.\r\n");
    // The answer is 1 even when some arguments were only noted; the messages alone tell which ones
    // were left.
    return 1;
  }
  if (CProject* library = SelectedLibrary(project)) {
    if (platform::ShowMessageBox(platform::StrFormat("Library '%d' will be unbinded.\n\nDo you want to unbind?",
                                                     library->GetLibraryNumber()),
                                 "", platform::MessageIcon::kQuestion,
                                 platform::MessageButtons::kYesNo) != platform::IDYES)
      return 0;
    return project->UnbindLibraryByName(library->GetFullPath()) ? 1 : 0;
  }
  int result = 0;
  if (!FromDialog(c, "Unbind Library", {}, &result)) return 0;  // a cancelled choice fails
  // The completed line has at least one argument, so the second call takes one of the typed
  // branches and cannot come back to the dialog.
  return c.GetArgCount() > 0 ? UnbindLibraryCommand(c) : 0;
}

// The checks MergeLibrary and MergeLibraryWithSelectedCells share.
CProject* MergeableProject() {
  CProject* project = WritableProject();
  if (project && project->Libraries().GetSize() == 0) {
    platform::LogText(platform::kLogWarning, "ERROR>  There is no library to merge.\r\n");
    return nullptr;
  }
  return project;
}

// The number comes from the argument, from the library selected in the pane after a confirmation,
// or from the dialog. Only the dialog can add a layer filter; the other two pass null for it.
int MergeLibraryCommand(CCommand& c) {
  CProject* project = MergeableProject();
  if (!project) return 0;
  if (c.GetArgCount() == 0) {
    if (CProject* library = SelectedLibrary(project)) {
      if (platform::ShowMessageBox(platform::StrFormat("Library '%d' will be merged.\n\nDo you want to merge?",
                                                       library->GetLibraryNumber()),
                                   "", platform::MessageIcon::kQuestion,
                                   platform::MessageButtons::kYesNo) != platform::IDYES)
        return 0;
      return project->MergeLibrary(library->GetLibraryNumber(), nullptr) ? 1 : 0;
    }
    std::any extra;
    int result = 0;
    if (!FromDialog(c, "Merge Library", {}, &result, &extra)) return 0;  // a cancelled choice fails
    // Without a record (a script's answer) the number goes down the typed path.
    const auto* chosen = std::any_cast<MergeDialogValues>(&extra);
    // The pointer form of any_cast gives null for an empty or different content instead of
    // throwing. The repeated call then has an argument and so skips this block.
    if (!chosen) return c.GetArgCount() > 0 ? MergeLibraryCommand(c) : 0;
    // The record and its filter live inside extra, so extra has to outlast this call.
    return project->MergeLibrary(chosen->number, chosen->filter.get()) ? 1 : 0;
  }
  int64_t number = 0;
  if (c.GetArgCount() != 1 || !CI::IsIntegerText(c.GetArg(0)) || !ReadNumber(c.GetArg(0), &number)) {
    Error("ERROR>  Invalid Command\nUsage>  MergeLibrary {pnumber}\r\n");
    return 0;
  }
  // The number is pinned as in UnbindLibraryCommand, so -5 is passed as -1 and 70000 as 32768.
  const int32_t checked = number < 0 ? -1 : number > kLastLibraryNumber ? kLastLibraryNumber + 1 : int32_t(number);
  return project->MergeLibrary(checked, nullptr) ? 1 : 0;
}

int MergeLibraryWithSelectedCellsCommand(CCommand& c) {
  CCommandHost* host = CommandHost();
  // The project and its libraries are checked before the dialog opens, so the user does not choose
  // cells for a merge that cannot start. The interpreter is required because the save before the
  // merge runs through it.
  if (!host || !host->GetInterpreter() || !MergeableProject()) return 0;
  if (c.GetArgCount() > 1 || (c.GetArgCount() == 1 && !CI::IsIntegerText(c.GetArg(0)))) {
    Error("ERROR>  Invalid Command\nUsage>  MergeLibrarywithSelectedCells {pnumber}\r\n");
    return 0;
  }
  // Both forms choose the cells in the dialog: of the given library, or of one chosen in it.
  std::any extra;
  int result = 0;
  if (!FromDialog(c, "Merge Library with Selected Cells", c.Args(), &result, &extra)) return 0;  // a cancelled choice fails
  // This stands outside the block below because chosen may point at it until the merge call at the
  // end.
  MergeDialogValues typed;
  const auto* chosen = std::any_cast<MergeDialogValues>(&extra);
  CProject* project = Project();
  if (!chosen) {
    // A script's answer: the number, then the names of the library's cells.
    int64_t number = 0;
    if (c.GetArgCount() == 0 || !CI::IsIntegerText(c.GetArg(0)) || !ReadNumber(c.GetArg(0), &number)) return 0;
    typed.number = number < 0 ? -1 : number > kLastLibraryNumber ? kLastLibraryNumber + 1 : int32_t(number);
    CProject* library = typed.number > 0 ? project->FindLibraryByNumber(typed.number) : nullptr;
    // Names start at index 1, after the number. A name the library does not have is skipped, and
    // with no such library the list stays empty and the merge is asked with the number alone.
    for (size_t i = 1; library && i < c.Args().size(); ++i)
      if (CCell* cell = library->FindCell(c.Args()[i], kFindPlain)) typed.cells.push_back(cell);
    chosen = &typed;
  }
  // The cells go from their files: what is open is saved first.
  RunInner("saveall");
  return project->MergeLibraryCells(chosen->number, chosen->cells, chosen->filter.get()) ? 1 : 0;
}

// ---------------------------------------------------------------- import and export

bool FormatWord(std::string word, std::string* upper) {
  *upper = platform::ToUpperAscii(word);
  // The upper-case word is stored even when the format is refused, so callers use it only after a
  // true answer; "gds" gives "GDS" and true.
  return *upper == "GDS" || *upper == "CIF" || *upper == "DXF";
}

// Both forms end in ImportLayout. The dialog's record carries switches the typed line has no place
// for, so its files are checked here separately, with the same messages.
int ImportCommand(CCommand& c) {
  static const char kUsage[] =
      "ERROR>  Invalid Command\nUsage>  Import {name:import_file name:tech_file name:project {GDS|CIF|DXF}}\r\n";
  if (c.GetArgCount() == 0) {
    std::any extra;
    int result = 0;
    if (!FromDialog(c, "Import", {}, &result, &extra)) return result;
    const auto* v = std::any_cast<ImportDialogValues>(&extra);
    // Without a record the completed line runs as if typed and has to hold all four arguments, or
    // it gets the usage text.
    if (!v) return c.GetArgCount() > 0 ? ImportCommand(c) : 0;
    if (!platform::FileExists(v->input)) {
      Error("ERROR>  Invalid import file.\r\n");
      return 0;
    }
    // An import without a technology file waives only this check; the input file must exist either
    // way.
    if (!v->no_tech && !platform::FileExists(v->tech)) {
      Error("ERROR>  Invalid technology file.\r\n");
      return 0;
    }
    return ImportLayout(v->input, v->tech, v->project, v->format, v->run_at_once, v->no_tech);
  }
  if (c.GetArgCount() != 4) {
    Error(kUsage);
    return 0;
  }
  if (!platform::FileExists(c.GetArg(0))) {
    Error("ERROR>  Invalid import file.\r\n");
    return 0;
  }
  if (!platform::FileExists(c.GetArg(1))) {
    Error("ERROR>  Invalid technology file.\r\n");
    return 0;
  }
  std::string format;
  if (!FormatWord(c.GetArg(3), &format)) {
    Error(kUsage);
    return 0;
  }
  // A typed import runs at once and with its technology, so "a.gds t.tf p.prj gds" is started as
  // -autorun -m g2m -g a.gds -t t.tf -p p.prj.
  return ImportLayout(c.GetArg(0), c.GetArg(1), c.GetArg(2), format, 1, 0);
}

// The dialog's record supplies the case and run switches, while the typed form fixes both at 1.
// Closing when done can be asked for only on the typed line.
int ExportCommand(CCommand& c) {
  static const char kUsage[] = "ERROR>  Invalid Command\nUsage>  Export {name:export_file {GDS|CIF|DXF}}\r\n";
  if (c.GetArgCount() == 0) {
    std::any extra;
    int result = 0;
    if (!FromDialog(c, "Export", {}, &result, &extra)) return result;
    const auto* v = std::any_cast<ExportDialogValues>(&extra);
    if (!v) return c.GetArgCount() > 0 ? ExportCommand(c) : 0;
    return ExportLayout(v->output, v->format, v->preserve_case, v->run_at_once, 0);
  }
  std::string format;
  // The count is settled before GetArg(1) is read, so a line with a file but no format gets the
  // usage text.
  if ((c.GetArgCount() != 2 && c.GetArgCount() != 3) || !FormatWord(c.GetArg(1), &format)) {
    Error(kUsage);
    return 0;
  }
  // The third word matters only as AC or AutoClose in either case; any other word is passed over
  // without an error.
  const bool close_when_done = c.GetArgCount() == 3 && (platform::EqualsNoCase(c.GetArg(2), "AC") ||
                                                        platform::EqualsNoCase(c.GetArg(2), "AutoClose"));
  return ExportLayout(c.GetArg(0), format, 1, 1, close_when_done ? 1 : 0);
}

// ---------------------------------------------------------------- instance, backup

int OpenInstanceCommand() {
  CCell* cell = Project() ? ActiveEditCellQuiet() : nullptr;
  // Exactly one object must be selected, and below it must be an instance; anything else returns 0
  // without a message.
  if (!cell || std::as_const(*cell).Selection().GetSize() != 1) return 0;
  const CObj* object = std::as_const(*cell).Selection().GetAt(0);
  if (!object || object->GetKind() != kKindInstance) return 0;
  const std::string name = static_cast<const CInstance*>(object)->GetCellName();
  // RunInner does not echo, so the line is printed here for the user to see which cell is being
  // opened. The result of OpenCell is not passed on: the command answers 1 once it was issued.
  platform::LogMessage(platform::kLogNormal, "Command>  OpenCell %s\r\n", name.c_str());
  RunInner("OpenCell", {name});
  return 1;
}

// Arguments are checked first, then the technology, the project and the cells are saved, and only
// then is the destination chosen and written. The order matters because the backup copies files,
// so edits still in memory would be absent from it.
int BackupProjectCommand(CCommand& c) {
  static const char kUsage[] = "ERROR>  Invalid Command\nUsage>  BackupProject {name:backup_folder "
                               "{bool:technology {bool:verification}}}\r\n";
  if (c.GetArgCount() >= 4) {
    Error(kUsage);
    return 0;
  }
  CCommandHost* host = CommandHost();
  CProject* project = Project();
  if (!project) return 0;
  if (c.GetArgCount() == 0) {
    int result = 0;
    if (!FromDialog(c, "Backup Project", {}, &result)) return result;
    if (c.GetArgCount() == 0) return 0;
  }
  int with_tech = 0, with_verification = 0;
  // The folder must not be empty, and a switch left out keeps its 0, so a bare folder name asks
  // for neither the technology nor the verification files.
  if (c.GetArg(0).empty() || (c.GetArgCount() > 1 && !CI::GetOnOffArg(c, 1, &with_tech)) ||
      (c.GetArgCount() > 2 && !CI::GetOnOffArg(c, 2, &with_verification))) {
    Error(kUsage);
    return 0;
  }
  // Everything the backup copies is saved first, with the user's consent.
  if (host->IsTechnologyModified()) {
    // Declining the question and a failed save both stop the backup, as the copy would otherwise
    // hold an outdated technology file.
    if (platform::ShowMessageBox("Current technology file has been modified.\nDo you want to save the changes before "
                                 "back the project up?\n",
                                 "Technology editor", platform::MessageIcon::kQuestion,
                                 platform::MessageButtons::kYesNo) != platform::IDYES ||
        !host->SaveTechnology())
      return 0;
  }
  // A read-only project is not asked about, since saving it is out of the question.
  if (project->IsChanged() && !project->IsReadOnly()) {
    if (platform::ShowMessageBox(platform::StrFormat("Project '%s' is modified.\nDo you want to save the changes "
                                                     "before back it up?\n",
                                                     project->GetFileName().c_str()),
                                 "Save Project", platform::MessageIcon::kNone,
                                 platform::MessageButtons::kYesNo) != platform::IDYES)
      return 0;
    // The changed mark is cleared only after a successful save, so a failed one still leaves the
    // project marked as modified.
    if (project->SaveProjectFile()) project->SetChanged(0);
  }
  // One answer covers all modified cells, which is why asked outlives the loop's passes. Failures
  // are collected so that the remaining cells still get saved before the backup is given up.
  bool asked = false, failed = false;
  for (CCellDoc* doc : CCellDoc::Documents()) {
    CCell* cell = doc->GetEditCell();
    // Windows without a cell, and cells whose lock could not be had, are left out of the saving.
    if (!cell || cell->LockFailed()) continue;
    if (cell->IsModified() && !asked) {
      asked = true;
      if (platform::ShowMessageBox("Modified cell(s) detected. Would you like to save all?\n", "",
                                   platform::MessageIcon::kQuestion, platform::MessageButtons::kYesNo) != platform::IDYES)
        return 0;
    }
    if (!doc->SaveCell()) failed = true;
  }
  if (failed) {
    Error("ERROR>  Cannot back up the project!\r\n");
    return 0;
  }
  const std::string folder = AbsolutePath(c.GetArg(0));
  if (!platform::FolderExists(folder)) {
    Error("ERROR>  Invalid Path!\r\n");
    return 0;
  }
  // The folder name is the project's base name, "_backup" and the local time down to the second,
  // so backups made at different seconds get folders of their own.
  const std::string destination =
      platform::JoinPath(folder, project->GetBaseName() + "_backup" + platform::FormatLocalTimeNow("%Y%m%d_%H%M%S"));
  if (platform::GetPathKind(platform::JoinPath(destination, project->GetFileName())) != platform::PathKind::kMissing) {
    Error("ERROR>  Can't overwrite existing project.\r\n");
    return 0;
  }
  // This has to be read before Backup runs, because afterwards the folder may exist either way and
  // the cleanup could delete one that was there before.
  const bool existed = platform::GetPathKind(destination) != platform::PathKind::kMissing;
  if (!project->Backup("", destination, 0, with_tech, with_verification)) {
    Error("ERROR>  Cannot back up the project!\r\n");
    // Only a folder this backup made goes.
    if (!existed) platform::RemoveFolderTree(folder, destination);
    return 0;
  }
  platform::ShowMessageBox("Finish!", "", platform::MessageIcon::kInformation);
  return 1;
}

int BatchBindLibraryCommand() {
  // This test comes first because WritableProject says nothing when no project is open, and this
  // command has its own message for that.
  if (!Project()) {
    Error("ERROR>  No working project.\r\n");
    return 0;
  }
  if (!WritableProject()) return 0;
  return DialogDoes("BatchBindLibrary", "Batch Bind Library");
}

}  // namespace

// Builds the converter's switches, or returns an empty list when a needed value is missing or the
// format is unknown; ImportLayout takes the empty list as failure. Without a technology the list
// holds -notech and no -t pair.
std::vector<std::string> ImportLayoutArgs(const std::string& input, const std::string& tech, const std::string& project,
                                          const std::string& format, int run_at_once, int no_tech) {
  std::string upper;
  if (input.empty() || project.empty() || (!no_tech && tech.empty()) || !FormatWord(format, &upper)) return {};
  std::vector<std::string> args;
  // The value has three meanings: 0 adds no switch, 2 adds -ok, and any other value adds -autorun.
  if (run_at_once) args.push_back(run_at_once == 2 ? "-ok" : "-autorun");
  if (no_tech) args.push_back("-notech");
  const char* mode = upper == "GDS" ? "g2m" : upper == "CIF" ? "c2m" : "d2m";
  const char* file_switch = upper == "GDS" ? "-g" : upper == "CIF" ? "-c" : "-d";
  args.insert(args.end(), {"-m", mode, file_switch, input});
  if (!no_tech) args.insert(args.end(), {"-t", tech});
  args.insert(args.end(), {"-p", project});
  return args;
}

// The export counterpart works on the open project and returns an empty list without one. With
// case kept and run at once, a CIF export to o.cif starts with -autorun -case -m m2c -c o.cif,
// followed by the project and technology paths.
std::vector<std::string> ExportLayoutArgs(const std::string& output, const std::string& format, int preserve_case,
                                          int run_at_once, int close_when_done) {
  CProject* project = Project();
  std::string upper;
  if (output.empty() || !project || !FormatWord(format, &upper)) return {};
  std::vector<std::string> args;
  // A DXF export gets no -autorun, even when the caller asks to run at once.
  if (run_at_once && upper != "DXF") args.push_back("-autorun");
  args.push_back(preserve_case ? "-case" : "-nocase");
  if (close_when_done) args.push_back("-ok");
  const char* mode = upper == "GDS" ? "m2g" : upper == "CIF" ? "m2c" : "m2d";
  const char* file_switch = upper == "GDS" ? "-g" : upper == "CIF" ? "-c" : "-d";
  args.insert(args.end(), {"-m", mode, file_switch, output, "-p", project->GetFullPath()});
  // A bare technology name found in the project folder is handed on with that folder.
  std::string tech = project->GetTechFilePath();
  // Both slash styles are tested, so a name with any folder part is passed on as it stands. So is
  // a bare name that is not found in the project folder.
  if (!tech.empty() && !platform::IsAbsolutePath(tech) && tech.find('\\') == std::string::npos &&
      tech.find('/') == std::string::npos &&
      platform::GetPathKind(platform::JoinPath(project->GetFolder(), tech)) != platform::PathKind::kMissing)
    tech = platform::JoinPath(project->GetFolder(), tech);
  args.insert(args.end(), {"-t", tech});
  return args;
}

int ImportLayout(const std::string& input, const std::string& tech, const std::string& project,
                 const std::string& format, int run_at_once, int no_tech) {
  CCommandHost* host = CommandHost();
  const std::vector<std::string> args = ImportLayoutArgs(input, tech, project, format, run_at_once, no_tech);
  // An empty list means the values were refused, and the answer is 0 without a message; the text
  // below is kept for a converter that did not start.
  if (args.empty() || !host) return 0;
  if (!host->StartConverter(args, project)) {
    Error("ERROR>  TolvanePro failed.\r\n");
    return 0;
  }
  return 1;
}

int ExportLayout(const std::string& output, const std::string& format, int preserve_case, int run_at_once,
                 int close_when_done) {
  CCommandHost* host = CommandHost();
  const std::vector<std::string> args = ExportLayoutArgs(output, format, preserve_case, run_at_once, close_when_done);
  if (args.empty() || !host) return 0;
  if (!host->StartConverter(args, std::string())) {
    Error("ERROR>  TolvanePro failed.\r\n");
    return 0;
  }
  return 1;
}

// Maps a command code to its function and returns that function's answer, with the shortest
// commands written out in place.
int RunProjectCommandOn(int code, CCommand& command) {
  switch (code) {
    case 0x100: return NewProjectCommand(command);
    case 0x101: return OpenProjectCommand(command);
    case 0x102: {
      CProject* project = Project();
      return project && project->SaveProjectFile() ? 1 : 0;
    }
    case 0x103: return CloseProjectCommand();
    case 0x104: {
      CProject* project = Project();
      if (!project) return 0;
      // Each call flips the switch, so running the command twice restores the earlier state. It
      // changes only the attribute that WritableProject tests.
      project->SetReadOnly(project->IsReadOnly() ? 0 : 1);
      return 1;
    }
    case 0x105: {
      if (!WritableProject()) return 0;
      // Either no argument or all four are allowed; a partial line gets the usage text and does
      // not open the dialog.
      if (command.GetArgCount() != 0 && command.GetArgCount() != 4) {
        Error("ERROR>  Invalid Command\nUsage>  CellOperations {cell1} {cell2} {output cell} {xor|and|or|minus}\r\n");
        return 0;
      }
      int result = 0;
      // The dialog's answer completes the line with the four texts; Cancel leaves nothing to do.
      if (command.GetArgCount() == 0 && !FromDialog(command, "Cell Operations", {}, &result)) return result;
      // The count is tested again after the dialog because Run reads all four arguments.
      if (command.GetArgCount() != 4) return 0;
      CCellOperation operation;
      return operation.Run(Project(), command.GetArg(0), command.GetArg(1), command.GetArg(2), command.GetArg(3));
    }
    case 0x106: return BindLibraryCommand(command);
    case 0x107: return UnbindLibraryCommand(command);
    case 0x108: return MergeLibraryCommand(command);
    case 0x109: return Project() ? DialogDoes("MakeHierarchyFile", "Make Hierarchy File") : 0;
    case 0x10A: return ImportCommand(command);
    case 0x10B: return ExportCommand(command);
    case 0x10C: return 1;  // the menu's Exit ends the program; the word does not
    case 0x10D: return OpenInstanceCommand();
    case 0x10E: return MergeLibraryWithSelectedCellsCommand(command);
    case 0x10F: return BackupProjectCommand(command);
    case 0x110: return DialogDoes("BatchGDSIIImport", "Batch GDSII Import");
    case 0x111: return BatchBindLibraryCommand();
    // A code without a case also answers 1, the same as success, so a new command that lacks its
    // case here would do nothing and report no failure.
    default: return 1;
  }
}
