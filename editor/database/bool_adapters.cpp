/*
 * Connects layout objects with the boolean engine in both directions. On the way in, CBoolOutlines
 * holds one view per object and List hands out pointers to those views; on the way out, built
 * shapes become new CBox or CBoundary objects. The views borrow the objects' points and the list
 * borrows the views, so the objects must outlive the run, and a list is good only until the next
 * Add, Assign or Clear.
 */
#include "editor/database/bool_adapters.h"

#include <algorithm>
#include <new>

#include "editor/database/boundary.h"
#include "editor/database/box.h"
#include "editor/database/path.h"
#include "platform/base/install.h"
#include "platform/base/large_memory.h"
#include "platform/base/parallel_for.h"
#include "platform/base/profile.h"


BoolOutline ObjectOutline(const CObj* object) {
  BoolOutline o;
  o.kind = kOutlineLabel;
  if (!object) return o;
  o.box = object->GetBox();
  o.group = object->GetGroup();
  if (dynamic_cast<const CBox*>(object)) {
    o.kind = kOutlineRectangle;
  } else if (const auto* path = dynamic_cast<const CPath*>(object)) {
    o.kind = kOutlinePath;
    o.points = path->GetOutline();
    o.count = path->GetOutlineCount();
  } else if (const auto* polygon = dynamic_cast<const CBoundary*>(object)) {
    // Circles, ellipses and pins keep their outline in the polygon's vertex list.
    o.kind = kOutlinePolygon;
    o.points = polygon->GetVertices();
    o.count = polygon->GetVertexCount();
  } else {
    o.kind = object->GetKind() == kKindInstance ? kOutlineInstance : kOutlineLabel;
  }
  // An object without stored points reports a count of 0, so a reader that loops over the count
  // never follows the null pointer.
  if (!o.points) o.count = 0;
  return o;
}

CBoolOutlines::CBoolOutlines(const CObjArray& objects) {
  views_.reserve(static_cast<size_t>(objects.GetSize()));
  platform::AdviseHugePages(views_.data(), views_.capacity() * sizeof(BoolOutline));
  for (int i = 0; i < objects.GetSize(); ++i) Add(objects.GetAt(i));
}

CBoolOutlines::CBoolOutlines(const std::vector<const CObj*>& objects) { Assign(objects); }

void CBoolOutlines::Clear() {
  views_.clear();
  present_.clear();
  list_.clear();
}

void CBoolOutlines::Assign(const std::vector<const CObj*>& objects) {
  Clear();
  const size_t n = objects.size();
  views_.reserve(n);
  platform::AdviseHugePages(views_.data(), views_.capacity() * sizeof(BoolOutline));
  // A layer's objects come in the order of its tree, spread over memory: each is asked for a few
  // objects ahead, so that the reads overlap instead of waiting one by one; a long list is read in a
  // few runs on threads of their own, each view written in its place.
  constexpr size_t kAhead = 16;
  constexpr size_t kPerRun = 1 << 18;
  // One run per 262144 objects, between 1 and 4: 100000 objects give 1 run, 600000 give 2 that
  // split at 300000, and 1048576 or more give 4.
  const size_t runs = std::clamp<size_t>(n / kPerRun, 1, 4);
  // Sized before the threads start, so that each one writes its own slots and nothing is
  // reallocated under them.
  views_.resize(n);
  platform::ParallelFor(runs, [&](size_t r) {
    const size_t from = n * r / runs, to = n * (r + 1) / runs;
    for (size_t i = from; i < to; ++i) {
      if (i + kAhead < to) __builtin_prefetch(objects[i + kAhead]);
      views_[i] = ObjectOutline(objects[i]);
    }
  }, runs);
  // Filled on one thread after the parallel part: vector<bool> packs several flags into a word, so
  // threads writing neighbouring entries would collide.
  present_.resize(n);
  for (size_t i = 0; i < n; ++i) present_[i] = objects[i] != nullptr;
  list_.clear();
}

void CBoolOutlines::Add(const CObj* object) {
  views_.push_back(ObjectOutline(object));
  present_.push_back(object != nullptr);
  list_.clear();
}

const BoolOutlineList& CBoolOutlines::List() {
  // Built on demand: the views may have moved while they were being added.
  if (list_.size() != views_.size()) {
    list_.clear();
    list_.reserve(views_.size());
    for (size_t i = 0; i < views_.size(); ++i) list_.push_back(present_[i] ? &views_[i] : nullptr);
  }
  return list_;
}

CObj* NewObjectFromBuilt(const BuiltObject& built) {
  // Values outside a byte are limited, not wrapped: 300 becomes 255 and -1 becomes 0.
  const uint8_t layer = static_cast<uint8_t>(std::clamp(built.layer, 0, 255));
  const uint8_t datatype = static_cast<uint8_t>(std::clamp(built.datatype, 0, 255));
  CObj* object = nullptr;
  if (built.kind == kOutlineRectangle) {
    CBox* box = new (std::nothrow) CBox(built.box);
    if (!box) return nullptr;
    object = box;
    object->SetKind(kKindBox);
  } else {
    const size_t n = built.points.size();
    // The vertex list is closed, with the first point repeated at the end, so even a triangle
    // needs 4 points.
    if (n < 4) return nullptr;
    Point* vertices = new (std::nothrow) Point[n];
    CBoundary* polygon = vertices ? new (std::nothrow) CBoundary() : nullptr;
    if (!polygon) {
      delete[] vertices;
      return nullptr;
    }
    std::copy(built.points.begin(), built.points.end(), vertices);
    // The polygon takes over the array here, so it must not be deleted afterwards.
    polygon->AdoptVertices(vertices, static_cast<int>(n));
    object = polygon;
    object->SetKind(kKindBoundary);
    object->SetBox(built.box);
  }
  object->SetLayer(layer);
  object->SetDatatype(datatype);
  object->SetGroup(built.group);
  object->SetId(built.id);
  return object;
}

int AppendBuiltObjects(const std::vector<BuiltObject>& built, CObjArray& out) {
  int added = 0;
  for (const BuiltObject& b : built) {
    CObj* object = NewObjectFromBuilt(b);
    // Skipped shapes leave no gap in `out`, so its positions may not line up with those in
    // `built`.
    if (!object) continue;
    if (!out.Add(object)) {
      delete object;
      continue;
    }
    ++added;
  }
  return added;
}

CProfileBoolSettings::CProfileBoolSettings() : keyPath_(platform::kEditorProfileKey) {}

// The pointer is kept, not the text, so the string passed in must outlive this object.
CProfileBoolSettings::CProfileBoolSettings(const char* keyPath)
    : keyPath_(keyPath ? keyPath : platform::kEditorProfileKey) {}

int CProfileBoolSettings::GetProfileInt(const char* section, const char* key, int fallback) const {
  if (!section || !key) return fallback;
  platform::CProfile profile(platform::ProfileRoot::kCurrentUser, keyPath_);
  const int64_t v = profile.GetInt(section, key, fallback);
  // The store gives 64-bit values; 3000000000 comes back as 2147483647 instead of turning
  // negative.
  return static_cast<int>(std::clamp<int64_t>(v, INT32_MIN, INT32_MAX));
}

const BoolSettings& ProfileBoolSettings() {
  static const CProfileBoolSettings settings;
  return settings;
}
