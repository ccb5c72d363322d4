#pragma once
// The modeless Fillet / Chamfer window of the fillet tool: the corner type ("curve" rounds, "line"
// bevels), the radius or distance in micrometres and the vertex count of a rounded corner. Every change
// reaches the tool at once. "Apply &All" runs "Fillet All r n curve|line Dialog" echoed over the whole
// selection and then closes; "All Preview" has the tool show every corner rounded; "&Close", Esc and the
// close box store the position and values under "Fillet" and run "Cancel", which ends the tool. After
// the tool rounded a single corner, "Apply &All" and "All Preview" stay grey until the window is made
// again.

#include "editor/tools/fillet_tool.h"
#include "platform/ui/dialog.h"

class CCellView;

class CFilletDlg : public platform::ui::CDialog {
 public:
  enum : int {
    kRadius = 1086,
    kVertices = 1087,
    kRadiusLabel = 1379,
    kCurve = 1008,
    kLine = 1378,
    kApplyAll = 1216,
    kClose = 8,
    kAllPreview = 1595
  };

  // Null for a null tool or view. Reads the "Fillet" values and position; the window is shown.
  static CFilletDlg* CreateModeless(CFilletTool* tool, CCellView* view, QWidget* parent);

  const CFilletValues& Values() const { return values_; }
  bool IsWindowCreated() const { return window_created_; }
  bool IsApplyAllEnabled() const { return apply_all_enabled_; }

  // "Apply &All", "All Preview" and the close step; each does nothing without a view or an interpreter.
  // OnApplyAll answers the Fillet line's result (0 when nothing ran).
  int OnApplyAll();
  void OnAllPreview();
  void OnClose();
  // Greys "Apply &All" and "All Preview" (once per window).
  void DisableApplyAll();
  void Detach();

 protected:
  bool Build() override;
  void DoDataExchange(bool save) override;
  void OnOK() override;
  void OnCancel() override;
  void OnCommand(int id) override;

 private:
  CFilletDlg(CFilletTool* tool, CCellView* view, QWidget* parent);
  // The type's label and the vertex count's state.
  void ShowType();
  // Takes the controls' values and hands them to the tool; false when a field is refused.
  bool TakeValues(bool report);
  bool ToolIsCurrent() const;

  CFilletTool* tool_;
  CCellView* view_;
  CFilletValues values_;
  bool window_created_ = false;
  bool apply_all_enabled_ = true;
  bool detached_ = false;
  bool quiet_ = false;
};

// Registers the window as the fillet tool's dialog.
void InstallFilletDialog(QWidget* parent);
