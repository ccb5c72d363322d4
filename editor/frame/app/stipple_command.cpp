/*
 * Runs the stipple editor for the open technology and stores a newly chosen list path in it.
 * Pending technology changes are settled first, because the editor starts from the technology's
 * current stipple path.
 */
#include "editor/frame/app/stipple_command.h"

#include "editor/technology/tech_file.h"
#include "editor/technology/tech_services.h"
#include "editor/technology/ui/stipple_dlg.h"
#include "platform/base/prompts.h"

int RunStippleEditorCommand(QWidget* owner, CTechFile* tech,
                            const std::function<bool(const formats::records::Bytes& record)>& deliver) {
  if (TechTempChangeEnabled()) {
    platform::ShowMessageBox("Temporary technology change enable. So can't save.", "", platform::MessageIcon::kStop);
    return 0;
  }
  if (tech && tech->IsModified()) {
    if (platform::ShowMessageBox("Current technology file has been modified.\nSave it and editing the stipple file.",
                                 "Technology editor", platform::MessageIcon::kQuestion,
                                 platform::MessageButtons::kYesNo) != platform::IDYES)
      return 1;
    if (!tech->WriteOwnForm()) return 1;
  }
  // Host and dialog are locals, which suffices because DoModal returns only after the dialog
  // closes.
  CBuiltInStippleHost host(tech ? tech->GetStippleFile() : std::string(), deliver);
  CStippleDlg dlg(host, owner);
  dlg.DoModal();
  return 1;
}

bool TakeSavedStippleList(CTechFile& tech, const std::string& path) {
  // An unchanged path needs no write. A new one stays set in memory even if writing fails.
  if (path == tech.GetStippleFile()) return true;
  tech.SetStippleFile(path);
  return tech.WriteOwnForm() != 0;
}
