/*
 * Draws the selected objects itself while it is active and sends a Fillet command when a click
 * finds a corner. A pointer move collects the corners in the pick window, and when that set
 * changes it builds rounded copies and redraws the affected area with the copies in place of their
 * originals. The copies serve as pictures; the cell is changed through the issued command. drawn_
 * and shown_box_ remember what is on the window, so that Restore can cover it again from the back
 * buffer, which does not contain the selection.
 */
#include "editor/tools/fillet_tool.h"

#include <algorithm>
#include <cmath>
#include <optional>
#include <utility>

#include "editor/database/boundary.h"
#include "editor/database/cell.h"
#include "editor/document/cell_doc.h"
#include "editor/document/fillet_corner.h"
#include "editor/frame/view/cell_view.h"
#include "geometry/geo_text.h"
#include "platform/base/install.h"
#include "platform/base/log.h"
#include "platform/base/profile.h"
#include "platform/base/text.h"

namespace {

constexpr int kFilletCursor = 199;
constexpr int kCornerCursor = 200;
constexpr double kMaxRadius = 1000000;  // micrometres
constexpr int kCornerKinds = kKindBox | kKindBoundary;

Rect Grown(Rect a, const Rect& b) {
  return Rect{std::min(a.left, b.left), std::min(a.bottom, b.bottom), std::max(a.right, b.right), std::max(a.top, b.top)};
}

// The comparisons are inclusive, so boxes that just touch count as meeting: (0,0)-(10,10) meets
// (10,10)-(20,20).
bool Meets(const Rect& a, const Rect& b) {
  return a.left <= b.right && b.left <= a.right && a.bottom <= b.top && b.bottom <= a.top;
}

// The vertex of a rectangle or polygon inside the window nearest its centre, or -1 (as Fillet picks it).
int CornerIn(const CObj& o, const Rect& w) {
  // The kinds are bits, so one mask test rejects the other kinds, and the box test spares the
  // vertex search for objects away from the window.
  if (!(o.GetKind() & kCornerKinds) || !Meets(o.GetBox(), w)) return -1;
  if (o.GetKind() == kKindBox) {
    const Rect& b = o.GetBox();
    // The corners in the order of the rectangle's polygon: LB, RB, RT, LT.
    const Point c[4] = {{b.left, b.bottom}, {b.right, b.bottom}, {b.right, b.top}, {b.left, b.top}};
    return FilletVertexInWindow(c, 4, w);
  }
  const auto* p = dynamic_cast<const CBoundary*>(&o);
  return p ? FilletVertexInWindow(p->GetVertices(), p->GetVertexCount(), w) : -1;
}

}  // namespace

CFilletValues ClampedFilletValues(CFilletValues v) {
  // std::clamp would let a NaN through, as its comparisons are all false, so non-finite radii
  // become 0 first. An infinite radius therefore also gives 0, not the maximum.
  v.radius = std::isfinite(v.radius) ? std::clamp(v.radius, 0.0, kMaxRadius) : 0;
  v.type = v.type == 1 ? 1 : 0;
  v.vertices = std::clamp(v.vertices, 4, 10000);
  return v;
}

CFilletValues FilletProfileValues() {
  platform::CProfile profile(platform::ProfileRoot::kCurrentUser, platform::kEditorProfileKey);
  CFilletValues v;
  v.type = int(profile.GetInt("Fillet", "Type", 0));
  // Text that does not parse leaves the default radius of 1.
  if (std::optional<double> r = platform::ParseDouble(profile.GetString("Fillet", "Radius", "1.0"))) v.radius = *r;
  // Limited in 64 bits before narrowing to int, so a huge stored number cannot wrap; the final
  // clamp then lifts 0 to 3 up to 4.
  v.vertices = int(std::clamp<int64_t>(profile.GetInt("Fillet", "NumberofVertices", 20), 0, 10000));
  return ClampedFilletValues(v);
}

FilletPanelFactory& CurrentFilletPanelFactory() {
  static FilletPanelFactory factory;
  return factory;
}

CFilletTool::CFilletTool(CCellView* view) : CMouseTool(view) {
  mode_ = kModeFillet;
  SetCursor(kFilletCursor);
  undo_redo_ = 0;
  // The selection stays in the cell; the view leaves it out of its picture and the tool draws it.
  edit_in_progress_ = 1;
  values_ = FilletProfileValues();
  // Made after values_ is loaded, because the factory receives the tool and may read Values() from
  // it.
  if (const FilletPanelFactory& make = CurrentFilletPanelFactory()) panel_ = make(*this);
  // edit_in_progress_ is already set, so this repaint takes the selection out of the view's
  // picture.
  RepaintSelection();
}

CFilletTool::~CFilletTool() = default;

// Read afresh from the cell on each call, in selection order, so the result follows selection
// changes. It is empty when there is no edit cell.
std::vector<const CObj*> CFilletTool::Held() const {
  std::vector<const CObj*> out;
  if (const CCell* cell = GetEditCell())
    for (const CObj* o : cell->Selection())
      if (o) out.push_back(o);
  return out;
}

void CFilletTool::RepaintSelection() {
  CCellDoc* doc = view_ ? view_->Document() : nullptr;
  const std::vector<const CObj*> held = Held();
  if (!doc || held.empty()) return;
  CObjArray list;
  // The array takes non-const pointers; here the list serves to find the screen extent and
  // invalidate it.
  for (const CObj* o : held) list.Add(const_cast<CObj*>(o));
  Rect extent;
  if (!doc->ScreenExtentFrom(list, &extent, 0)) return;
  doc->InvalidateCircleCentres(list, &extent, 1);
  doc->InvalidateSelectionRect(extent);
}

// Gives at most one hit per held object, its picked vertex. Comparing two such lists tells whether
// the pointer has moved to another corner or object.
std::vector<CFilletTool::Hit> CFilletTool::HitsAt(const Point& p) const {
  std::vector<Hit> hits;
  if (!view_) return hits;
  const Rect w = FilletWindow(*view_, p.x, p.y);
  for (const CObj* o : Held())
    if (const int k = CornerIn(*o, w); k >= 0) hits.push_back({o, k});
  return hits;
}

void CFilletTool::BuildCopies(const Rect* window, bool report, Copies* out) const {
  out->clear();
  CCellDoc* doc = view_ ? view_->Document() : nullptr;
  if (!doc) return;
  // Micrometres to database units: a radius of 1.5 becomes 1500.
  const double radius = values_.radius * 1000;
  for (const CObj* o : Held()) {
    if (!(o->GetKind() & kCornerKinds) || (window && CornerIn(*o, *window) < 0)) continue;
    std::unique_ptr<CObj> copy;
    const FilletOutcome outcome = FilletedCopy(*doc, *o, window, radius, values_.vertices, values_.type, &copy);
    if (outcome == kFilletInvalid && report)
      platform::LogText(platform::kLogError, "ERROR>  Invalid polygon is not allowed.\r\n");
    // An object with any other outcome gets no entry in the list, so the drawing methods show it
    // in its original shape.
    if (outcome == kFilletDone) out->emplace_back(o, std::move(copy));
  }
}

// Compares the selected pointers, in order, and the three values with those of the last build.
// all_values_ starts at -1 throughout, which clamped values can never equal, so the first request
// always builds.
bool CFilletTool::AllCopiesCurrent() const {
  return all_selection_ == Held() && all_values_.radius == values_.radius && all_values_.type == values_.type &&
         all_values_.vertices == values_.vertices;
}

Rect CFilletTool::HeldBox(const Copies& copies) const {
  // A left edge of kNoPointX means that nothing has been added yet; callers test for it before
  // using the box.
  Rect box{kNoPointX, 0, 0, 0};
  auto grow = [&](const Rect& r) { box = box.left == kNoPointX ? r : Grown(box, r); };
  for (const CObj* o : Held()) grow(o->GetBox());
  for (const auto& c : copies) grow(c.second->GetBox());
  return box;
}

void CFilletTool::Draw(const Copies& copies) {
  if (!view_ || !view_->ClientPainter()) return;
  // While this is set, EraseCrossHair skips its own redraw of the held objects, which would
  // otherwise run inside this one.
  drawing_ = true;
  shown_copies_ = 0;
  for (const CObj* o : Held()) {
    const CObj* shown = o;
    for (const auto& c : copies)
      if (c.first == o) {
        shown = c.second.get();
        ++shown_copies_;
        break;
      }
    DrawObjectShifted(*shown, {0, 0});
  }
  drawing_ = false;
  drawn_ = true;
  shown_box_ = HeldBox(copies);
  if (shown_box_.left == kNoPointX) return;
  // The edit transform can turn or mirror the box, hence the normalizing here and the min and max
  // on the client points below.
  const Rect r = NormalizedRect(view_->EditTransform().MapRect(shown_box_));
  const platform::PixPoint a = view_->WorldToClient({r.left, r.top}), b = view_->WorldToClient({r.right, r.bottom});
  view_->ShowClientRect(platform::PixRect{std::min(a.x, b.x) - 2, std::min(a.y, b.y) - 2, std::max(a.x, b.x) + 3,
                                          std::max(a.y, b.y) + 3}
                            .Intersected({0, 0, view_->ClientWidthPx(), view_->ClientHeightPx()}));
}

Rect CFilletTool::EditRectOf(const platform::PixRect& pixels) const {
  const CTransform& back = view_->InverseEditTransform();
  Rect r{kNoPointX, 0, 0, 0};
  // All four corners are mapped, because under a rotated transform two opposite corners need not
  // span the whole area.
  for (const auto& [px, py] : {std::pair{pixels.left - 1, pixels.top - 1}, {pixels.right + 1, pixels.bottom + 1},
                               {pixels.left - 1, pixels.bottom + 1}, {pixels.right + 1, pixels.top - 1}}) {
    const Point e = back.Map(view_->ScreenToWorld(px, py));
    r = r.left == kNoPointX ? Rect{e.x, e.y, e.x, e.y} : Grown(r, Rect{e.x, e.y, e.x, e.y});
  }
  return r;
}

void CFilletTool::DrawMeeting(const Rect& touched, const Copies& copies) {
  drawing_ = true;
  for (const CObj* o : Held()) {
    const CObj* shown = o;
    for (const auto& c : copies)
      if (c.first == o) {
        shown = c.second.get();
        break;
      }
    // Either box is enough, since the copy and its original can differ in extent.
    if (Meets(shown->GetBox(), touched) || Meets(o->GetBox(), touched)) DrawObjectShifted(*shown, {0, 0});
  }
  drawing_ = false;
}

void CFilletTool::RedrawArea(const Rect& area, const Copies& copies) {
  if (!view_ || !view_->ClientPainter()) return;
  const Rect r = NormalizedRect(view_->EditTransform().MapRect(area));
  const platform::PixPoint a = view_->WorldToClient({r.left, r.top}), b = view_->WorldToClient({r.right, r.bottom});
  const platform::PixRect pixels = platform::PixRect{std::min(a.x, b.x) - 5, std::min(a.y, b.y) - 5,
                                                     std::max(a.x, b.x) + 6, std::max(a.y, b.y) + 6}
                                       .Intersected({0, 0, view_->ClientWidthPx(), view_->ClientHeightPx()});
  // The copy wipes the held objects from these pixels, so it has to come before DrawMeeting puts
  // them back; the finished area is shown last.
  view_->BlitBackBuffer(pixels);
  // What the copied-back pixels held of the other objects is drawn again: every object meeting them.
  DrawMeeting(EditRectOf(pixels), copies);
  shown_copies_ = int(copies.size());
  // Keeps a later Restore covering the copies now on the window, not those of the previous
  // drawing.
  shown_box_ = HeldBox(copies);
  view_->ShowClientRect(pixels);
}

void CFilletTool::Restore() {
  // The drawn_ test makes repeated calls harmless: after one restore, nothing happens until Draw
  // sets the flag again.
  if (!view_ || !drawn_ || shown_box_.left == kNoPointX) return;
  drawn_ = false;
  const Rect r = NormalizedRect(view_->EditTransform().MapRect(shown_box_));
  const platform::PixPoint a = view_->WorldToClient({r.left, r.top}), b = view_->WorldToClient({r.right, r.bottom});
  view_->BlitBackBuffer(platform::PixRect{std::min(a.x, b.x) - 5, std::min(a.y, b.y) - 5, std::max(a.x, b.x) + 6,
                                          std::max(a.y, b.y) + 6}
                            .Intersected({0, 0, view_->ClientWidthPx(), view_->ClientHeightPx()}));
}

void CFilletTool::OnMouseMove(int flags, int x, int y) {
  if (!view_ || !GetEditCell()) return;
  const Point p = SnappedPosition(x, y);
  // The pick is the click's: the unsnapped pointer, so the preview shows what a click here would make.
  std::vector<Hit> hits = HitsAt(view_->ScreenToEdit(x, y));
  SetCursor(hits.empty() ? kFilletCursor : kCornerCursor);
  // While the pointer stays on the same vertices of the same objects, the copies are kept and at
  // most the cross-hair moves.
  if (hits != corner_key_ || !drawn_) {
    corner_key_ = std::move(hits);
    // Only the objects whose corner preview comes or goes are redrawn, over the area they cover.
    Rect changed{kNoPointX, 0, 0, 0};
    auto grow = [&](const Rect& r) { changed = changed.left == kNoPointX ? r : Grown(changed, r); };
    // The outgoing copies are measured before BuildCopies replaces them and the new ones
    // afterwards, so the area covers both the corner that loses its preview and the one that gains
    // it.
    for (const auto& c : corner_copies_) grow(c.first->GetBox()), grow(c.second->GetBox());
    if (!corner_key_.empty()) {
      const Point at = view_->ScreenToEdit(x, y);
      const Rect w = FilletWindow(*view_, at.x, at.y);
      BuildCopies(&w, true, &corner_copies_);
    } else {
      corner_copies_.clear();
    }
    for (const auto& c : corner_copies_) grow(c.first->GetBox()), grow(c.second->GetBox());
    CMouseTool::EraseCrossHair();
    if (drawn_ && changed.left != kNoPointX) {
      RedrawArea(changed, corner_copies_);
    } else if (!drawn_) {
      Restore();
      Draw(corner_copies_);
    }
    // Drawn last so that the redrawn objects do not cover it.
    DrawCrossHair(p);
  } else if (p != cross_hair_) {
    EraseCrossHair();
    DrawCrossHair(p);
  }
  current_ = p;
  CMouseTool::OnMouseMove(flags, x, y);
}

CCommand CFilletTool::CommandAt(const Point& p) const {
  CCommand c;
  // The unnamed command returned here is what OnLButtonDown takes as a click that hit nothing.
  if (HitsAt(p).empty()) return c;
  c.SetName("Fillet");
  c.AddArg(PointText(p));
  c.AddArg(FormatMicrons(values_.radius));
  c.AddArg(platform::StrFormat("%d", values_.vertices));
  c.AddArg(values_.type == 1 ? "line" : "curve");
  c.AddArg("Dialog");
  return c;
}

void CFilletTool::OnLButtonDown(int /*flags*/, int x, int y) {
  // The press neither captures the mouse nor starts a gesture: one line per click, or nothing.
  if (!view_ || !GetEditCell()) return;
  CCommand line = CommandAt(view_->ScreenToEdit(x, y));
  if (line.GetName().empty()) return;
  // The key and the copies refer to objects that the command may change or replace, so they are
  // dropped before it runs.
  corner_key_.clear();
  corner_copies_.clear();
  IssueCommand(line, EchoLine(line));
  // Running the command can make another tool current, and this one must then draw nothing more.
  if (!IsCurrent()) return;
  // The cell repaints what the line changed; the rest of the picture shows the new selection at once.
  CMouseTool::EraseCrossHair();
  Restore();
  Draw(corner_copies_);
  DrawCrossHair(cross_hair_);
}

void CFilletTool::SetParameters(const CFilletValues& values) {
  values_ = ClampedFilletValues(values);
  // With an empty key, the next move over a corner counts as a change and rebuilds its copies with
  // the new values.
  corner_key_.clear();
  corner_copies_.clear();
  DrawFeedback();
}

void CFilletTool::SetPreviewAll(bool all) {
  preview_all_ = all;
  corner_key_.clear();
  DrawFeedback();
}

int CFilletTool::DisableDialogApplyAll() {
  if (!panel_) return 0;
  panel_->DisableApplyAll();
  return 1;
}

void CFilletTool::EraseFeedback() {
  CMouseTool::EraseCrossHair();
  Restore();
}

void CFilletTool::DrawFeedback() {
  if (!view_ || !GetEditCell()) return;
  CMouseTool::EraseCrossHair();
  Restore();
  if (preview_all_) {
    // Repaints reuse the copies until the selection or values change. The build passes false for
    // report, so an invalid polygon logs no message from here.
    if (!AllCopiesCurrent()) {
      BuildCopies(nullptr, false, &all_copies_);
      ++all_builds_;
      all_selection_ = Held();
      all_values_ = values_;
    }
    Draw(all_copies_);
  } else {
    Draw(corner_copies_);
  }
  DrawCrossHair(cross_hair_);
}

void CFilletTool::EraseCrossHair() {
  const bool shown = cross_hair_style_ && cross_hair_.x != kNoCrossHair && view_;
  // The position is taken before the base call, which may forget where the cross-hair was.
  const platform::PixPoint c = shown ? ToClient(cross_hair_) : platform::PixPoint{};
  CMouseTool::EraseCrossHair();
  if (!shown || !drawn_ || drawing_) return;
  // The cross-hair is restored from the back buffer, where the selection is not drawn: what it crossed
  // of the held objects is drawn again.
  const int32_t w = view_->ClientWidthPx(), h = view_->ClientHeightPx();
  // Half the length of the strip to repair. Style 3 spans the window: at 800 by 600 this is 801,
  // which reaches past both edges from any position inside, and Intersected trims the excess.
  const int a = cross_hair_style_ == 3 ? std::max(w, h) + 1 : cross_hair_style_ == 1 ? 17 : 33;
  // Picks the copies that match the picture: the full preview when it is on and no corner is under
  // the pointer, otherwise the corner preview.
  const Copies& copies = preview_all_ && corner_key_.empty() ? all_copies_ : corner_copies_;
  for (const platform::PixRect& strip : {platform::PixRect{c.x - a, c.y - 1, c.x + a, c.y + 1},
                                         platform::PixRect{c.x - 1, c.y - a, c.x + 1, c.y + a}})
    DrawMeeting(EditRectOf(strip.Intersected({0, 0, w, h})), copies);
}

void CFilletTool::Retire() {
  CMouseTool::EraseCrossHair();
  Restore();
  // Cleared before RepaintSelection, since the view leaves the selection out while the flag is
  // set.
  edit_in_progress_ = 0;
  // The view draws the selection again.
  RepaintSelection();
  CMouseTool::Retire();
}
