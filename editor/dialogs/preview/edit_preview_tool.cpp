/*
 * Builds the preview shapes for the edit commands and for auto-wiring, and hands them to the base
 * class, which owns and draws them. A run drops the last preview with StartRun, checks its input,
 * has a builder make new objects and passes each one to AddPreview. StartRun comes before the
 * input checks, so a refused run leaves no preview rather than a stale one. Runs that take the
 * selection aside call HoldSelection before StartRun. Putting the result on the screen is left to
 * Refresh in the base.
 */
#include "editor/dialogs/preview/edit_preview_tool.h"

#include <cctype>
#include <cmath>
#include <vector>

#include "editor/database/cell.h"
#include "editor/database/item_array.h"
#include "editor/database/obj.h"
#include "editor/document/cell_doc.h"
#include "editor/document/doc_autowire.h"
#include "editor/document/size_build.h"
#include "editor/frame/view/cell_view.h"
#include "platform/base/log.h"
#include "platform/base/prompts.h"

namespace {

void Error(const char* text) { platform::LogText(platform::kLogError, text); }

// PreviewOctbias clones the held objects of other kinds, so this list has to match what
// OctbiasShapes rebuilds. A rebuilt kind missing here would be shown twice, and one listed but not
// rebuilt would vanish from the preview.
bool IsCornerKind(const CObj* o) {
  const int k = o->GetKind();
  return k == kKindBox || k == kKindBoundary || k == kKindPath;
}

}  // namespace

int CEditPreviewTool::Turn(char axis, double angle) {
  // The hold has to come first: StartRun copies the selection box into the dirty area, and on the
  // first run only the hold fills that box.
  HoldSelection();
  StartRun();
  if (!doc_ || held_.empty()) return 0;
  platform::WaitCursor wait;
  CObjArray objects;
  objects.SetData(std::vector<CObj*>(held_));
  CTurnSpec spec;
  spec.axis = axis;
  spec.angle = angle;
  std::vector<CObj*> out;
  {
    // Groups turn about the box of all their members, the held ones included.
    HeldInCell back(*this);
    // A failed build returns from inside the block, and the destructor of `back` still takes the
    // held objects out of the cell again.
    if (!doc_->BuildTurnedObjects(objects, spec, &out, nullptr)) return 0;
  }
  preview_.reserve(out.size());
  for (CObj* o : out) AddPreview(o);
  return 1;
}

// Axis 0 means a plain rotation; PreviewReflect passes a letter and angle 0 instead.
int CEditPreviewTool::PreviewRotate(double angle) { return Turn(0, angle); }

int CEditPreviewTool::PreviewReflect(char axis) {
  const char a = char(std::toupper(static_cast<unsigned char>(axis)));
  if (a != 'X' && a != 'Y' && a != 'Z') {
    // Turn is not reached for a bad letter, so the old preview has to be dropped here.
    StartRun();
    return 0;
  }
  return Turn(a, 0);
}

int CEditPreviewTool::PreviewSize(double x, double y, int mode, int equal) {
  HoldSelection();
  StartRun();
  if (!cell_) return 0;
  if (held_.empty()) {
    Error("ERROR>  One or more object must be selected.\r\n");
    return 0;
  }
  platform::WaitCursor wait;
  std::vector<CObj*> out;
  // With `equal` set, y goes in as 0 whatever the caller gave: x 2 and y 3 arrive as 2 and 0. A
  // build that succeeds but yields nothing also counts as no preview.
  if (!BuildSizedObjects(held_, x, equal ? 0 : y, mode, equal, &out, nullptr) || out.empty()) return 0;
  preview_.reserve(out.size());
  for (CObj* o : out) AddPreview(o);
  return 1;
}

int CEditPreviewTool::PreviewCorner(int angle, int outside, int outer, double size) {
  StartRun();
  if (!doc_ || !cell_) return 0;
  if (std::as_const(*cell_).Selection().GetSize() == 0) {
    Error("ERROR>  One or more object must be selected.\r\n");
    return 0;
  }
  platform::WaitCursor wait;
  std::vector<CObj*> out;
  if (!doc_->CornerMarks(angle, outside, outer, size, &out)) {
    // Until AddPreview takes them over, the objects in `out` belong to this method, so a failed
    // build has to delete what it left there.
    for (CObj* o : out) delete o;
    return 0;
  }
  preview_.reserve(out.size());
  for (CObj* o : out) AddPreview(o);
  return 1;
}

int CEditPreviewTool::PreviewSetRepeat(const CSetRepeatSpec& spec) {
  StartRun();
  if (!doc_ || !cell_) return 0;
  CObjArray selected;
  std::as_const(*cell_).Selection().CopyTo(&selected);
  // The split below needs two objects: all.back() must exist, and the list before it must not be
  // empty.
  if (selected.GetSize() < 2) return 0;
  platform::WaitCursor wait;
  const std::vector<CObj*> all(selected.begin(), selected.end());
  std::vector<CObj*> out;
  // The last selected object goes in apart from the others: with A, B and C selected, A and B form
  // the list and C is the second argument.
  BuildSetObjectRepeat(std::vector<CObj*>(all.begin(), all.end() - 1), *all.back(), spec, &out);
  preview_.reserve(out.size());
  for (CObj* o : out) AddPreview(o);
  return 1;
}

int CEditPreviewTool::PreviewOctbias(double radius) {
  HoldSelection();
  StartRun();
  if (!doc_ || !cell_) return 0;
  if (held_.empty()) {
    Error("ERROR>  One or more object must be selected.\r\n");
    return 0;
  }
  platform::WaitCursor wait;
  std::vector<CObj*> out;
  int built = 0;
  {
    // The block ends before the results are looked at, so the held objects are out of the cell
    // again on both the failing and the successful way.
    HeldInCell back(*this);
    built = doc_->OctbiasShapes(radius, &out);
  }
  if (!built) {
    for (CObj* o : out) delete o;
    return 0;
  }
  // What the bias leaves alone is shown as it is.
  for (const CObj* o : held_)
    if (!IsCornerKind(o)) out.push_back(o->Clone());
  preview_.reserve(out.size());
  for (CObj* o : out) AddPreview(o);
  return 1;
}

int CEditPreviewTool::PreviewRemoveVertices(int edge, double length, int redundant) {
  HoldSelection();
  StartRun();
  if (!doc_ || !cell_) return 0;
  // The length is rounded to thousandths first: 0.0004 becomes 0 and is refused, 0.0006 becomes 1
  // and passes. It is not checked when `edge` is 0, as it is then not asked for.
  if (edge && std::llround(length * 1000) < 1) {
    Error("ERROR>  The length of edge cannot be smaller than 0.001.\r\n");
    return 0;
  }
  if (!edge && !redundant) return 0;
  if (held_.empty()) {
    Error("ERROR>  You should select at least one object.\r\n");
    return 0;
  }
  platform::WaitCursor wait;
  std::vector<CObj*> replacements, sources;
  {
    HeldInCell back(*this);
    if (!doc_->UnnecessaryVertexChanges(edge, length, redundant, &replacements, &sources)) return 0;
  }
  preview_.reserve(held_.size());
  size_t k = 0;
  for (const CObj* o : held_) {
    // `sources` and `replacements` run in parallel and must follow the order of held_, because k
    // only moves on at a match. With A, B, C held and A, C as sources, A and C take replacements 0
    // and 1 and B is cloned. A source out of order would block those after it.
    if (k < sources.size() && sources[k] == o) {
      AddPreview(replacements[k]);  // null: the command deletes it
      ++k;
    } else {
      AddPreview(o->Clone());
    }
  }
  return 1;
}

int CEditPreviewTool::ShowWires(CObjArray& wires, int zoom) {
  Rect box = kEmptyBox;
  preview_.reserve(size_t(wires.GetSize()));
  for (CObj* o : wires) {
    AddPreview(o);
    GrowByObject(&box, *o);
  }
  wires.RemoveAll();
  // An untouched left side means that no wire was added, so there is nothing to zoom to.
  if (zoom && view_ && box.left != kEmptyBox.left) {
    box.left -= 500;
    box.bottom -= 500;
    box.right += 500;
    box.top += 500;
    view_->ZoomToArea(view_->EditTransform().MapRect(box));
  }
  return 1;
}

int CEditPreviewTool::AutoWiringPreviewOneSide(const AutoWiringParams& params, int zoom) {
  StartRun();
  if (!doc_ || !cell_) return 0;
  platform::WaitCursor wait;
  CObjArray wires;
  if (!BuildAutoWiring(*doc_, params, &wires)) return 0;
  return ShowWires(wires, zoom);
}

int CEditPreviewTool::AutoWiringPreviewHV(const AutoWiringHVParams& params, int zoom) {
  StartRun();
  if (!doc_ || !cell_) return 0;
  platform::WaitCursor wait;
  CObjArray wires;
  if (!BuildAutoWiringHV(*doc_, params, &wires)) return 0;
  return ShowWires(wires, zoom);
}
