// The instance group: view levels, flattening, edit in place, the instances' own display levels, the
// Instance Select Navigator and ReplaceInstance.
// The guard refuses the flattening and every later code while a paste floats; the view levels always
// run. MInstVL and SetInstanceViewLevel journal what they set, so a replay gives the same levels.

#include <algorithm>
#include <any>
#include <map>
#include <optional>
#include <string>
#include <utility>
#include <vector>

#include "editor/commands/command.h"
#include "editor/commands/command_dialogs.h"
#include "editor/commands/document_commands.h"
#include "editor/commands/command_groups.h"
#include "editor/commands/command_host.h"
#include "editor/commands/command_interpreter.h"
#include "editor/commands/instance_dialog_values.h"
#include "editor/database/cell.h"
#include "editor/database/cell_side_readers.h"
#include "editor/database/instance.h"
#include "editor/database/project.h"
#include "editor/database/undo_chain.h"
#include "editor/document/cell_doc.h"
#include "editor/document/doc_services.h"
#include "platform/base/log.h"
#include "platform/base/text.h"

using CI = CCommandInterpreter;

namespace {

int Fail(const char* text) {
  platform::LogText(platform::kLogError, text);
  return 0;
}

bool PasteFloats(CCellDoc* doc) {
  CDocView* view = doc ? doc->GetCellView() : nullptr;
  return view && (view->GetToolMode() == kToolPaste || view->GetSpareToolMode() == kToolPaste);
}

CCell* LoadedEditCell(CCellDoc* doc) {
  CCell* cell = doc ? doc->GetEditCell() : nullptr;
  if (cell && cell->HasFlags(kCellSwapped) && !cell->Load()) return nullptr;
  return cell;
}

int FlattenCommand(CCellDoc* doc, CCommand& c, int code) {
  if (!(code == 0x704 ? doc->Flatten() : doc->FlattenAll())) return 0;
  doc->RecordCommand(c.GetName(), c.Args());
  return 1;
}

int EnhancedFlattenCommand(CCellDoc* doc, CCommand& c) {
  const char* usage = "ERROR>  Invalid Command\nUsage>  EnhancedFlatten {TopFlatten|BottomKeep} {number} \r\n";
  if (c.GetArgCount() == 0 && CompleteFromDialog(c, "Enhanced Flatten") != kDialogOk) return 0;
  if (c.GetArgCount() != 2) return Fail(usage);
  const std::string& mode = c.GetArg(0);
  int top;
  if (platform::EqualsNoCase(mode, "TopFlatten") || platform::EqualsNoCase(mode, "TF"))
    top = 1;
  else if (platform::EqualsNoCase(mode, "BottomKeep") || platform::EqualsNoCase(mode, "BK"))
    top = 0;
  else
    return Fail(usage);
  int level = 0;
  if (!CI::GetIntArg(c, 1, &level))
    return Fail("ERROR>  Invalid Command\nUsage>  EnhancedFlatten {TopFlatten|BottomKeep} {number}\r\n");
  if (level < 0)
    return Fail("ERROR>  Invalid Command\nUsage>  EnhancedFlatten {TopFlatten|BottomKeep} {0 or positive integer number}\r\n");
  if (!doc->EnhancedFlatten(top, level)) return 0;
  doc->RecordCommand(c.GetName(), c.Args());
  return 1;
}

// Gives instances their display levels as one undo step; the number of instances changed.
int ApplyInstanceLevels(CCellDoc* doc, CCell* cell, const std::vector<std::pair<CInstance*, int>>& changes) {
  int changed = 0;
  for (const auto& [instance, level] : changes) {
    if (instance->GetViewLevel() == level) continue;
    if (changed++ == 0) cell->UndoBeginStepWithView(doc->EditViewRect(), 1, int(changes.size()));
    cell->UndoRecord(UNDO_INSTANCE_LEVEL, instance->GetId(), nullptr, instance->GetViewLevel(), 0);
    instance->SetViewLevel(level);
  }
  if (changed && doc->GetCellView()) doc->GetCellView()->Redraw();
  return changed;
}

int MInstVLCommand(CCellDoc* doc, CCommand& c) {
  CCell* cell = LoadedEditCell(doc);
  if (!cell) return 0;
  const CSelection& selection = std::as_const(*cell).Selection();
  if (selection.GetSize() == 0) return Fail("ERROR>  No selected instance.\r\n");
  int level = 0;
  if (c.GetArgCount() != 1 || !CI::GetIntArg(c, 0, &level)) return Fail("ERROR>  Invalid Command\nUsage>  MInstVL {number}\r\n");
  if (level < 0 || level > 99) return Fail("ERROR>  Instance view level must be in 0 - 99\r\n");
  std::vector<std::pair<CInstance*, int>> changes;
  for (CObj* o : selection) {
    if (!o) continue;
    auto* instance = o->GetKind() == kKindInstance ? static_cast<CInstance*>(o) : nullptr;
    if (!instance) return Fail("ERROR>  You must select only instance\r\n");
    changes.emplace_back(instance, level);
  }
  ApplyInstanceLevels(doc, cell, changes);
  doc->RecordCommand(c.GetName(), c.Args());
  return 1;
}

// SetInstanceViewLevel cell level [cell level ...]: every instance of a named cell in the edit cell
// takes the level. Without arguments the dialog lists the placed cells and gives the pairs it changed.
int SetInstanceViewLevelCommand(CCellDoc* doc, CCommand& c) {
  CCell* cell = LoadedEditCell(doc);
  if (!cell) return 0;
  if (c.GetArgCount() == 0) {
    // The dialog gives the pairs it changed; OK without a change (done) and Cancel change nothing.
    const DialogAnswer answer = CompleteFromDialog(c, "Set Instance Display Level");
    if (answer != kDialogOk) return answer == kDialogMissing ? 0 : 1;
  }
  const int n = c.GetArgCount();
  if (n == 0 || n % 2) return Fail("ERROR>  Invalid Command\nUsage>  SetInstanceViewLevel {cell level}+\r\n");
  std::map<std::string, int> levels;
  for (int i = 0; i < n; i += 2) {
    int level = 0;
    if (!CI::GetIntArg(c, i + 1, &level) || level < 0 || level > 99)
      return Fail("ERROR>  Instance view level must be in 0 - 99\r\n");
    levels[platform::ToUpperAscii(c.GetArg(i))] = level;
  }
  std::vector<std::pair<CInstance*, int>> changes;
  for (CObj* o : cell->Objects()) {
    if (!o || o->GetKind() != kKindInstance) continue;
    auto* instance = static_cast<CInstance*>(o);
    auto it = levels.find(platform::ToUpperAscii(instance->GetCellName()));
    if (it != levels.end()) changes.emplace_back(instance, it->second);
  }
  if (!ApplyInstanceLevels(doc, cell, changes)) return 0;
  doc->RecordCommand(c.GetName(), c.Args());
  return 1;
}

// The rewrite of one chosen cell's file; the loaded cell is read again with a new undo history (its
// window redrawn), a cell not in memory is read when next needed. False, with the cell left as it was,
// when the file could not be opened or rewritten.
bool RewriteCellFile(CCell* cell, const std::string& from, const std::string& to) {
  CCellNameRewriter rewriter(cell->GetFilePath(), from, to);
  if (!rewriter.Open() || !rewriter.Finish(rewriter.Run())) {
    platform::LogMessage(platform::kLogError, "ERROR>  Cannot replace instance: the file of cell '%s' could not be rewritten.\r\n",
                         cell->GetName().c_str());
    return false;
  }
  if (!rewriter.Replaced()) return true;
  if (cell->HasFlags(kCellLoaded | kCellSwapped | kCellOpen) && !CCellDoc::DiscardChanges(cell)) return false;
  cell->RenewUndoChain();
  for (CCellDoc* d : CCellDoc::Documents())
    if (d->GetTopCell() == cell && d->GetCellView()) d->GetCellView()->Redraw();
  return true;
}

// ReplaceInstance: the dialog chooses the cells and the names; every open cell is saved first, and a
// cell that is still modified after the save stops the command before any file is rewritten (its
// unsaved edits would be lost when it is read again).
int ReplaceInstanceCommand() {
  CCommandHost* host = CommandHost();
  CProject* project = host ? host->GetProject() : nullptr;
  CCommandView* active = host ? host->GetActiveView() : nullptr;
  CCellDoc* active_doc = active ? active->GetDocument() : nullptr;
  if (active_doc && active_doc->GetEditCell() != active_doc->GetTopCell())
    return Fail("Error>  Cannot replace instance while EIP instance.\r\n");
  CDialogValues values;
  const DialogAnswer answer = OpenCommandDialog("ReplaceInstance", "Replace Instance", &values);
  if (answer != kDialogOk) return answer == kDialogMissing ? 0 : 1;
  if (!values.extra.has_value() && values.args.size() >= 2 && project) {
    // Scripted answers (command_console): from, to and the names of the cells.
    ReplaceInstanceDialogValues scripted{{}, values.args[0], values.args[1]};
    CItemArray<CCell*> cells;
    for (size_t i = 2; i < values.args.size(); ++i)
      if (CCell* cell = project->FindCell(values.args[i], kFindPlain)) cells.Add(cell);
    CCell* from = project->FindCell(scripted.from, kFindPlain);
    CCell* to = project->FindCell(scripted.to, kFindPlain);
    if (!from || !to) return 0;
    if (!project->CanReplaceInstances(&cells, from, to))
      return Fail("ERROR>  Cannot execute this command, because there will be some hierarchical problem after "
                  "executing this.\r\n");
    scripted.cells.assign(cells.begin(), cells.end());
    values.extra = scripted;
  }
  const auto* record = std::any_cast<ReplaceInstanceDialogValues>(&values.extra);
  if (!record) return 1;
  CCommandInterpreter* interpreter = host->GetInterpreter();
  if (!interpreter || !project) return 0;
  CCommand save;
  save.SetName("saveall");
  interpreter->Execute(save);
  for (CCell* cell : record->cells)
    if (cell && cell->IsModified()) {
      platform::LogMessage(platform::kLogError, "ERROR>  Cannot replace instance: cell '%s' could not be saved.\r\n",
                           cell->GetName().c_str());
      return 0;
    }
  CItemArray<CCell*> rewritten;
  for (CCell* cell : record->cells)
    if (cell && RewriteCellFile(cell, record->from, record->to)) rewritten.Add(cell);
  CCell* from = project->FindCell(record->from, kFindPlain);
  CCell* to = project->FindCell(record->to, kFindPlain);
  if (from && to) project->ReplaceReferences(rewritten, from, to);
  host->RedrawAllViews();
  return 1;
}

// SelectNavigator: the navigator lists the instances under the view's reference point.
int SelectNavigatorCommand(CCellDoc* doc) {
  CDocView* view = doc->GetCellView();
  const Point reference = view ? view->GetReferencePoint() : Point{kNoReferencePoint, kNoReferencePoint};
  if (reference.x == kNoReferencePoint)
    return Fail("ERROR>  Invalid Command\nMessage>  Please set a Reference Point First.\r\n");
  CDialogValues values;
  values.extra = reference;
  return OpenCommandDialog("SelectNavigator", "Instance Select Navigator", &values) == kDialogMissing ? 0 : 1;
}

// The view-level and edit-in-place words act on the window's view; a view without levels (the
// console's) says they need the window.
int ViewLevelCommand(CCommandView* view, int code, CCommand& c) {
  if (!view->HasViewLevels()) {
    platform::LogMessage(platform::kLogError, "ERROR>  '%s' works in the editor's window only.\r\n", c.GetName().c_str());
    return 0;
  }
  switch (code) {
    case 0x700: return view->AllDetail();
    case 0x701: return view->MoreDetail();
    case 0x702: return view->LessDetail();
    case 0x703: return view->TopLevel();
    case 0x706: return view->EditPlaceDown();
    case 0x707: return view->EditPlaceUp();
    case 0x708: return view->EditPlaceTop();
    default: break;
  }
  int level = -1;
  if (c.GetArgCount() > 0) {
    const std::string& text = c.GetArg(0);
    const std::optional<int64_t> value = platform::ParseInt(text);
    if (!CI::IsIntegerText(text) || !value) return Fail("ERROR>  Invalid Command\nUsage>  SetLevel {number}\r\n");
    if (*value < 0) return Fail("ERROR>  Invalid Command\nUsage>  SetLevel {0 or positive integer number}\r\n");
    level = int(std::min<int64_t>(*value, 1 << 30));
  }
  return view->SetEditLevel(level);
}

int RunInstanceCommandOn(int code, CCommand& c) {
  if (code == 0x70A) return ReplaceInstanceCommand();
  CCommandView* view = GetActiveCellView();
  if (view && code <= 0x703) return ViewLevelCommand(view, code, c);
  CCellDoc* doc = view ? view->GetDocument() : nullptr;
  if (!doc) return 0;
  switch (code) {
    case 0x704:
    case 0x705: return FlattenCommand(doc, c, code);
    case 0x70E: return EnhancedFlattenCommand(doc, c);
    case 0x70D: return SelectNavigatorCommand(doc);
    case 0x706:
    case 0x707:
    case 0x708:
    case 0x709: return ViewLevelCommand(view, code, c);
    case 0x70B: return SetInstanceViewLevelCommand(doc, c);
    case 0x70C: return MInstVLCommand(doc, c);
    default: return 0;
  }
}

}  // namespace

void InstallInstanceCommands(CCommandInterpreter& interpreter) {
  // A floating paste holds objects of the edit cell: flattening and the later words wait for it; the view
  // levels do not.
  interpreter.SetGroupGuard(0x700, [](int code, const CCommand&) {
    if (code < 0x704 || !PasteFloats(GuardDocument())) return false;
    platform::LogText(platform::kLogError, "ERROR>  The command related with Instance is not allowed on Paste process.\r\n");
    return true;
  });
  for (int code : {0x700, 0x701, 0x702, 0x703, 0x704, 0x705, 0x706, 0x707, 0x708, 0x709, 0x70A, 0x70B, 0x70C, 0x70D,
                   0x70E})
    interpreter.SetHandler(code, [](CCommandInterpreter&, int c, CCommand& command) { return RunInstanceCommandOn(c, command); });
}
