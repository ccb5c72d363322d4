/*
 * Keeps one frame and one technology pointer, null until set and never deleted here; each setter
 * returns the pointer it displaced, so a caller can restore it.
 */
#include "editor/database/project_seams.h"

#include <algorithm>
#include <utility>

namespace {
CDbMemoryFrame* g_memory_frame = nullptr;
CDbTechnology* g_technology = nullptr;
}  // namespace

CDbMemoryFrame* DbMemoryFrame() { return g_memory_frame; }
CDbMemoryFrame* SetDbMemoryFrame(CDbMemoryFrame* frame) { return std::exchange(g_memory_frame, frame); }
CDbTechnology* DbTechnology() { return g_technology; }
CDbTechnology* SetDbTechnology(CDbTechnology* technology) { return std::exchange(g_technology, technology); }

bool CDbTechnology::HasLayer(const std::string& name) const {
  // LayerNames() returns by value, so both iterators below must come from this one copy.
  const std::vector<std::string> names = LayerNames();
  return std::find(names.begin(), names.end(), name) != names.end();
}
