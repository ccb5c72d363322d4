#pragma once
// Copies of grouped objects form groups of their own: every command that makes copies (paste, copy,
// repeat, flatten, a cell from the selection, the geometry steps) gives each copy of a group the one
// fresh group that the copies of that group made together share. "Together" is one scope: a repeat
// position, one paste, one placement.

#include <cstdint>
#include <map>
#include <utility>
#include <vector>

class CCell;
class CObj;

class CFreshGroups {
 public:
  explicit CFreshGroups(CCell* cell) : cell_(cell) {}

  // The fresh group standing for `group` in `scope`, made on first use; 0 for an ungrouped object.
  int32_t For(int32_t group, int64_t scope = 0);
  // Moves a grouped object into the fresh group of its group; an ungrouped one stays as it is.
  void Regroup(CObj* o, int64_t scope = 0);
  // Forgets the groups made so far: the next copies start groups of their own (RecordCounts still
  // records them).
  void Clear() { groups_.clear(); }
  // Records each fresh group's count for undo, so that undoing the copies leaves the group table no
  // number without members.
  void RecordCounts() const;

 private:
  CCell* cell_;
  std::map<std::pair<int64_t, int32_t>, int32_t> groups_;
  std::vector<int32_t> made_;  // every fresh group, in the order made
};

// The cell takes a made object under a new id, or the object is freed and the answer is false. A taken
// object is listed in its group and, with `record`, its creation is recorded for undo.
bool AddMadeObject(CCell* cell, CObj* o, bool record);
