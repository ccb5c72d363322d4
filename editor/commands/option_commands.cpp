// The option group's windows, sheets and editors, and the steps every settings command shares. None of
// the group's commands is journaled.

#include <string>
#include <vector>

#include "editor/commands/command.h"
#include "editor/commands/command_groups.h"
#include "editor/commands/command_host.h"
#include "editor/commands/command_interpreter.h"
#include "editor/commands/command_dialogs.h"
#include "editor/commands/option_rows.h"
#include "editor/commands/option_settings.h"
#include "editor/database/cell.h"
#include "editor/database/cell_journal.h"
#include "editor/document/cell_doc.h"
#include "editor/technology/tech_file.h"
#include "editor/technology/tech_services.h"
#include "platform/base/log.h"
#include "platform/base/prompts.h"

using CI = CCommandInterpreter;

namespace option_rows {

int Fail(const char* text) {
  platform::LogText(platform::kLogError, text);
  return 0;
}

// Settings needs the main window as well as the settings object. Commit asks OptionSettings()
// directly, so storing a value has no such condition.
COptionSettings* Settings() {
  CCommandHost* host = CommandHost();
  if (!host || !host->HasMainWindow()) return nullptr;
  return OptionSettings();
}

// A missing host counts as no project and gives the same message.
bool NeedProject() {
  CCommandHost* host = CommandHost();
  if (host && host->GetProject()) return true;
  Fail("There is no opened project. This function is available when a project is opened.\r\n");
  return false;
}

// With no active edit cell, or a cell without a journal, the answer is false, and Commit then
// writes to disk as usual.
bool Replaying() {
  CCell* cell = ActiveEditCellQuiet();
  CCellJournal* journal = cell ? cell->GetJournal() : nullptr;
  return journal && journal->IsReplaying();
}

// The argument list works both ways: the page number goes in as text in word 0, and the sheet can
// leave its own answer in the same place. A cancelled sheet still returns 1, since only a missing
// dialog is a failure.
int OpenSheet(bool project, int page, bool* switch_request) {
  CDialogValues values;
  values.args = {std::to_string(page)};
  const DialogAnswer answer = project ? OpenCommandDialog("ProjectOptions", "Project Options", &values)
                             : OpenCommandDialog("SOptions", "Preferences", &values);
  if (answer == kDialogMissing) return 0;
  // A hand-over arrives as Cancel with "switch" in word 0. A plain Cancel that leaves the page
  // text there, such as "-1", gives false. When the dialog is missing this line is not reached, so
  // the caller must initialise the flag.
  if (switch_request) *switch_request = answer == kDialogCancel && !values.args.empty() && values.args[0] == "switch";
  // The sheet applies and writes what it changed; the command core reads it again.
  RefreshCommandSettings();
  return 1;
}

int Commit(bool project) {
  COptionSettings* options = OptionSettings();
  if (!options) return 0;
  // Stays 1 during a replay, so a change held only in memory still reports success.
  int written = 1;
  // The command core reads the new values first: applying them appends the journals' settings
  // snapshot, which is written from what the core reads.
  RefreshCommandSettings();
  if (!Replaying()) {
    options->ApplyChanges();
    written = project ? options->WriteProjectOptions() : options->WritePreferences();
    // A failed write is logged and returned as 0, but nothing here takes back the values already
    // applied in memory.
    if (!written)
      platform::LogText(platform::kLogError, project ? "ERROR>  The project options cannot be written.\r\n"
                                                     : "ERROR>  The preferences cannot be written.\r\n");
  }
  // Runs after a failed write too, so the core matches the settings in memory whatever became of
  // the file.
  RefreshCommandSettings();
  return written;
}

}  // namespace option_rows

namespace {

using namespace option_rows;

int ToggleCommand(int part) {
  CCommandHost* host = CommandHost();
  return host && host->ToggleFramePart(part) ? 1 : 0;
}

// ProjectOptions and SOptions: each sheet may hand over to the other, each hop a command of its own.
int SheetWithSwitch(bool project) {
  // Checked before the project, so without a main window the command ends silently instead of
  // logging that no project is open.
  if (!Settings()) return 0;
  if (project && !NeedProject()) return 0;
  bool switch_request = false;
  if (!OpenSheet(project, -1, &switch_request)) return 0;
  // The other sheet runs as a nested Execute inside this call, so repeated hops deepen the stack
  // until one sheet closes without a switch. The nested command makes its own checks: going from
  // SOptions to ProjectOptions with no project open is refused there. Its result is dropped,
  // because this sheet did run.
  if (switch_request) {
    CCommandHost* host = CommandHost();
    CCommandInterpreter* interpreter = host ? host->GetInterpreter() : nullptr;
    if (interpreter) {
      const char* other = project ? "SOptions" : "ProjectOptions";
      platform::LogMessage(platform::kLogNormal, "Command>  %s\r\n", other);
      CCommand next;
      next.SetName(other);
      interpreter->Execute(next);
    }
  }
  return 1;
}

// No switch flag is passed, so a sheet opened this way cannot hand over to the other one.
int SheetOnPage(bool project, int page) {
  if (!Settings()) return 0;
  if (project && !NeedProject()) return 0;
  return OpenSheet(project, page);
}

// Saves a modified technology before an editor opens on it: 1 go on, 0 refused. `stipple`: the
// stipple editor's question (no Cancel; No refuses).
int SaveTechnologyFirst(bool stipple) {
  CCommandHost* host = CommandHost();
  if (!host || !host->IsTechnologyModified()) return 1;
  const int answer =
      stipple ? platform::ShowMessageBox("Current technology file has been modified.\nSave it and editing the stipple file.",
                                         "Technology editor", platform::MessageIcon::kQuestion,
                                         platform::MessageButtons::kYesNo)
              : platform::ShowMessageBox("Current technology file has been modified.\nDo you want to update before editing?",
                                         "Technology editor", platform::MessageIcon::kQuestion,
                                         platform::MessageButtons::kYesNoCancel);
  // A failed save refuses the editor, just as Cancel does.
  if (answer == platform::IDYES) return host->SaveTechnology() ? 1 : 0;
  // No means different things: the technology editor opens with the changes still unsaved, while
  // the stipple editor does not open.
  if (answer == platform::IDNO) return stipple ? 0 : 1;
  return 0;
}

// The editors work on the saved technology with nothing selected: the deselection goes through the
// interpreter, which journals it, so a replay keeps the same selection.
void DeselectForEditor() {
  CCommandHost* host = CommandHost();
  CCommandView* view = host && host->GetProject() ? host->GetActiveView() : nullptr;
  CCellDoc* doc = view ? view->GetDocument() : nullptr;
  CDocView* doc_view = doc ? doc->GetCellView() : nullptr;
  // With any tool other than select active, the selection is left alone. A non-null doc_view
  // implies a non-null host, so host needs no test of its own here.
  if (!doc_view || doc_view->GetToolMode() != kToolSelect || !host->GetInterpreter()) return;
  CCommand c;
  c.SetName("DeselectAll");
  host->GetInterpreter()->Execute(c);
}

int EditorCommand(bool stipple) {
  CCommandHost* host = CommandHost();
  if (!host) return 0;
  // Tested before the save question, because saving is not possible in this state and the question
  // would lead nowhere.
  if (TechTempChangeEnabled()) {
    platform::ShowMessageBox("Temporary technology change enable. So can't save.", "", platform::MessageIcon::kStop);
    return 0;
  }
  // Must come before the deselection and the dialog, so a refusal here leaves the selection as it
  // was.
  if (!SaveTechnologyFirst(stipple)) return 0;
  CCommandLayerPane* pane = host->GetLayerPane();
  CTechFile* tech = pane ? pane->GetTechnology() : nullptr;
  CDialogValues values;
  if (stipple) {
    values.args = {host->GetProject() && tech ? tech->GetStippleFile() : std::string()};
  } else {
    // The technology editor takes two words, the file and the current layer, where the stipple
    // editor takes one. Words that cannot be filled are passed empty, so the positions stay fixed.
    values.args = {host->GetProject() && tech ? tech->GetTechFile() : std::string(),
                   pane && tech ? pane->GetCurrentLayerName() : std::string()};
  }
  if (host->GetProject()) DeselectForEditor();
  const DialogAnswer answer = stipple ? OpenCommandDialog("SStipple", "Stipple Editor", &values)
                             : OpenCommandDialog("STechnology", "Technology Editor", &values);
  return answer == kDialogMissing ? 0 : 1;
}

}  // namespace

void InstallOptionCommands(CCommandInterpreter& interpreter) {
  const auto set = [&](int code, CI::Handler h) { interpreter.SetHandler(code, std::move(h)); };
  const auto accept = [](CI&, int, CCommand&) { return 1; };
  set(0x900, accept);
  set(0x908, accept);
  const int parts[] = {kPartProjectPane, kPartLayerPane, kPartCommandWindow, kPartStatusBar, kPartWorkbookMode};
  // The order of parts fixes the codes: index 0 is 0x901 for the project pane and index 4 is 0x905
  // for workbook mode. Each handler copies its part, since the array and the counter are gone when
  // it runs.
  for (int i = 0; i < 5; ++i) set(0x901 + i, [part = parts[i]](CI&, int, CCommand&) { return ToggleCommand(part); });
  set(0x906, [](CI&, int, CCommand&) { return EditorCommand(false); });
  set(0x907, [](CI&, int, CCommand&) { return EditorCommand(true); });
  set(0x909, [](CI&, int, CCommand&) { return SheetWithSwitch(true); });
  set(0x90A, [](CI&, int, CCommand&) { return SheetWithSwitch(false); });
  set(0x920, [](CI&, int, CCommand&) { return SheetOnPage(true, 1); });
  set(0x930, [](CI&, int, CCommand&) { return SheetOnPage(false, -1); });
  set(0x942, [](CI&, int, CCommand&) { return SheetOnPage(false, 1); });
  set(0x94F, [](CI&, int, CCommand&) {
    CDialogValues values;
    return OpenCommandDialog("CustomizeKeyboard", "Customize Keyboard", &values) == kDialogMissing ? 0 : 1;
  });
  // Codes of the group that name no command are accepted.
  for (int code = 0x900; code <= 0x9FF; ++code)
    if (interpreter.HasEntry(code) && !interpreter.HasHandler(code)) set(code, accept);
  // By now every code of the group with an entry has a handler, if only the accepting one. A
  // handler set from here on for such a code relies on a later SetHandler replacing the earlier
  // one.
  InstallProjectOptionCommands(interpreter);
  InstallPreferenceCommands(interpreter);
}
