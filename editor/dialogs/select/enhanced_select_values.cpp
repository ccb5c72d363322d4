/*
 * Answers two questions about the window's choices: which controls may be used, and which words
 * the command gets. Both answers turn on whether exactly one kind is checked, since properties
 * count for a single kind. Enabling may clear the Label or Instance check in the values it is
 * given, but it leaves property checks and numbers as they are. Composing therefore cannot rely on
 * stale checks being gone, and applies the path type and instance rules again itself. No state is
 * kept between calls.
 */
#include "editor/dialogs/select/enhanced_select_values.h"

#include "platform/base/text.h"

namespace {

// Indexed by EsProperty, so the rows must keep that enum's order. "width" stands here for three
// kinds; the kind word sent ahead of it tells them apart.
constexpr EsPropertyInfo kProperties[kEsProperties] = {
    {kEsRectangle, "width"},        {kEsRectangle, "height"},      {kEsPolygon, "width"},
    {kEsPolygon, "height"},         {kEsEllipse, "halfxaxis"},     {kEsEllipse, "halfyaxis"},
    {kEsEllipse, "rotation"},       {kEsCircle, "innerradius"},    {kEsCircle, "outerradius"},
    {kEsCircle, "startingangle"},   {kEsCircle, "endingangle"},    {kEsPath, "width"},
    {kEsPath, "type"},              {kEsPath, "beginningext"},     {kEsPath, "endingext"},
    {kEsLabel, "name"},             {kEsInstance, "name"},
};

constexpr const char* kKindWords[kEsKinds] = {"rectangle", "polygon", "ellipse", "circle", "path", "label", "instance"};

// The one kind checked, or -1 for none or several.
int OnlyKind(const EnhancedSelectValues& v) {
  // Rectangle alone gives 0, a valid kind, so callers must test for >= 0 and not for non-zero.
  int only = -1;
  for (int k = 0; k < kEsKinds; ++k) {
    if (!v.kind[k]) continue;
    if (only >= 0) return -1;
    only = k;
  }
  return only;
}

bool InstanceAllowed(const EnhancedSelectValues& v, bool has_instances) {
  return has_instances && !v.layer_check && !v.datatype_check;
}

}  // namespace

const EsPropertyInfo& EnhancedSelectProperty(int property) { return kProperties[property]; }
const char* EnhancedSelectKindWord(int kind) { return kKindWords[kind]; }

EsEnabling EnhancedSelectEnabling(EnhancedSelectValues* v, bool has_labels, bool has_instances) {
  EsEnabling e;
  // Cleared before the kinds are counted: Label and Rectangle checked in a cell without labels
  // leaves Rectangle alone, and its properties open up.
  if (!has_labels) v->kind[kEsLabel] = 0;
  if (!has_instances) v->kind[kEsInstance] = 0;
  for (int k = 0; k < kEsKinds; ++k) e.kind[k] = true;
  e.kind[kEsLabel] = has_labels;
  e.kind[kEsInstance] = InstanceAllowed(*v, has_instances);
  const int only = OnlyKind(*v);
  for (int p = 0; p < kEsProperties; ++p) {
    // With none or several kinds `only` is -1, which matches no row, so all properties are off.
    e.check[p] = kProperties[p].kind == only;
    e.value[p] = e.check[p] && v->check[p];
  }
  if (only == kEsPath && v->check[kEsPathType] && v->path_type != 3) {
    // A fixed path type has its own extensions: the custom ones do not apply.
    for (int p : {kEsBeginExt, kEsEndExt}) e.check[p] = e.value[p] = false;
  }
  if (v->kind[kEsInstance]) {
    e.layer_check = e.layer_combo = e.datatype_check = e.datatype_edit = false;
  } else {
    e.layer_check = e.datatype_check = true;
    e.layer_combo = v->layer_check != 0;
    e.datatype_edit = v->datatype_check != 0;
    if (v->layer_check || v->datatype_check) {
      // Instances have no layer and no datatype.
      e.kind[kEsInstance] = false;
      e.check[kEsInstanceName] = e.value[kEsInstanceName] = false;
    }
  }
  return e;
}

void EnhancedSelectAllKinds(EnhancedSelectValues* v, bool has_labels, bool has_instances, bool select) {
  for (int k : {kEsRectangle, kEsPolygon, kEsCircle, kEsPath, kEsEllipse, kEsLabel}) v->kind[k] = select ? 1 : 0;
  // Select keeps Instance's present mark when its box is disabled; Clear drops the mark in either
  // case.
  v->kind[kEsInstance] = select ? (InstanceAllowed(*v, has_instances) ? 1 : v->kind[kEsInstance]) : 0;
  // Called for its clearing of kinds with an empty list; the enabling it returns is not used.
  EnhancedSelectEnabling(v, has_labels, has_instances);
}

bool ComposeEnhancedSelect(const EnhancedSelectValues& v, std::vector<std::string>* args, std::string* warning) {
  args->clear();
  warning->clear();
  if (v.datatype_check && (v.datatype < 0 || v.datatype > 255)) {
    *warning = "Warning>  The data type must be between 0 and 255!\r\n";
    return false;
  }
  const int only = OnlyKind(v);
  const auto add = [&](int p) {
    args->push_back(kProperties[p].keyword);
    // "%f" writes six decimals: 2.5 becomes "2.500000".
    args->push_back(platform::StrFormat("%f", v.value[p]));
  };
  if (only >= 0) {
    args->push_back(kKindWords[only]);
    if (only == kEsPath) {
      if (v.check[kEsPathWidth]) add(kEsPathWidth);
      // Extensions go out when no type is named or when the custom entry is chosen.
      const bool custom = !v.check[kEsPathType] || v.path_type == 3;
      if (v.check[kEsPathType]) {
        args->push_back("type");
        // Combo indexes 0 to 2 equal the type numbers; index 3 stands for type 4.
        args->push_back(v.path_type == 3 ? "4" : std::to_string(v.path_type));
      }
      if (custom && v.check[kEsBeginExt]) add(kEsBeginExt);
      if (custom && v.check[kEsEndExt]) add(kEsEndExt);
    } else if (only == kEsLabel || only == kEsInstance) {
      const int p = only == kEsLabel ? kEsLabelName : kEsInstanceName;
      if (v.check[p]) {
        args->push_back("name");
        args->push_back(only == kEsLabel ? v.label_name : v.instance_name);
      }
    } else {
      for (int p = 0; p < kEsProperties; ++p)
        if (kProperties[p].kind == only && v.check[p]) add(p);
    }
  } else {
    // Stays empty when no kind is checked, so that a layer or a datatype can be sent alone.
    std::string joined;
    for (int k = 0; k < kEsKinds; ++k)
      if (v.kind[k]) joined += (joined.empty() ? "" : "|") + std::string(kKindWords[k]);
    if (!joined.empty()) args->push_back(joined);
  }
  if (!v.kind[kEsInstance]) {
    if (v.layer_check) {
      args->push_back("layer");
      args->push_back(v.layer);
    }
    if (v.datatype_check) {
      args->push_back("datatype");
      args->push_back(std::to_string(v.datatype));
    }
  }
  // Property checks without a kind add nothing, so they end here too.
  if (args->empty()) {
    *warning = "Warning>  Please specify the properties first!\r\n";
    return false;
  }
  args->push_back(v.mode == 1 ? "add" : "reselect");
  return true;
}
