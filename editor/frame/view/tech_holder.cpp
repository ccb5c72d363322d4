/*
 * Owns the loaded technology and derives from it the display records, the system colour slots and
 * a pen per slot. Loading or adopting drops the old technology, then refills slots and records.
 * Rebuilding the records loses the user's layer flags, so reloads and layer deletion save them by
 * name before and restore them after.
 */
#include "editor/frame/view/tech_holder.h"

#include "editor/technology/tech_file.h"

CTechHolder::CTechHolder() {
  // Until a technology loads the slots hold the technology's defaults.
  CTechFile defaults;
  for (int i = 0; i < kSlots; ++i) slots_[size_t(i)] = defaults.GetSysColor(i);
  // No technology is held yet, so this leaves the colours as just set and builds the pens from
  // them.
  FillSlots();
}

CTechHolder::~CTechHolder() = default;

int CTechHolder::SlotOfKind(int kind, bool old_form) {
  switch (kind) {
    case kSysGrid:
      return 5;
    case kSysCellbound:
      return 4;
    case kSysRuler:
    case kSysInstanceSelect:
      // For an old-form technology slot 6 serves both kinds; FillSlots loads it from colour map
      // entry 32.
      return old_form ? 6 : kind;
    case kSysEdgeVertex:
      return old_form ? 1 : kind;
    default:
      return kind >= 0 && kind < kSlots ? kind : -1;
  }
}

// The previous technology is gone even when the read fails. A technology that was read but gave no
// records returns false and yet stays loaded.
bool CTechHolder::LoadTechnology(const std::string& path, const std::string& folder) {
  UnloadTechnology();
  // The window draws hatches: its technology loads the install's plug-ins.
  tech_ = ReadProjectTechnology(path, folder, true);
  if (!tech_) return false;
  name_ = path;
  FillSlots();
  FillDisplays();
  return !displays_.empty();
}

void CTechHolder::Adopt(std::unique_ptr<CTechFile> tech, const std::string& name) {
  UnloadTechnology();
  tech_ = std::move(tech);
  name_ = name;
  FillSlots();
  FillDisplays();
}

void CTechHolder::ReloadDisplays() {
  // Must run before FillDisplays, which throws away the records holding the flags.
  SaveLayerFlags();
  FillDisplays();
  RestoreLayerFlags();
}

// Slots and pens keep their last colours, so colour queries still have an answer. Saved flags
// survive too, so a caller can save, load again and restore.
void CTechHolder::UnloadTechnology() {
  displays_.clear();
  tech_.reset();
  name_.clear();
}

void CTechHolder::FillSlots() {
  if (tech_ && tech_->IsOldForm()) {
    // The old form's colours are entries of its colour map; the slots past 7 keep their values.
    const int from[8] = {0, 31, 31, 30, 31, 63, 32, 29};
    for (int i = 0; i < 8; ++i) slots_[size_t(i)] = tech_->GetSysColor(from[i]);
  } else if (tech_) {
    for (int i = 0; i < kSlots; ++i) slots_[size_t(i)] = tech_->GetSysColor(i);
  }
  // Pens are rebuilt on every call, so they follow the slots. The edge-vertex slot gets a pen 3
  // wide, the others 1.
  for (int i = 0; i < kSlots; ++i)
    pens_[size_t(i)] = {platform::PenStyle::kSolid, i == kSysEdgeVertex ? 3 : 1, slots_[size_t(i)], false};
}

void CTechHolder::FillDisplays() {
  displays_.clear();
  // Capped at 256 because lookups accept layer indexes 0..255.
  const int n = tech_ ? std::min(tech_->GetLayerCount(), 256) : 0;
  displays_.reserve(size_t(n));
  for (int i = 0; i < n; ++i) {
    LayDrawInfo info;
    // A layer without display information is skipped, so a record's position can differ from its
    // layer index; lookups compare layer_index instead.
    if (!tech_->GetLayDrawInfo(&info, i)) continue;
    displays_.push_back(std::move(info));
  }
}

// The pointer leads into displays_ and dies when the records are refilled or the technology is
// unloaded.
const LayDrawInfo* CTechHolder::GetLayerDisplay(int index) const {
  if (index < 0 || index > 255) return nullptr;
  for (const LayDrawInfo& d : displays_)
    if (d.layer_index == index) return &d;
  return nullptr;
}

LayDrawInfo* CTechHolder::GetLayerDisplay(int index) {
  // Casting const away is sound here because this overload runs on a non-const holder.
  return const_cast<LayDrawInfo*>(static_cast<const CTechHolder*>(this)->GetLayerDisplay(index));
}

platform::Color CTechHolder::GetSystemColor(int kind) const {
  const int slot = SlotOfKind(kind, tech_ && tech_->IsOldForm());
  return slot < 0 ? platform::Rgb(255, 255, 255) : slots_[size_t(slot)];
}

const platform::Pen* CTechHolder::GetSystemPen(int kind) const {
  const int slot = SlotOfKind(kind, tech_ && tech_->IsOldForm());
  return slot < 0 ? nullptr : &pens_[size_t(slot)];
}

// Reads the technology rather than the records, so entry i is layer i; a missing layer gives an
// empty name to keep the positions.
std::vector<std::string> CTechHolder::LayerNames() const {
  std::vector<std::string> names;
  const int n = tech_ ? tech_->GetLayerCount() : 0;
  for (int i = 0; i < n; ++i) {
    const LayerDef* layer = tech_->Layer(i);
    names.push_back(layer ? layer->name : std::string());
  }
  return names;
}

bool CTechHolder::DeleteLayer(const std::string& name) {
  if (!tech_ || tech_->DeleteLayerDef(name) != 1) return false;
  SaveLayerFlags();
  FillDisplays();
  RestoreLayerFlags();
  return true;
}

void CTechHolder::SaveLayerFlags() {
  saved_.clear();
  for (const LayDrawInfo& d : displays_) saved_.push_back({d.name, d.visible, d.selectable, d.filled});
}

// Each saved entry goes to the first record of its name, and the list is emptied afterwards, so a
// second restore without a save changes nothing.
void CTechHolder::RestoreLayerFlags() {
  // By name: a reload may renumber layers; a layer that is gone is forgotten.
  for (const SavedFlags& s : saved_)
    for (LayDrawInfo& d : displays_)
      if (d.name == s.name) {
        d.visible = s.visible;
        d.selectable = s.selectable;
        d.filled = s.filled;
        break;
      }
  saved_.clear();
}

void CTechHolder::ApplySystemColours() { FillSlots(); }

std::string CTechHolder::StippleFilePath() const { return tech_ ? tech_->GetStippleFile() : std::string(); }
std::string CTechHolder::DrcRulePath() const { return tech_ ? tech_->GetDrcRuleFile() : std::string(); }
std::string CTechHolder::ExtractionRulePath() const {
  return tech_ ? tech_->GetExtractionRuleFile() : std::string();
}
