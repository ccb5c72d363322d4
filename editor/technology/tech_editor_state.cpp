/*
 * Holds at most one technology with its path, its flags and a list of layer names in priority
 * order, and keeps these in step. Loading, copying and making a technology replace the held one
 * whole; the layer edits go to the technology first and touch the list only once it has accepted
 * them. Results pass through Changed, which raises the modified flag, and a successful Write
 * lowers it. The list is separate from the priorities stored in the layers and is what the writers
 * are handed, so an edit to names or priorities has to update both.
 */
#include "editor/technology/tech_editor_state.h"

#include <algorithm>

#include "platform/base/text.h"

// Entry i names the colour-map slot for system colour i: colour 3 comes from slot 30, while
// colours 1, 2 and 4 share slot 31.
const int CTechEditorState::kOldFormSystemSlots[kSysColorCount] = {0, 31, 31, 30, 31, 63, 32, 29, 32, 32, 32};

CTechEditorState::CTechEditorState(TecOptions options, std::optional<std::string> hatch_folder)
    : options_(std::move(options)), hatch_folder_(std::move(hatch_folder)) {}

std::unique_ptr<CTechFile> CTechEditorState::NewTech() const {
  // This tests whether a folder was given, not whether it is empty, so "" still reaches the
  // two-argument constructor.
  if (hatch_folder_) return std::make_unique<CTechFile>(options_, *hatch_folder_);
  return std::make_unique<CTechFile>(options_);
}

CTechFile& CTechEditorState::EnsureTech() {
  if (!tech_) {
    tech_ = NewTech();
    new_file_ = true;
    priority_order_.clear();
  }
  return *tech_;
}

void CTechEditorState::CopyTechnology(const CTechFile& source, const std::string& path) {
  // The copy is built with this state's own options and hatch folder, because CopyFrom does not
  // take over those of the source.
  tech_ = NewTech();
  tech_->CopyFrom(source);
  current_path_ = path;
  modified_ = source.IsModified();
  new_file_ = false;
  priority_order_ = tech_->SortedPriorityOrder();
}

void CTechEditorState::NewTechnology() {
  tech_ = NewTech();
  new_file_ = true;
  priority_order_.clear();
}

void CTechEditorState::Clear() {
  tech_.reset();
  priority_order_.clear();
  modified_ = false;
}

void CTechEditorState::SortPriorityOrder() {
  if (tech_) priority_order_ = tech_->SortedPriorityOrder();
}

bool CTechEditorState::LoadTechnology(const std::string& path) {
  // Read aside: a half-read technology must never replace a whole one, or its next save loses the rest.
  std::unique_ptr<CTechFile> fresh = NewTech();
  if (!fresh->ReadTech(path.c_str())) return false;
  if (fresh->IsOldForm()) {
    Color slots[kSysColorCount];
    // All slots are read before any entry is written, so the result does not depend on which slots
    // the table names.
    for (int i = 0; i < kSysColorCount; ++i) slots[i] = fresh->GetSysColor(kOldFormSystemSlots[i]);
    for (int i = 0; i < kSysColorCount; ++i) fresh->SetSysColorEntry(i, slots[i]);
  }
  tech_ = std::move(fresh);
  current_path_ = path;
  // Reading is no change, except where the user chose another stipple list for a missing one. (The model's
  // own flag also counts layers its setters added while reading.)
  modified_ = tech_->ListChosenOnRead();
  priority_order_ = tech_->SortedPriorityOrder();
  return true;
}

int CTechEditorState::Write(const std::string& path, bool old_form, bool save_as) {
  if (!tech_) return 0;
  TecWriteRequest request;
  request.priority_order = &priority_order_;
  request.save_as = save_as;
  request.system_colors_confirmed = system_colors_confirmed_;
  int ok = old_form ? tech_->WriteTechWithColormap(path, request) : tech_->WriteTech(path, request);
  // After a failed write the path and flags stay as they were, so the technology still counts as
  // unsaved.
  if (!ok) return 0;
  current_path_ = path;
  modified_ = false;
  new_file_ = false;
  return 1;
}

int CTechEditorState::WriteTechFile(const std::string& path) { return Write(path, false, false); }
int CTechEditorState::WriteTechFileAs(const std::string& path) { return Write(path, false, true); }
int CTechEditorState::WriteOldTechFile(const std::string& path) { return Write(path, true, false); }
int CTechEditorState::WriteOldTechFileAs(const std::string& path) { return Write(path, true, true); }

int CTechEditorState::Changed(int result) {
  // Any nonzero result counts as a change, -1 included, so callers turn the model's negative codes
  // into 0 first. A refusal leaves an earlier change marked.
  if (result) modified_ = true;
  return result;
}

namespace {

std::vector<std::string>::iterator FindName(std::vector<std::string>& order, const std::string& name) {
  return std::find_if(order.begin(), order.end(),
                      [&](const std::string& n) { return platform::EqualsNoCase(n, name); });
}

}  // namespace

int CTechEditorState::InsertLayer(const std::string& name) {
  CTechFile& tech = EnsureTech();
  int index = tech.InsertLayerDef(name);
  // A refused name still leaves the empty technology that EnsureTech may just have made.
  if (index < 0) return 0;
  // The new layer keeps priority 0 below every other.
  tech.RaisePriorities();
  priority_order_.push_back(tech.Layer(index)->name);
  return Changed(1);
}

int CTechEditorState::DeleteLayer(const std::string& name) {
  if (!tech_ || tech_->DeleteLayerDef(name) < 0) return 0;
  auto it = FindName(priority_order_, name);
  if (it != priority_order_.end()) priority_order_.erase(it);
  return Changed(1);
}

int CTechEditorState::RenameLayer(const std::string& old_name, const std::string& new_name) {
  if (!tech_) return 0;
  // The model's RenameLayer stores the case it is given, while inserted names are lower case, so
  // the name is lowered here.
  std::string lower = platform::ToLowerAscii(new_name);
  if (!tech_->RenameLayer(old_name, lower)) return 0;
  auto it = FindName(priority_order_, old_name);
  // The list takes the name as stored, which may have been cut to the length limit.
  if (it != priority_order_.end()) *it = tech_->Layer(tech_->SearchLayer(lower))->name;
  return Changed(1);
}

int CTechEditorState::MoveLayer(const std::string& name, int offset) {
  if (!tech_ || (offset != -1 && offset != 1)) return 0;
  return Changed(tech_->MoveLayerDef(name, offset) > 0 ? 1 : 0);
}

int CTechEditorState::SwapPriority(const std::string& name, const std::string& other) {
  if (!tech_ || tech_->MoveLayerDef(name, other) <= 0) return 0;
  auto a = FindName(priority_order_, name);
  auto b = FindName(priority_order_, other);
  if (a != priority_order_.end() && b != priority_order_.end()) std::iter_swap(a, b);
  return Changed(1);
}

int CTechEditorState::SetSysColor(const std::string& keyword, const RGBValue& rgb) {
  if (!tech_) return 0;
  return Changed(tech_->SetSysColor(keyword, rgb));
}

int CTechEditorState::ApplyDataLine(const std::string& section, const std::string& line) {
  CTechFile& tech = EnsureTech();
  // The count is taken first because a data line may add a layer the technology lacks.
  int layers = tech.GetLayerCount();
  int result = tech.ApplyDataLine(section, line);
  // A new priority, or a layer the line added, takes its place in the order as a fresh read would.
  if (tech.GetLayerCount() != layers || platform::EqualsNoCase(platform::TrimBlanks(section), "priority"))
    priority_order_ = tech.SortedPriorityOrder();
  return Changed(result);
}
