// Finding, selecting and deselecting the objects of a cell for the tools and commands.

#include <algorithm>
#include <unordered_set>

#include "editor/database/cell.h"
#include "editor/database/db_frame_seams.h"
#include "editor/database/db_services.h"
#include "editor/database/instance.h"
#include "editor/database/project.h"
#include "editor/database/transform.h"
#include "platform/base/log.h"

namespace {

// Starting distance for the nearest-object searches, the largest 32-bit int. PickObject also reads
// a distance still at this value as no hit.
constexpr int kNoPick = 2147483647;
// CountObjectsInView gives up once the count passes this number: 200 objects are still within the
// limit, 201 are not.
constexpr int kCountLimit = 200;

// Null when no frame exists, so callers test the result before they use it.
const CDbSettings* FrameSettings() {
  const CDbFrame* frame = DbFrame();
  return frame ? frame->Settings() : nullptr;
}

// Picking and selecting look at a layer only when its layer-pane entry is visible and selectable.
bool LayerTakesPart(const CDbLayerPane* pane, int layer) { return pane && pane->IsLayerSelectable(layer); }

}  // namespace

// An object in a group is never changed alone: the call passes to SelectGroup, which may refuse
// with 0. The path for a single object does not look at its present state, so PickObject and
// SelectObjectAt test that before they call. The result is 1 even when the object already had the
// wanted state.
int CCell::SetObjectSelected(CObj* object, int select, CObjArray* collect) {
  if (!object) return 0;
  // The list receives objects only on deselecting, so it is withheld from the group when
  // selecting.
  if (object->GetGroup() != 0) return SelectGroup(object->GetGroup(), select ? nullptr : collect, select);
  if (select) {
    object->SetSelected(1);
    selection_.Add(object);
  } else {
    object->SetSelected(0);
    selection_.Remove(object);
    if (collect) collect->Add(object);
  }
  return 1;
}

// Works in two passes, so a group changes as a whole or not at all: the first pass only checks the
// members, and the second changes them. The check applies to deselecting as well as selecting. A
// result of 1 means the group was not refused, even if every member already had the wanted state.
int CCell::SelectGroup(int32_t group, CObjArray* target, int state) {
  const CIdList* ids = groups_.GetAt(group);
  const CDbSettings* settings = FrameSettings();
  const CDbLayerPane* pane = DbLayerPane();
  if (!ids || !settings || !pane) return 0;
  // Ids whose object is gone (or now belongs to another group) are simply not found.
  auto member = [&](int32_t id) -> CObj* {
    CObj* o = objects_.GetAt(id);
    return o && o->GetGroup() == group ? o : nullptr;
  };
  for (int32_t id : *ids) {
    const CObj* o = member(id);
    // Instances are exempt from the check, yet the second pass changes them along with the other
    // members.
    if (!o || o->GetKind() == kKindInstance) continue;
    if (!o->IsSelectable(settings) || !pane->IsLayerSelectable(o->GetLayer())) {
      platform::LogText(platform::kLogWarning, "Warning> Unselectable object(s) within group is(are) unselected\r\n");
      return 0;
    }
  }
  for (int32_t id : *ids) {
    CObj* o = member(id);
    // Members already in the wanted state are skipped, so they are not added to the selection or
    // the target list again.
    if (!o || (o->GetSelected() != 0) == (state != 0)) continue;
    o->SetSelected(state ? 1 : 0);
    if (state)
      selection_.Add(o);
    else
      selection_.Remove(o);
    if (target) target->Add(o);
  }
  return 1;
}

// Finds the nearest object, then changes its state. The first round passes the list along as
// objects to leave out, so repeated picks at one spot can step through overlapping objects.
// Deselecting needs the list; without it nothing is searched.
CObj* CCell::PickObject(const CDbView* view, const Rect& area, int select, CObjArray* collect) {
  if (!select && !collect) return nullptr;
  const CDbLayerPane* pane = DbLayerPane();
  if (!pane) return nullptr;
  const int mode = select ? 1 : 2;
  CObj* best = nullptr;
  int distance = kNoPick;
  // One bound runs through every tree, so a later tree wins only when strictly nearer.
  for (int layer = 0; layer < 256; ++layer)
    if (trees_[size_t(layer)] && LayerTakesPart(pane, layer))
      trees_[size_t(layer)]->PickNearestExcept(view, area, mode, &best, &distance, collect);
  if (instance_tree_) instance_tree_->PickNearestExcept(view, area, mode, &best, &distance, collect);
  if (!best) {
    // Every candidate was in the list: start over without it.
    for (int layer = 0; layer < 256; ++layer)
      if (trees_[size_t(layer)] && LayerTakesPart(pane, layer))
        trees_[size_t(layer)]->PickNearest(view, area, mode, &best, &distance, nullptr);
    // In the first round instances compete with layer objects by distance. Here they are asked
    // only when no layer gave a hit.
    if (!best && instance_tree_) {
      distance = kNoPick;
      instance_tree_->PickNearest(view, area, mode, &best, &distance, nullptr);
    }
  }
  if (!best || distance == kNoPick) return nullptr;
  // An object already in the wanted state is returned unchanged and is not added to the list.
  if ((best->GetSelected() != 0) == (select != 0)) return best;
  // When the object's group refuses the change, the pick as a whole reports nothing.
  if (!SetObjectSelected(best, select, collect)) return nullptr;
  return best;
}

// A non-null result says only that the index holds an object. A group's refusal does not show in
// it, unlike in PickObject.
CObj* CCell::SelectObjectAt(int index, int select, CObjArray* collect) {
  CObj* o = objects_.GetAt(index);
  if (!o) return nullptr;
  if (o->GetGroup() != 0) {
    SelectGroup(o->GetGroup(), select ? nullptr : collect, select);
    return o;
  }
  if (select && !o->GetSelected()) {
    SetObjectSelected(o, 1, collect);
  } else if (!select && selection_.Contains(o)) {
    SetObjectSelected(o, 0, collect);
  }
  return o;
}

// Success is read from a list's length: the selection when selecting, the caller's list when
// deselecting. If that list grows from 3 to 5 entries the result is 1; if its length stays the
// same the result is 0.
int CCell::SelectInRect(const Rect& area, int select, CObjArray* collect) {
  if (!select && !collect) return 0;
  const CDbLayerPane* pane = DbLayerPane();
  if (!pane) return 0;
  const int before = select ? selection_.GetSize() : collect->GetSize();
  for (int layer = 0; layer < 256; ++layer)
    if (trees_[size_t(layer)] && LayerTakesPart(pane, layer))
      trees_[size_t(layer)]->SelectInRect(area, collect, this, select);
  if (instance_tree_) instance_tree_->SelectInRect(area, collect, this, select);
  const int after = select ? selection_.GetSize() : collect->GetSize();
  return after != before ? 1 : 0;
}

// Follows the same scheme as SelectInRect, with another object in place of the rectangle.
int CCell::SelectByObject(const CObj* selecting, int select, CObjArray* collect) {
  if (!selecting || (!select && !collect)) return 0;
  const CDbLayerPane* pane = DbLayerPane();
  if (!pane) return 0;
  const int before = select ? selection_.GetSize() : collect->GetSize();
  for (int layer = 0; layer < 256; ++layer)
    if (trees_[size_t(layer)] && LayerTakesPart(pane, layer))
      trees_[size_t(layer)]->SelectTouching(selecting, collect, this, select);
  if (instance_tree_) instance_tree_->SelectTouching(selecting, collect, this, select);
  const int after = select ? selection_.GetSize() : collect->GetSize();
  return after != before ? 1 : 0;
}

// Changes no selection. The result is 0 for no hit, 9 for a group member when group_flag is set, 2
// when the nearest object is selected, 8 when it is not but the trees set selected_hit, and 1
// otherwise. The group test comes first, so a selected group member gives 9, not 2.
int CCell::HitTest(const CDbView* view, const Rect& area, int group_flag) {
  if (!FrameSettings() || !DbLayerPane()) return 0;
  CObj* best = nullptr;
  int distance = kNoPick;
  int selected_hit = 0;
  for (const auto& tree : trees_)
    if (tree) tree->PickNearest(view, area, 0, &best, &distance, &selected_hit);
  if (instance_tree_) instance_tree_->PickNearest(view, area, 0, &best, &distance, &selected_hit);
  if (!best) return 0;
  if (group_flag && best->GetGroup() != 0) return 9;
  if (best->GetSelected()) return 2;
  return selected_hit ? 8 : 1;
}

namespace {

// Width and height of a box mapped through `t`, in pixels of the view.
void PixelSize(const CDbView& view, const CTransform& t, const Rect& box, double* w, double* h) {
  // The edges are subtracted as doubles below, so a very large box cannot overflow an integer.
  const Rect r = t.MapRect(box);
  *w = (double(r.right) - r.left) * view.PixelsPerUnit();
  *h = (double(r.top) - r.bottom) * view.PixelsPerUnit();
}

// One short side is enough: with the default limit of 2, a line of 500 by 1 pixels is slim.
bool IsBoxSlim(const CDbView& view, const CDbSettings& settings, const CTransform& t, const Rect& box) {
  const int slim = settings.HideSlim() ? settings.SlimSize() : 2;
  double w, h;
  PixelSize(view, t, box, &w, &h);
  return w <= slim || h <= slim;
}

}  // namespace

// Adds to *count without resetting it, so the caller sets the start value, and the recursion
// shares it. The view supplies only the scale; objects are not tested against its visible area.
// With depth 1, instances in this cell are opened and those inside them count as one object each.
int CCell::CountObjectsInView(const CDbView* view, const CTransform* transform, int depth, int* count,
                              const CDbSettings* settings) {
  if (!view || !transform || !settings || !count) return 0;
  CProject* project = CurrentProject();
  for (CObj* o : objects_) {
    // Because the count is shared, this also ends the loops of the outer cells once an inner cell
    // passes the limit.
    if (*count > kCountLimit) break;
    if (!o || IsBoxSlim(*view, *settings, *transform, o->GetBox())) continue;
    if (o->GetKind() != kKindInstance || depth <= 0) {
      ++*count;
      continue;
    }
    auto* inst = static_cast<CInstance*>(o);
    CCell* placed = project ? project->FindCell(inst->GetCellName(), kFindPlain) : nullptr;
    // An instance that should be opened but has no cell or transform adds nothing.
    if (!placed || !inst->GetTransform()) continue;
    const CTransform inner = CTransform::Compose(*transform, *inst->GetTransform());
    if (settings->InstanceImageCache()) {
      double w, h;
      PixelSize(*view, inner, placed->GetBox(), &w, &h);
      const int size = settings->InstanceSlimSize();
      // The instance counts as one object only when both sides plus 2 fit the limit. With a limit
      // of 10, 8 by 8 pixels counts as one, while 8 by 9 is opened.
      if (!(w + 2 > size || h + 2 > size)) {
        ++*count;
        continue;
      }
    }
    placed->CountObjectsInView(view, &inner, depth - 1, count, settings);
  }
  return *count > kCountLimit ? 1 : 0;
}

// Appends to the output. Shapes from the first area are all kept; those from the second are added
// only under names not yet met.
void CCell::CollectRtDrcShapesInTwoAreas(const Rect& first, const Rect& second, const CTransform& placement,
                                         const CRtDrcScope& scope, const std::string& prefix, int level,
                                         std::vector<CRtDrcShape>* out) const {
  // Without a layer list of its own the scope follows the layer pane's visible flags.
  CRtDrcScope shown = scope;
  // The scope copy points into this array, so it must live until both collections are done.
  bool visible[256];
  if (!shown.visible_layers && DbLayerPane()) {
    for (int i = 0; i < 256; ++i) visible[i] = DbLayerPane()->IsLayerVisible(i);
    shown.visible_layers = visible;
  }
  // Entries the caller already had in the output lie before this index and take no part in the
  // name comparison.
  const size_t start = out->size();
  CollectRtDrcShapes(first, placement, shown, prefix, level, out);
  std::unordered_set<std::string> names;
  for (size_t i = start; i < out->size(); ++i) names.insert((*out)[i].name);
  // A shape's name is its path of ids, so a shape met again in the second area is the same shape.
  std::vector<CRtDrcShape> more;
  CollectRtDrcShapes(second, placement, shown, prefix, level, &more);
  for (CRtDrcShape& s : more)
    if (names.insert(s.name).second) out->push_back(std::move(s));
}
