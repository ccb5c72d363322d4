// Saving, the save question on close, and saving a copy under a new name. A discard (No, No to all, the
// open cell after a copy) reloads the cell from its file and forgets its undo and redo history: a step
// recorded on the discarded objects would rewrite the reloaded cell.

#include <cstdint>
#include <memory>

#include "editor/database/boundary.h"
#include "editor/database/cell.h"
#include "editor/database/cell_file.h"
#include "editor/database/instance.h"
#include "editor/database/label.h"
#include "editor/database/path.h"
#include "editor/database/project.h"
#include "editor/document/cell_doc.h"
#include "editor/document/cell_name.h"
#include "formats/project_file.h"
#include "platform/base/files.h"
#include "platform/base/log.h"
#include "platform/base/names.h"
#include "platform/base/paths.h"
#include "platform/base/prompts.h"
#include "platform/base/text.h"

namespace {

// The name DiscardChanges looks for in a cell's folder, to remove what an unfinished save may have
// left there.
constexpr const char* kTempLayoutName = "~layout.tmp";

// A frame's answer is final, even when it is null; CurrentProject is asked when there is no frame
// at all.
CProject* Project() {
  CDocFrame* frame = DocFrame();
  return frame ? frame->GetProject() : CurrentProject();
}

// Each text holds exactly one %s, for the name. A result outside the four listed, kSaveOk among
// them, logs nothing.
void ReportSaveFailure(int result, const std::string& name) {
  const char* text = nullptr;
  switch (result) {
    case kSaveCannotCreate: text = "ERROR>  Failed to Save Cell '%s'. Cannot open layout file.\r\n"; break;
    case kSaveWriteFailed: text = "ERROR>  Failed to Save Cell '%s'. Cannot write data to layout file.\r\n"; break;
    case kSaveBackupFailed: text = "ERROR>  Failed to Save Cell '%s'. Cannot write backup layout file.\r\n"; break;
    case kSaveCommitFailed: text = "ERROR>  Failed to Save Cell '%s'. Internal file renaming error.\r\n"; break;
    default: return;
  }
  platform::LogMessage(platform::kLogError, text, name.c_str());
}

uint16_t Length16(size_t n) { return uint16_t(n + 1); }

}  // namespace

// Adds up record sizes without writing anything, so the size question can come before the file is
// touched. One ungrouped box on one layer named "M1", with no instances, gives 52 + 18 + (3 + 4) +
// 76 + 16 = 169. These numbers have to follow the file writer when a record changes its size.
int64_t EstimateSaveSize(const CCell& cell) {
  int64_t size = 52;
  const CProject* project = cell.GetProject() ? cell.GetProject() : CurrentProject();
  const CLayerNames* names = project ? project->GetLayerNames() : nullptr;
  bool any_tree = false;
  for (int layer = 0; layer < 256; ++layer) {
    if (!cell.GetLayerTree(layer)) continue;
    // Added once, at the first layer that has a tree; the matching 16 at the end depends on the
    // same flag.
    if (!any_tree) size += 18;
    any_tree = true;
    // Without a name table the layer counts as an empty name, which gives 1 + 4 = 5.
    size += Length16(names ? names->LayerName(layer).size() : 0) + 4;
  }
  bool any_instance = false;
  for (const CObj* o : cell.Objects()) {
    if (!o) continue;
    switch (o->GetKind()) {
      case kKindBox: size += 76; break;
      case kKindBoundary: size += 36 + 8 * int64_t(static_cast<const CBoundary*>(o)->GetVertexCount()); break;
      case kKindPath: {
        const auto* p = static_cast<const CPath*>(o);
        // A path counts its own points and its outline points. With 2 and 4 of them the record is
        // 57 + 8 * 6 = 105.
        size += 57 + 8 * (int64_t(p->GetVertexCount()) + p->GetOutlineCount());
        break;
      }
      case kKindCircle: size += 80 + 8 * int64_t(static_cast<const CBoundary*>(o)->GetVertexCount()); break;
      case kKindEllipse: size += 72 + 8 * int64_t(static_cast<const CBoundary*>(o)->GetVertexCount()); break;
      case kKindText: {
        const char* text = static_cast<const CText*>(o)->GetText();
        size += 74 + Length16(text ? std::string_view(text).size() : 0);
        break;
      }
      case kKindInstance: {
        const auto* i = static_cast<const CInstance*>(o);
        if (!any_instance) size += 18;
        any_instance = true;
        // A single instance of a cell named "INV" adds 75 + 3 + 1 = 79, and an array of it 95.
        size += (i->IsArray() ? 91 : 75) + int64_t(i->GetCellName().size()) + 1;
        break;
      }
      default: break;
    }
    if (o->GetGroup() > 0) size += 6;
  }
  // An instance tree is enough for this part, even when the object pass met no instance.
  if (cell.GetInstanceTree() || any_instance) size += 16;
  if (any_tree) size += 16;
  return size;
}

// Returns 1 to go on and 0 to stop. The upper limit is tested first because it leaves no choice,
// while between the two limits the user decides. The limits are about 1,395,864,371 and
// 1,288,490,188 bytes, and both comparisons are strict.
int ConfirmSaveSize(double estimate) {
  if (estimate > 1.3 * double(1 << 30)) {
    platform::ShowMessageBox("The file size is bigger than 1.3G. Cannot be saved.", "", platform::MessageIcon::kStop,
                             platform::MessageButtons::kOk);
    return 0;
  }
  if (estimate > 1.2 * double(1 << 30)) {
    const int answer = platform::ShowMessageBox(
        "The data size is bigger than 1.2G. If you save this data as a file, then you could not open it again. "
        "We strongly suggest that you decrease the data size using hierachical design. \n\nDo you want to "
        "continue to save?",
        "", platform::MessageIcon::kQuestion, platform::MessageButtons::kOkCancel);
    return answer == platform::IDOK ? 1 : 0;
  }
  return 1;
}

int CheckCellName(const std::string& name, int rule) { return CheckCellName(name, rule, nullptr, nullptr); }

// Returns 1 when the name may be used; a refusal shows a message and returns 0. The tests run from
// the name alone to the project's cells, and `project` and `cell` matter for kCellNameDialog
// alone. `checked` is filled before the first test, so the caller has the trimmed name even after
// a refusal.
int CheckCellName(const std::string& typed, int rule, const CProject* project, const CCell* cell, std::string* checked) {
  const bool dialog = rule == kCellNameDialog || rule == kCellNameNewDialog;
  // The dialog rule alone trims, so " INV " is tested and handed back as "INV"; under the other
  // rules a blank stays part of the name.
  const std::string name = rule == kCellNameDialog ? std::string(platform::TrimBlanks(typed)) : typed;
  if (checked) *checked = name;
  const auto stop = [](const std::string& text) {
    platform::ShowMessageBox(text, "", platform::MessageIcon::kStop);
    return 0;
  };
  // Rules other than the two dialog ones go on with an empty name and are refused below, where
  // `legal` starts out false for it.
  if (name.empty()) {
    if (rule == kCellNameNewDialog) return 1;  // the command refuses it
    if (rule == kCellNameDialog) {
      platform::ShowMessageBox("Cell name is empty.");
      return 0;
    }
  }
  // A name of exactly 100 characters passes; 101 is refused.
  if (name.size() > 100) return stop(platform::StrFormat("The length of a cell name must be shorter than %d.", 100));
  if (platform::IsReservedDeviceName(name)) {
    const char* text = rule == kCellNameNew
                           ? "'%s' is Windows O/S reserved file name. So you can't use it\n\nWindows O/S reserved "
                             "file name: CON, PRN, AUX, NUL, COM1 ~ COM9, LPT1 ~ LPT9, CLOCK$   \n"
                           : "'%s' is Windows O/S reserved file name.\n So you can't use it\n\nWindows O/S reserved "
                             "file name: CON, PRN, AUX, NUL, COM1 ~ COM9, LPT1 ~ LPT9, CLOCK$   \n";
    return stop(platform::StrFormat(text, name.c_str()));
  }
  // The character set is tested for new names and the two dialog rules. Any other rule depends on
  // the folder name test alone, so that test must stay outside the condition.
  bool legal = !name.empty();
  if (rule == kCellNameNew || dialog)
    for (char c : name)
      legal = legal && ((c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z') || (c >= '0' && c <= '9') || c == '_' ||
                        c == '$');
  // The name becomes a folder name: whatever the caller checked, it must stay one plain component.
  legal = legal && formats::project_file::IsSafeCellFolderName(name);
  if (!legal)
    return stop(platform::StrFormat("'%s' is illegal cell name.\n\nLegal cell name characters are:   \n"
                                    "  - A through Z\n  - a through z\n  - 0 through 9\n"
                                    "  - Underscore (_)\n  - Dollar sign ($)",
                                    name.c_str()));
  // The remaining tests need a project to search and apply to the dialog rule alone.
  if (rule != kCellNameDialog || !project) return 1;
  // A placeholder spelled exactly as typed stands for the cell the new name will provide.
  if (const CCell* found = project->FindCell(name, kFindAnyNoCase);
      found && !(found->HasFlags(kCellPlaceholder) && found->GetName() == name)) {
    platform::ShowMessageBox(platform::StrFormat("Cell '%s' already exists.", name.c_str()));
    return 0;
  }
  // A placeholder of this name got through the test above. If the cell being named refers to it,
  // directly or through its instances, taking the name would make the cell contain itself.
  if (cell) {
    const CCell* placeholder = project->FindCell(name, kFindPlaceholder);
    if (placeholder && cell->References(placeholder)) {
      platform::ShowMessageBox(platform::StrFormat("Cell '%s' is referenced by cell '%s' or its instances.",
                                                   name.c_str(), cell->GetName().c_str()));
      return 0;
    }
  }
  return 1;
}

// Saves the cell being edited, which during edit in place is not the top cell. The read-only tests
// and the size question come before the save, so a refusal or a cancel leaves the file as it was.
// It returns 1 only after the file is written.
int CCellDoc::SaveCell() {
  CCell* cell = edit_;
  if (!cell) return 0;
  platform::WaitCursor wait;
  CProject* project = Project();
  if (project && project->IsReadOnly()) {
    platform::LogText(platform::kLogError, "ERROR>  Unable to Modify A Read-Only Project.\r\n");
    return 0;
  }
  if (cell->IsReadOnly() || cell->HasFlags(kCellReadOnly)) {
    platform::LogMessage(platform::kLogError, "ERROR>  A Read-Only Cell '%s' Cannot Save.\r\n", cell->GetName().c_str());
    platform::LogText(platform::kLogError, "ERROR>  Failed to Save Cell.\r\n");
    return 0;
  }
  if (!ConfirmSaveSize(double(EstimateSaveSize(*cell)))) return 0;
  platform::LogMessage(platform::kLogNormal, "Command>  Save Cell %s.\r\n", cell->GetName().c_str());
  // The cell's save renews its journal and takes the child snapshot the next discard relies on.
  const int result = cell->Save();
  if (result != kSaveOk) {
    ReportSaveFailure(result, cell->GetName());
    return 0;
  }
  // The marks are cleared after success alone. A failed save returns above, so the cell still
  // counts as modified and closing it asks again.
  SetModifiedMark(0);
  if (CUndoChain* chain = cell->GetUndoChain()) chain->ClearModifiedMarks();
  return 1;
}

// Returns one of the platform::kSave answers. With `several` set, an earlier "to all" answer
// replies without a prompt.
int CCellDoc::AskSaveChanges(int several) {
  const std::string prompt = platform::StrFormat("Save Changes to Cell '%s'?", edit_ ? edit_->GetName().c_str() : "");
  CDocFrame* frame = DocFrame();
  if (several && frame) {
    const CCloseFlags& flags = frame->CloseFlags();
    // A "to all" flag counts only when the other one is clear; with both set the user is asked
    // again.
    if (flags.yes_to_all && !flags.no_to_all) return platform::kSaveYes;
    if (flags.no_to_all && !flags.yes_to_all) return platform::kSaveNo;
    const int answer = platform::Prompts().AskSaveCell(prompt);
    // An answer outside the known range counts as cancel, so neither a save nor a discard follows
    // from it.
    return answer >= platform::kSaveYes && answer <= platform::kSaveCancel ? answer : platform::kSaveCancel;
  }
  const int answer = platform::ShowMessageBox(prompt, "", platform::MessageIcon::kQuestion,
                                              platform::MessageButtons::kYesNoCancel);
  if (answer == platform::IDYES) return platform::kSaveYes;
  if (answer == platform::IDNO) return platform::kSaveNo;
  return platform::kSaveCancel;
}

// Puts the cell back to what its file holds and returns 0 when that fails. The load comes before
// the history, the marks and the links are touched, so after a failed read the edits can still be
// undone or saved.
int CCellDoc::DiscardChanges(CCell* cell) {
  if (!cell) return 0;
  // The swap image holds the discarded edits: it goes with its lock, or a later load could bring them back.
  cell->DropSwapImage();
  const std::string folder = cell->GetFolderPath();
  const std::string temp = platform::JoinPath(folder, kTempLayoutName);
  // The folder is tested as well, because with an empty one the joined path would not lie in the
  // cell's folder.
  if (!folder.empty() && platform::FileExists(temp)) platform::RemoveFile(temp);
  if (platform::FileExists(cell->GetFilePath())) {
    // The file is read into a fresh store that replaces the objects only when it read whole.
    cell->ClearFlags(kCellLoaded | kCellSwapped);
    if (!cell->Load()) {
      // The objects in memory are still the old ones, so the cell counts as loaded again. The
      // swapped flag stays clear, because the swap image was dropped above.
      cell->SetFlags(kCellLoaded);
      platform::LogMessage(platform::kLogError, "ERROR>  Cell '%s' cannot be read again; its changes are kept.\r\n",
                           cell->GetName().c_str());
      return 0;
    }
  } else {
    // Never saved: what is on disk is an empty cell.
    cell->FreeObjects();
    cell->SetBox(Rect{0, 0, 0, 0});
  }
  if (CUndoChain* chain = cell->GetUndoChain()) chain->Clear();
  // More than one document may be editing this cell, so the mark is cleared on each of them and
  // not just on this one.
  for (CCellDoc* doc : Documents())
    if (doc->GetEditCell() == cell) doc->SetModifiedMark(0);
  cell->SetModified(0);
  if (CProject* project = Project()) {
    // The old links come from the discarded objects, so they are cut before new ones are made from
    // the reloaded ones.
    cell->DetachFromChildren();
    project->RelinkChildren(cell);
  }
  cell->ReloadInstances();
  cell->RefreshDependents();
  cell->RedrawDependents();
  return 1;
}

// Returns 1 when the cell may close and 0 when it has to stay open. An unmodified cell closes
// without a question.
int CCellDoc::CloseCell() {
  CCell* cell = edit_;
  if (!cell) return 1;
  if (!cell->IsModified()) return 1;
  CDocFrame* frame = DocFrame();
  // Stands in when there is no frame, so the writes to `flags` below need no test; they are lost
  // when the function returns.
  CCloseFlags none;
  CCloseFlags& flags = frame ? frame->CloseFlags() : none;
  const int answer = AskSaveChanges(flags.several);
  switch (answer) {
    case platform::kSaveYes:
      if (!SaveCell()) return 0;
      break;
    case platform::kSaveYesAll:
      if (!SaveCell()) return 0;
      // Set after the save has succeeded. Set earlier, a failed save would still answer yes for
      // the next cells.
      flags.yes_to_all = 1;
      break;
    case platform::kSaveNo:
    case platform::kSaveNoAll: {
      const bool to_all = answer == platform::kSaveNoAll;
      // With a cycle in the hierarchy the discard is refused. The answers for several cells are
      // cleared too, so the next close starts by asking again.
      if (!cell->CheckNoCycle()) {
        platform::LogMessage(platform::kLogError,
                             "The cell '%s' should be saved without fail because of the hierarchical problem.\r\n",
                             cell->GetName().c_str());
        flags.yes_to_all = flags.no_to_all = flags.several = 0;
        return 0;
      }
      // "No to all" discards as "No" does: should the project close be cancelled later, the edits must
      // not stay in memory marked as saved and without a journal.
      if (!DiscardChanges(cell)) return 0;
      if (to_all) flags.no_to_all = 1;
      break;
    }
    default:
      // Cancel also ends the run over several cells.
      flags.several = 0;
      return 0;
  }
  cell->RenewJournal();
  return 1;
}

// Returns 1 when editing in place may start. "No" cancels the command and discards nothing, so the
// edits stay in the cell.
int CCellDoc::ConfirmSaveBeforeEditInPlace() {
  CCell* cell = edit_;
  if (!cell || !cell->IsModified()) return 1;
  const int answer = platform::ShowMessageBox(
      platform::StrFormat("You must save the current cell before editing new cell. \n If you select No, Edit In "
                          "Place will be canceled. \n Save Changes to Cell '%s'?",
                          cell->GetName().c_str()),
      "", platform::MessageIcon::kQuestion, platform::MessageButtons::kYesNo);
  if (answer != platform::IDYES) return 0;
  return SaveCell();
}

// Writes the open cell into a new folder, adds that copy to the project and moves this document
// over to it. The old cell is let go only after the copy has been written and loaded, so until
// then a failure leaves the window on the old cell.
int CCellDoc::SaveCellAs(const std::string& name) {
  CProject* project = Project();
  CCell* old_cell = top_;
  // The copy is made from the top cell, so a document with another cell under edit is refused.
  if (!old_cell || edit_ != top_ || (view_ && view_->IsEditingInPlace()) || name.empty() || !project) return 0;
  if (project->IsReadOnly()) {
    platform::LogText(platform::kLogError, "ERROR>  Project has read-only attribute.\r\n");
    return 0;
  }
  if (!CheckCellName(name, kCellNameNew)) return 0;
  // The search ignores case, so "inv" is taken when "INV" exists.
  if (project->FindCell(name, kFindAnyNoCase)) {
    platform::LogMessage(platform::kLogError, "ERROR>  Cell '%s' already exists.\r\n", name.c_str());
    return 0;
  }
  platform::WaitCursor wait;
  // A swapped cell is loaded first, because both the size estimate and the writer work on its
  // objects.
  if (old_cell->HasFlags(kCellSwapped) && !old_cell->Load()) return 0;
  if (!ConfirmSaveSize(double(EstimateSaveSize(*old_cell)))) return 0;

  // Until AddCell takes it over, the unique_ptr frees the new cell on each early return.
  auto fresh = std::make_unique<CCell>();
  fresh->SetName(name);
  fresh->SetProject(project);
  fresh->SetFolder(fresh->MakeFolderName());
  std::string error;
  const std::string folder = fresh->GetFolderPath();
  // The folder is checked against the project's folder before anything is created on disk.
  if (!formats::project_file::CheckCellFolder(project->GetFolder(), fresh->GetFolder(), &error) ||
      !platform::CreateFolders(folder, &error)) {
    platform::LogMessage(platform::kLogError, "ERROR>  Cannot make the folder of cell '%s': %s\r\n", name.c_str(),
                         error.c_str());
    return 0;
  }
  // The copy is written into the new folder; the open cell keeps its name, folder, journal and lock.
  const int result = SaveCellFileIn(*old_cell, folder, false);
  if (result != kSaveOk) {
    ReportSaveFailure(result, name);
    // Takes away the folder made above, so the same name can be tried again.
    platform::RemoveFolderTree(project->GetFolder(), folder);
    return 0;
  }
  // release() gives up the pointer, so this one is kept to delete the cell when AddCell refuses it
  // and to go on with it otherwise.
  CCell* copy = fresh.get();
  if (!project->AddCell(fresh.release())) {
    delete copy;
    platform::RemoveFolderTree(project->GetFolder(), folder);
    return 0;
  }
  if (!copy->Load()) {
    // The copy is on disk and in the list; the window stays on the old cell with its changes.
    platform::LogMessage(platform::kLogError, "ERROR>  Cell '%s' was saved but cannot be opened.\r\n", name.c_str());
    project->InsertCell(copy, nullptr);
    project->SaveProjectFile();
    return 0;
  }
  // Read before DiscardChanges, which clears the modified state.
  const bool was_modified = old_cell->IsModified() != 0;
  const bool relink = was_modified && old_cell->CheckNoCycle();
  project->InsertCell(copy, nullptr);
  project->RelinkChildren(copy);
  // The edits are by now in the copy's file and the copy has loaded, so dropping them from the old
  // cell loses nothing.
  if (was_modified) DiscardChanges(old_cell);
  project->SaveProjectFile();

  old_cell->Unlock();
  old_cell->ClearFlags(kCellOpen);
  // Detached only when this document is the one attached; another document's link stays.
  if (old_cell->GetDocument() == this) old_cell->AttachDocument(nullptr);
  old_cell->RenewJournal();
  // The document holds no cell while it changes over, so OpenCell starts without the old one.
  top_ = edit_ = nullptr;
  modified_ = 0;
  if (!OpenCell(copy)) {
    platform::LogMessage(platform::kLogError, "ERROR>  Cell '%s' was saved but cannot be opened.\r\n", name.c_str());
    // Goes back to the old cell, which has been unlocked and detached above; the copy stays in the
    // project.
    OpenCell(old_cell);
    return 0;
  }
  copy->SetFlags(kCellOpen);
  copy->ComputeLevel();
  // The copy's file holds exactly its links now; the old cell's reloaded links were made above.
  copy->SnapshotChildren();
  (void)relink;
  if (view_) {
    view_->SetNeedsRedraw(true);
    view_->Redraw();
  }
  return 1;
}
