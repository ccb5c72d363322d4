#pragma once
// What the drawing reads of the layer list: each technology layer's display record, the order the
// layers are stacked in, and the system colours and pens. The layer pane implements it; tests supply
// small tables of their own.

#include "editor/technology/layer_def.h"
#include "platform/base/painter.h"

// System colour kinds.
enum SystemColorKind : int {
  kSysBackground = 0,
  kSysForeground = 1,
  kSysText = 2,
  kSysNoSelect = 3,
  kSysGrid = 4,
  kSysCellbound = 5,
  kSysDrag = 6,
  kSysError = 7,
  kSysRuler = 8,
  kSysInstanceSelect = 9,
  kSysEdgeVertex = 10,
  kSysColorKinds = 11,
};

inline constexpr int kPrioritySlots = 256;

class CLayerServices {
 public:
  virtual ~CLayerServices() = default;
  // False before a technology is loaded: nothing of a cell is drawn then.
  virtual bool HasTechnology() const = 0;
  // The record of technology layer `index` (0..255), or null. Its hatch-mode flag follows the
  // "SDisplayUseHatch" setting.
  virtual const LayDrawInfo* GetLayerDisplay(int index) const = 0;
  // 256 slots of technology layer indexes in priority order, the top-most layer first; -1 marks an
  // empty slot.
  virtual const int* GetLayerPriorityTable() const = 0;
  virtual platform::Color GetSystemColor(int kind) const = 0;
  // A solid one-pixel pen in the colour of the kind; null for a kind without one.
  virtual const platform::Pen* GetSystemPen(int kind) const = 0;
};
