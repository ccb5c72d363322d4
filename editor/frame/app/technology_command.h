#pragma once
// The layout editor's STechnology: the built-in Technology Editor on a copy of the open project's
// technology. A save reaches the project at once (the technology read again into the Layer pane, the
// project file naming it, the objects renumbered by layer name); Delete asks the main window whether
// cells use the layers and renews the undo history of the loaded cells that hold them; Rename has the
// main window rename the layer in its technology and in every cell file; "&Plendra" opens the
// built-in Stipple Editor with this window as its owner.

#include <functional>
#include <string>
#include <vector>

#include "editor/technology/ui/tech_editor_dlg.h"
#include "formats/program_records.h"

class CCell;
class CMainFrame;

// How the window's records reach the main window: (record, reply) -> handled. The default calls the
// main window's record handler in process; tests stand in for its answers.
using FrameRecordSender =
    std::function<bool(const formats::records::Bytes& record, const std::function<void(const formats::records::Bytes&)>& reply)>;

class CTechnologyHost : public CTechEditorHost {
 public:
  explicit CTechnologyHost(CMainFrame& frame);

  std::string Caption() const override { return "Technology Editor"; }
  TechEditorIds Ids() const override { return {1160, 1395, 1471}; }
  TecOptions Options() const override { return TecOptions::BuiltInTechnologyEditor(); }
  // Only an open project has cells that could use a layer or need a rename.
  bool Linked() const override;
  uint32_t Handle() const override;
  bool SendToLayoutEditor(const formats::records::Bytes& record) override;
  void Saved(CTechEditorDlg& dlg, const std::string& path, bool renaming) override;
  void StartStippleEditor(CTechEditorDlg& dlg) override;
  std::string SeedProfileKey() const override;
  std::string InUseText() const override { return "Selected layers are used in KelvorPro Opened Cell"; }
  std::string CloseQuestion(const std::string& file_name) const override;
  bool ConfirmDelete(CTechEditorDlg& dlg, const std::vector<std::string>& names) override;

  // Makes the project use the technology saved at `path`: the Layer pane reads it again (its layers'
  // flags kept by name), the project file names it, and objects keep their layers by name.
  void ApplyToProject(const std::string& path);
  // Appends the loaded cells that hold `layer` (by name, without case) and are neither open nor placed
  // by an open cell, largest first. False without a project.
  bool CollectCellsUsingLayer(std::vector<CCell*>* cells, const std::string& layer) const;

  void SetWindow(CTechEditorDlg* dlg) { dlg_ = dlg; }
  void SetRecordSender(FrameRecordSender sender) { sender_ = std::move(sender); }

 private:
  CMainFrame& frame_;
  CTechEditorDlg* dlg_ = nullptr;
  FrameRecordSender sender_;
};

// The host is a base so that it exists before the window asks it for its caption and options.
struct CTechnologyHostHolder {
  explicit CTechnologyHostHolder(CMainFrame& frame) : technology_host(frame) {}
  CTechnologyHost technology_host;
};

class CTechnologyDlg : private CTechnologyHostHolder, public CTechEditorDlg {
 public:
  // `path`: the Layer pane's technology (empty without a project); `layer`: the layer to select.
  CTechnologyDlg(CMainFrame& frame, const std::string& path, const std::string& layer, QWidget* parent);
  CTechnologyHost& TechnologyHost() { return technology_host; }
};
