#pragma once
// The layout objects as the boolean engine reads them, the engine's built objects as layout objects, and
// the settings the engine consults, read from the profile store.
//
// Outlines: a rectangle is its box; a path is its closed outline; polygons, circles, arcs, donuts,
// ellipses and pins are their closed vertex lists; labels, instances and unknown classes add no edges.
// The class decides, not the kind byte, so an object whose kind byte is not set is still read as what it
// is. A view points into the object's own storage: it is valid while the object is alive and unchanged.

#include <cstdint>
#include <vector>

#include "editor/database/item_array.h"
#include "geometry/bool_outline.h"

class CObj;

// The outline view of one object (a label view for null).
BoolOutline ObjectOutline(const CObj* object);

// Views of a list of objects, in order; a null entry stays null in List() (the entry points that refuse
// null objects see them).
class CBoolOutlines {
 public:
  CBoolOutlines() = default;
  explicit CBoolOutlines(const CObjArray& objects);
  explicit CBoolOutlines(const std::vector<const CObj*>& objects);
  CBoolOutlines(const CBoolOutlines&) = delete;
  CBoolOutlines& operator=(const CBoolOutlines&) = delete;

  // The views of `objects` in place of those held, in the room the lists have: a list kept from run to
  // run fills memory that is there already.
  void Assign(const std::vector<const CObj*>& objects);
  // No views, the room kept.
  void Clear();
  void Add(const CObj* object);
  const BoolOutlineList& List();
  int GetSize() const { return static_cast<int>(views_.size()); }

 private:
  std::vector<BoolOutline> views_;
  std::vector<bool> present_;
  BoolOutlineList list_;
};

// A new layout object from a built one: a CBox (kind 1) for a rectangle, otherwise a CBoundary (kind 2)
// with the closed vertex list; layer, datatype, group, id and box as built, no properties, not selected.
// Null when memory runs out or a polygon has fewer than 4 vertices.
CObj* NewObjectFromBuilt(const BuiltObject& built);
// Appends one new object per built one to `out` (the caller owns them); objects that cannot be made are
// skipped. Returns the number appended.
int AppendBuiltObjects(const std::vector<BuiltObject>& built, CObjArray& out);

// The engine's settings are read under the editor's profile key (platform::kEditorProfileKey), current user.

// BoolSettings over the profile store. Holds no state of its own, so one object may serve engines on
// any thread (the store is thread-safe).
class CProfileBoolSettings : public BoolSettings {
 public:
  CProfileBoolSettings();
  explicit CProfileBoolSettings(const char* keyPath);
  int GetProfileInt(const char* section, const char* key, int fallback) const override;

 private:
  const char* keyPath_;
};

// A shared CProfileBoolSettings on the editor's key.
const BoolSettings& ProfileBoolSettings();
