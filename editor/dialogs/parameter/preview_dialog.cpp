/*
 * Holds the preview cycle shared by the parameter dialogs. Preview places a tool from MakeTool in
 * the active cell view, checks the fields, runs the engine and marks the preview live; from then
 * on field changes re-run it quietly. Closing the dialog ends the preview and cancels the tool if
 * the view still uses it.
 */
#include "editor/dialogs/parameter/preview_dialog.h"

#include <QTimer>
#include <cmath>
#include <optional>

#include "editor/commands/command_host.h"
#include "editor/frame/view/cell_view.h"
#include "editor/tools/mouse_tool.h"
#include "geometry/geo_text.h"
#include "platform/base/text.h"

CPreviewDialog::CPreviewDialog(QWidget* parent, const std::string& caption, int tool_mode)
    : CDialog(parent, caption), tool_mode_(tool_mode) {}

CCellView* CPreviewDialog::ActiveCellView() {
  CCommandHost* host = CommandHost();
  if (!host || !host->HasMainWindow()) return nullptr;
  return dynamic_cast<CCellView*>(host->GetActiveView());
}

int CPreviewDialog::Preview() { return Run(false); }

int CPreviewDialog::Run(bool quiet) {
  CCellView* view = ActiveCellView();
  if (!view) return 0;
  CPreviewTool* tool = Tool();
  if (!tool) {
    if (quiet) return 0;  // the tool went (another tool was chosen): a new one only on Preview
    std::unique_ptr<CPreviewTool> made = MakeTool(view);
    if (!made || made->Mode() != tool_mode_) return 0;
    tool = made.get();
    // The handle is taken before ownership moves to the view. The raw pointer stays valid, since
    // moving a unique_ptr does not move the object.
    tool_ = tool->Handle();
    view->SetMouseTool(std::move(made));
  }
  if (!CheckForPreview(quiet)) return 0;
  if (!RunEngine(*tool)) return 0;
  tool->Refresh();
  live_ = true;
  return 1;
}

void CPreviewDialog::FieldChanged() {
  // Several changes within one event collapse into a single re-run on the next pass of the event
  // loop.
  if (!live_ || pending_) return;
  pending_ = true;
  QTimer::singleShot(0, this, [this] {
    pending_ = false;
    // The preview may have ended while the timer was waiting, so live_ is tested again.
    if (live_) Run(true);
  });
}

void CPreviewDialog::EndPreview() {
  live_ = false;
  CPreviewTool* tool = Tool();
  // The handle is dropped before the cancel, so a second EndPreview, as when RunModal follows
  // Close, finds no tool and returns.
  tool_.reset();
  if (!tool) return;
  CCellView* view = ActiveCellView();
  if (view && view->Tool() == tool)
    CMouseTool::RunCancel();
}

void CPreviewDialog::Close(int result) {
  EndPreview();
  EndDialog(result);
}

int CPreviewDialog::RunModal() {
  const int result = DoModal();
  EndPreview();
  return result;
}

bool ReadNumberText(const std::string& text, double* value) {
  if (!IsNumberText(text)) return false;
  size_t used = 0;
  const std::optional<double> v = platform::ParseDoublePrefix(text, &used);
  // The whole text must be used up and the result finite; otherwise *value keeps its old content.
  if (!v || used != text.size() || !std::isfinite(*v)) return false;
  *value = *v;
  return true;
}

std::string SixDecimals(double value) { return platform::StrFormat("%.6f", value); }
