#pragma once
// What the Enhanced Select window holds and decides, without its widgets: the kinds and properties
// chosen, which controls a choice enables, and the "EnhancedSelect" line it composes. Lengths and radii
// in micrometres, angles in degrees, as typed.

#include <string>
#include <vector>

// The kinds in the order the command joins them.
enum EsKind : int { kEsRectangle, kEsPolygon, kEsEllipse, kEsCircle, kEsPath, kEsLabel, kEsInstance, kEsKinds };

// The properties, each of one kind, in the order the command lists them.
enum EsProperty : int {
  kEsRectWidth,
  kEsRectHeight,
  kEsPolyWidth,
  kEsPolyHeight,
  kEsHalfX,
  kEsHalfY,
  kEsRotation,
  kEsInnerRadius,
  kEsOuterRadius,
  kEsStartAngle,
  kEsEndAngle,
  kEsPathWidth,
  kEsPathType,
  kEsBeginExt,
  kEsEndExt,
  kEsLabelName,
  kEsInstanceName,
  kEsProperties
};

struct EsPropertyInfo {
  int kind;
  const char* keyword;
};
const EsPropertyInfo& EnhancedSelectProperty(int property);
// The kind's word in the command ("rectangle", ..., "instance").
const char* EnhancedSelectKindWord(int kind);

// The path type combo's entries: index 3 is type 4 (custom extensions).
inline constexpr const char* kEsPathTypes[4] = {"0: Square-end", "1: Round-end", "2: Square-end,ext(half)",
                                                "4: Square-end,ext(custom)"};

struct EnhancedSelectValues {
  int mode = 0;  // 0 reselect, 1 add
  int kind[kEsKinds] = {};
  int check[kEsProperties] = {};
  double value[kEsProperties] = {};  // the real values (the two names and the path type have none)
  int path_type = 0;                 // combo index 0-3
  std::string label_name, instance_name;
  int layer_check = 0;
  std::string layer;
  int datatype_check = 0;
  int datatype = 0;
};

// Which controls are enabled.
struct EsEnabling {
  bool kind[kEsKinds] = {};
  bool check[kEsProperties] = {};
  bool value[kEsProperties] = {};  // the edit or combo beside each check
  bool layer_check = false, layer_combo = false;
  bool datatype_check = false, datatype_edit = false;  // the edit with its spin
};

// The enabling rules for the values; a kind whose list is empty (no label, no instance in the edit
// cell) loses its check first.
EsEnabling EnhancedSelectEnabling(EnhancedSelectValues* v, bool has_labels, bool has_instances);

// "All Objects Select" (the six kinds, and Instance when its box is enabled) and "All Objects Clear".
void EnhancedSelectAllKinds(EnhancedSelectValues* v, bool has_labels, bool has_instances, bool select);

// The arguments of "EnhancedSelect" for the values, with the mode word last; false with the level-2
// warning line in `warning` when nothing is to run (a datatype outside 0-255, nothing chosen).
bool ComposeEnhancedSelect(const EnhancedSelectValues& v, std::vector<std::string>* args, std::string* warning);
