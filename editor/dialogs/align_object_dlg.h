#pragma once
// The modeless Align Object window of the align tool: how the selected objects line up with the
// reference the tool picked (its top, left, right or bottom edge, its centre lines, or spaced along x or
// y). Align (and Enter, once) runs the tool's "AlignObject" line through the interpreter; Esc does not
// close the window, Cancel ends the tool. The type of the last Align is chosen again at the next opening.

#include "editor/tools/align_tool.h"
#include "platform/ui/dialog.h"

class CCellView;

class CAlignObjectDlg : public platform::ui::CDialog {
 public:
  enum : int { kSpacing = 1355, kAlign = 1354 };
  // "to Top", "to Left", "to Right", "to Bottom", "to Horizontal Center Line", "to Vertical Center
  // Line", spacing "to Horizontal", "to Vertical".
  static constexpr int kTypes[8] = {1008, 1010, 1011, 1009, 1012, 1013, 1014, 1015};

  static CAlignObjectDlg* CreateModeless(CAlignObjectTool* owner, CCellView* view, QWidget* parent);
  int AlignType() const { return type_; }
  double Spacing() const { return spacing_; }

  // Align: the tool's line, when there is a reference object or point; its result (0 when nothing ran).
  int OnAlign();
  void Detach();

 protected:
  bool Build() override;
  void DoDataExchange(bool save) override;
  void OnOK() override;
  void OnCancel() override;
  void OnCommand(int id) override;

 private:
  CAlignObjectDlg(CAlignObjectTool* owner, CCellView* view, QWidget* parent);
  void TypeChanged();
  void HandValues();

  CAlignObjectTool* owner_;
  CCellView* view_;
  int type_ = 0;
  double spacing_ = 0;
  bool detached_ = false;
};

// Registers the window as the align tool's dialog.
void InstallAlignObjectDialog(QWidget* parent);
