#pragma once
// The modeless AutoWiring windows of a cell document: CAutoWiringDlg for a bundle between two port
// groups (mode 0 horizontal: right and left port; mode 1 vertical: upper and lower port) and
// CAutoWiringHVDlg for a bundle turning at a corner port group. Preview shows exactly the wires Run would
// add (the document's own builders), Run sends the whole "AutoWiring" line through the interpreter,
// Import and Export exchange the values with an ".awp" file; the values also stay in the registry
// (written on Run). A port's "label pos" takes its point from a label of the edit cell.
//
// Each window belongs to one document and its view: it previews, runs and reads labels there only, its
// preview tool is reached through a weak handle, and closing it ends only its own preview.

#include <string>
#include <vector>

#include "editor/dialogs/autowiring/autowiring_values.h"
#include "editor/dialogs/preview/preview_tool.h"
#include "platform/ui/dialog.h"

class CCellDoc;
class CCellView;
class CCommandDialogs;

class CAutoWiringBaseDlg : public platform::ui::CDialog {
 public:
  enum : int { kWires = 1010, kInclination = 1011, kZoom = 1480, kImport = 1435, kExport = 1436 };
  // The control ids of a port group: x, y, "label pos", label list, width, init length, space, offset
  // (0 for none) and its group box.
  struct PortIds {
    int x, y, use, list, width, length, space, offset, group;
  };

  ~CAutoWiringBaseDlg() override;
  // The document's open window of this kind, or null.
  static CAutoWiringBaseDlg* Find(const CCellDoc* doc, bool hv);

  const CAutoWiringSetup& Setup() const { return setup_; }
  const std::vector<CWireLabel>& Labels() const { return labels_; }
  CPreviewTool* PreviewTool() const { return CPreviewTool::FromHandle(tool_); }
  CCellDoc* Document() const { return doc_; }

  // The buttons. Preview: 1 when the wires were shown. Run: the interpreter's result (0 when a check or
  // the command failed).
  int OnPreview();
  int OnRun();
  void OnImport();
  void OnExport();
  void OnClose();
  // Reads the controls into the setup; false (after the field's box) when one does not read.
  bool ReadControls();
  void ShowSetup();
  // The label-position rule for every port.
  void ApplyLabelRule();

 protected:
  CAutoWiringBaseDlg(CCellDoc* doc, CCellView* view, QWidget* parent, bool hv, int mode);
  bool OnInitDialog() override;
  void DoDataExchange(bool save) override;
  void OnCommand(int id) override;
  void OnOK() override;
  void OnCancel() override;
  void paintEvent(QPaintEvent* event) override;

  virtual const PortIds& Ids(int port) const = 0;
  virtual int MakeInstanceId() const = 0;
  virtual int CountId() const = 0;
  virtual int PreviewId() const = 0;
  // The schematic of the chosen form, drawn into the window.
  virtual void DrawPicture(class QPainter& painter) = 0;
  // Builds one port group's controls at (x, y) dialog units.
  void AddPort(int port, const std::string& title, int x, int y);
  void AddCommon(int x, int y);
  bool Alive() const;

  CCellDoc* doc_;
  CCellView* view_;
  CAutoWiringSetup setup_;
  std::vector<CWireLabel> labels_;
  CPreviewTool::WeakHandle tool_;

 private:
  void FillLabels();
  void RefreshLabels();
  void EndPreview();
};

class CAutoWiringDlg : public CAutoWiringBaseDlg {
 public:
  enum : int { kAlign = 1013, kMakeInstance = 1601, kCount = 1602, kPreview = 1621 };
  // Opens the document's window in the mode (0 horizontal, 1 vertical), or brings it forward; null
  // without a document and view.
  static CAutoWiringDlg* Show(CCellDoc* doc, CCellView* view, int mode, QWidget* parent);

 protected:
  bool Build() override;
  const PortIds& Ids(int port) const override;
  int MakeInstanceId() const override { return kMakeInstance; }
  int CountId() const override { return kCount; }
  int PreviewId() const override { return kPreview; }
  void DrawPicture(QPainter& painter) override;

 private:
  CAutoWiringDlg(CCellDoc* doc, CCellView* view, QWidget* parent, int mode);
};

class CAutoWiringHVDlg : public CAutoWiringBaseDlg {
 public:
  enum : int { kType = 1027, kMakeInstance = 1616, kCount = 1620, kPreview = 1622, kPicture = 1180 };
  static CAutoWiringHVDlg* Show(CCellDoc* doc, CCellView* view, QWidget* parent);

 protected:
  bool Build() override;
  const PortIds& Ids(int port) const override;
  int MakeInstanceId() const override { return kMakeInstance; }
  int CountId() const override { return kCount; }
  int PreviewId() const override { return kPreview; }
  void DrawPicture(QPainter& painter) override;

 private:
  CAutoWiringHVDlg(CCellDoc* doc, CCellView* view, QWidget* parent);
};

// Installs the windows as the entry of "AutoWiring" (its one word: "h", "v", "hv" and their long
// forms); the entry answers done once the active document's window is open.
void InstallAutoWiringDialogs(CCommandDialogs& dialogs, QWidget* parent);
