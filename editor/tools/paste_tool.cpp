/*
 * Floats a set of objects under the pointer until a click hands them to the document or the tool
 * ends. Setup comes first: until set_up_ is true, moves, turns and clicks leave the objects alone.
 * Mouse moves change current_, Draw shows the objects displaced from anchor_ to current_, and the
 * click passes the displacement and the ownership to PasteAtOffset. A successful paste sets
 * placed_, which stops the feedback, and the button release then ends the tool.
 */
#include "editor/tools/paste_tool.h"

#include <memory>
#include <utility>

#include "editor/commands/command.h"
#include "editor/commands/command_host.h"
#include "editor/database/cell.h"
#include "editor/document/cell_doc.h"
#include "editor/document/doc_services.h"
#include "editor/document/floating_turn.h"
#include "editor/frame/drawing/layer_services.h"
#include "editor/frame/view/cell_view.h"
#include "editor/tools/quick_rotate.h"
#include "platform/base/log.h"

namespace {
constexpr int kPasteCursor = 197;
}  // namespace

CPasteTool::CPasteTool(CCellView* view) : CMouseTool(view) {
  mode_ = kModePaste;
  SetCursor(kPasteCursor);
  undo_redo_ = 0;
}

CPasteTool::~CPasteTool() = default;

void CPasteTool::TakeInstall(CToolInstall& record) {
  std::vector<CObj*> objects = std::move(record.objects);
  record.objects.clear();
  Setup(record.variant, std::move(objects));
}

std::vector<const CObj*> CPasteTool::Objects() const {
  std::vector<const CObj*> out;
  out.reserve(objects_.size());
  for (const auto& o : objects_) out.push_back(o.get());
  return out;
}

bool CPasteTool::Setup(int journal, std::vector<CObj*> objects) {
  // Ownership is taken before any check, so the objects are freed with the tool even when setup
  // fails. Null entries are dropped.
  objects_.clear();
  for (CObj* o : objects)
    if (o) objects_.emplace_back(o);
  journal_ = journal;
  placed_ = turned_ = false;
  CCellDoc* doc = view_ ? view_->Document() : nullptr;
  if (!doc || !GetEditCell() || objects_.empty() || !moving_.Begin(*this, Objects())) return false;
  CObjArray list;
  for (const auto& o : objects_) list.Add(o.get());
  Rect box{0, 0, 0, 0};
  CCellDoc::SelectionBoundingBox(list, &box);
  anchor_ = Point{view_->SnapX(box.left), view_->SnapY(box.bottom)};
  int x = 0, y = 0;
  view_->MousePosition(&x, &y);
  current_ = SnappedPosition(x, y);
  cross_hair_ = current_;
  set_up_ = true;
  // The repaint of the extent's visible part draws the feedback; off screen it is drawn now.
  Rect shown = moving_.Extent();
  doc->InvalidateCircleCentres(list, &shown, 1);
  if (!doc->InvalidateSelectionRect(shown)) Draw();
  return true;
}

void CPasteTool::Draw() {
  if (!set_up_ || placed_) return;
  static const std::vector<const CObj*> kNone;
  moving_.Draw(*this, IsLarge() ? kNone : Objects(), anchor_, current_, IsLarge());
}

void CPasteTool::Erase() { moving_.Erase(*this); }

void CPasteTool::OnMouseMove(int flags, int x, int y) {
  if (!view_ || placed_ || !set_up_) return;
  const Point p = SnappedPosition(x, y);
  // The test uses the cross hair, not current_, because the constraint can hold current_ away from
  // the pointer's point.
  if (p == cross_hair_) return;
  Erase();
  EraseCrossHair();
  Point q = p;
  ConstrainPoint(anchor_, &q);
  current_ = q;
  Draw();
  DrawCrossHair(p);
  CMouseTool::OnMouseMove(flags, x, y);
}

bool CPasteTool::QuickRotate() {
  CCellDoc* doc = view_ ? view_->Document() : nullptr;
  if (!doc || placed_ || !set_up_ || objects_.empty()) return false;
  CObjArray list;
  for (const auto& o : objects_) list.Add(o.get());
  if (!RotateFloatingAt(*doc, &list, anchor_, 90)) return false;
  // The list now holds the turned copies; the originals are gone.
  for (size_t i = 0; i < objects_.size(); ++i) {
    (void)objects_[i].release();
    // The old pointer was released first because its object no longer exists; reset alone would
    // delete it a second time.
    objects_[i].reset(list.GetAt(int(i)));
  }
  turned_ = true;
  Erase();
  // The turn changes the extent, so the feedback starts again from the new copies. anchor_ stays
  // valid, being the centre of the turn.
  moving_.Begin(*this, Objects());
  Draw();
  return true;
}

void CPasteTool::OnKeyDown(int key, int repeat, int flags) {
  if (view_ && IsQuickRotateKey(view_, key)) QuickRotate();
  CMouseTool::OnKeyDown(key, repeat, flags);
}

// Snapping the centre can change the requested displacement, so the click must use the one
// returned. A box from (0, 0) to (30, 10) has its centre at (15, 5); for d = (20, 0) the target is
// (35, 5), and if that snaps to (40, 10) the displacement becomes (25, 5).
void CPasteTool::ReplayPoint(const Point& d, Point* point, Point* displacement) const {
  CObjArray list;
  for (const auto& o : objects_) list.Add(o.get());
  Rect box{0, 0, 0, 0};
  CCellDoc::SelectionBoundingBox(list, &box);
  // The typed handler moves the box centre onto the grid-snapped point it is given.
  const Point centre{int32_t((int64_t(box.left) + box.right) / 2), int32_t((int64_t(box.bottom) + box.top) / 2)};
  *point = Point{view_->SnapX(centre.x + d.x), view_->SnapY(centre.y + d.y)};
  *displacement = Point{point->x - centre.x, point->y - centre.y};
}

void CPasteTool::OnLButtonDown(int flags, int x, int y) {
  CCellDoc* doc = view_ ? view_->Document() : nullptr;
  CCell* cell = GetEditCell();
  if (!doc || !cell || placed_ || !set_up_ || !CommandHost()) return CMouseTool::OnLButtonDown(flags, x, y);
  pressed_ = true;
  Point q = SnappedPosition(x, y);
  ConstrainPoint(anchor_, &q);
  Point d{q.x - anchor_.x, q.y - anchor_.y};
  Erase();
  EraseCrossHair();
  // The clipboard line carries only a point, so it could not reproduce a turn; turned objects go
  // in with 0.
  const int as_command = journal_ && !turned_ ? 1 : 0;
  if (as_command) {
    Point at;
    // d is input and output at once, which works because the point is computed before the
    // displacement is overwritten. The call also reads objects_, so it must precede their release
    // below.
    ReplayPoint(d, &at, &d);
    CCommand line;
    line.SetName("PasteClipboard");
    line.AddArg(PointText(view_->EditToTop().Map(at)));
    doc->RecordCommand(line.GetName(), line.Args());
    platform::LogMessage(platform::kLogNormal, "%s", EchoLine(line).c_str());
  }
  auto floating = std::make_unique<CObjArray>();
  for (auto& o : objects_) floating->Add(o.release());
  objects_.clear();
  auto previous = std::make_unique<CObjArray>();
  std::as_const(*cell).Selection().CopyTo(previous.get());
  // PasteAtOffset owns both lists from here, whatever it answers.
  placed_ = doc->PasteAtOffset(d.x, d.y, as_command, floating.release(), previous.release()) != 0;
  CMouseTool::OnLButtonDown(flags, x, y);
  // A failed paste has used up the objects too, leaving nothing to float, so the tool ends at
  // once.
  if (!placed_) RunCancel();
}

void CPasteTool::OnLButtonUp(int flags, int x, int y) {
  CMouseTool::OnLButtonUp(flags, x, y);
  // A release whose press was not handled here does not end the tool.
  if (pressed_) RunCancel();
}

void CPasteTool::OnRButtonUp(int flags, int x, int y) {
  CMouseTool::OnRButtonUp(flags, x, y);
  RunCancel();
}

void CPasteTool::EraseFeedback() { Erase(); }

void CPasteTool::DrawFeedback() {
  if (placed_) return;
  Draw();
  DrawCrossHair(cross_hair_);
}

void CPasteTool::Retire() {
  Erase();
  EraseCrossHair();
  CMouseTool::Retire();
}
