/*
 * Fills the frame's command table with the project, library and cell commands of the project
 * menus, and puts the current selection into the texts of their menu items. Each handler runs a
 * command word through the frame's interpreter, and most are paired with a condition that decides
 * whether the command is enabled. Handlers and conditions read the project and the pane's
 * selection when they are called, so nothing here has to be registered again after another project
 * opens.
 */
#include "editor/frame/app/project_menu.h"

#include <QAction>
#include <QMenu>
#include <QTabWidget>
#include <string>

#include "editor/database/cell.h"
#include "editor/database/project.h"
#include "editor/frame/app/main_frame.h"
#include "editor/frame/panes/project_pane.h"
#include "platform/base/log.h"

namespace {

// The library commands: the bound library the pane's selected node names, 0 when the selection is no
// library node, -1 when it is a node that names no bound library.
int SelectedLibraryNumber(CMainFrame& frame) {
  CProjectPaneDlg* pane = frame.ProjectPane();
  CProject* project = frame.GetProject();
  const std::string path = pane ? pane->GetSelectedLibrary() : std::string();
  if (!project || path.empty()) return 0;
  CProject* library = project->FindLibraryByPath(path);
  // A path that resolves to the open project itself gives -1, like a path that is not found.
  return library && library != project ? library->GetLibraryNumber() : -1;
}

bool Writable(const CMainFrame& frame) { return frame.GetProject() && !frame.GetProject()->IsReadOnly(); }

// The pane's selected cell of the project, or null.
CCell* SelectedCell(const CMainFrame& frame) {
  const std::string name = frame.GetProject() ? frame.GetSelectedCellName() : std::string();
  return name.empty() ? nullptr : frame.GetProject()->FindCell(name, kFindPlain);
}

bool CellIsFree(const CCell* cell) {
  // Null is not free, so callers may pass a failed lookup straight in.
  return cell && !cell->HasFlags(kCellOpen | kCellReadOnly) && !cell->IsReadOnly();
}

struct LibraryItem {
  int id;
  const char* echo_word;
  const char* word;
  const char* text;
};
constexpr LibraryItem kLibraryItems[] = {
    {kCmdUnbindLibrary, "UnbindLibrary", "unbindlibrary", "&Unbind Library"},
    {kCmdMergeLibrary, "MergeLibrary", "mergelibrary", "Mer&ge Library"},
    {kCmdMergeLibraryCells, "MergeLibrarywithSelectedCells", "mergelibrarywithselectedcells",
     "Merge Library with Selected Cells..."},
};

}  // namespace

void AddProjectMenuCommands(CMainFrame& frame) {
  auto& commands = frame.Commands();
  CMainFrame* f = &frame;
  const auto open = [f] { return f->GetProject() != nullptr; };
  const auto writable = [f] { return Writable(*f); };
  commands.Add(kCmdNewProject, [f] { f->RunWord("NewProject"); });
  commands.Add(kCmdBackupProject, [f] { f->RunWord("BackupProject"); }, open);
  commands.Add(kCmdBindLibrary, [f] { f->RunWord("BindLibrary"); }, writable);
  // The lambda copies the item but keeps only the frame's pointer, so the frame must outlive its
  // command table.
  for (const LibraryItem& item : kLibraryItems)
    commands.Add(
        item.id,
        [f, item] {
          const int number = SelectedLibraryNumber(*f);
          // The selected node is no bound library, so nothing runs, not even the word without an
          // argument.
          if (number < 0) return;
          if (number == 0) {
            f->RunWord(item.echo_word);
            return;
          }
          const std::string text = std::to_string(number);
          // The echo is printed here with the mixed-case word, so RunWord gets echo off; library 2
          // shows as "Command>  UnbindLibrary 2" and runs "unbindlibrary" with "2".
          platform::LogMessage(platform::kLogNormal, "Command>  %s %s\r\n", item.echo_word, text.c_str());
          f->RunWord(item.word, {text}, false);
        },
        [f] { return Writable(*f) && f->GetProject()->Libraries().GetSize() > 0; });
  commands.Add(kCmdMakeHierarchyFile, [f] { f->RunWord("MakeHierarchyFile"); }, [f] {
    return f->GetProject() && f->ProjectPane() && f->ProjectPane()->Tabs()->currentIndex() == 1;
  });
  commands.Add(kCmdImport, [f] { f->RunWord("Import"); });
  commands.Add(kCmdExport, [f] { f->RunWord("Export"); }, open);
  commands.Add(kCmdDeleteCell, [f] { f->RunWord("DeleteCell"); }, [f] {
    if (!Writable(*f) || f->GetProject()->Cells().GetSize() == 0) return false;
    // No selection leaves the command enabled, but a selected name that the project does not find
    // disables it.
    return f->GetSelectedCellName().empty() || CellIsFree(SelectedCell(*f));
  });
  commands.Add(kCmdRenameCell, [f] { f->RunWord("RenameCell"); }, [f] {
    const CCell* cell = Writable(*f) ? SelectedCell(*f) : nullptr;
    // Unlike Delete Cell, this needs a selected cell; CellIsFree comes first because it stops a
    // null cell from being dereferenced.
    return CellIsFree(cell) && !cell->IsLibraryMember() && cell->GetProject() == f->GetProject();
  });
}

// Texts are rebuilt from the fixed captions each time, so quoted names don't pile up; library 3
// gives "&Unbind Library "3"", while 0 and -1 give the bare caption.
void UpdateMenuSelectionTexts(CMainFrame& frame, QMenu* menu) {
  if (!menu) return;
  const int library = SelectedLibraryNumber(frame);
  const std::string cell = frame.GetProject() ? frame.GetSelectedCellName() : std::string();
  const auto quoted = [](const char* text, const std::string& what) {
    return QString::fromStdString(what.empty() ? std::string(text) : std::string(text) + " \"" + what + "\"");
  };
  for (QAction* a : menu->actions()) {
    const int id = a->data().toInt();
    for (const LibraryItem& item : kLibraryItems)
      if (id == item.id) a->setText(quoted(item.text, library > 0 ? std::to_string(library) : std::string()));
    if (id == kCmdDeleteCell) a->setText(quoted("&Delete Cell", cell));
    if (id == kCmdRenameCell) a->setText(quoted("Rena&me Cell", cell));
  }
}
