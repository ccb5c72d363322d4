/*
 * Registers the five command words that open an option sheet and turns the way the sheet ends into
 * a command answer. A word's callback settles the page, from its table row or from the first
 * argument, and runs the sheet modally. The values object brings the arguments in and takes the
 * answer out, so it is emptied before the result is written.
 */
#include "editor/frame/dialogs/options/option_sheet_entries.h"

#include "editor/commands/command_dialogs.h"
#include "editor/frame/dialogs/options/option_sheets.h"
#include "platform/base/text.h"

namespace {

DialogAnswer RunSheet(bool project, int page, QWidget* parent, CEditorSettings* settings, CDialogValues* values) {
  std::unique_ptr<COptionSheet> sheet;
  if (project)
    sheet = std::make_unique<CProjectOptionsSheet>(parent, settings);
  else
    sheet = std::make_unique<CPreferencesSheet>(parent, settings);
  sheet->SetInitialPage(page);
  const int result = sheet->DoModal();
  if (result == platform::IDOK) {
    values->args.clear();
    return kDialogDone;
  }
  values->args.clear();
  if (result == platform::IDCANCEL && sheet->SwitchRequested()) values->args = {"switch"};
  return kDialogCancel;
}

int PageArgument(const CDialogValues* values, int fallback) {
  if (!values || values->args.empty()) return fallback;
  return platform::ParseInt32(values->args[0]).value_or(fallback);
}

}  // namespace

void InstallOptionSheets(CCommandDialogs& dialogs, QWidget* parent, CEditorSettings* settings) {
  const struct {
    const char* word;
    bool project;
    int page;  // -1: from the argument, else always this one
  } entries[] = {{"SOptions", false, -1}, {"ProjectOptions", true, -1}, {"SDisplay", false, -1},
                 {"SEdit", false, 1},     {"SObjects", true, 1}};
  // The callback copies e because the table is gone once this function returns; parent and
  // settings are kept as plain pointers and must outlive the callbacks.
  for (const auto& e : entries)
    dialogs.SetEntry(e.word, [e, parent, settings](const std::string&, CDialogValues* values) {
      CDialogValues none;
      CDialogValues* v = values ? values : &none;
      return RunSheet(e.project, e.page >= 0 ? e.page : PageArgument(v, -1), parent, settings, v);
    });
}
