#pragma once
// The Path Width dialog: the start and end widths FlattenPathWidth tapers the selected paths between,
// with the tapered-path preview. One object for the editor's run (the widths of the last OK show again);
// nothing goes to the registry.

#include "editor/dialogs/parameter/preview_dialog.h"

class CPathWidthDlg : public CPreviewDialog {
 public:
  enum : int { kStart = 1086, kEnd = 1087, kPreview = 1594 };
  explicit CPathWidthDlg(QWidget* parent = nullptr);
  double GetStartWidth() const { return start_; }
  double GetEndWidth() const { return end_; }

 protected:
  bool Build() override;
  bool OnInitDialog() override;
  void OnOK() override;
  std::unique_ptr<CPreviewTool> MakeTool(CCellView* view) override;
  bool CheckForPreview(bool quiet) override;
  int RunEngine(CPreviewTool& tool) override;

 private:
  bool Read(bool quiet, bool checks, double* start, double* end);
  double end_ = 1.0, start_ = 1.0;
  double p_start_ = 1.0, p_end_ = 1.0;
};
