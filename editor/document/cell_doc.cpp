/*
 * Ties a cell to its window and carries out edits on it. A CEditStep changes objects of the
 * document's edit cell one at a time, recording each change for undo if Begin opened a step, and
 * gathers the touched area; Finish then settles the cell box, repaints, queues the design-rule
 * check and sets the marks, so it has to follow the last change. CCellDoc opens and closes cells,
 * keeps the title and modified mark in step across windows, and handles deselection and polygon
 * clean-up. The frame pointer and the document list are shared by the whole process, the geometry
 * engines by each thread.
 */
#include "editor/document/cell_doc.h"
#include "editor/document/doc_rt_errors.h"

#include <algorithm>
#include <charconv>
#include <cmath>
#include <memory>
#include <string>
#include <utility>

#include "editor/database/bool_adapters.h"
#include "editor/database/boundary.h"
#include "editor/database/cell.h"
#include "editor/database/cell_journal.h"
#include "editor/database/obj.h"
#include "editor/database/project.h"
#include "editor/database/undo_chain.h"
#include "editor/document/doc_engines.h"
#include "editor/document/verification_errors.h"
#include "geometry/bool_edge_list.h"
#include "geometry/boolean_engine.h"
#include "geometry/polygon_builder.h"
#include "geometry/polygon_checker.h"
#include "platform/base/log.h"
#include "platform/base/prompts.h"
#include "platform/base/text.h"

// Created on a thread's first call and kept until the thread ends. Callers on one thread get the
// same object, so one use must be over before the next begins; the builder and the checker below
// work alike.
BooleanOperator& ReusedOperator() {
  thread_local BooleanOperator engine;
  return engine;
}
PolygonBuilder& ReusedBuilder() {
  thread_local PolygonBuilder builder;
  return builder;
}
PolygonChecker& ReusedChecker() {
  thread_local PolygonChecker checker;
  return checker;
}

namespace {
// One set of lists per thread, lent to a single KeptBuildLists at a time; `taken` marks the loan.
struct ThreadBuildLists {
  std::vector<ApartObject> apart;
  std::vector<BuiltObject> built;
  CBoolOutlines outlines[2];
  bool taken = false;
};
ThreadBuildLists& BuildLists() {
  thread_local ThreadBuildLists lists;
  return lists;
}
}  // namespace

// Borrows the thread's lists if they are free. A nested holder on the same thread finds them taken
// and keeps the pointers its members started with, so it cannot wipe the lists the outer one is
// still filling.
KeptBuildLists::KeptBuildLists() {
  ThreadBuildLists& lists = BuildLists();
  if (lists.taken) return;
  lists.taken = taken_ = true;
  apart_ = &lists.apart;
  built_ = &lists.built;
  outlines_ = lists.outlines;
  apart_->clear();
  built_->clear();
  for (int k = 0; k < 2; ++k) outlines_[k].Clear();
}

// The lists are emptied before the loan ends, and vectors keep their capacity when cleared, so the
// next holder can fill them without allocating again. Only the holder that took the loan gives it
// back.
KeptBuildLists::~KeptBuildLists() {
  apart_->clear();
  built_->clear();
  for (int k = 0; k < 2; ++k) outlines_[k].Clear();
  if (taken_) BuildLists().taken = false;
}

namespace {
CDocFrame* g_frame = nullptr;

// Shoelace sum, positive for a counterclockwise outline. The square 0,0 10,0 10,10 0,10 gives 0 +
// 100 + 100 + 0 = 200, twice its area. The closing edge is added at the end and counts nothing
// when the last point repeats the first. The products are formed in 64 bits because 32-bit
// coordinates would overflow.
int64_t TwiceArea(const std::vector<Point>& pts) {
  int64_t sum = 0;
  for (size_t i = 0; i + 1 < pts.size(); ++i)
    sum += int64_t(pts[i].x) * pts[i + 1].y - int64_t(pts[i + 1].x) * pts[i].y;
  if (!pts.empty()) sum += int64_t(pts.back().x) * pts.front().y - int64_t(pts.front().x) * pts.back().y;
  return sum;
}

// True when part of the outline winds the other way round than the whole (a bow-tie's second lobe).
// The engine takes a region as inside only where the winding is positive, so such a lobe would vanish
// from the self-AND without a trace and a self-crossing outline would come back as a smaller, valid one.
bool HasReversedLobe(const CBoundary& polygon) {
  const Point* p = polygon.GetVertices();
  const int n = polygon.GetVertexCount();
  if (!p || n < 3) return false;
  // Edges are fed in so that the outline as a whole runs clockwise, which the builder leaves out.
  // Only a lobe that winds against the whole turns counterclockwise and comes out as a built
  // object.
  const bool ccw = BooleanEngine::IsPointListCounterClockwise(p, n) != 0;
  BoolEdgeList reversed;
  auto add = [&](const Point& a, const Point& b) {
    if (ccw)
      reversed.AddEdge(b.x, b.y, a.x, a.y);
    else
      reversed.AddEdge(a.x, a.y, b.x, b.y);
  };
  for (int i = 0; i + 1 < n; ++i) add(p[i], p[i + 1]);
  // An outline that already repeats its first point is closed; a further edge would have no
  // length.
  if (!(p[n - 1] == p[0])) add(p[n - 1], p[0]);
  std::vector<BuiltObject> built;
  ReusedBuilder().Build(reversed, built, polygon.GetLayer(), 0);
  // Zero-width spikes may leave loops without area; only an enclosed area counts.
  for (const BuiltObject& b : built)
    if (b.kind == kOutlineRectangle || TwiceArea(b.points) != 0) return true;
  return false;
}

std::vector<CCellDoc*>& DocList() {
  static std::vector<CCellDoc*> docs;
  return docs;
}
}  // namespace

CDocFrame* DocFrame() { return g_frame; }
// Returns the frame that was set before, so a caller can put it back.
CDocFrame* SetDocFrame(CDocFrame* frame) { return std::exchange(g_frame, frame); }
CProject* DocProject() { return g_frame && g_frame->GetProject() ? g_frame->GetProject() : CurrentProject(); }

// Rectangles that lie apart give the zero rectangle: spans 0 to 10 and 12 to 20 would put the left
// side at 12 and the right at 10. Those that only touch give one without width or height, at its
// true place.
Rect RectIntersection(const Rect& a, const Rect& b) {
  Rect r{std::max(a.left, b.left), std::max(a.bottom, b.bottom), std::min(a.right, b.right), std::min(a.top, b.top)};
  if (r.right < r.left || r.top < r.bottom) return Rect{0, 0, 0, 0};
  return r;
}

// ---------------------------------------------------------------------------------------------------
// Edit step

CEditStep::CEditStep(CCellDoc& doc) : doc_(doc), cell_(doc.GetEditCell()) {
  if (!cell_) return;
  // A swapped-out cell must be loaded before its objects can be changed. If that fails the null
  // cell_ makes every later call on the step do nothing and report failure.
  if (cell_->HasFlags(kCellSwapped) && !cell_->Load()) {
    cell_ = nullptr;
    return;
  }
  // Kept so that Finish can tell whether the cells depending on this one have to be refreshed.
  box_before_ = cell_->GetBox();
}

// A second call keeps the step already open. Edits work without an open step too, but are then not
// recorded, and replaced or removed objects are deleted at once.
bool CEditStep::Begin(int expected, int clear_redo) {
  if (!cell_ || open_) return open_;
  open_ = cell_->UndoBeginStepWithView(doc_.EditViewRect(), clear_redo, expected > 0 ? expected : 10) != 0;
  return open_;
}

bool CEditStep::Add(CObj* object) {
  if (!cell_ || !object) return false;
  // Drops any id the object brought along; the undo record below takes the id it has once
  // AddObject has succeeded.
  object->SetId(-1);
  if (!cell_->AddObject(object, 1)) return false;
  if (open_) cell_->UndoRecord(UNDO_ADDED, object->GetId(), nullptr, 0, 0);
  Touch(object->GetBox());
  return true;
}

// The object leaves the selection while it is still in the cell, since a selection entry would
// otherwise outlive it. With keep_flag its selected mark stays on, although it is out of the list.
bool CEditStep::Remove(int32_t id, bool keep_flag) {
  if (!cell_) return false;
  CObj* object = cell_->GetObjectAt(id);
  if (!object) return false;
  if (object->GetSelected()) {
    if (!keep_flag) object->SetSelected(0);
    cell_->RemoveFromSelection(object);
  }
  // Copied before detaching, because the object may be deleted below while its box is still needed
  // by Finish.
  Rect box = object->GetBox();
  object = cell_->DetachObject(id);
  if (!object) return false;
  if (object->GetKind() == kKindInstance) unlinked_ = true;
  removed_boxes_.push_back(box);
  Touch(box);
  // An open step hands the detached object to the undo record; without one nobody else holds it,
  // so it is deleted here.
  if (open_)
    cell_->UndoRecord(UNDO_REMOVED, id, object, 0, 0);
  else
    delete object;
  return true;
}

// Puts `copy` in the slot of the old object under the same id, so references by id stay good. If
// attaching fails, the old object goes back with its selected mark and false is returned; the copy
// is not deleted here.
bool CEditStep::Replace(int32_t id, CObj* copy) {
  if (!cell_ || !copy) return false;
  CObj* old_object = cell_->GetObjectAt(id);
  if (!old_object) return false;
  const Rect old_box = old_object->GetBox();
  const uint8_t was_selected = old_object->GetSelected();
  cell_->DetachObject(id);
  copy->SetId(id);
  if (!cell_->AttachObject(id, copy)) {
    old_object->SetSelected(was_selected);
    cell_->AttachObject(id, old_object);
    return false;
  }
  if (old_object->GetKind() == kKindInstance) unlinked_ = true;
  // In a cell box reaching to 100 on the right, swapping an object that ends at 100 for one that
  // ends at 80 asks for a recomputation; one that touched no side does not. The flag leaves the
  // work to Finish, once for all replacements.
  const Rect& b = cell_->GetBox();
  // The old box held a side of the cell box that the new one may no longer reach.
  if (!(old_box == copy->GetBox()) &&
      (old_box.left == b.left || old_box.bottom == b.bottom || old_box.right == b.right || old_box.top == b.top))
    recompute_box_ = true;
  Touch(old_box);
  Touch(copy->GetBox());
  doc_.QueueRtDrcObject(id);
  if (open_)
    cell_->UndoRecord(UNDO_CHANGED, id, old_object, 0, 0);
  else
    delete old_object;
  return true;
}

bool CEditStep::ChangeLayer(int32_t id, uint8_t layer) {
  if (!cell_) return false;
  CObj* object = cell_->GetObjectAt(id);
  if (!object || (object->GetKind() & kKindInstance)) return false;
  // Both are read before refiling, because the undo record needs the state from before this call,
  // and the call may change the selected mark as well as the layer.
  const uint8_t old_layer = object->GetLayer(), was_selected = object->GetSelected();
  if (!cell_->RefileObjectLayer(id, layer)) return false;
  // A selected object keeps its place in the selection; another one joins it at its end.
  if (!was_selected) {
    object->SetSelected(1);
    cell_->Selection().Add(object);
  }
  Touch(object->GetBox());
  doc_.QueueRtDrcObject(id);
  if (open_) cell_->UndoRecordLayerChange(id, old_layer, was_selected);
  return true;
}

void CEditStep::RecordSelection(int code, const CObjArray& objects) {
  if (cell_ && open_) cell_->UndoRecordObjects(code, &objects);
}

void CEditStep::Touch(const Rect& area) {
  // The first area is copied, not merged: growing from an unset or zero rectangle would stretch
  // the repaint to the origin.
  if (!has_area_) {
    area_ = area;
    has_area_ = true;
  } else {
    RectExpand(area_, area);
  }
}

int CEditStep::Finish() {
  if (!cell_) return 0;
  // Removed boxes are reported first and a full recomputation follows only if a replacement asked
  // for it, so everything below sees the final box.
  for (const Rect& b : removed_boxes_) cell_->UpdateBox(nullptr, &b);
  if (recompute_box_) cell_->RecomputeBox();
  const Rect& box = cell_->GetBox();
  // An inverted box has no extent; it is stored as the zero rectangle.
  if (box.left > box.right || box.bottom > box.top) cell_->SetBox(Rect{0, 0, 0, 0});
  if (has_area_) {
    CDocView* view = doc_.GetCellView();
    // The touched area is in the edit cell's coordinates while the window shows the top cell, so
    // it is mapped for the repaint. The design-rule queue gets it unmapped.
    Rect shown = view ? view->EditToTop().MapRect(area_) : area_;
    doc_.InvalidateWorldRect(shown);
    doc_.QueueRtDrcArea(area_);
  }
  doc_.SetModifiedMark(1);
  // A removed instance may have been the last of its cell here.
  if (unlinked_)
    if (CProject* project = cell_->GetProject() ? cell_->GetProject() : CurrentProject()) project->PruneReferences(cell_);
  // Dependent cells are refreshed only when this cell's extent changed, but redrawn in any case,
  // since its content did.
  if (!(cell_->GetBox() == box_before_)) cell_->RefreshDependents();
  cell_->RedrawDependents();
  if (cell_ != doc_.GetTopCell()) cell_->SetChangedMark(1);
  return 1;
}

// ---------------------------------------------------------------------------------------------------
// Document

CCellDoc::CCellDoc() { DocList().push_back(this); }

// Leaves the list of documents, so that RefreshCellTitles cannot reach a destroyed one.
CCellDoc::~CCellDoc() {
  ForgetRealTimeDrcErrors(this);
  auto& docs = DocList();
  docs.erase(std::remove(docs.begin(), docs.end(), this), docs.end());
}

const std::vector<CCellDoc*>& CCellDoc::Documents() { return DocList(); }

void CCellDoc::RefreshCellTitles(CCell* cell) {
  if (!cell) return;
  // A copy: a document's mark change reaches the cell again, which may come back here.
  std::vector<CCellDoc*> docs = DocList();
  for (CCellDoc* doc : docs)
    if (doc->GetEditCell() == cell) doc->SetModifiedMark(cell->IsModified());
}

int CCellDoc::OnOpenDocument(const std::string& path) {
  CDocFrame* frame = DocFrame();
  CProject* project = frame ? frame->GetProject() : CurrentProject();
  if (!project) return 0;
  CCell* cell = project->FindCellByPath(path);
  if (!cell) return 0;
  return OpenCell(cell);
}

int CCellDoc::OpenCell(CCell* cell) {
  if (!cell || !cell->IsPlainCell()) return 0;
  top_ = cell;
  cell->AttachDocument(this);
  edit_ = cell;
  // A cell that cannot be loaded leaves the document without a cell, and the methods that test for
  // one then do nothing.
  if (!cell->HasFlags(kCellLoaded) && !cell->Load()) {
    top_ = edit_ = nullptr;
    return 0;
  }
  // Comes only after a successful load; OnCloseDocument undoes it once.
  cell->Lock();
  modified_ = cell->IsModified();
  title_.clear();
  UpdateTitle(cell->IsReadOnly());
  return 1;
}

void CCellDoc::OnCloseDocument() {
  // Clearing top_ below makes a second close harmless: the cell is unlocked only once.
  if (!top_) return;
  top_->Unlock();
  top_->ClearFlags(kCellOpen);
  // Another document may have attached itself to the cell since; its link must stay.
  if (top_->GetDocument() == this) top_->AttachDocument(nullptr);
  top_ = edit_ = nullptr;
}

int CCellDoc::RecordCommand(const std::string& word, const std::vector<std::string>& args) {
  CCellJournal* journal = edit_ ? edit_->GetJournal() : nullptr;
  if (!journal) return 0;
  journal->RecordCommand(word, args);
  return 1;
}

void CCellDoc::InvalidateWorldRect(const Rect& rect) {
  // Changes replayed from the journal are not repainted one by one.
  if (edit_ && edit_->GetJournal() && edit_->GetJournal()->IsReplaying()) return;
  CDocView* view = view_;
  if (!view) return;
  platform::WaitCursor wait;
  const double ppu = view->PixelsPerUnit();
  // World y grows upwards and pixel y downwards, hence the opposite signs. At 0.1 pixels per unit
  // and a scroll of 100, x = 3000 lands on pixel 200, and the margin of 5 moves a left side there
  // to 195.
  auto px = [&](int32_t x) { return int64_t(RoundToInt(x * ppu)) - view->ScrollX(); };
  auto py = [&](int32_t y) { return int64_t(view->ScrollY()) - RoundToInt(y * ppu); };
  int64_t l = px(rect.left), r = px(rect.right), t = py(rect.top), b = py(rect.bottom);
  if (l > r) std::swap(l, r);
  if (t > b) std::swap(t, b);
  l = std::max<int64_t>(l - 5, 0);
  t = std::max<int64_t>(t - 5, 0);
  r = std::min<int64_t>(r + 5, view->ClientWidth());
  b = std::min<int64_t>(b + 5, view->ClientHeight());
  view->SetNeedsRedraw(true);
  // While editing in place the whole view is redrawn, so the clipped rectangle is not used.
  if (view->IsEditingInPlace()) {
    view->Redraw();
    return;
  }
  // Clamping inverts a rectangle that lies outside the window: one ending at pixel -20 gets a
  // right side of -15 and a left side of 0, and nothing is invalidated.
  if (l > r || t > b) return;
  view->InvalidatePixels(int32_t(l), int32_t(t), int32_t(r), int32_t(b));
}

void CCellDoc::UpdateTitle(int read_only) {
  if (!edit_) return;
  title_ = edit_->GetName();
  if (read_only) title_ += " [R]";
  // The star has to come last, as SetModifiedMark takes the mark off by cutting the final two
  // characters.
  if (modified_) title_ += " *";
  if (CDocFrame* frame = DocFrame()) frame->SetWindowTitle(this, title_);
}

void CCellDoc::SetTitle(const std::string& title) {
  title_ = title;
  if (CDocFrame* frame = DocFrame()) frame->SetWindowTitle(this, title_);
}

void CCellDoc::SetModifiedMark(int modified) {
  modified = modified ? 1 : 0;
  if (!edit_) return;
  bool changed = false;
  // Inside a subcell the title names both cells, with the star behind the edited one, as in "TOP
  // [SUB *]"; it is rebuilt because the star is not at its end.
  if (edit_ != top_ && top_) {
    if (modified && !modified_) {
      title_ = platform::StrFormat("%s [%s *]", top_->GetName().c_str(), edit_->GetName().c_str());
      changed = true;
    } else if (!modified && modified_) {
      title_ = platform::StrFormat("%s [%s]", top_->GetName().c_str(), edit_->GetName().c_str());
      changed = true;
    }
  } else if (modified && !modified_) {
    title_ += " *";
    changed = true;
  } else if (!modified && modified_ && title_.size() >= 3) {
    title_.resize(title_.size() - 2);
    changed = true;
  }
  // Stored before the cell is told: the notice can come back to this document, which then sees no
  // change and leaves the title alone.
  modified_ = modified;
  if (changed)
    if (CDocFrame* frame = DocFrame()) frame->SetWindowTitle(this, title_);
  // The cell tells the frame, which passes the mark on to the other windows on the cell.
  edit_->SetModified(modified);
}

// All or nothing: one negative or unknown id gives 0, and *rect is written only on success.
int CCellDoc::BoxOfObjectIds(Rect* rect, const CItemArray<int32_t>* ids) const {
  if (!ids || !top_ || !edit_ || ids->GetSize() == 0 || !rect) return 0;
  Rect r{0, 0, 0, 0};
  bool first = true;
  for (int32_t id : *ids) {
    if (id < 0) return 0;
    CObj* o = edit_->GetObjectAt(id);
    if (!o) return 0;
    if (first)
      r = o->GetBox();
    else
      RectExpand(r, o->GetBox());
    first = false;
  }
  *rect = r;
  return 1;
}

int CCellDoc::TranslateObject(CObj* object, int32_t dx, int32_t dy) {
  if (!object) return 0;
  platform::WaitCursor wait;
  // Every class moves all of its geometry (a label its origin and its placement together).
  object->Move(dx, dy);
  return 1;
}

void CCellDoc::ReportSelectionCount() const {
  if (!edit_) return;
  int n = std::as_const(*edit_).Selection().GetSize();
  if (n == 0)
    platform::LogText(platform::kLogNormal, "Select>  No object selected.\r\n");
  else if (n == 1)
    platform::LogText(platform::kLogNormal, "Select>  One object selected.\r\n");
  else {
    // Every selection command reports its count: written into a buffer of the stack, no string built.
    static constexpr std::string_view kHead = "Select>  ", kTail = " objects selected.\r\n";
    // Large enough for the longest line: 9 characters of head, at most 11 for a 32-bit number and
    // 20 of tail make 40.
    char text[64];
    kHead.copy(text, kHead.size());
    char* end = std::to_chars(text + kHead.size(), text + sizeof(text), n).ptr;
    end += kTail.copy(end, kTail.size());
    platform::LogText(platform::kLogNormal, std::string_view(text, size_t(end - text)));
  }
}

// Returns a cleaned copy that the caller owns, or null when the object is no polygon, winds both
// ways, or does not come out as exactly one valid shape. The object passed in stays unchanged.
CObj* CCellDoc::SelfAndPolygon(const CObj* object) const {
  const auto* polygon = dynamic_cast<const CBoundary*>(object);
  if (!polygon || polygon->GetVertexCount() <= 2) return nullptr;
  const int datatype = object->GetDatatype();
  const int32_t group = object->GetGroup();
  // One slot is ready for BuildSimple to fill; the long way empties the list first, so that its
  // size counts only what the builder delivers.
  std::vector<BuiltObject> built(1);
  // A simple outline is its own clean form: the builder's vertex order without the four sweeps (the
  // lobe test, the AND, the build and the check), which would only confirm it.
  const BoolOutline outline = ObjectOutline(object);
  const bool simple = PolygonBuilder::BuildSimple(outline.points, outline.count, object->GetLayer(), group, &built[0]);
  if (!simple) {
    built.clear();
    if (HasReversedLobe(*polygon)) return nullptr;
    BoolEdgeList edges;
    // The AND takes two operands, so the shape is paired with a clone of itself; this resolves
    // self-crossings and overlaps into clean edges.
    std::unique_ptr<CObj> copy(object->Clone());
    if (!copy) return nullptr;
    CBoolOutlines outlines;
    outlines.Add(object);
    outlines.Add(copy.get());
    if (!ReusedOperator().AndAll(outlines.List(), edges)) {
      platform::LogText(platform::kLogError, "ERROR>  Boolean AND operation failed.\r\n");
      return nullptr;
    }
    ReusedBuilder().Build(edges, built, object->GetLayer(), group);
  }
  // No object means nothing was left, several mean the outline fell apart; neither can stand in
  // for the one polygon.
  if (built.size() != 1) return nullptr;
  std::unique_ptr<CObj> result(NewObjectFromBuilt(built[0]));
  if (!result) return nullptr;
  if (!simple) {
    // Without a frame or its settings holes are not allowed.
    const CDocSettings* settings = DocFrame() ? DocFrame()->GetSettings() : nullptr;
    CBoolOutlines check;
    check.Add(result.get());
    if (ReusedChecker().Check(check.List(), settings ? settings->allow_hole : 0) == 1) return nullptr;
  }
  // The result belongs to no cell yet, so it carries no id; datatype and group are taken over from
  // the source.
  result->SetId(-1);
  result->SetDatatype(uint8_t(datatype));
  result->SetGroup(group);
  if (result->GetKind() == kKindBoundary) static_cast<CBoundary*>(result.get())->RemoveRedundantVertices();
  return result.release();
}

// The visible area in the edit cell's coordinates, which undo steps are opened with. Only in-place
// editing of a subcell needs the mapping; without a view it is the zero rectangle.
Rect CCellDoc::EditViewRect() const {
  if (!view_) return Rect{0, 0, 0, 0};
  Rect w = view_->VisibleWorldRect();
  if (edit_ == top_ || !view_->IsEditingInPlace()) return w;
  CTransform t = view_->TopToEdit();
  Point a = t.Map(Point{w.left, w.bottom}), b = t.Map(Point{w.right, w.top});
  return Rect{a.x, a.y, b.x, b.y};
}

// Null entries are skipped. With nothing to measure the result is false and *out keeps its old
// value.
bool CCellDoc::SelectionBoundingBox(const CObjArray& objects, Rect* out) {
  bool any = false;
  Rect r{0, 0, 0, 0};
  for (CObj* o : objects) {
    if (!o) continue;
    if (!any)
      r = o->GetBox();
    else
      RectExpand(r, o->GetBox());
    any = true;
  }
  if (any && out) *out = r;
  return any;
}

int CCellDoc::DeselectAllObjects(int record) {
  CCell* cell = edit_;
  if (!cell) return 0;
  if (cell->HasFlags(kCellSwapped) && !cell->Load()) return 0;
  platform::WaitCursor wait;
  CObjArray lost;
  lost.Reserve(std::as_const(*cell).Selection().GetSize());
  // Copied before clearing, because the repaint and the undo record below still need to know which
  // objects were selected.
  std::as_const(*cell).Selection().CopyTo(&lost);
  const bool any = lost.GetSize() > 0;
  // The mark on each object and the selection list must change together, or an object would look
  // selected without being in the list.
  for (CObj* o : lost) o->SetSelected(0);
  cell->Selection().Clear();
  // Only the objects that lost the mark are repainted; the markers of the others did not change.
  const bool replaying = cell->GetJournal() && cell->GetJournal()->IsReplaying();
  if (any && !replaying) RedrawSelectionChange(lost, 0);
  if (view_) view_->SetNeedsRedraw(true);
  if (any) {
    cell->RedrawDependents();
    if (cell != top_) cell->SetChangedMark(1);
  }
  // With `record` set a step is opened even if nothing was selected; its id list is then empty.
  if (record && cell->UndoBeginStepWithView(EditViewRect(), 1, 10)) {
    // Ids are stored instead of pointers, and the chain takes over the list.
    auto ids = std::make_unique<CItemArray<int32_t>>();
    ids->Reserve(lost.GetSize());
    for (CObj* o : lost) ids->Add(o->GetId());
    cell->GetUndoChain()->RecordCode(UNDO_DESELECTED, std::move(ids));
  }
  return 1;
}

void CCellDoc::QueueRtDrcArea(const Rect& area) {
  if (CDocFrame* frame = DocFrame()) frame->QueueRtDrcArea(this, area);
}

void CCellDoc::QueueRtDrcObject(int32_t id) {
  if (CDocFrame* frame = DocFrame()) frame->QueueRtDrcObject(this, id);
}

// Gives 1 only for a chain that exists and is empty. A 0 can also mean that there is no cell or no
// chain, so it does not prove that something can be undone; IsRedoEmpty answers the same way.
int CCellDoc::IsUndoEmpty() const {
  CUndoChain* chain = edit_ ? edit_->GetUndoChain() : nullptr;
  return chain && chain->IsEmpty() ? 1 : 0;
}

int CCellDoc::IsRedoEmpty() const {
  CUndoChain* chain = edit_ ? edit_->GetUndoChain() : nullptr;
  return chain && !chain->HasRedo() ? 1 : 0;
}

// `kinds` is a set of bits, so kKindBox | kKindBoundary counts both. No cell gives -1, which keeps
// it apart from a selection without a match.
int CountSelectedOfKinds(const CCell* cell, int kinds) {
  if (!cell) return -1;
  int n = 0;
  for (const CObj* o : cell->Selection())
    if (o && (o->GetKind() & kinds)) ++n;
  return n;
}

// Skips null entries; 0 stands for no cell as well as for an empty selection.
int FirstSelectedKind(const CCell* cell) {
  if (!cell) return 0;
  for (const CObj* o : cell->Selection())
    if (o) return o->GetKind();
  return 0;
}
