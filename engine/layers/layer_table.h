#pragma once
// The engine layer table: the one table of layer names of a run (technology layers, layers only a cell
// file uses, and the derived, temporary and text layers of the rule deck). An index is also the index of
// a cell's shape list and of a layer's queue during expansion. Name look-ups ignore ASCII case; a null
// or empty name is never found. At most 4095 entries: the addition that would make the 4096th is refused.

#include <cstdint>
#include <string>
#include <unordered_map>
#include <vector>

namespace engine {

inline constexpr uint32_t kLayerFromTechnology = 0x1;
inline constexpr uint32_t kLayerDefined = 0x2;
inline constexpr uint32_t kLayerTemporary = 0x4;
inline constexpr uint32_t kLayerNodal = 0x8;
inline constexpr uint32_t kLayerStepMark = 0x10;
inline constexpr uint32_t kLayerSconnectLower = 0x20;
inline constexpr uint32_t kLayerIdText = 0x40;
inline constexpr uint32_t kLayerBackAnnotated = 0x80;

inline constexpr int kMaxLayerEntries = 4095;

struct LayerTableEntry {
  std::string name;  // as added
  uint32_t flags = 0;
  int16_t source_layer = -1;  // identification-text layers: the technology layer they take texts from
  int16_t gds_number = -1;    // -1 when unset
};

class CLayerTable {
 public:
  void Clear();
  // False for an empty name, a name present, or a full table (logged).
  bool Add(const char* name);
  int Find(const char* name) const;
  int FindByGdsNumber(int16_t number) const;
  int Count() const { return static_cast<int>(entries_.size()); }
  const LayerTableEntry* Entry(int index) const;
  LayerTableEntry* MutableEntry(int index);
  void SetGdsNumber(int index, int16_t number);

 private:
  std::vector<LayerTableEntry> entries_;
  std::unordered_map<std::string, int> by_name_;  // folded name -> first index
  mutable std::unordered_map<int, int> by_gds_;   // number -> first index, rebuilt when stale
  mutable bool gds_stale_ = true;
};

// The Parts' operations on the current run's table.
void ClearLayerTable();
bool AddLayerName(const char* name);
int FindLayerIndex(const char* name);
int FindLayerByGdsNumber(int16_t number);
bool LayerExists(const char* name);
bool IsTemporaryLayer(const char* name);
bool MarkLayerFromTechnology(const char* name);
bool MarkLayerDefined(const char* name);
bool MarkLayerTemporary(const char* name);
bool MarkLayerNodal(const char* name);
bool MarkLayerSconnectLower(const char* name);
bool MarkLayerIdText(const char* name);
// A name not in the table counts as nodal.
bool LayerHasNodalInfo(const char* name);
bool CopyNodalFlag(const char* target, const char* source);
// Accessors by index for the readers and listings; null or "" for an index not in the table.
const LayerTableEntry* LayerEntry(int index);
const char* LayerName(int index);
int LayerCount();
void SetLayerGdsNumber(int index, int16_t number);

}  // namespace engine
