// The cell group: new, open, save, save under a new name, close, save all, delete, rename, the read-only
// switch, and the checks of the forms whose dialogs, prints and captures are not built yet (those print
// their "... Fail" text and return 0). The name dialogs complete a typed line, which is echoed and then
// run as typed; Delete Cell's dialog asks its questions itself. None of these commands writes a journal
// line.

#include <any>
#include <optional>
#include <vector>
#include <utility>

#include "editor/commands/command.h"
#include "editor/commands/command_dialogs.h"
#include "editor/commands/command_host.h"
#include "editor/commands/command_interpreter.h"
#include "editor/commands/document_commands.h"
#include "editor/commands/view_output.h"
#include "editor/commands/project_dialog_values.h"
#include "editor/database/cell.h"
#include "editor/database/project.h"
#include "editor/document/cell_doc.h"
#include "platform/base/log.h"
#include "platform/base/prompts.h"
#include "platform/base/text.h"

namespace {

// A missing host counts as no project and gets the same message. A caller that received a project
// can therefore use CommandHost() again without a null check, as SaveCellCommand does.
CProject* OpenProjectOrSay() {
  CCommandHost* host = CommandHost();
  CProject* project = host ? host->GetProject() : nullptr;
  if (!project) platform::LogText(platform::kLogError, "ERROR>  No project is opened.\r\n");
  return project;
}

// The document whose window shows the cell as its top cell, or null.
CCellDoc* WindowOf(const CCell* cell) {
  // Top cells alone are compared, so a cell being edited in place inside another cell's window is
  // not found here.
  for (CCellDoc* doc : CCellDoc::Documents())
    if (doc->GetTopCell() == cell) return doc;
  return nullptr;
}

void Error(const char* text) { platform::LogText(platform::kLogError, text); }
void Fail(const char* word) { platform::LogMessage(platform::kLogError, "ERROR>  %s Fail\r\n", word); }

// The dialog form: true when the dialog completed the command; otherwise false with *result the row's
// answer (1 after Cancel, 0 when the dialog is missing).
bool FromDialog(CCommand& c, const char* caption, std::vector<std::string> preset, int* result,
                std::any* extra = nullptr) {
  // On OK the command's arguments have been replaced by the dialog's, so callers test GetArgCount
  // again afterwards. On the other answers the arguments are as they were and the caller returns
  // *result.
  const DialogAnswer answer = CompleteWithDialog(c, caption, std::move(preset), extra);
  if (answer == kDialogOk) return true;
  *result = answer == kDialogMissing ? 0 : 1;
  return false;
}

// The first argument, or else the cell item selected in the project pane.
std::string NameArgument(const CCommand& c) {
  // A typed argument wins even when it is empty; the pane's selection counts only when nothing was
  // typed.
  if (c.GetArgCount() > 0) return c.GetArg(0);
  CCommandHost* host = CommandHost();
  return host ? host->GetSelectedCellName() : std::string();
}

// The open, writable project; null with the message of what is missing.
CProject* WritableProjectOrSay() {
  CProject* project = OpenProjectOrSay();
  // A null project has already been reported by OpenProjectOrSay, so this test adds a message for
  // the read-only case alone.
  if (project && project->IsReadOnly()) {
    Error("ERROR>  Project has read-only attribute.\r\n");
    return nullptr;
  }
  return project;
}

// Editing in place shows as an edit cell that differs from the window's top cell. Every open
// document is looked at, not just the active one.
bool AnyWindowEditsInPlace() {
  for (CCellDoc* doc : CCellDoc::Documents())
    if (doc->GetEditCell() != doc->GetTopCell()) return true;
  return false;
}

// A cell other cells place but that has no file becomes a real cell taking over their references.
CCell* MakePlaceholderReal(CProject* project, CCell* placeholder) {
  const std::string name = placeholder->GetName();
  // The placeholder leaves the project before NewCell takes the same name, so the two are not
  // registered together. If NewCell fails, the placeholder goes back in.
  if (!project->RemoveCell(placeholder)) return nullptr;
  if (!project->NewCell(name, 0)) {
    project->AddCell(placeholder);
    return nullptr;
  }
  // NewCell's result is used here as success or failure, so the new cell is looked up by name.
  CCell* cell = project->FindCell(name, kFindPlain);
  if (!cell) return nullptr;
  // Whether this is a top cell is known only after the references have moved. It comes off the top
  // list first and goes back if the relinking leaves it without a parent.
  project->RemoveTopCell(cell);
  cell->RelinkReferences(placeholder, 0, 1);
  if (cell->Parents().GetSize() == 0) project->AddTopCell(cell);
  // The old cell may go only now that RelinkReferences has finished with it. The caller's pointer
  // to the placeholder is dead from here on, and the returned cell takes its place.
  delete placeholder;
  return cell;
}

// Opens a window on a cell, or brings forward the one it already has. The failure paths here log
// nothing themselves and just answer 0.
int OpenCellCommand(CCommand& c) {
  CCommandHost* host = CommandHost();
  CProject* project = host ? host->GetProject() : nullptr;
  CDocFrame* frame = DocFrame();
  const std::string name = NameArgument(c);
  if (!project || !frame || name.empty()) return 0;
  CCell* cell = project->FindCell(name, kFindAnyNoCase);
  // Two cases lead into the placeholder branch: the first lookup found a placeholder, or it found
  // nothing and a second lookup asks for placeholders by name. Either way a real cell must replace
  // it before a window can open.
  if (!cell || cell->HasFlags(kCellPlaceholder)) {
    CCell* placeholder = cell ? cell : project->FindCell(name, kFindPlaceholder);
    cell = placeholder ? MakePlaceholderReal(project, placeholder) : nullptr;
  }
  if (!cell || !cell->IsPlainCell()) return 0;
  // The window is searched for only when the cell is flagged open. A flagged cell without a window
  // falls through and gets a new one.
  if (CCellDoc* open = cell->HasFlags(kCellOpen) ? WindowOf(cell) : nullptr) {
    frame->ActivateCellWindow(open);
    return 1;
  }
  CCellDoc* doc = frame->OpenCellWindow(cell);
  if (!doc) return 0;
  // The flags are set after the window exists, so a failed OpenCellWindow leaves the cell
  // unmarked. DeleteCellCommand reads both flags to decide whether a selected cell can be deleted
  // without its dialog.
  cell->SetFlags(kCellOpen);
  if (cell->IsReadOnly()) cell->SetFlags(kCellReadOnly);
  doc->UpdateTitle(cell->IsReadOnly());
  cell->SnapshotChildren();
  cell->AddDependent(cell, 0, nullptr, 0);
  return 1;
}

// Without an argument the active document is saved. With one, the named cell must be the top cell
// of a window, because saving goes through that window's document.
int SaveCellCommand(CCommand& c) {
  if (!OpenProjectOrSay()) return 0;
  if (c.GetArgCount() > 1) {
    platform::LogText(platform::kLogError, "ERROR>  Invalid Command\nUsage>  SaveCell {name:cell}\r\n");
    return 0;
  }
  if (c.GetArgCount() == 0) {
    CCellDoc* doc = GetActiveDocument();
    return doc ? doc->SaveCell() : 0;
  }
  // The host needs no check here, since OpenProjectOrSay above has just found a project through
  // it.
  CCell* cell = CommandHost()->GetProject()->FindCell(c.GetArg(0), kFindPlain);
  if (!cell) {
    platform::LogMessage(platform::kLogError, "ERROR>  '%s' does not exists.\r\n", c.GetArg(0).c_str());
    return 0;
  }
  CCellDoc* doc = WindowOf(cell);
  if (!doc) {
    platform::LogMessage(platform::kLogError, "ERROR>  '%s' is not opened.\r\n", c.GetArg(0).c_str());
    return 0;
  }
  return doc->SaveCell();
}

// Unlike SaveCellCommand, this works on the active document alone; the argument is the new name,
// not the cell to save.
int SaveCellAsCommand(CCommand& c) {
  CProject* project = OpenProjectOrSay();
  if (!project) return 0;
  if (project->IsReadOnly()) {
    platform::LogText(platform::kLogError, "ERROR>  Project has read-only attribute.\r\n");
    return 0;
  }
  CCellDoc* doc = GetActiveDocument();
  // Saving under a new name is refused while a cell is edited in place, because edit cell and top
  // cell must be the same one here.
  if (!doc || doc->GetEditCell() != doc->GetTopCell()) return 0;
  // One argument goes straight to the save, none opens the dialog, and more than one gets the
  // usage text.
  if (c.GetArgCount() != 1) {
    int result = 0;
    if (c.GetArgCount() != 0) {
      platform::LogText(platform::kLogError, "ERROR>  Invalid Command\nUsage>  SaveAsCell {name:cell}\r\n");
      return 0;
    }
    // The dialog starts with the current cell name. Its answer is counted again below, since a
    // dialog could hand back a different number of arguments.
    if (!FromDialog(c, "Save Cell As", {doc->GetEditCell()->GetName()}, &result)) return result;
    if (c.GetArgCount() != 1) return 0;
  }
  return doc->SaveCellAs(c.GetArg(0));
}

// Picks the document first, by cell name or as the active one, then deals with modified cells, and
// closes the window last. Any refusal on the way leaves the window open.
int CloseCellCommand(CCommand& c) {
  CProject* project = OpenProjectOrSay();
  CDocFrame* frame = DocFrame();
  if (!project || !frame) return 0;
  if (c.GetArgCount() > 1) {
    platform::LogText(platform::kLogError, "ERROR>  Invalid Command\nUsage>  CloseCell {name:cell}\r\n");
    return 0;
  }
  CCellDoc* doc = nullptr;
  if (c.GetArgCount() == 1) {
    CCell* cell = project->FindCell(c.GetArg(0), kFindAnyNoCase);
    if (!cell) {
      platform::LogMessage(platform::kLogError, "ERROR>  '%s' does not exist.\r\n", c.GetArg(0).c_str());
      return 0;
    }
    // The lookup above ignores case, while this search compares the cell itself, so a name typed
    // in another case still finds its window.
    doc = WindowOf(cell);
    if (!doc) {
      platform::LogMessage(platform::kLogError, "ERROR>  %s is not opened, \r\n", cell->GetName().c_str());
      return 0;
    }
  } else {
    doc = GetActiveDocument();
    if (!doc) return 0;
  }
  // The cell edited in place is asked about first; then the window's own cell.
  if (doc->GetEditCell() != doc->GetTopCell() && doc->GetEditCell()->IsModified()) {
    // A zero from CloseCell ends the whole command before the window's own cell is considered.
    if (!doc->CloseCell()) return 0;
    doc->SetModifiedMark(0);
    // From here the document edits its top cell again, so the second check below deals with that
    // cell and no longer with the one edited in place.
    doc->SetEditCell(doc->GetTopCell());
  }
  // An unmodified top cell skips CloseCell altogether and its window closes at once.
  if (doc->GetTopCell()->IsModified() && !doc->CloseCell()) return 0;
  frame->CloseCellWindow(doc);
  return 1;
}

int NewCellCommand(CCommand& c) {
  CProject* project = WritableProjectOrSay();
  if (!project) return 0;
  if (c.GetArgCount() > 1) {
    Error("ERROR>  Invalid Command\nUsage>  NewCell {name:cell}\r\n");
    return 0;
  }
  int result = 0;
  // The dialog opens only when no name was typed. Cancel returns 1 through result, so it does not
  // count as a failed command.
  if (c.GetArgCount() == 0 && !FromDialog(c, "New Cell", {}, &result)) return result;
  if (c.GetArgCount() != 1) return 0;
  // Typed names and names from the dialog both pass this check before the project is changed.
  if (!CheckCellName(c.GetArg(0), kCellNameNew)) return 0;
  return project->NewCell(c.GetArg(0), 1) ? 1 : 0;
}

// The caller's text is put inside a single pair of quotes, so a list must bring its own inner
// quotes. Any answer other than Yes counts as no.
bool ConfirmDelete(const std::string& quoted_list, bool several) {
  const std::string text =
      several ? platform::StrFormat("Cells '%s' will be deleted completely.\n\nDo you want to delete?", quoted_list.c_str())
              : platform::StrFormat("Cell '%s' will be deleted completely.\n\nDo you want to delete?", quoted_list.c_str());
  return platform::ShowMessageBox(text, "", platform::MessageIcon::kQuestion, platform::MessageButtons::kYesNo) ==
         platform::IDYES;
}

// One name or several names are confirmed here and deleted. Without a name the pane's selected
// cell is tried first, and the Delete Cell dialog opens when nothing is selected or the selected
// cell is open or read-only.
int DeleteCellCommand(CCommand& c) {
  CProject* project = WritableProjectOrSay();
  if (!project) return 0;
  if (project->Cells().GetSize() == 0) {
    platform::LogText(platform::kLogWarning, "ERROR>  There is no cell to delete.\r\n");
    return 0;
  }
  if (c.GetArgCount() == 1) {
    if (!ConfirmDelete(c.GetArg(0), false)) return 0;
    return project->DeleteCell(c.GetArg(0)) ? 1 : 0;
  }
  if (c.GetArgCount() > 1) {
    // The message quotes the names itself around the whole list: 'a', 'b' reads "Cells 'a', 'b' ...".
    std::string text;
    // For the names a and b this builds a', 'b and leaves the outer quotes to ConfirmDelete.
    for (const std::string& name : c.Args()) text += (text.empty() ? "" : "', '") + name;
    // The comma comes from the separator above and selects the plural wording.
    if (!ConfirmDelete(text, text.find(',') != std::string::npos)) return 0;
    return project->DeleteCells(c.Args(), 1) ? 1 : 0;
  }
  // No argument is left at this point, so NameArgument can only return the pane's selection.
  const std::string selected = NameArgument(c);
  if (!selected.empty()) {
    CCell* cell = project->FindCell(selected, kFindPlain);
    // A selected name that is no plain cell ends the command here, without falling back to the
    // dialog.
    if (!cell) return 0;
    // A cell that is open or read-only is not deleted directly. Control falls through to the
    // dialog instead.
    if (!cell->HasFlags(kCellOpen) && !cell->IsReadOnly() && !cell->HasFlags(kCellReadOnly)) {
      if (!ConfirmDelete(selected, false)) return 0;
      return project->DeleteCell(selected) ? 1 : 0;
    }
  }
  // The dialog asked both questions; nothing is asked again.
  std::any extra;
  int result = 0;
  if (!FromDialog(c, "Delete Cell", {}, &result, &extra)) return result;
  // A script's answer without a record names the cells as arguments.
  const auto* chosen = std::any_cast<DeleteCellDialogValues>(&extra);
  // This is a reference, not a copy: it points into extra or into the command's arguments, and
  // both outlive the DeleteCells call.
  const std::vector<std::string>& names = chosen ? chosen->names : c.Args();
  if (names.empty()) return 0;
  return project->DeleteCells(names, 0) ? 1 : 0;
}

// The typed form needs the old and the new name. Without arguments the selected cell is renamed
// through the dialog.
int RenameCellCommand(CCommand& c) {
  CProject* project = WritableProjectOrSay();
  if (!project) return 0;
  if (c.GetArgCount() == 0) {
    const std::string selected = NameArgument(c);
    CCell* cell = selected.empty() ? nullptr : project->FindCell(selected, kFindPlain);
    // The library and edit-in-place checks run before the dialog, so nobody is asked for a name
    // that would then be refused. They are repeated below for the typed form.
    if (!cell || cell->IsLibraryMember()) return 0;
    if (AnyWindowEditsInPlace()) {
      platform::LogText(platform::kLogWarning, "Warning>  Under Edit In Place cell detected.\r\n");
      return 0;
    }
    int result = 0;
    // The preset holds the old name alone, yet the dialog must hand back two arguments, old name
    // then new, to pass the count check that follows.
    if (!FromDialog(c, "Rename Cell", {cell->GetName()}, &result)) return result;
  }
  if (c.GetArgCount() != 2) {
    Error("ERROR>  Invalid Command\nUsage>  RenameCell {name:cell1 name:cell2}\r\n");
    return 0;
  }
  // Both names are references into the command's arguments, so those must not be changed before
  // RenameCell has run.
  const std::string& old_name = c.GetArg(0);
  const std::string& new_name = c.GetArg(1);
  if (!CheckCellName(new_name, kCellNameRename)) return 0;
  CCell* cell = project->FindCell(old_name, kFindPlain);
  if (!cell) {
    platform::LogMessage(platform::kLogError, "ERROR>  Can't find cell '%s'.\r\n", old_name.c_str());
    return 0;
  }
  if (cell->IsLibraryMember()) {
    Error("ERROR>  Can't rename library cell.\r\n");
    return 0;
  }
  // An in-place edit in any window blocks the rename, even when that window has nothing to do with
  // this cell.
  if (AnyWindowEditsInPlace()) {
    platform::LogText(platform::kLogWarning, "Warning>  Under Edit In Place cell detected.\r\n");
    return 0;
  }
  return project->RenameCell(old_name, new_name) ? 1 : 0;
}

// A switch, not a setter: each run reverses the cell's present state.
int ReadOnlyCellCommand(CCommand& c) {
  CCommandHost* host = CommandHost();
  CProject* project = host ? host->GetProject() : nullptr;
  if (!project) return 0;
  const std::string name = NameArgument(c);
  CCell* cell = name.empty() ? nullptr : project->FindCell(name, kFindPlain);
  if (!cell) {
    // A message appears only for a typed name. With nothing usable selected in the pane the
    // command just answers 0.
    if (c.GetArgCount() > 0)
      platform::LogMessage(platform::kLogError, "ERROR>  Cell name: %s does not exists.\r\n", name.c_str());
    return 0;
  }
  if (cell->LockFailed()) return 0;  // used by another process
  // This is the state to reach, so a writable cell gives 1 and a read-only one gives 0.
  const int read_only = cell->IsReadOnly() ? 0 : 1;
  // The flag and the window titles follow only after SetReadOnly has succeeded, so a refusal
  // leaves them showing the old state.
  if (!cell->SetReadOnly(read_only, 1)) return 0;
  if (read_only)
    cell->SetFlags(kCellReadOnly);
  else
    cell->ClearFlags(kCellReadOnly);
  for (CCellDoc* doc : CCellDoc::Documents())
    if (doc->GetTopCell() == cell) doc->UpdateTitle(read_only);
  return 1;
}

int FindCellCommand(CCommand& c) {
  CCommandHost* host = CommandHost();
  if (!host || !host->GetProject()) {
    Error("There is no opened project. This function is available when a project is opened.\r\n");
    return 0;
  }
  if (!host->IsProjectPaneVisible()) {
    Error("The project bar is not visible. This function is available when the project bar is visible.\r\n");
    return 0;
  }
  // With an argument the command answers 1 at once; no search runs here and no window opens.
  if (c.GetArgCount() > 0) return 1;
  if (host->ShowFindCellWindow()) return 1;
  Fail("FindCell");
  return 0;
}

// Status and SelectStatus: the statistics of the edit cell or of its selection, in the Status dialog.
int StatusCommand(bool selection) {
  CCell* cell = GetActiveEditCell();
  if (!cell) return 0;
  // The constant view is used because the selection is only counted here. The check applies to
  // SelectStatus; Status works with nothing selected.
  if (selection && std::as_const(*cell).Selection().GetSize() == 0) {
    Error("ERROR>  No selected object.\r\n");
    return 0;
  }
  CDialogValues values;
  values.args = {selection ? "SelectedOBJsStatus" : "CellStatus"};
  // The value is stored as a CCell pointer, and std::any gives it back only to code that asks for
  // exactly that type.
  values.extra = cell;
  // These dialogs only show something, so success is kDialogDone. The ones that complete a command
  // answer kDialogOk.
  return OpenCommandDialog(selection ? "SelectStatus" : "Status", selection ? "Select Status" : "Status", &values) ==
                 kDialogDone
             ? 1
             : 0;
}

// The mode of the tool that captures a dragged area (the tools' kModeAreaCapture).
constexpr int kAreaCaptureToolMode = 46;

// Printing and capturing need a main window; without one the result is null and the callers answer
// 0.
CCommandView* OutputView() {
  CCommandHost* host = CommandHost();
  return host && host->HasMainWindow() ? host->GetActiveView() : nullptr;
}

// Print, Print Preview and Print Setup: the active window prints.
int PrintCommand(int kind) {
  CCommandView* view = OutputView();
  return view ? RunViewPrint(*view, kind) : 0;
}

// Create Bitmap: the dialog's choices, then the whole window at once or the area tool for a dragged one.
int CreateBitmapCommand() {
  CCommandView* view = OutputView();
  if (!view) return 0;
  if (!CurrentViewCapture()) {  // outside the editor's window
    // Here the returned text is logged as an error and the command answers 0, whatever the text
    // says.
    platform::LogText(platform::kLogError, RunViewCapture(*view, BitmapCaptureChoices(), 0, Rect{0, 0, 0, 0}));
    return 0;
  }
  CDialogValues values;
  if (OpenCommandDialog("CreateBitmap", "Create Bitmap", &values) != kDialogOk) return 0;
  // The pointer form of any_cast gives null for a missing or different record instead of throwing,
  // and the next line relies on that.
  const auto* choices = std::any_cast<BitmapCaptureChoices>(&values.extra);
  if (!choices) return 0;
  // An area value of 1 means a dragged area. Any other value captures at once, with an empty
  // rectangle passed along.
  if (choices->area != 1) {
    // An empty message means success; any text is the error to log.
    const std::string message = RunViewCapture(*view, *choices, 0, Rect{0, 0, 0, 0});
    if (!message.empty()) platform::LogText(platform::kLogError, message);
    return message.empty() ? 1 : 0;
  }
  CCellDoc* doc = view->GetDocument();
  CDocView* window = doc ? doc->GetCellView() : nullptr;
  CToolInstall record;
  record.mode = kAreaCaptureToolMode;
  // The choices travel as text in a fixed order, six numbers and then the file name. Whoever reads
  // the record depends on that order, so new options must not be slipped in between.
  for (int flag : {choices->background, choices->fill, choices->line_colour, choices->errors, choices->rulers,
                   choices->destination})
    record.options.push_back(platform::StrFormat("%d", flag));
  record.options.push_back(choices->file);
  if (!window || !window->InstallTool(record)) {
    Error("ERROR>  Designated Area Capture Fail\r\n");
    return 0;
  }
  // This 1 says that the tool was installed. The area has still to be dragged.
  return 1;
}

int CellInformationCommand(CCommand& c) {
  CProject* project = OpenProjectOrSay();
  if (!project) return 0;
  if (c.GetArgCount() > 1) {
    Error("ERROR>  Invalid Command\nUsage>  CellInformation {cellname}\r\n");
    return 0;
  }
  const std::string name = NameArgument(c);
  // Case is ignored here, unlike the kFindPlain lookups used for saving, deleting and renaming.
  CCell* cell = name.empty() ? nullptr : project->FindCell(name, kFindAnyNoCase);
  if (!cell) return 0;
  CDialogValues values;
  values.extra = cell;
  return OpenCommandDialog("CellInformation", "Cell Information", &values) == kDialogDone ? 1 : 0;
}

int InstanceListCommand(CCommand& c) {
  if (!GetActiveDocument()) return 0;
  if (c.GetArgCount() > 1) {
    Error("ERROR>  Invalid Command\nUsage>  1.InstanceList\r\n2.InstanceList filepath+filename\r\n");
    return 0;
  }
  std::string path;
  if (c.GetArgCount() == 1) {
    path = c.GetArg(0);
  } else {
    platform::FileDialogRequest request;
    request.save = true;
    request.filter = "TextFile (*.txt)|*.txt|";
    request.default_extension = "txt";
    request.overwrite_prompt = true;
    const std::optional<std::string> chosen = platform::Prompts().ChooseFile(request);
    // Two kinds of empty are kept apart: a choice with an empty name gets the usage text, while no
    // choice at all is Cancel and goes on.
    if (chosen && chosen->empty()) {
      Error("ERROR>  Invalid Command\nUsage>  1.InstanceList\r\n2.InstanceList filepath+filename\r\n");
      return 0;
    }
    // Cancel leaves the path empty, and the writer refuses it.
    if (chosen) path = *chosen;
  }
  return GetActiveDocument()->ExportInstanceList(path);
}

// Checks the whole form first, then the name, and only then changes anything. Accepted are zero,
// one, three or four arguments.
int SaveSelectAsCellCommand(CCommand& c) {
  static const char kUsage[] =
      "ERROR>  Invalid Command\nUsage>\t1. SaveSelectAsCell\r\n2. SaveSelectAsCell {name:cell} "
      "{replaceinstance:Y|N position:WITHCOORDS|CENTER|LEFTTOP|RIGHTTOP|LEFTBOTTOM|RIGHTBOTTOM}\r\n3. "
      "SaveSelectAsCell {name:cell} {replaceinstance:Y|N position:WC|C|LT|RT|LB|RB}\r\n4. SaveSelectAsCell "
      "{name:cell} {replaceinstance:Y|N position:USEPOSITION pt}\r\n5. SaveSelectAsCell {name:cell} "
      "{replaceinstance:Y|N position:UP pt}\r\n";
  if (!WritableProjectOrSay()) return 0;
  CCellDoc* doc = GetActiveDocument();
  CCell* cell = doc ? doc->GetEditCell() : nullptr;
  if (!cell) return 0;
  if (std::as_const(*cell).Selection().GetSize() == 0) {
    Error("ERROR>  You must select at least one ojbect.\r\n\r\n");
    return 0;
  }
  const int n = c.GetArgCount();
  const auto is_one_of = [](const std::string& word, std::initializer_list<const char*> words) {
    for (const char* w : words)
      if (platform::EqualsNoCase(word, w)) return true;
    return false;
  };
  // Two arguments match none of the forms, so fits stays false and the usage text follows.
  bool fits = n == 0 || n == 1;
  if (n == 3)
    fits = is_one_of(c.GetArg(1), {"yes", "y", "instance", "i", "no", "n", "keep", "k"}) &&
           is_one_of(c.GetArg(2), {"WITHCOORDS", "WC", "CENTER", "C", "LEFTTOP", "LT", "RIGHTTOP", "RT", "LEFTBOTTOM",
                                   "LB", "RIGHTBOTTOM", "RB"});
  // This form takes just y or n for the second argument, while the three-argument form also takes
  // the longer words and instance or keep.
  if (n == 4)
    fits = is_one_of(c.GetArg(1), {"y", "n"}) && is_one_of(c.GetArg(2), {"USEPOSITION", "UP"}) &&
           CCommandInterpreter::IsPointText(c.GetArg(3));
  if (!fits) {
    Error(kUsage);
    return 0;
  }
  if (n == 0) {
    int result = 0;
    if (!FromDialog(c, "Make Cell From Selected Objects", {}, &result)) return result;
    // The dialog's arguments go through the same checks as typed ones by running the function
    // again. With at least one argument present, the second pass cannot open the dialog again.
    return c.GetArgCount() > 0 ? SaveSelectAsCellCommand(c) : 0;
  }
  if (!CheckCellName(c.GetArg(0), kCellNameNew)) return 0;
  // A name alone gives replace 0 and the keyword WC. The arguments A, y, LT give replace 1, the
  // keyword LT and the point 0,0.
  const int replace = n >= 3 && is_one_of(c.GetArg(1), {"yes", "y", "instance", "i"}) ? 1 : 0;
  const std::string keyword = n >= 3 ? c.GetArg(2) : "WC";
  Point at{0, 0};
  // IsPointText accepted the text earlier, but parsing can still fail, and that gets the usage
  // text too.
  if (n == 4 && !CCommandInterpreter::ParsePoint(c.GetArg(3), &at.x, &at.y, 0, 0)) {
    Error(kUsage);
    return 0;
  }
  return doc->SaveSelectionAsCell(c.GetArg(0), replace, keyword, at.x, at.y);
}

// Documents with a modified edit cell are saved; the single argument ignore, in any case, saves
// every document regardless.
int SaveAllCommand(CCommand& c) {
  const bool all = c.GetArgCount() == 1 && platform::EqualsNoCase(c.GetArg(0), "ignore");
  // The loop runs over its own copy of the list, so a save that changed the set of documents would
  // not upset the iteration.
  std::vector<CCellDoc*> docs = CCellDoc::Documents();
  for (CCellDoc* doc : docs)
    if (all || (doc->GetEditCell() && doc->GetEditCell()->IsModified())) doc->SaveCell();
  // The results of the single saves are not collected, so the answer is 1 even if one of them
  // failed.
  return 1;
}

}  // namespace

// The entry point for codes 0x200 to 0x212. The vertex-editing check comes before the dispatch, so
// the commands below need no such check of their own.
int RunCellCommandOn(int code, CCommand& command) {
  // The vertex editor holds the window: no cell command while it runs, none with arguments while it waits.
  CCommandHost* host = CommandHost();
  // Without a project or a main window there is no active view to examine, and the command goes
  // straight to the dispatch.
  CCommandView* active = host && host->GetProject() && host->HasMainWindow() ? host->GetActiveView() : nullptr;
  if (CCellDoc* doc = active ? active->GetDocument() : nullptr) {
    CDocView* view = doc->GetCellView();
    if (view && (view->GetToolMode() == kToolEditVertices ||
                 (command.GetArgCount() > 0 && view->GetSpareToolMode() == kToolEditVertices))) {
      Error("ERROR>  The command is not allowed in Edit Vertices process.\r\n");
      return 0;
    }
  }
  // A new code needs a case here and a place in the loop of InstallDocumentCommands, which
  // registers exactly this range.
  switch (code) {
    case 0x200: return NewCellCommand(command);
    case 0x201: return OpenCellCommand(command);
    case 0x202: return SaveCellCommand(command);
    case 0x203: return SaveCellAsCommand(command);
    case 0x204: return DeleteCellCommand(command);
    case 0x205: return RenameCellCommand(command);
    case 0x206: return FindCellCommand(command);
    case 0x207: return ReadOnlyCellCommand(command);
    case 0x208: return StatusCommand(false);
    case 0x209: return PrintCommand(kPrintWithDialog);
    case 0x20A: return PrintCommand(kPrintPreview);
    case 0x20B: return PrintCommand(kPrintSetup);
    case 0x20C: return CloseCellCommand(command);
    case 0x20D: return SaveAllCommand(command);
    case 0x20E: return CreateBitmapCommand();
    case 0x20F: return SaveSelectAsCellCommand(command);
    case 0x210: return StatusCommand(true);
    case 0x211: return CellInformationCommand(command);
    case 0x212: return InstanceListCommand(command);
    default: return 0;
  }
}

// Connects command codes to the functions that run them. One handler serves a whole group and
// receives the code as an argument, so the lambdas capture nothing.
void InstallDocumentCommands(CCommandInterpreter& interpreter) {
  // This group is a list because its codes have gaps: 0x507 and 0x50B to 0x513 are not registered
  // here.
  for (int code : {0x500, 0x501, 0x502, 0x503, 0x504, 0x505, 0x506, 0x508, 0x509, 0x50A, 0x514, 0x515, 0x516})
    interpreter.SetHandler(code, [](CCommandInterpreter&, int c, CCommand& command) {
      return RunCreateCommandOn(c, command);
    });
  // Both ends are included, which matches the cases of RunCellCommandOn.
  for (int code = 0x200; code <= 0x212; ++code)
    interpreter.SetHandler(code, [](CCommandInterpreter&, int c, CCommand& command) {
      return RunCellCommandOn(c, command);
    });
  for (int code = 0x100; code <= 0x111; ++code)
    interpreter.SetHandler(code, [](CCommandInterpreter&, int c, CCommand& command) {
      return RunProjectCommandOn(c, command);
    });
  InstallEditCommands(interpreter);
  InstallOperationCommands(interpreter);
}
