/*
 * Implements the technology in memory: an ordered list of layers with their drawing styles and
 * export names, a colour table, and the fill patterns that layers refer to by slot number. Names
 * lead to layers through FindLayerIndex, which ignores case and cuts names to the length limit.
 * Many setters check their arguments, then go through SetterLayer, which can add a missing layer,
 * so applying settings one by one builds up the table. A layer's position field has to match its
 * index in the list, and the edits that reorder or remove layers restore that. Refusals come back
 * as 0, -1 or null, often with an entry in the log.
 */
#include "editor/technology/tech_file.h"

#include <algorithm>
#include <utility>

#include "editor/technology/tech_services.h"
#include "platform/base/files.h"
#include "platform/base/log.h"
#include "platform/base/paths.h"
#include "platform/base/prompts.h"
#include "platform/base/text.h"

using platform::StrFormat;

// The place of a keyword is its index in the colour table: "grid" stands at 5, so SetSysColor
// writes entry 5. Reordering the list would send colours to other entries.
const char* const kSysColorKeywords[kSysColorCount] = {
    "background", "foreground", "text",  "noselect",        "cellbound",  "grid",
    "drag",       "error",      "ruler", "instance_select", "edge_vertex"};

namespace {

bool IsByte(int v) { return v >= 0 && v <= 255; }
bool IsValidRgb(const RGBValue& c) { return IsByte(c.red) && IsByte(c.green) && IsByte(c.blue); }
// The casts keep only the low eight bits, so 256 would turn into 0; callers check with IsValidRgb
// first.
Color ToColor(const RGBValue& c) {
  return Rgb(static_cast<uint8_t>(c.red), static_cast<uint8_t>(c.green), static_cast<uint8_t>(c.blue));
}
// Out-of-range values are pulled to the nearest end, 300 to 255 and -5 to 0, where IsValidRgb
// would have them refused.
uint8_t ClampByte(int v) { return static_cast<uint8_t>(std::clamp(v, 0, 255)); }

// Any number outside 1 to 5 draws solid. SetLayerLineStyle stores numbers unchecked, so the
// default case is what handles a style such as 9.
platform::PenStyle ToPenStyle(int style) {
  switch (style) {
    case 1: return platform::PenStyle::kDash;
    case 2: return platform::PenStyle::kDot;
    case 3: return platform::PenStyle::kDashDot;
    case 4: return platform::PenStyle::kDashDotDot;
    case 5: return platform::PenStyle::kNull;
    default: return platform::PenStyle::kSolid;
  }
}

std::string CutName(const std::string& name) { return name.substr(0, kLayerNameMax); }

}  // namespace

void TechErrorLog::Add(int level, std::string operation, std::string text) {
  // Levels 0 and 2 are counted, while level 1 only sets a flag. An entry of any other level is
  // stored without touching the totals.
  if (level == 0) ++normal_count_;
  if (level == 1) had_warning_ = true;
  if (level == 2) ++error_count_;
  entries_.push_back({level, std::move(operation), std::move(text)});
}

// Only a whole, case-sensitive match counts; a text that merely includes the wanted one does not.
bool TechErrorLog::Contains(const std::string& text) const {
  for (const Entry& e : entries_)
    if (e.text == text) return true;
  return false;
}

void TechErrorLog::Clear() {
  entries_.clear();
  normal_count_ = error_count_ = 0;
  had_warning_ = false;
}

// Each constructor fills the pattern table and the system colours, so layers can refer to both
// before any file has been read.
CTechFile::CTechFile() {
  InitStippleTable();
  SetDefaultSysColors();
}

CTechFile::CTechFile(const std::string& hatch_folder) : hatch_manager_(hatch_folder) {
  InitStippleTable();
  SetDefaultSysColors();
}

// The options choose the hatch folder here; the next constructor takes the same options but lets
// the caller name the folder.
CTechFile::CTechFile(const TecOptions& options)
    : options_(options), hatch_manager_(TechHatchFolder(options)) {
  InitStippleTable();
  SetDefaultSysColors();
}

CTechFile::CTechFile(const TecOptions& options, const std::string& hatch_folder)
    : options_(options), hatch_manager_(hatch_folder) {
  InitStippleTable();
  SetDefaultSysColors();
}

CTechFile::~CTechFile() {
  layers_.clear();
  ReleaseStipples();  // pattern states go while their modules are still loaded
}

// A result of 1 means closing may go on: nothing was modified, the user declined to save, or the
// save worked. A failed save gives 0, so the caller can keep the technology open.
int CTechFile::CloseWithPrompt() {
  if (!modified_) return 1;
  int answer = platform::ShowMessageBox(
      "Current technology has been modified.\nDo you want to save before exiting?", "",
      platform::MessageIcon::kQuestion, platform::MessageButtons::kYesNo);
  if (answer != platform::IDYES) return 1;
  return WriteOwnForm();
}

// A technology goes back in the form it was read in, so an old-form one writes its colour map as
// well.
int CTechFile::WriteOwnForm() { return old_form_ ? WriteTechWithColormap(tech_file_) : WriteTech(tech_file_); }

// ---------------------------------------------------------------- layers

const LayerDef* CTechFile::Layer(int index) const {
  if (index < 0 || index >= GetLayerCount()) return nullptr;
  return layers_[static_cast<size_t>(index)].get();
}

// The name index is only a hint, since inserting, deleting, moving and renaming do not update it.
// Each hit is therefore checked against the layer's present name, with a scan of the list as the
// fallback. With layers 0 to 4, deleting layer 2 leaves the hint for the last one at 4; that is
// now out of range, so the scan finds it at 3 and the hints are rebuilt.
int CTechFile::FindLayerIndex(const std::string& name) const {
  if (name.empty()) return -1;
  // Cutting the wanted name the same way as stored names lets an overlong name still find its
  // layer.
  std::string key = platform::ToLowerAscii(CutName(name));
  auto matches = [&](int i) {
    return i >= 0 && i < GetLayerCount() && platform::EqualsNoCase(layers_[static_cast<size_t>(i)]->name, key);
  };
  auto hit = name_index_.find(key);
  if (hit != name_index_.end() && matches(hit->second)) return hit->second;
  int found = -1;
  for (int i = 0; i < GetLayerCount() && found < 0; ++i)
    if (matches(i)) found = i;
  if (found < 0) return -1;
  // The hint was stale: rebuild it (the lowest index of a name wins).
  name_index_.clear();
  for (int i = GetLayerCount() - 1; i >= 0; --i) {
    const std::string& n = layers_[static_cast<size_t>(i)]->name;
    if (!n.empty()) name_index_[platform::ToLowerAscii(n)] = i;
  }
  return found;
}

LayerDef* CTechFile::FindLayer(const std::string& name) {
  int index = FindLayerIndex(name);
  return index < 0 ? nullptr : layers_[static_cast<size_t>(index)].get();
}

// Appends a layer and returns its index, or -1 with a log entry when refused. The modified flag is
// left to the caller.
int CTechFile::InsertLayerDef(const std::string& name) {
  const char* op = "CTechFile::InsertLayerDef";
  if (name.empty()) {
    Diag(0, op, "Missing layer name");
    return -1;
  }
  if (name[0] == '#' || name[0] == '%' || name.find('\0') != std::string::npos) {
    // Written back, the layer's lines would read as comments and section heads, and a NUL byte ends a
    // line of the technology file and the name of a cell file's layer record: the layer would be lost.
    Diag(0, op, StrFormat("Invalid layer name '%s'", name.c_str()));
    return -1;
  }
  // The comparison is made on cut names, so two long names that differ only beyond kLayerNameMax
  // count as the same layer.
  if (FindLayer(name)) {
    Diag(0, op, StrFormat("Layer '%s' already defined", name.c_str()));
    return -1;
  }
  if (GetLayerCount() >= kMaxLayers) {
    Diag(0, op, StrFormat("Too many layers. Ignoring layer '%s'", name.c_str()));
    return -1;
  }
  auto layer = std::make_unique<LayerDef>();
  layer->name = platform::ToLowerAscii(CutName(name));
  layer->position = GetLayerCount();
  // The new layer takes the number after the highest in use: 3 and 7 give 8, and an empty table
  // gives 0, because the search starts from -1.
  int highest = -1;
  bool used[256] = {};
  for (const auto& other : layers_) {
    highest = std::max(highest, other->gds_number);
    // SetLayerGds stores any integer, so numbers outside the array have to be kept from indexing
    // it.
    if (other->gds_number >= 0 && other->gds_number <= 255) used[other->gds_number] = true;
  }
  int gds = highest + 1;
  // Past 255 the lowest free number is taken instead: with 0, 1 and 255 in use the layer gets 2.
  // If all 256 are taken it keeps -1.
  if (gds > 255) {
    gds = -1;
    for (int n = 0; n < 256; ++n)
      if (!used[n]) {
        gds = n;
        break;
      }
  }
  layer->gds_number = gds;
  // Both export names start out as the layer's own name, cut to their own limit, until SetLayerCif
  // or SetLayerDxf replaces them.
  layer->cif_name = layer->name.substr(0, kMappingNameMax);
  layer->dxf_name = layer->cif_name;
  layers_.push_back(std::move(layer));
  return GetLayerCount() - 1;
}

// Unlike FindLayerIndex this logs an empty name as an error; a name that is merely unknown still
// gives a silent -1.
int CTechFile::SearchLayer(const std::string& name) {
  if (name.empty()) {
    Diag(2, "CTechFile::SearchLayer", "Missing layer name");
    return -1;
  }
  return FindLayerIndex(name);
}

// A null `out` just tests the index. The pointer handed out stays owned by the technology; it
// survives moves and inserts, as the list holds layers by pointer, but not deletion of the layer.
bool CTechFile::GetLayerDefPtr(LayerDef** out, int index) {
  if (index < 0 || index >= GetLayerCount()) {
    Diag(2, "CTechFile::GetLayerDefPtr", StrFormat("Undefined layer index '%d'", index));
    return false;
  }
  if (out) *out = layers_[static_cast<size_t>(index)].get();
  return true;
}

bool CTechFile::GetLayDrawInfo(LayDrawInfo* out, int index) {
  if (index < 0 || index >= GetLayerCount()) {
    Diag(2, "CTechFile::GetLayDrawInfo", StrFormat("Undefined layer index '%d'", index));
    return false;
  }
  const LayerDef& layer = *layers_[static_cast<size_t>(index)];
  const LayerStyle& s = layer.style;
  // The result is built in a local and moved out at the end, so the caller's structure is
  // untouched when the index is refused.
  LayDrawInfo info;
  info.name = layer.name;
  info.fill_color = s.fill_color;
  info.line_pen = {ToPenStyle(s.line_style), s.line_width, s.line_color, true};
  CStipple* pattern = Stipple(s.fill_style);
  // A slot without a pattern is treated like the pattern named "empty" and gets a null brush, so
  // only the outline pen draws.
  std::string pattern_name = pattern ? platform::ToLowerAscii(pattern->name) : "empty";
  if (pattern_name == "empty") {
    info.fill_brush.style = platform::BrushStyle::kNull;
  } else if (pattern_name == "solid") {
    info.fill_brush.style = platform::BrushStyle::kSolid;
    info.fill_brush.color = s.fill_color;
  } else {
    // Other patterns supply the brush shape, while the colour always comes from the layer, so
    // layers can share one pattern in different colours.
    info.fill_brush = pattern->MakeBrush();
    info.fill_brush.color = s.fill_color;
  }
  info.priority = layer.priority;
  info.layer_index = index;
  // This is a borrowed pointer: the pattern owns the hatch, so it must not be used once the
  // pattern has been released or replaced.
  info.hatch = pattern ? pattern->hatch.get() : nullptr;
  info.line_pen_sel = {ToPenStyle(s.line_style_sel), s.line_width_sel, s.line_color_sel, true};
  info.fill_pen = {platform::PenStyle::kSolid, 1, s.fill_color, false};
  if (out) *out = std::move(info);
  return true;
}

int CTechFile::DeleteLayerDef(const std::string& name) {
  const char* op = "CTechFile::DeleteLayerDef";
  if (name.empty()) {
    Diag(0, op, "Missing layer name");
    return -1;
  }
  int index = SearchLayer(name);
  if (index < 0) {
    Diag(0, op, StrFormat("Layer '%s' Non Exist", name.c_str()));
    return -1;
  }
  // The priority is kept aside because the erase below destroys the layer.
  int priority = layers_[static_cast<size_t>(index)]->priority;
  layers_.erase(layers_.begin() + index);
  // Layers after the gap have moved down by one, so their positions are renumbered.
  for (int i = index; i < GetLayerCount(); ++i) layers_[static_cast<size_t>(i)]->position = i;
  // Higher priorities drop by one to close the gap: deleting priority 1 from 0, 1, 2, 3 leaves 0,
  // 1, 2.
  for (auto& layer : layers_)
    if (layer->priority > priority) --layer->priority;
  return 1;
}

// Exchanges the priorities of two layers and leaves their places in the list alone; the overload
// taking an offset does the reverse. Naming the same layer twice succeeds and changes nothing.
int CTechFile::MoveLayerDef(const std::string& name, const std::string& other) {
  const char* op = "CTechFile::MoveLayerDef";
  if (name.empty() || other.empty()) {
    Diag(0, op, "Missing layer name");
    return -1;
  }
  LayerDef* a = FindLayer(name);
  if (!a) {
    Diag(0, op, StrFormat("Layer '%s' Non Exist", name.c_str()));
    return -1;
  }
  LayerDef* b = FindLayer(other);
  if (!b) {
    Diag(0, op, StrFormat("Layer '%s' Non Exist", other.c_str()));
    return -1;
  }
  std::swap(a->priority, b->priority);
  return 1;
}

int CTechFile::MoveLayerDef(const std::string& name, int offset) {
  const char* op = "CTechFile::MoveLayerDef";
  if (name.empty()) {
    Diag(0, op, "Missing layer name");
    return -1;
  }
  int index = SearchLayer(name);
  if (index < 0) {
    Diag(0, op, StrFormat("Layer '%s' Non Exist", name.c_str()));
    return -1;
  }
  // The layer trades places with the one at the target, and those between stay put: moving the
  // first of A, B, C by 2 gives C, B, A.
  int target = index + offset;
  // Running off either end is refused without a log entry.
  if (target < 0 || target >= GetLayerCount()) return -1;
  std::swap(layers_[static_cast<size_t>(index)], layers_[static_cast<size_t>(target)]);
  // Priorities travel with the layers, but position describes the place in the list and must be
  // set again for both.
  layers_[static_cast<size_t>(index)]->position = index;
  layers_[static_cast<size_t>(target)]->position = target;
  return 1;
}

int CTechFile::RenameLayer(const std::string& old_name, const std::string& new_name) {
  // The same names are barred as in InsertLayerDef, for the same reasons, but the refusal is only
  // a 0 without a log entry.
  if (old_name.empty() || new_name.empty() || new_name[0] == '#' || new_name[0] == '%' ||
      new_name.find('\0') != std::string::npos)
    return 0;
  LayerDef* layer = FindLayer(old_name);
  if (!layer) return 0;
  // Names are the key that survives reloads: two layers may never share one.
  LayerDef* holder = FindLayer(new_name);
  // Finding the layer itself is allowed, so a rename that changes nothing but case goes through.
  if (holder && holder != layer) return 0;
  // The case is stored as given, and the CIF and DXF names keep their values.
  layer->name = CutName(new_name);
  return 1;
}

int CTechFile::CopyLayerAttributes(const std::string& target, const std::string& source) {
  if (target.empty() || source.empty()) {
    Diag(0, "CTechFile::CopyLayerAttributes", "Missing layer name");
    return -1;
  }
  LayerDef* to = FindLayer(target);
  LayerDef* from = FindLayer(source);
  if (!to || !from) return -1;
  // Number, export names and priority are not copied, so the target keeps its own identity in
  // exported files and its place in the stack.
  to->path_width = from->path_width;
  to->path_type = from->path_type;
  to->path_ext1 = from->path_ext1;
  to->path_ext2 = from->path_ext2;
  to->datatype = from->datatype;
  to->text_size = from->text_size;
  to->style = from->style;
  // The layer left unraised is the last in the list, not the target as such, so this fits a target
  // that was just appended.
  RaisePriorities();
  // The result is the index of the last layer, whichever layer was the target.
  return GetLayerCount() - 1;
}

void CTechFile::RaisePriorities() {
  // Leaving out the last layer makes room below the others: priorities 1 and 0 followed by a new 0
  // become 2, 1, 0. An empty list or a single layer is left unchanged.
  for (int i = 0; i + 1 < GetLayerCount(); ++i) ++layers_[static_cast<size_t>(i)]->priority;
}

std::vector<std::string> CTechFile::SortedPriorityOrder() const {
  std::vector<const LayerDef*> sorted;
  sorted.reserve(layers_.size());
  for (const auto& layer : layers_) sorted.push_back(layer.get());
  // The stable sort keeps list order among equal priorities: A with 0, B with 2 and C with 0 come
  // out as B, A, C.
  std::stable_sort(sorted.begin(), sorted.end(),
                   [](const LayerDef* a, const LayerDef* b) { return a->priority > b->priority; });
  std::vector<std::string> names;
  names.reserve(sorted.size());
  for (const LayerDef* layer : sorted) names.push_back(layer->name);
  return names;
}

// Makes this technology a deep copy of another while keeping its own options and hatch manager.
// The name hints need no reset, because FindLayerIndex checks them before use.
void CTechFile::CopyFrom(const CTechFile& source) {
  old_form_ = source.old_form_;
  stipple_file_text_ = source.stipple_file_text_;
  colormap_file_text_ = source.colormap_file_text_;
  map_as_read_ = source.map_as_read_;
  modified_ = source.modified_;
  tech_folder_ = source.tech_folder_;
  tech_file_ = source.tech_file_;
  stipple_file_ = source.stipple_file_;
  colormap_file_ = source.colormap_file_;
  extraction_rule_ = source.extraction_rule_;
  drc_rule_ = source.drc_rule_;
  layers_.clear();
  for (const auto& layer : source.layers_) layers_.push_back(std::make_unique<LayerDef>(*layer));
  // Patterns are copied in memory, with their hatch states, so unsaved patterns survive.
  ReleaseStipples();
  // Patterns keep their slot numbers, gaps included, because a layer's fill style is a slot number
  // and would otherwise point to another pattern.
  for (int slot = 0; slot < kStippleSlots; ++slot) {
    const CStipple* from = source.stipples_[static_cast<size_t>(slot)].get();
    if (!from) continue;
    CHatchModule* module = hatch_manager_.PlainModule();
    std::string text;
    if (from->hatch && from->hatch->Module()) {
      const CHatchModule* m = from->hatch->Module();
      if (m->IsPlugin()) {
        // The source's module belongs to the source's own hatch manager, so the matching plug-in
        // is looked up in this one. If it is not loaded here, the keeper module takes the frozen
        // state instead.
        int found = hatch_manager_.FindByIdentifier(m->Identifier());
        module = found >= 0 ? hatch_manager_.PluginModule(found) : hatch_manager_.KeeperModule();
        text = from->hatch->Freeze();
      } else if (m->BuiltInType() == 0) {
        module = hatch_manager_.KeeperModule();
        text = from->hatch->Freeze();
      } else if (m->BuiltInType() == 2) {
        module = hatch_manager_.SolidModule();
      }
    }
    auto copy = NewPattern(from->name, module);
    copy->bitmap = from->bitmap;
    copy->has_bitmap = from->has_bitmap;
    copy->kept_hatch_word = from->kept_hatch_word;
    copy->from_list = from->from_list;
    // Only plug-in and keeper hatches carry a frozen state; plain and solid ones leave the text
    // empty and need no restoring.
    if (!text.empty()) copy->hatch->Melt(text);
    stipples_[static_cast<size_t>(slot)] = std::move(copy);
  }
  pattern_count_ = source.pattern_count_;
  color_count_ = source.color_count_;
  colors_ = source.colors_;
  backup_ = source.backup_;
}

// ---------------------------------------------------------------- colours

Color CTechFile::GetSysColor(int index) const {
  // The bound is the whole table, not just the system colours, which lets LoadTechnology fetch
  // old-form colours from slots such as 63. An index outside it gives 0.
  if (index < 0 || index >= kColorTableSize) return 0;
  return colors_[static_cast<size_t>(index)];
}

void CTechFile::SetDefaultSysColors() {
  static const Color kDefaults[kSysColorCount] = {
      Rgb(255, 255, 255), Rgb(0, 0, 0), Rgb(0, 0, 0),   Rgb(0, 128, 0), Rgb(0, 0, 0),  Rgb(0, 0, 0),
      Rgb(255, 0, 0),     Rgb(255, 0, 0), Rgb(128, 0, 128), Rgb(255, 0, 0), Rgb(0, 0, 255)};
  for (int i = 0; i < kSysColorCount; ++i) colors_[static_cast<size_t>(i)] = kDefaults[i];
  // The count also limits SetIndexed outside its full-range mode, so until more colours are added
  // only the system colours can be chosen by number there.
  color_count_ = kSysColorCount;
}

int CTechFile::SetSysColor(const std::string& keyword, const RGBValue& rgb) {
  const char* op = "CTechFile::SetSysColor";
  // The colour is checked before the keyword, so a refused call changes no entry and logs a single
  // error.
  if (!IsValidRgb(rgb)) {
    Diag(2, op, "Invalid RGB value");
    return 0;
  }
  for (int i = 0; i < kSysColorCount; ++i)
    if (platform::EqualsNoCase(keyword, kSysColorKeywords[i])) {
      colors_[static_cast<size_t>(i)] = ToColor(rgb);
      return 1;
    }
  Diag(2, op, "Invalid system color command");
  return 0;
}

void CTechFile::SetSysColorEntry(int index, Color color) {
  // Only the system colours can be written here; any other index is ignored without a message.
  if (index >= 0 && index < kSysColorCount) colors_[static_cast<size_t>(index)] = color;
}

void CTechFile::SaveLayerColors() {
  for (int i = 0; i < GetLayerCount(); ++i) {
    const LayerStyle& s = layers_[static_cast<size_t>(i)]->style;
    // Colours are saved by list index, not by name, so no layer may be inserted, deleted or moved
    // before RestoreLayerColors runs. The selected fill colour is not part of the backup.
    backup_[static_cast<size_t>(i)] = {s.fill_color, s.line_color, s.line_color_sel};
  }
}

void CTechFile::RestoreLayerColors() {
  for (int i = 0; i < GetLayerCount(); ++i) {
    LayerStyle& s = layers_[static_cast<size_t>(i)]->style;
    const ColorBackup& b = backup_[static_cast<size_t>(i)];
    s.fill_color = b.fill;
    s.line_color = b.line;
    s.line_color_sel = b.line_sel;
  }
}

int CTechFile::SetByName(const std::string& layer_name, int red, int green, int blue,
                         Color LayerStyle::*field) {
  LayerDef* layer = FindLayer(layer_name);
  // An unknown layer is reported in a message box and never added, unlike in the setters that go
  // through SetterLayer.
  if (!layer) {
    platform::ShowMessageBox(layer_name + " is not exist.", "", platform::MessageIcon::kStop,
                             platform::MessageButtons::kOk);
    return 0;
  }
  // The member pointer picks which of the style's colours to write, so the three public setters
  // can share this code. The modified flag is not raised.
  layer->style.*field = Rgb(ClampByte(red), ClampByte(green), ClampByte(blue));
  return 1;
}

int CTechFile::SetLayerColorByName(const std::string& layer, int red, int green, int blue) {
  return SetByName(layer, red, green, blue, &LayerStyle::fill_color);
}
int CTechFile::SetLayerLineColorByName(const std::string& layer, int red, int green, int blue) {
  return SetByName(layer, red, green, blue, &LayerStyle::line_color);
}
int CTechFile::SetLayerLineColorSelByName(const std::string& layer, int red, int green, int blue) {
  return SetByName(layer, red, green, blue, &LayerStyle::line_color_sel);
}

// ---------------------------------------------------------------- setters

LayerDef* CTechFile::SetterLayer(const char* op, const std::string& name, bool add, bool mark) {
  // An existing layer comes back at once, so the modified flag below is raised only when a layer
  // was really added, not when a value changes.
  if (LayerDef* layer = FindLayer(name)) return layer;
  // Callers that pass false for `add` get null for an unknown layer, with no log entry.
  if (!add) return nullptr;
  // A failed insert does not return here; the search that follows then fails too, so both steps
  // appear in the log.
  if (InsertLayerDef(name) < 0) Diag(0, op, StrFormat("Failed to insert '%s' layer", name.c_str()));
  LayerDef* layer = FindLayer(name);
  if (!layer) {
    Diag(0, op, StrFormat("Failed to search '%s' layer", name.c_str()));
    return nullptr;
  }
  if (mark) modified_ = 1;
  return layer;
}

// The return leaves the calling function, so the macro needs a string called `name` in scope and
// an int result. The do-while makes it a single statement that takes a semicolon.
#define REQUIRE_NAME(op)                       \
  do {                                         \
    if (name.empty()) {                        \
      Diag(2, op, "Missing layer name");       \
      return 0;                                \
    }                                          \
  } while (0)

namespace {

// The plain setters' last step: the layer SetterLayer found (or null, already reported) takes the value.
template <class T, class V>
int StoreInLayer(LayerDef* layer, T LayerDef::*field, V&& value) {
  if (!layer) return 0;
  layer->*field = std::forward<V>(value);
  return 1;
}
// The class in the member pointer selects the overload: fields of LayerDef go to the one above,
// fields of its nested style come here.
template <class T, class V>
int StoreInLayer(LayerDef* layer, T LayerStyle::*field, V&& value) {
  if (!layer) return 0;
  layer->style.*field = std::forward<V>(value);
  return 1;
}

}  // namespace

int CTechFile::SetRgb(const char* op, const std::string& name, const RGBValue& rgb, const char* invalid,
                      Color LayerStyle::*a, Color LayerStyle::*b) {
  REQUIRE_NAME(op);
  // The colour is checked before the layer is looked up, so a refused value never adds a layer.
  if (!IsValidRgb(rgb)) {
    Diag(2, op, invalid);
    return 0;
  }
  LayerDef* layer = SetterLayer(op, name, true, true);
  if (!layer) return 0;
  layer->style.*a = ToColor(rgb);
  // A null second field means that only the first is set.
  if (b) layer->style.*b = ToColor(rgb);
  return 1;
}

int CTechFile::SetLayerColor(const std::string& name, const RGBValue& rgb) {
  return SetRgb("CTechFile::SetLayerColor(RGB)", name, rgb, "Invalid RGB value", &LayerStyle::fill_color,
                nullptr);
}
int CTechFile::SetLayerLineColor(const std::string& name, const RGBValue& rgb) {
  return SetRgb("CTechFile::SetLayerLineColor(RGB)", name, rgb, "Invalid RGB value", &LayerStyle::line_color,
                nullptr);
}
int CTechFile::SetLayerColorSel(const std::string& name, const RGBValue& rgb) {
  return SetRgb("CTechFile::SetLayerColorSel(RGB)", name, rgb, "Invalid RGB value",
                &LayerStyle::fill_color_sel, nullptr);
}
int CTechFile::SetLayerLineColorSel(const std::string& name, const RGBValue& rgb) {
  return SetRgb("CTechFile::SetLayerLineColorSel(RGB)", name, rgb, "Invalid RGB color",
                &LayerStyle::line_color_sel, nullptr);
}

int CTechFile::SetIndexed(const std::string& name, int index, Color LayerStyle::*a, Color LayerStyle::*b) {
  // The option selects both the permitted range and where refusals are reported: Diag in this
  // branch, the platform log in the one below.
  if (options_.full_colormap_index_range) {
    // The technology editor checks against the whole table and keeps its refusals in its own log.
    const char* op = "CTechFile::SetLayerColor(index)";
    REQUIRE_NAME(op);
    if (index < 0 || index >= kColorTableSize) {
      Diag(2, op, "Invalid colormap index");
      return 0;
    }
    LayerDef* layer = SetterLayer(op, name, true, true);
    if (!layer) return 0;
    // The colour itself is copied, not the index, so later changes to the table do not recolour
    // the layer.
    layer->style.*a = colors_[static_cast<size_t>(index)];
    if (b) layer->style.*b = colors_[static_cast<size_t>(index)];
    return 1;
  }
  if (name.empty()) return 0;
  // The index must also lie below the number of colours present: with the 11 default colours,
  // index 11 is refused here.
  if (index < 0 || index >= color_count_ || index >= kColorTableSize) {
    platform::LogMessage(1, "WARNING>  Invalid color index '%d' of layer '%s'\r\n", index, name.c_str());
    return 0;
  }
  LayerDef* layer = FindLayer(name);
  if (!layer) {
    // The insert result only decides on a warning; the lookup after it decides whether to go on.
    if (InsertLayerDef(name) < 0)
      platform::LogMessage(1, "WARNING>  Failed to insert '%s' layer \r\n", name.c_str());
    layer = FindLayer(name);
    if (!layer) {
      platform::LogMessage(1, "WARNING>  Failed to search '%s' layer \r\n", name.c_str());
      return 0;
    }
    modified_ = 1;
  }
  layer->style.*a = colors_[static_cast<size_t>(index)];
  if (b) layer->style.*b = colors_[static_cast<size_t>(index)];
  return 1;
}

int CTechFile::SetLayerColor(const std::string& name, int index) {
  return SetIndexed(name, index, &LayerStyle::fill_color, nullptr);
}
int CTechFile::SetLayerLineColor(const std::string& name, int index) {
  return SetIndexed(name, index, &LayerStyle::line_color, nullptr);
}
int CTechFile::SetLayerColorSel(const std::string& name, int index) {
  // Choosing the selected colour by index sets fill and outline together, whereas the RGB form
  // sets the fill alone.
  return SetIndexed(name, index, &LayerStyle::fill_color_sel, &LayerStyle::line_color_sel);
}
int CTechFile::SetLayerLineColorSel(const std::string& name, int index) {
  return SetIndexed(name, index, &LayerStyle::line_color_sel, nullptr);
}

int CTechFile::SetLayerLineStyle(const std::string& name, int style) {
  const char* op = "CTechFile::SetLayerLineStyle";
  REQUIRE_NAME(op);
  return StoreInLayer(SetterLayer(op, name, true, true), &LayerStyle::line_style, style);
}

int CTechFile::SetLayerLineWidth(const std::string& name, int width) {
  const char* op = "CTechFile::SetLayerLineWidth";
  REQUIRE_NAME(op);
  return StoreInLayer(SetterLayer(op, name, true, true), &LayerStyle::line_width, width);
}

int CTechFile::SetLayerLineStyleSel(const std::string& name, int style) {
  const char* op = "CTechFile::SetLayerLineStyleSel";
  REQUIRE_NAME(op);
  // The selected style is held to 0 to 5, the numbers ToPenStyle tells apart; the normal line
  // style is stored unchecked.
  if (style < 0 || style > 5) {
    Diag(2, op, "Invalid line style");
    return 0;
  }
  return StoreInLayer(SetterLayer(op, name, true, true), &LayerStyle::line_style_sel, style);
}

int CTechFile::SetLayerLineWidthSel(const std::string& name, int width) {
  const char* op = "CTechFile::SetLayerLineWidthSel";
  REQUIRE_NAME(op);
  return StoreInLayer(SetterLayer(op, name, true, true), &LayerStyle::line_width_sel, width);
}

int CTechFile::SetLayerGds(const std::string& name, int number) {
  const char* op = "CTechFile::SetLayerGds";
  REQUIRE_NAME(op);
  return StoreInLayer(SetterLayer(op, name, true, true), &LayerDef::gds_number, number);
}

int CTechFile::SetLayerCif(const std::string& name, const char* cif) {
  const char* op = "CTechFile::SetLayerCif";
  REQUIRE_NAME(op);
  // Only a null pointer counts as missing. An empty string is accepted and clears the name, and a
  // longer one is cut to kMappingNameMax.
  if (!cif) {
    Diag(2, op, "Missing cif name");
    return 0;
  }
  return StoreInLayer(SetterLayer(op, name, true, true), &LayerDef::cif_name,
                      std::string(cif).substr(0, kMappingNameMax));
}

int CTechFile::SetLayerDxf(const std::string& name, const char* dxf) {
  const char* op = "CTechFile::SetLayerDxf";
  REQUIRE_NAME(op);
  if (!dxf) {
    Diag(2, op, "Missing dxf name");
    return 0;
  }
  return StoreInLayer(SetterLayer(op, name, true, true), &LayerDef::dxf_name,
                      std::string(dxf).substr(0, kMappingNameMax));
}

namespace {
// The path setters share this name, so their log entries all appear under the same operation.
const char kPathOp[] = "CTechFile::SetLayerPath";
}

int CTechFile::SetLayerPath(const std::string& name, int width, int type, int ext1, int ext2) {
  REQUIRE_NAME(kPathOp);
  if (!IsValidPathType(type)) {
    Diag(2, kPathOp, "Invalid path type");
    return 0;
  }
  // A layer added on this route does not raise the modified flag, because the last argument is
  // false.
  LayerDef* layer = SetterLayer(kPathOp, name, true, false);
  if (!layer) return 0;
  layer->path_width = width;
  layer->path_type = type;
  layer->path_ext1 = ext1;
  layer->path_ext2 = ext2;
  return 1;
}

int CTechFile::SetLayerPathWidth(const std::string& name, int width) {
  REQUIRE_NAME(kPathOp);
  // Width, like type below, applies to existing layers only: an unknown name returns 0 silently,
  // while the two extension setters would add the layer.
  return StoreInLayer(SetterLayer(kPathOp, name, false, false), &LayerDef::path_width, width);
}

int CTechFile::SetLayerPathType(const std::string& name, int type) {
  REQUIRE_NAME(kPathOp);
  if (!IsValidPathType(type)) {
    Diag(2, kPathOp, "Invalid path type");
    return 0;
  }
  return StoreInLayer(SetterLayer(kPathOp, name, false, false), &LayerDef::path_type, type);
}

int CTechFile::SetLayerPathExt1(const std::string& name, int ext1) {
  REQUIRE_NAME(kPathOp);
  return StoreInLayer(SetterLayer(kPathOp, name, true, false), &LayerDef::path_ext1, ext1);
}

int CTechFile::SetLayerPathExt2(const std::string& name, int ext2) {
  REQUIRE_NAME(kPathOp);
  return StoreInLayer(SetterLayer(kPathOp, name, true, false), &LayerDef::path_ext2, ext2);
}

int CTechFile::SetLayerDatatype(const std::string& name, int datatype) {
  const char* op = "CTechFile::SetLayerDatatype";
  REQUIRE_NAME(op);
  // The value is stored in one byte, so the check has to come before the cast; 256 would otherwise
  // be stored as 0.
  if (datatype < 0 || datatype > 255) {
    Diag(0, op, StrFormat("Invalid datatype %d for layer %s", datatype, name.c_str()));
    return 0;
  }
  return StoreInLayer(SetterLayer(op, name, true, true), &LayerDef::datatype, static_cast<uint8_t>(datatype));
}

int CTechFile::SetLayerTextSize(const std::string& name, double size) {
  const char* op = "CTechFile::SetLayerTextSize";
  REQUIRE_NAME(op);
  if (!(size >= 0)) {  // NaN is refused too
    Diag(0, op, StrFormat("Invalid text size %lg", size));
    return 0;
  }
  return StoreInLayer(SetterLayer(op, name, true, true), &LayerDef::text_size, size);
}

int CTechFile::SetLayerPriority(const std::string& name, int priority) {
  const char* op = "CTechFile::SetLayerPriority";
  REQUIRE_NAME(op);
  // Duplicates are allowed, and SortedPriorityOrder then falls back on list order between them.
  return StoreInLayer(SetterLayer(op, name, true, true), &LayerDef::priority, priority);
}

int CTechFile::SetLayerFillStyleSel(const std::string& name, const char* pattern) {
  const char* op = "CTechFile::SetLayerFillStyleSel";
  REQUIRE_NAME(op);
  // Only the arguments are checked. The layer is neither looked up nor added, so an unknown name
  // also returns 1.
  if (!pattern || !*pattern) {
    Diag(2, op, "Missing pattern name");
    return 0;
  }
  return 1;  // the selected fill style keeps its value
}

int CTechFile::SetLayerFillStyle(const std::string& name, const std::string& pattern) {
  if (name.empty()) {
    platform::LogMessage(1, "WARNING>  SetLayerFillStyle:Missing layer name\r\n");
    return 0;
  }
  if (pattern.empty()) {
    platform::LogMessage(1, "WARNING>  SetLayerFillStyle:Missing stipple name\r\n");
    return 0;
  }
  // The slot has three outcomes: below pattern_count_ the pattern exists, at or above it the slot
  // is free for a new one, and a negative value means no match and no room.
  int slot = FindStippleSlot(pattern);
  LayerDef* layer = FindLayer(name);
  if (!layer) {
    if (InsertLayerDef(name) < 0) {
      platform::LogMessage(1, "WARNING>  SetLayerFillStyle:Failed to insert '%s'\r\n", name.c_str());
      return 0;
    }
    layer = FindLayer(name);
    if (!layer) {
      platform::LogMessage(1, "WARNING>  SetLayerFillStyle:Failed to search '%s'\r\n", name.c_str());
      return 0;
    }
    modified_ = 1;
  }
  if (slot < 0) {
    std::string text = "Stipple '" + pattern + "' for layer '" + name +
                       "' not found\nThere is no room for more stipples.\nResetting to an 'empty' stipple.\r\n";
    if (options_.fill_style_box_no_write) platform::ShowMessageBox(text);
    else platform::LogMessage(2, "%s", text.c_str());
    // Slot 0 is the fallback, and the call still succeeds, so the layer always ends up with a
    // usable fill style.
    slot = 0;
  } else if (slot >= pattern_count_) {
    std::string text = "Stipple '" + pattern + "' for layer '" + name + "' not found.\n" +
                       "Create a new stipple '" + pattern + "'?";
    int answer = platform::ShowMessageBox(text, "Stipple not found", platform::MessageIcon::kQuestion,
                                          platform::MessageButtons::kYesNo);
    if (answer == platform::IDYES) {
      auto blank = NewPattern(pattern, hatch_manager_.PlainModule());
      blank->has_bitmap = true;
      for (uint16_t& row : blank->bitmap.rows) row = 0xffff;  // no ink
      stipples_[static_cast<size_t>(slot)] = std::move(blank);
      // The count must reach past the new slot: with 5 patterns, filling slot 5 gives 6 and
      // filling slot 7 gives 8.
      pattern_count_ = std::max(pattern_count_ + 1, slot + 1);
      modified_ = 1;  // the technology now holds a pattern its file did not have
      // The layout editor keeps the list in step at once; the technology editor leaves files alone
      // until the user saves.
      if (!stipple_file_.empty() && !options_.fill_style_box_no_write) WritePatternFile(stipple_file_);
    } else {
      platform::LogMessage(1, ">>  Resetting stipple for layer '%s' to 'empty'.\r\n", name.c_str());
      // The layer no longer refers to the pattern that was asked for, so the technology differs
      // from its file.
      modified_ = 1;
      slot = 0;
    }
  }
  layer->style.fill_style = slot;
  return 1;
}

std::unique_ptr<CTechFile> ReadProjectTechnology(const std::string& path, const std::string& folder,
                                                 bool with_plugins) {
  platform::LogMessage(platform::kLogNormal, ">  Loading technology file '%s'\r\n", path.c_str());
  std::string full = path;
  if (!platform::IsAbsolutePath(path) && !folder.empty()) {
    const std::string in_folder = platform::JoinPath(folder, path);
    // The folder takes precedence for a relative path, even when the file exists in neither place.
    // The path is used as given only when the file is found there and not in the folder.
    if (platform::FileExists(in_folder) || !platform::FileExists(path)) full = in_folder;
  }
  // Plug-ins from the install's hatch folder, or none.
  auto tech = with_plugins ? std::make_unique<CTechFile>() : std::make_unique<CTechFile>("");
  // Any read failure drops the partly filled technology and returns null, so the caller never
  // receives half a technology.
  if (!tech->ReadTech(full.c_str())) {
    platform::LogMessage(platform::kLogNormal, ">  Couldn't find technology file '%s'\r\n", path.c_str());
    return nullptr;
  }
  return tech;
}
