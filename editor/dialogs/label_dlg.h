#pragma once
// The modeless Label window of the label tool: the text, the kind of result (a label, or its letters as
// paths or polygons with a stroke weight), layer, rotation, justification and scale. "Display (Update)"
// hands changed values to the tool; OK places the label at a point already clicked (the tool then ends)
// or hides the window until the click; Cancel ends the tool. Everything but the text and the layer is
// kept under "LabelDialog" between uses.

#include <string>

#include "editor/tools/label_tool.h"
#include "platform/ui/dialog.h"

class CCellView;

class CLabelDlg : public platform::ui::CDialog {
 public:
  enum : int {
    kText = 1086, kLabel = 1417, kToPath = 1418, kToPolygon = 1221, kLayer = 1084, kRotation = 1087,
    kJustification = 1083, kScale = 1088, kWeight = 1415, kWeightLabel = 1416, kDisplay = 1420,
  };
  // The window of the tool in `view` (a child of `parent`), or null when either is missing.
  static CLabelDlg* CreateModeless(CLabelTool* owner, CCellView* view, QWidget* parent);
  const CLabelValues& Values() const { return values_; }

  void OnDisplay();
  void LoadSettings();
  void SaveSettings();
  // The tool is going: the window goes without running anything.
  void Detach();

 protected:
  bool Build() override;
  void DoDataExchange(bool save) override;
  void OnOK() override;
  void OnCancel() override;
  void OnCommand(int id) override;

 private:
  CLabelDlg(CLabelTool* owner, CCellView* view, QWidget* parent);
  ~CLabelDlg() override;
  bool ToolIsCurrent() const;
  bool ReadPositive();
  void EnableWeight();
  void RoundValues();

  CLabelTool* owner_;
  CCellView* view_;
  CLabelValues values_;
  bool detached_ = false;
};

// Registers the window as the label tool's dialog.
void InstallLabelDialog(QWidget* parent);
