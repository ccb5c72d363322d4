/*
 * Stores the layers in a vector that only grows until it is cleared, so an index stays valid as a
 * layer's identity. Two hash maps lead back to the index: the one by folded name is updated with
 * each addition, the one by GDS number is only marked stale and rebuilt at the next look-up. The
 * free functions apply the same operations to the current run's table.
 */
#include "engine/layers/layer_table.h"

#include "engine/layers/run_context.h"
#include "engine/layers/run_messages.h"

namespace engine {

void CLayerTable::Clear() {
  entries_.clear();
  by_name_.clear();
  by_gds_.clear();
  gds_stale_ = true;
}

bool CLayerTable::Add(const char* name) {
  if (!name || !*name) return false;
  std::string key = FoldName(name);
  if (by_name_.count(key)) return false;
  if (Count() >= kMaxLayerEntries) {
    LogRunMessage("ERROR> TOO MANY LAYER DEFINITIONS. UNDER %d LAYERS ALLOWED", kMaxLayerEntries + 1);
    return false;
  }
  LayerTableEntry entry;
  entry.name = name;
  // Growth can move the entries, so a pointer from Entry or MutableEntry must not be kept across
  // an Add; keep the index instead.
  entries_.push_back(std::move(entry));
  by_name_.emplace(std::move(key), Count() - 1);
  gds_stale_ = true;
  return true;
}

int CLayerTable::Find(const char* name) const {
  if (!name || !*name) return -1;
  auto it = by_name_.find(FoldName(name));
  return it == by_name_.end() ? -1 : it->second;
}

int CLayerTable::FindByGdsNumber(int16_t number) const {
  if (gds_stale_) {
    by_gds_.clear();
    // emplace leaves an existing key alone, so the lowest index wins when layers share a number.
    // Layers without a number are all filed under -1.
    for (int i = 0; i < Count(); ++i) by_gds_.emplace(entries_[size_t(i)].gds_number, i);
    gds_stale_ = false;
  }
  auto it = by_gds_.find(number);
  return it == by_gds_.end() ? -1 : it->second;
}

const LayerTableEntry* CLayerTable::Entry(int index) const {
  return index >= 0 && index < Count() ? &entries_[size_t(index)] : nullptr;
}

LayerTableEntry* CLayerTable::MutableEntry(int index) {
  return index >= 0 && index < Count() ? &entries_[size_t(index)] : nullptr;
}

void CLayerTable::SetGdsNumber(int index, int16_t number) {
  if (LayerTableEntry* e = MutableEntry(index)) {
    e->gds_number = number;
    // The number map is only as good as this mark: a gds_number written through MutableEntry does
    // not set it, so numbers should be changed here.
    gds_stale_ = true;
  }
}

namespace {

CLayerTable& Table() { return CurrentRun().layers; }

// An unknown name gives index -1, which MutableEntry turns into null.
LayerTableEntry* Named(const char* name) { return Table().MutableEntry(Table().Find(name)); }

bool SetFlag(const char* name, uint32_t flag) {
  LayerTableEntry* e = Named(name);
  if (!e) return false;
  e->flags |= flag;
  return true;
}

}  // namespace

void ClearLayerTable() { Table().Clear(); }
bool AddLayerName(const char* name) { return Table().Add(name); }
int FindLayerIndex(const char* name) { return Table().Find(name); }
int FindLayerByGdsNumber(int16_t number) { return Table().FindByGdsNumber(number); }
bool LayerExists(const char* name) { return Table().Find(name) >= 0; }

bool IsTemporaryLayer(const char* name) {
  const LayerTableEntry* e = Named(name);
  return e && (e->flags & kLayerTemporary);
}

bool MarkLayerFromTechnology(const char* name) { return SetFlag(name, kLayerFromTechnology); }
bool MarkLayerDefined(const char* name) { return SetFlag(name, kLayerDefined); }
bool MarkLayerTemporary(const char* name) { return SetFlag(name, kLayerTemporary); }
bool MarkLayerNodal(const char* name) { return SetFlag(name, kLayerNodal); }
bool MarkLayerSconnectLower(const char* name) { return SetFlag(name, kLayerSconnectLower); }
bool MarkLayerIdText(const char* name) { return SetFlag(name, kLayerIdText); }

bool LayerHasNodalInfo(const char* name) {
  const LayerTableEntry* e = Named(name);
  return !e || (e->flags & kLayerNodal);
}

bool CopyNodalFlag(const char* target, const char* source) {
  LayerTableEntry* t = Named(target);
  const LayerTableEntry* s = Named(source);
  if (!t || !s) return false;
  // Only the nodal bit is replaced, and it can be cleared as well as set: target flags 0xC with
  // source flags 0x1 become 0x4.
  t->flags = (t->flags & ~kLayerNodal) | (s->flags & kLayerNodal);
  return true;
}

const LayerTableEntry* LayerEntry(int index) { return Table().Entry(index); }

// The text belongs to the entry, so use it before the table grows or is cleared.
const char* LayerName(int index) {
  const LayerTableEntry* e = Table().Entry(index);
  return e ? e->name.c_str() : "";
}

int LayerCount() { return Table().Count(); }
void SetLayerGdsNumber(int index, int16_t number) { Table().SetGdsNumber(index, number); }

}  // namespace engine
