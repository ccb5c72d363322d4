#pragma once
// The Remove Unnecessary Vertices dialog (with its preview) and the Reduce Vertices dialog. Both are
// made for each opening, keep their values in the registry and, on OK, build their command line and
// run it through the interpreter themselves (echoed as typed, so it is journaled as typed): their seam
// calls answer done. CReduceVerticesDlg is a plain class the vertex-deletion tool can open as well.

#include <string>

#include "editor/dialogs/parameter/preview_dialog.h"

class CRemoveVerticesDlg : public CPreviewDialog {
 public:
  enum : int { kLength = 1147, kUnit = 1569, kEdge = 1567, kRedundant = 1568, kPreview = 1597 };
  explicit CRemoveVerticesDlg(QWidget* parent = nullptr);

 protected:
  bool Build() override;
  bool OnInitDialog() override;
  void OnOK() override;
  std::unique_ptr<CPreviewTool> MakeTool(CCellView* view) override;
  bool CheckForPreview(bool quiet) override;
  int RunEngine(CPreviewTool& tool) override;

 private:
  bool Read(bool quiet);
  void EnableLength();
  double length_ = 0;
  int edge_ = 0, redundant_ = 0;
};

class CVertexDeleteTool;

class CReduceVerticesDlg : public platform::ui::CDialog {
 public:
  enum : int {
    kLast = 1087, kFirst = 1579, kLastSpin = 1582, kFirstSpin = 1581, kValueSpin = 1145, kReverse = 1578,
    kMethod = 1577, kValue = 1146, kAll = 1583, kBetween = 1584, kAnd = 1585
  };
  explicit CReduceVerticesDlg(QWidget* parent = nullptr);
  // Presets the range (smaller first) for the next DoModal only.
  void SetVertexRange(int first, int last);
  // (first, last), or (0, 0) while "All vertices" is ticked.
  void GetVertexRange(int* first, int* last) const;
  // The line OK ran: its arguments.
  const std::vector<std::string>& RunArgs() const { return run_args_; }

 protected:
  bool Build() override;
  bool OnInitDialog() override;
  void OnOK() override;

 private:
  void OnCancel() override;
  void ReadControls();
  void ShowValue();
  // The view's vertex-deletion tool while it is the current tool (mode 49), else null: the dialog
  // hands it the reverse flag and the range it shows.
  static CVertexDeleteTool* VertexTool();
  void TellToolRange();
  int reverse_ = 0, method_ = 0, first_ = 0, last_ = 0, all_ = 0;
  bool ready_ = false;
  double value_ = 0;
  bool preset_ = false;
  std::vector<std::string> run_args_;
};
