/*
 * Runs the stipple editor as a modal dialog over a technology window, once that window's state
 * passes the checks on its path and unsaved changes.
 */
#include "editor/technology/ui/tech_stipple_link.h"

#include "editor/technology/ui/stipple_dlg.h"
#include "editor/technology/ui/tech_editor_dlg.h"
#include "platform/base/prompts.h"

void RunBuiltInStippleEditor(CTechEditorDlg& dlg) {
  CTechEditorState& state = dlg.State();
  std::string path;
  if (state.Tech()) {
    if (state.CurrentPath().empty()) {
      if (platform::ShowMessageBox("Technology file does not exist. You should save current status. \nYes: Save File. No: Cancel",
                                   "", platform::MessageIcon::kExclamation, platform::MessageButtons::kYesNo) != platform::IDYES)
        return;
      if (!dlg.OnSaveAs()) return;
    }
    // Tested after Save As, so a copy still marked modified is refused too.
    if (state.IsModified()) {
      platform::ShowMessageBox("Current technology file has been modified.\r\nSave it before editing the stipple file.");
      return;
    }
    path = state.Tech()->GetStippleFile();
  }
  // The callback holds dlg by reference; DoModal blocks, so host and callback outlive the dialog.
  CBuiltInStippleHost host(path, [&dlg](const formats::records::Bytes& record) { return dlg.OnCopyData(0, record); });
  CStippleDlg stipples(host, &dlg);
  stipples.DoModal();
}
