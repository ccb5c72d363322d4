// The cell commands that run on cell windows: open, save, save under a new name, close, save all. The
// others of the group (new, delete, rename, the dialogs) stay with their own work.

#include <vector>

#include "editor/commands/command.h"
#include "editor/commands/command_host.h"
#include "editor/commands/command_interpreter.h"
#include "editor/commands/document_commands.h"
#include "editor/database/cell.h"
#include "editor/database/project.h"
#include "editor/document/cell_doc.h"
#include "platform/base/log.h"
#include "platform/base/text.h"

namespace {

CProject* OpenProjectOrSay() {
  CCommandHost* host = CommandHost();
  CProject* project = host ? host->GetProject() : nullptr;
  if (!project) platform::LogText(platform::kLogError, "ERROR>  No project is opened.\r\n");
  return project;
}

// The document whose window shows the cell as its top cell, or null.
CCellDoc* WindowOf(const CCell* cell) {
  for (CCellDoc* doc : CCellDoc::Documents())
    if (doc->GetTopCell() == cell) return doc;
  return nullptr;
}

int OpenCellCommand(CCommand& c) {
  CCommandHost* host = CommandHost();
  CProject* project = host ? host->GetProject() : nullptr;
  CDocFrame* frame = DocFrame();
  if (!project || !frame || c.GetArgCount() == 0) return 0;  // the project pane's selection is not built yet
  CCell* cell = project->FindCell(c.GetArg(0), kFindAnyNoCase);
  if (!cell || !cell->IsPlainCell()) return 0;
  if (cell->HasFlags(kCellOpen) && WindowOf(cell)) return 1;
  CCellDoc* doc = frame->OpenCellWindow(cell);
  if (!doc) return 0;
  cell->SetFlags(kCellOpen);
  if (cell->IsReadOnly()) cell->SetFlags(kCellReadOnly);
  doc->UpdateTitle(cell->IsReadOnly());
  cell->SnapshotChildren();
  cell->AddDependent(cell, 0, nullptr, 0);
  return 1;
}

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

int SaveCellAsCommand(CCommand& c) {
  CProject* project = OpenProjectOrSay();
  if (!project) return 0;
  if (project->IsReadOnly()) {
    platform::LogText(platform::kLogError, "ERROR>  Project has read-only attribute.\r\n");
    return 0;
  }
  CCellDoc* doc = GetActiveDocument();
  if (!doc || doc->GetEditCell() != doc->GetTopCell()) return 0;
  if (c.GetArgCount() != 1) {
    if (c.GetArgCount() == 0) {
      // The Save Cell As dialog is not built yet.
      platform::LogText(platform::kLogError, "ERROR>  SaveCellAs Fail\r\n");
      return 0;
    }
    platform::LogText(platform::kLogError, "ERROR>  Invalid Command\nUsage>  SaveAsCell {name:cell}\r\n");
    return 0;
  }
  return doc->SaveCellAs(c.GetArg(0));
}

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
    if (!doc->CloseCell()) return 0;
    doc->SetModifiedMark(0);
    doc->SetEditCell(doc->GetTopCell());
  }
  if (doc->GetTopCell()->IsModified() && !doc->CloseCell()) return 0;
  frame->CloseCellWindow(doc);
  return 1;
}

int SaveAllCommand(CCommand& c) {
  const bool all = c.GetArgCount() == 1 && platform::EqualsNoCase(c.GetArg(0), "ignore");
  std::vector<CCellDoc*> docs = CCellDoc::Documents();
  for (CCellDoc* doc : docs)
    if (all || (doc->GetEditCell() && doc->GetEditCell()->IsModified())) doc->SaveCell();
  return 1;
}

}  // namespace

int RunCellCommandOn(int code, CCommand& command) {
  switch (code) {
    case 0x201: return OpenCellCommand(command);
    case 0x202: return SaveCellCommand(command);
    case 0x203: return SaveCellAsCommand(command);
    case 0x20C: return CloseCellCommand(command);
    case 0x20D: return SaveAllCommand(command);
    default: return 0;
  }
}

void InstallDocumentCommands(CCommandInterpreter& interpreter) {
  for (int code : {0x500, 0x501, 0x502, 0x503, 0x504, 0x505, 0x506, 0x508, 0x509, 0x50A, 0x514, 0x515, 0x516})
    interpreter.SetHandler(code, [](CCommandInterpreter&, int c, CCommand& command) {
      return RunCreateCommandOn(c, command);
    });
  for (int code : {0x201, 0x202, 0x203, 0x20C, 0x20D})
    interpreter.SetHandler(code, [](CCommandInterpreter&, int c, CCommand& command) {
      return RunCellCommandOn(c, command);
    });
}
