#pragma once
// The preview protocol every parameter dialog with a Preview button follows:
//   - Preview reads the controls, finds the active cell view (none: nothing happens), makes the dialog's
//     preview tool once per opening and installs it as the view's current tool, checks the values as OK
//     does (a failure shows OK's message and keeps the last preview), runs the engine and shows the
//     result.
//   - Once a preview was shown in this opening, every later change of a field runs the engine again,
//     coalesced to one run per turn of the event loop; a field failing its check keeps the last preview
//     silently.
//   - Closing the window in any way (OK, Cancel, the close box) ends the preview: "Cancel" when the
//     view's current tool is still the preview tool, which gives the held objects back.
// The dialog reaches its tool through a weak handle, so a tool the view replaced is never touched.

#include <memory>

#include "editor/dialogs/preview/preview_tool.h"
#include "platform/ui/dialog.h"

class CCellView;

class CPreviewDialog : public platform::ui::CDialog {
 public:
  CPreviewDialog(QWidget* parent, const std::string& caption, int tool_mode);

  // The Preview button: 1 when a preview was built and shown.
  int Preview();
  // The preview tool of this opening while it lives, or null.
  CPreviewTool* Tool() const { return CPreviewTool::FromHandle(tool_); }
  // Whether field changes re-run the preview.
  bool IsLive() const { return live_; }
  // The active window's cell view, or null (quietly).
  static CCellView* ActiveCellView();
  // DoModal, with the preview ended however the run ended.
  int RunModal();
  // "Cancel" when the view's current tool is still this opening's preview tool; forgets the tool.
  void EndPreview();

 protected:
  // A new tool of the dialog's kind on the view.
  virtual std::unique_ptr<CPreviewTool> MakeTool(CCellView* view) = 0;
  // Reads the controls and checks them; `quiet` keeps every message back. False: no preview.
  virtual bool CheckForPreview(bool quiet) = 0;
  // Runs the dialog's engine on its tool: 1 when it built a preview.
  virtual int RunEngine(CPreviewTool& tool) = 0;
  // Every control whose change re-runs a live preview calls it.
  void FieldChanged();
  // Ends the preview, then the dialog with the result (OK and Cancel close through it).
  void Close(int result);
  void OnCancel() override { Close(platform::IDCANCEL); }

 private:
  int Run(bool quiet);
  int tool_mode_;
  CPreviewTool::WeakHandle tool_;
  bool live_ = false;
  bool pending_ = false;
};

// A field's number: the dialogs' character test (digits, "-" and ".", not empty) and a text that reads
// as exactly one number ("1.2.3" fails). False leaves `value` alone.
bool ReadNumberText(const std::string& text, double* value);
// "%.6f" of the value.
std::string SixDecimals(double value);
