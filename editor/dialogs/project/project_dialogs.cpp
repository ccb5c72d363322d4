/*
 * Connects command words to the dialogs that ask for their arguments. Installing only registers
 * entries; a dialog runs later, when the command host asks for its word. Most entries run a modal
 * dialog, answer cancel if it is refused, and otherwise write its choices into the caller's record
 * as text arguments, some with a typed record in extra. A few do the work themselves and answer
 * done, with nothing handed back. Most dialogs are made anew for each call, while a small shared
 * group is kept between calls.
 */
#include "editor/dialogs/project/project_dialogs.h"

#include <memory>

#include "editor/commands/command_host.h"
#include "editor/commands/project_dialog_values.h"
#include "editor/database/cell.h"
#include "editor/database/project.h"
#include "editor/dialogs/project/cell_name_dlgs.h"
#include "editor/dialogs/project/cell_operation_dlg.h"
#include "editor/dialogs/project/convert_dlgs.h"
#include "editor/dialogs/project/library_dlgs.h"
#include "editor/dialogs/project/project_dlgs.h"
#include "editor/frame/panes/project_tree.h"
#include "platform/base/text.h"

namespace {

// The dialogs that live for the editor's run.
struct Lasting {
  CImportDlg import;
  CExportDlg exporting;
  CBatchGdsiiImportDlg batch_import;
  CSaveCellAsDlg new_cell;
};

// Asked for at each use, since the entries are registered once but run later, when another project
// may be open. Null without a host.
CProject* Project() {
  CCommandHost* host = CommandHost();
  return host ? host->GetProject() : nullptr;
}

int SelectedLibrary() {
  CCommandHost* host = CommandHost();
  return host ? host->GetSelectedLibrary() : 0;
}

// A missing record and a missing argument both read as "", so the dialogs open with an empty
// field.
std::string Preset(const CDialogValues* values, size_t i) {
  return values && values->args.size() > i ? values->args[i] : std::string();
}

// The arguments are built before the record is moved into `extra` (the caller's arguments are evaluated
// in no fixed order, so a record's own strings must not be both copied and moved in one call).
DialogAnswer Ok(CDialogValues* values, std::vector<std::string> args, std::any extra = {}) {
  // Without a record the answer is still OK, but the choices are dropped. Both members are
  // replaced, so the presets that came in are gone afterwards.
  if (values) {
    values->args = std::move(args);
    values->extra = std::move(extra);
  }
  return kDialogOk;
}

bool Modal(platform::ui::CDialog& dialog) { return dialog.DoModal() == platform::IDOK; }

using Entry = CCommandDialogs::Entry;

// The seam asks by the command's full word (the first of its keywords: "newstructure" for "NewCell").
void SetEntryOf(CCommandDialogs& d, const char* word, Entry entry) { d.SetEntry(CommandFullWord(word), std::move(entry)); }

// The entries keep only the raw parent pointer and use it each time they run, so the parent has to
// outlive them.
void InstallProjectEntries(CCommandDialogs& d, QWidget* parent) {
  SetEntryOf(d, "newproject", [parent](const std::string&, CDialogValues* v) {
    CNewProjectDlg dialog(parent);
    dialog.SetPath(Preset(v, 0));
    if (!Modal(dialog)) return kDialogCancel;
    return Ok(v, {dialog.Path(), dialog.TechPath()});
  });
  SetEntryOf(d, "backupproject", [parent](const std::string&, CDialogValues* v) {
    CBackupProjectDlg dialog(parent);
    dialog.SetProject(Project());
    if (!Modal(dialog)) return kDialogCancel;
    // The switches travel as words, so an accepted dialog gives, for instance, {folder, "on",
    // "off"}. The position tells which switch is meant.
    return Ok(v, {dialog.Folder(), dialog.WithTech() ? "on" : "off", dialog.WithVerification() ? "on" : "off"});
  });
  SetEntryOf(d, "makehierarchyfile", [parent](const std::string&, CDialogValues*) {
    CMakeHierarchyFileDlg dialog(parent);
    HierarchySource source;
    // These callbacks capture nothing and look up the project and host when the dialog calls them,
    // so they still give an answer when no project is open.
    source.root_text = [] { return Project() ? Project()->GetBaseName() : std::string("Empty Project"); };
    source.root_cells = [] { return Project() ? ProjectTopCells(*Project()) : std::vector<CCell*>(); };
    source.selected_cell = []() -> CCell* {
      CCommandHost* host = CommandHost();
      const std::string name = host ? host->GetSelectedCellName() : std::string();
      return Project() && !name.empty() ? Project()->FindCell(name, kFindAny) : nullptr;
    };
    source.find_cell = [] {
      if (CCommandHost* host = CommandHost()) host->ShowFindCellWindow();
    };
    dialog.SetSource(std::move(source));
    // How the dialog was closed doesn't matter here: it hands back no arguments, so the answer is
    // done either way.
    dialog.DoModal();
    return kDialogDone;
  });
}

void InstallLibraryEntries(CCommandDialogs& d, QWidget* parent) {
  SetEntryOf(d, "bindlibrary", [parent](const std::string&, CDialogValues* v) {
    CBindLibraryDlg dialog(parent);
    dialog.SetProject(Project());
    if (!Modal(dialog)) return kDialogCancel;
    return Ok(v, {std::to_string(dialog.Number()), dialog.Path()});
  });
  SetEntryOf(d, "celloperations", [parent](const std::string&, CDialogValues* v) {
    CCellOperationDlg dialog(parent, Project());
    if (!Modal(dialog)) return kDialogCancel;
    return Ok(v, {dialog.FirstCell(), dialog.SecondCell(), dialog.OutputCell(), dialog.Operation()});
  });
  SetEntryOf(d, "batchbindlibrary", [parent](const std::string&, CDialogValues*) {
    CBatchBindLibraryDlg dialog(parent);
    if (!Modal(dialog)) return kDialogCancel;
    // The binding happens right here and the answer is done, so no folder argument goes back to
    // the caller.
    if (CProject* project = Project()) project->BindLibrariesInFolder(dialog.Folder());
    return kDialogDone;
  });
  SetEntryOf(d, "unbindlibrary", [parent](const std::string&, CDialogValues* v) {
    CUnbindLibraryDlg dialog(parent);
    dialog.SetProject(Project(), SelectedLibrary());
    if (!Modal(dialog)) return kDialogCancel;
    std::vector<std::string> numbers;
    // One argument for each library: unbinding 3 and 7 gives {"3", "7"}.
    for (int n : dialog.Numbers()) numbers.push_back(std::to_string(n));
    return Ok(v, std::move(numbers));
  });
  // Shared by both merge commands. The text arguments carry only the library number; the cells and
  // the layer filter can't be written as text and go in the typed record.
  const auto merge = [parent](CMergeLibraryDlg::Form form, int number, CDialogValues* v) {
    CMergeLibraryDlg dialog(form, parent);
    dialog.SetProject(Project(), number);
    if (!Modal(dialog)) return kDialogCancel;
    MergeDialogValues record;
    record.number = dialog.Number();
    record.cells = dialog.Cells();
    // Moves the filter out of the dialog, which is destroyed when this lambda returns.
    record.filter = dialog.TakeFilter();
    std::vector<std::string> args{std::to_string(record.number)};
    return Ok(v, std::move(args), std::move(record));
  };
  // The lambda is captured by value, because the local merge is gone by the time the command runs.
  SetEntryOf(d, "mergelibrary", [merge](const std::string&, CDialogValues* v) {
    return merge(CMergeLibraryDlg::kLibraryForm, SelectedLibrary(), v);
  });
  SetEntryOf(d, "mergelibrarywithselectedcells", [merge](const std::string&, CDialogValues* v) {
    // A given number chooses the cells of that library; without one the dialog lists the libraries.
    const auto given = platform::ParseInt32(Preset(v, 0));
    // With "5" as the first argument the cells of library 5 are offered directly. An empty preset
    // doesn't parse and falls through to the form with the library list.
    if (given) return merge(CMergeLibraryDlg::kCellsOfLibraryForm, *given, v);
    return merge(CMergeLibraryDlg::kCellListForm, SelectedLibrary(), v);
  });
}

void InstallCellEntries(CCommandDialogs& d, QWidget* parent, const std::shared_ptr<Lasting>& lasting) {
  // Capturing the shared pointer keeps the dialog alive as long as the entry exists. The project
  // is set again on each run because the dialog outlasts any one project.
  SetEntryOf(d, "NewCell", [lasting](const std::string&, CDialogValues* v) {
    lasting->new_cell.SetProject(Project());
    lasting->new_cell.SetTitle("New Cell");
    if (!Modal(lasting->new_cell)) return kDialogCancel;
    return Ok(v, {lasting->new_cell.Name()});
  });
  // One dialog serves two commands that expect different arguments. For old name "A" and new name
  // "B", both = false gives {"B"} and both = true gives {"A", "B"}.
  const auto rename = [parent](const std::string& old_name, const char* title, CDialogValues* v, bool both) {
    CProject* project = Project();
    CRenameCellDlg dialog(parent);
    // The cell may be null, when no project is open or the name isn't a plain cell; the old name
    // is passed as well, so the dialog still receives it.
    dialog.SetCell(project, project ? project->FindCell(old_name, kFindPlain) : nullptr, old_name, title);
    if (!Modal(dialog)) return kDialogCancel;
    return Ok(v, both ? std::vector<std::string>{old_name, dialog.Name()} : std::vector<std::string>{dialog.Name()});
  };
  SetEntryOf(d, "SaveCellAs", [rename](const std::string&, CDialogValues* v) {
    return rename(Preset(v, 0), "Save Cell As", v, false);
  });
  SetEntryOf(d, "RenameCell", [rename](const std::string&, CDialogValues* v) {
    return rename(Preset(v, 0), "", v, true);
  });
  SetEntryOf(d, "saveselectascell", [parent](const std::string&, CDialogValues* v) {
    CMakeCellDlg dialog(parent);
    dialog.SetCell(Project(), ActiveEditCellQuiet());
    if (!Modal(dialog)) return kDialogCancel;
    return Ok(v, dialog.Args());
  });
  SetEntryOf(d, "DeleteCell", [parent](const std::string&, CDialogValues* v) {
    CDeleteCellDlg dialog(parent);
    dialog.SetProject(Project());
    if (!Modal(dialog)) return kDialogCancel;
    // The names go back twice, as text arguments and inside the typed record.
    return Ok(v, dialog.Names(), DeleteCellDialogValues{dialog.Names()});
  });
}

void InstallConverterEntries(CCommandDialogs& d, const std::shared_ptr<Lasting>& lasting) {
  SetEntryOf(d, "import", [lasting](const std::string&, CDialogValues* v) {
    CImportDlg& dialog = lasting->import;
    if (!Modal(dialog)) return kDialogCancel;
    // When no technology is wanted, the path is blanked even if the dialog still holds one, and
    // the last field is set to 1.
    ImportDialogValues record{dialog.Input(), dialog.NoTech() ? std::string() : dialog.Tech(), dialog.Project(),
                              FormatWordOf(dialog.Format()), dialog.RunNow() ? 1 : 0, dialog.NoTech() ? 1 : 0};
    // Copies the strings while the record is still whole, then the record is moved. The run-now
    // and no-technology flags are not among the arguments and travel only in the record.
    std::vector<std::string> args{record.input, record.tech, record.project, record.format};
    return Ok(v, std::move(args), std::move(record));
  });
  SetEntryOf(d, "export", [lasting](const std::string&, CDialogValues* v) {
    CExportDlg& dialog = lasting->exporting;
    if (!Modal(dialog)) return kDialogCancel;
    ExportDialogValues record{dialog.Output(), FormatWordOf(dialog.Format()), dialog.PreserveCase() ? 1 : 0,
                              dialog.RunNow() ? 1 : 0};
    // The preserve-case and run-now choices are left out of the arguments too, so a reader of the
    // text alone doesn't see them.
    std::vector<std::string> args{record.output, record.format};
    return Ok(v, std::move(args), std::move(record));
  });
  SetEntryOf(d, "batchgdsiiimport", [lasting](const std::string&, CDialogValues*) {
    CBatchGdsiiImportDlg& dialog = lasting->batch_import;
    if (!Modal(dialog)) return kDialogCancel;
    // Runs the batch directly from the dialog's fields and answers done, like the batch bind
    // entry.
    RunBatchGdsiiImport(dialog.Folder(), dialog.Tech(), dialog.NoTech(), dialog.AutoClose());
    return kDialogDone;
  });
}

}  // namespace

// The group of lasting dialogs is created once and handed to the cell and converter entries. After
// this returns, only the copies held by those entries keep it alive.
void InstallProjectDialogs(CCommandDialogs& dialogs, QWidget* parent) {
  auto lasting = std::make_shared<Lasting>();
  InstallProjectEntries(dialogs, parent);
  InstallLibraryEntries(dialogs, parent);
  InstallCellEntries(dialogs, parent, lasting);
  InstallConverterEntries(dialogs, lasting);
}
