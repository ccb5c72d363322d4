/*
 * Keeps one candidate instance in preview_ and turns pointer and key input into its placement.
 * Build makes that object from a set of values, moves and quarter turns change its transform, and
 * a click reads the object back into a command line for the interpreter. Because the line comes
 * from the preview rather than from the dialog's values, a turn made by key reaches the command.
 * drag_ records that the preview is on screen. Erasing restores the area computed from the
 * preview's current box, so it has to come before that box is recalculated.
 */
#include "editor/tools/instance_tool.h"

#include <algorithm>

#include "editor/commands/command_host.h"
#include "editor/database/cell.h"
#include "editor/database/db_services.h"
#include "editor/database/project.h"
#include "editor/document/doc_services.h"
#include "editor/frame/drawing/layer_services.h"
#include "editor/frame/view/cell_view.h"
#include "editor/tools/quick_rotate.h"
#include "geometry/geo_text.h"
#include "platform/base/log.h"
#include "platform/base/text.h"

namespace {

constexpr int kInstanceCursor = 232;
// More objects than this in view draw the preview as its box.
constexpr int kPreviewObjectLimit = 200;

CProject* Project() {
  CCommandHost* host = CommandHost();
  return host ? host->GetProject() : nullptr;
}

const Rect kEmptyArea{INT32_MAX, INT32_MAX, INT32_MIN, INT32_MIN};

}  // namespace

// Built at the first call and handed out by reference, so a write through it is seen by the next
// tool that is constructed.
CInstanceValues& LastInstanceValues() {
  static CInstanceValues values;
  return values;
}

CInstanceTool::CInstanceTool(CCellView* view) : CMouseTool(view) {
  mode_ = kModeInstance;
  SetCursor(kInstanceCursor);
  Build(LastInstanceValues());
}

CInstanceTool::~CInstanceTool() = default;

void CInstanceTool::TakeInstall(CToolInstall& record) {
  if (record.values.empty() || record.values[0].empty()) return;
  // Works on a copy: the chosen cell replaces the name for this tool only, and the shared record
  // keeps the dialog's cell.
  CInstanceValues values = LastInstanceValues();
  values.cell = record.values[0];
  Build(values);
}

// The old preview is dropped first and the new one stored only at the end, so an early return
// leaves preview_ null. The input handlers test for that.
void CInstanceTool::Build(const CInstanceValues& values) {
  preview_.reset();
  auto instance = std::make_unique<CInstance>();
  instance->SetKind(kKindInstance);
  instance->SetCellName(values.cell);
  instance->SetColumns(std::max(1, values.columns));
  instance->SetRows(std::max(1, values.rows));
  // Micrometres become whole thousandths: a distance of 2.5 is stored as 2500.
  int32_t column = RoundToInt32(values.column_distance * 1000), row = RoundToInt32(values.row_distance * 1000);
  if (platform::EqualsNoCase(values.distance_type, "interval")) {
    // The distances are gaps between neighbouring copies: the cell's size comes on top.
    CProject* project = Project();
    if (!project) return;
    CCell* cell = project->FindCell(values.cell, kFindAnyNoCase);
    if (!cell) {
      platform::LogMessage(platform::kLogError, "ERROR>  Can't find cell '%s'.\r\n", values.cell.c_str());
      return;
    }
    // A cell 4000 wide with a gap of 1000 gets a column spacing of 5000. The sum is formed in 64
    // bits and saturated, so extreme boxes do not wrap around.
    const Rect& b = cell->GetBox();
    column = SaturateToInt32(int64_t(b.right) - b.left + column);
    row = SaturateToInt32(int64_t(b.top) - b.bottom + row);
  }
  instance->SetColumnSpacing(column);
  instance->SetRowSpacing(row);
  auto placement = new CTransform();
  // A magnification of zero or less falls back to 1. Reflection is held as a sign, so any nonzero
  // value becomes -1, which CommandLine tests for.
  placement->Set(values.rotation, values.magnification > 0 ? values.magnification : 1, values.reflect ? -1 : 1, 0, 0);
  instance->SetTransform(placement);
  instance->RecalcBox();
  const CDbSettings* settings = view_ ? view_->Settings() : nullptr;
  // Read once per Build; switching the visibility later does not change this preview.
  show_origin_ = settings && settings->IsKindVisible(kKindFlagSO);
  preview_ = std::move(instance);
}

// Looked up again at each use rather than cached, so the answer follows the project while the tool
// is active.
bool CInstanceTool::CellExists() const {
  CProject* project = Project();
  return preview_ && project && project->FindCell(preview_->GetCellName(), kFindAnyNoCase);
}

Rect CInstanceTool::PreviewArea() const {
  if (!preview_) return kEmptyArea;
  Rect area = preview_->GetBox();
  if (show_origin_ && view_) {
    // The margin around the origin is 4 pixels each way whatever the zoom, so two opposite corners
    // are taken in pixels and mapped back into the edited cell's coordinates. The minima and
    // maxima make their order irrelevant.
    const CTransform* t = preview_->GetTransform();
    const platform::PixPoint o = ToClient(Point{t->GetDx(), t->GetDy()});
    const CTransform& back = view_->InverseEditTransform();
    for (const auto& [px, py] : {std::pair{o.x - 4, o.y + 4}, {o.x + 4, o.y - 4}}) {
      const Point e = back.Map(view_->ScreenToWorld(px, py));
      area = {std::min(area.left, e.x), std::min(area.bottom, e.y), std::max(area.right, e.x), std::max(area.top, e.y)};
    }
  }
  return area;
}

// Needs a preview; callers test first. The matrix follows the offset and the box comes last,
// because PreviewArea and the next erase read the box.
void CInstanceTool::MovePreviewTo(const Point& p) {
  CTransform* t = preview_->GetTransform();
  t->SetOffset(p.x, p.y);
  t->UpdateMatrix();
  preview_->RecalcBox();
}

bool CInstanceTool::DrawPreview() {
  platform::Painter* painter = view_ ? view_->ClientPainter() : nullptr;
  const platform::Pen* pen = GetSystemPen(kSysInstanceSelect);
  if (!painter || !pen || !CellExists()) return false;
  // The placed cell's objects in view, counted as the moving selection counts them: above the limit the
  // preview is the box with the name, which costs the same whatever the cell holds.
  int depth = view_->ViewLevel();
  // CellExists above has already shown that there is a project, so the pointer needs no second
  // test.
  CProject* project = Project();
  if (CCell* placed = project->FindCell(preview_->GetCellName(), kFindPlain); placed && depth > 0) {
    // The objects are counted once under the instance's own placement and multiplied by the array
    // size. With 30 in view, a 4 by 2 array gives 240 and is drawn as a box; 25 in view gives
    // exactly 200 and is still drawn in full. The element count is 64 bits wide, since columns
    // times rows can exceed an int.
    const CTransform inner = CTransform::Compose(view_->EditTransform(), *preview_->GetTransform());
    int count = 0;
    const int64_t elements = int64_t(preview_->GetColumns()) * preview_->GetRows();
    placed->CountObjectsInView(view_, &inner, depth - 1, &count, view_->Settings());
    if (count * elements > kPreviewObjectLimit) depth = 0;
  }
  painter->SaveState();
  painter->SetRasterOp(platform::RasterOp::kCopy);
  painter->SetPen(*pen);
  preview_->Draw(painter, view_, 0, 0, depth, &view_->EditTransform());
  painter->RestoreState();
  // The margins of 5 and 6 pixels equal those in CMouseTool::InvalidatePoint. Change them
  // together, or an erase will not cover what was shown here.
  const Rect r = NormalizedRect(view_->EditTransform().MapRect(PreviewArea()));
  const platform::PixPoint a = view_->WorldToClient({r.left, r.top}), b = view_->WorldToClient({r.right, r.bottom});
  view_->ShowClientRect(platform::PixRect{std::min(a.x, b.x) - 5, std::min(a.y, b.y) - 5, std::max(a.x, b.x) + 6,
                                          std::max(a.y, b.y) + 6}
                            .Intersected({0, 0, view_->ClientWidthPx(), view_->ClientHeightPx()}));
  return true;
}

void CInstanceTool::OnMouseMove(int flags, int x, int y) {
  if (!preview_ || !view_) return;
  const Point p = SnappedPosition(x, y);
  if (!GetSystemPen(kSysInstanceSelect) || !CellExists()) {
    if (p != cross_hair_) {
      EraseCrossHair();
      DrawCrossHair(p);
    }
    return CMouseTool::OnMouseMove(flags, x, y);
  }
  // Pointer movement within one snap step changes nothing, so the redraw is skipped.
  if (drag_ && p == current_) return;
  // Erase while the box still describes the old position, then move, then draw. The cross-hair
  // follows the preview so that it lies on top.
  EraseFeedback();
  MovePreviewTo(p);
  DrawPreview();
  DrawCrossHair(p);
  current_ = p;
  drag_ = 1;
  CMouseTool::OnMouseMove(flags, x, y);
}

void CInstanceTool::QuickRotate() {
  if (!preview_) return;
  CTransform* t = preview_->GetTransform();
  // The angle stays below 360: 270 turns to 0, and 300 turns to 30.
  double angle = t->GetAngle() + 90;
  if (angle >= 360) angle -= 360;
  t->Set(angle, t->GetMagnification(), t->GetReflection(), t->GetDx(), t->GetDy());
  if (!GetSystemPen(kSysInstanceSelect) || !CellExists()) {
    preview_->RecalcBox();
    return;
  }
  // The transform is already turned, but the box is still the old one, which is what the erase
  // must restore. Recalculating earlier would leave remains of the unturned preview.
  EraseFeedback();
  preview_->RecalcBox();
  DrawPreview();
  current_ = Point{t->GetDx(), t->GetDy()};
  DrawCrossHair(current_);
  drag_ = 1;
}

void CInstanceTool::OnKeyDown(int key, int repeat, int flags) {
  if (!preview_ || !view_) return;
  if (IsQuickRotateKey(view_, key)) QuickRotate();
  CMouseTool::OnKeyDown(key, repeat, flags);
}

// Needs a preview. Spacings go back from thousandths to micrometres, so 2500 is written as 2.5.
CCommand CInstanceTool::CommandLine() const {
  CCommand c;
  c.SetName("Instance");
  const CTransform* t = preview_->GetTransform();
  c.AddArg(preview_->GetCellName());
  c.AddArg(PointText(Point{t->GetDx(), t->GetDy()}));
  c.AddArg(platform::StrFormat("%.6f", t->GetAngle()));
  c.AddArg(platform::StrFormat("%.6f", t->GetMagnification()));
  c.AddArg(t->GetReflection() == -1 ? "Yes" : "No");
  c.AddArg(platform::StrFormat("%d", preview_->GetColumns()));
  c.AddArg(platform::StrFormat("%d", preview_->GetRows()));
  c.AddArg(FormatMicrons(preview_->GetColumnSpacing() * 0.001));
  c.AddArg(FormatMicrons(preview_->GetRowSpacing() * 0.001));
  return c;
}

void CInstanceTool::OnLButtonDown(int flags, int x, int y) {
  if (!view_ || !preview_ || !CellExists()) return CMouseTool::OnLButtonDown(flags, x, y);
  EraseFeedback();
  drag_ = 0;
  // The instance goes where the click is, whether or not a preview was ever drawn there.
  MovePreviewTo(SnappedPosition(x, y));
  // The line is taken before the base handler and the command run, while the preview stands at the
  // click.
  CCommand line = CommandLine();
  CMouseTool::OnLButtonDown(flags, x, y);
  IssueCommand(line, EchoLine(line));
  // The command may have put another tool in the view; cancelling then would hit that tool instead
  // of this one.
  if (IsCurrent()) RunCancel();
}

void CInstanceTool::OnRButtonUp(int flags, int x, int y) {
  CMouseTool::OnRButtonUp(flags, x, y);
  RunCancel();
}

void CInstanceTool::EraseFeedback() {
  // InvalidatePoint erases the cross-hair as well, so each branch removes it.
  if (drag_)
    InvalidatePoint(PreviewArea());
  else
    EraseCrossHair();
}

void CInstanceTool::DrawFeedback() {
  if (drag_ && preview_) DrawPreview();
  DrawCrossHair(cross_hair_);
}

void CInstanceTool::Retire() {
  // The erase comes before the base call, which forgets the cross-hair position that the erase
  // needs.
  EraseFeedback();
  drag_ = 0;
  CMouseTool::Retire();
}
