/*
 * Connects the technology holder's display records to the layer list and to the commands that act
 * on layers. Loading finds a technology file, or falls back to a chosen file or a one-layer dummy,
 * and then refills the list from the holder. The list keeps plain pointers to the holder's
 * records, so it has to be refilled whenever the holder reloads them. User actions go out as
 * command words through a hook, and RunLayerWord carries such words out on the list. After a
 * change, hooks tell the owner to refresh the rows and, where the picture is affected, to redraw
 * the views.
 */
#include "editor/frame/panes/layer_pane.h"

#include <algorithm>
#include <array>

#include "editor/database/project.h"
#include "editor/frame/settings/editor_settings.h"
#include "editor/frame/view/tech_holder.h"
#include "editor/technology/layer_palette.h"
#include "editor/technology/tech_file.h"
#include "platform/base/files.h"
#include "platform/base/install.h"
#include "platform/base/log.h"
#include "platform/base/paths.h"
#include "platform/base/profile.h"
#include "platform/base/prompts.h"
#include "platform/base/text.h"

namespace {

constexpr size_t kNameMax = 64;

platform::CProfile AppProfile() {
  return platform::CProfile(platform::ProfileRoot::kCurrentUser, platform::kEditorProfileKey);
}

std::string Cut(const std::string& s) { return s.substr(0, kNameMax); }

bool HasSeparator(const std::string& p) { return p.find('/') != std::string::npos || p.find('\\') != std::string::npos; }

}  // namespace

platform::Color CLayerPane::PaletteColor(int k) { return LayerPalette(k); }

CLayerPane::CLayerPane() = default;

// Refills the rows without sorting by priority: an old order of 2, 0, 1 with layer 3 added becomes
// 2, 0, 1, 3. Clear also drops the current row and returns to technology order, so the caller has
// to select a row again.
void CLayerPane::FillRowsKeepingPriority(const std::vector<int>& priority, int added) {
  list_.Clear();
  for (int i = 0; i < 256; ++i)
    if (LayDrawInfo* r = holder_->GetLayerDisplay(i)) list_.AddLayer(r);
  std::vector<int> order = priority;
  order.push_back(added);
  list_.SetPriorityOrder(order);
}
CLayerPane::~CLayerPane() = default;

void CLayerPane::SetHooks(std::function<void(const std::string&)> run_word, std::function<void()> redraw_views,
                          std::function<void()> rows_changed) {
  run_word_ = std::move(run_word);
  redraw_views_ = std::move(redraw_views);
  rows_changed_ = std::move(rows_changed);
}

bool CLayerPane::HatchSetting() const { return settings_ && settings_->DisplayUseHatch != 0; }

// --- technology ---

CTechFile* CLayerPane::Tech() const { return holder_ ? holder_->Tech() : nullptr; }

void CLayerPane::Changed() {
  if (rows_changed_) rows_changed_();
}

// True only when a real technology file was read. The dummy yields false even though the pane then
// has a usable technology, so callers can't take false to mean that none is loaded.
bool CLayerPane::LoadTechnology(const std::string& path, const std::string& folder, CProject* project) {
  if (!holder_) return false;
  const bool read_only = project && project->IsReadOnly();
  // An explicit folder wins over the project's own; with neither, `here` is empty and a relative
  // path with a separator is tried as given.
  const std::string here = !folder.empty() ? folder : project ? project->GetFolder() : std::string();
  std::string found;
  bool rewrite = false;
  if (platform::IsAbsolutePath(path)) {
    if (platform::FileExists(path)) found = path;
  } else if (HasSeparator(path)) {
    const std::string p = here.empty() ? path : platform::JoinPath(here, path);
    if (platform::FileExists(p)) found = p;
  } else if (!path.empty()) {
    // A bare name: the project's folder first, then the data folder (the only place without a project).
    std::vector<std::string> places;
    if (!here.empty()) places.push_back(platform::JoinPath(here, path));
    places.push_back(
        platform::JoinPath(platform::GetDataDirectory(platform::GetHomeDirectory(platform::kEditorProfileKey)), path));
    for (const std::string& p : places)
      if (platform::FileExists(p)) {
        found = p;
        // Only a bare name found outside `here` changes the project's stored path, so that the
        // project names the file actually loaded. A name found in the folder stays as written.
        rewrite = project && !here.empty() && p != platform::JoinPath(here, path);
        break;
      }
  }
  if (!found.empty()) {
    if (rewrite && project->GetTechFilePath() != found) {
      if (read_only) {
        platform::LogMessage(platform::kLogWarning,
                             ">  The project is read-only: its technology file name stays '%s'.\r\n",
                             project->GetTechFilePath().c_str());
      } else {
        project->SetTechFilePath(found);
        project->SaveProjectFile();
      }
    }
    return LoadTech(found);
  }
  platform::LogMessage(platform::kLogNormal, ">  Loading technology file '%s'\r\n", path.c_str());
  platform::LogMessage(platform::kLogWarning, ">  Couldn't find technology file '%s'\r\n", path.c_str());
  const int answer = platform::ShowMessageBox(
      "Failed to read technology file. Select technology File. \nYes: Selection by user.  No: Use dummy technology file",
      "", platform::MessageIcon::kExclamation, platform::MessageButtons::kYesNo);
  if (answer == platform::IDYES) {
    platform::FileDialogRequest request;
    request.title = "Tech File Name";
    request.default_extension = "tec";
    request.filter = "Rule Files (*.tec)|*.tec|All Files (*.*; *)|*.*;*||";
    request.must_exist = true;
    request.overwrite_prompt = true;
    // Cancelling the file dialog falls through to the dummy, just like answering No. A chosen file
    // is stored in the project only after it has loaded.
    if (auto chosen = platform::Prompts().ChooseFile(request)) {
      if (!LoadTech(*chosen)) return false;
      if (project && !read_only && project->GetTechFilePath() != *chosen) {
        project->SetTechFilePath(*chosen);
        project->SaveProjectFile();
      }
      return true;
    }
  }
  CreateDummyTech();
  if (!project || read_only) {
    // Nowhere to keep it: the dummy stays in memory.
    if (read_only)
      platform::LogMessage(platform::kLogWarning, ">  The project is read-only: the dummy technology is not written.\r\n");
    return false;
  }
  // The base is the given name without a final ".tec", so short names keep their letters.
  std::string base = platform::PathFileName(path);
  // "my.tec" gives the base "my", and ".tec" alone leaves nothing and becomes "dummy".
  if (base.size() >= 4 && platform::ToLowerAscii(base.substr(base.size() - 4)) == ".tec") base.resize(base.size() - 4);
  if (base.empty()) base = "dummy";
  std::string candidate = platform::JoinPath(project->GetFolder(), base + ".tec");
  // Avoids overwriting an existing file: if my.tec is taken, my_0.tec is tried, then my_00.tec,
  // with one more zero each time.
  for (int tries = 0; platform::FileExists(candidate) && tries < 1000; ++tries) {
    base += tries == 0 ? "_0" : "0";
    candidate = platform::JoinPath(project->GetFolder(), base + ".tec");
  }
  // The project is pointed at the dummy only once the file has been written.
  if (Tech()->WriteTech(candidate)) {
    project->SetTechFilePath(candidate);
    project->SaveProjectFile();
  }
  return false;
}

// Needs a holder, which LoadTechnology checks beforehand. The list is emptied first so that it
// holds no pointers to the old records while the holder replaces them.
bool CLayerPane::LoadTech(const std::string& path) {
  list_.Clear();
  const bool read = holder_->LoadTechnology(path, "");
  tech_name_ = holder_->Tech() ? path : std::string();
  list_.SetHatchMode(HatchSetting());
  FillRows(true);
  if (read) {
    SelectRow(0);
    // The order the user chose last.
    if (AppProfile().GetInt("LayerViewOrder", "OrderType", 0) != 0) ShowOrder(true, false);
  }
  Changed();
  return read;
}

// Slots without a display record are skipped, so row numbers can differ from layer indexes:
// records at 0 and 2 become rows 0 and 1. Without `sort`, the priority table simply follows the
// technology order.
void CLayerPane::FillRows(bool sort) {
  list_.Clear();
  for (int i = 0; i < 256; ++i)
    if (LayDrawInfo* r = holder_ ? holder_->GetLayerDisplay(i) : nullptr) list_.AddLayer(r);
  if (sort) list_.SortByPriority();
}

// The technology is marked as modified and adopted with an empty path, since no file stands behind
// it yet. LoadTechnology writes it out afterwards if there is a writable project.
void CLayerPane::CreateDummyTech() {
  auto tech = std::make_unique<CTechFile>();
  tech->InsertLayerDef("layer1");
  tech->SetModified(true);
  holder_->Adopt(std::move(tech), std::string());
  list_.SetHatchMode(HatchSetting());
  FillRows(true);
  SelectRow(0);
  Changed();
}

void CLayerPane::UnloadTechnology() {
  if (holder_) holder_->UnloadTechnology();
  list_.Clear();
  tech_name_.clear();
  // Comes after the clearing, so a listener that reads the pane finds an empty list instead of
  // rows from the unloaded technology.
  Changed();
}

void CLayerPane::ApplySystemColors() {
  if (!holder_ || !Tech()) return;
  holder_->ApplySystemColours();
  // Reloading the displays calls for a refill, which also returns the list to technology order and
  // leaves no row current; hence the selection of row 0 below.
  holder_->ReloadDisplays();
  list_.SetHatchMode(HatchSetting());
  FillRows(true);
  SelectRow(0);
  Changed();
}

// --- services ---

const LayDrawInfo* CLayerPane::GetLayerDisplay(int index) const { return list_.ByIndex(index); }

platform::Color CLayerPane::GetSystemColor(int kind) const {
  if (holder_) return holder_->GetSystemColor(kind);
  return platform::Rgb(255, 255, 255);
}

const platform::Pen* CLayerPane::GetSystemPen(int kind) const { return holder_ ? holder_->GetSystemPen(kind) : nullptr; }

int CLayerPane::GetLayerCount() const { return Tech() ? Tech()->GetLayerCount() : 0; }

int CLayerPane::SearchLayer(std::string_view name) const {
  return Tech() && !name.empty() ? Tech()->SearchLayer(std::string(name)) : -1;
}

// Returns the index of an existing layer untouched, or adds a layer with the next palette colour.
// It gives -1 without a technology, for an unusable name, or when 256 layers exist.
int CLayerPane::GetOrCreateLayer(std::string_view name_view) {
  CTechFile* tech = Tech();
  if (!tech) return -1;
  const std::string name(name_view);
  if (const int i = SearchLayer(name); i >= 0) return i;
  // A name the search could never find again (empty or cut when stored) is refused before it is added.
  if (name.empty() || name.size() > kNameMax || tech->GetLayerCount() >= 256) return -1;
  if (tech->InsertLayerDef(name) < 0) return -1;
  // The index is looked up by name again; the result of the insertion serves only as a success
  // check.
  const int index = SearchLayer(name);
  if (index < 0) return -1;
  platform::CProfile profile = AppProfile();
  const int64_t stored = profile.GetInt(kPaletteSeedSection, kPaletteSeedValue, 0);
  // A stored seed outside 0 to 255 restarts at 0. The seed is passed by address and written back
  // below, so the sequence of colours continues with the next new layer, even in a later session.
  int seed = stored < 0 || stored > 255 ? 0 : int(stored);
  const platform::Color color = NextPaletteColor(&seed, tech->GetSysColor(0));
  LayerDef* def = nullptr;
  if (tech->GetLayerDefPtr(&def, index) && def) {
    def->style.fill_color = def->style.line_color = color;
    def->style.fill_color_sel = def->style.line_color_sel = tech->GetSysColor(6);
  }
  profile.WriteInt(kPaletteSeedSection, kPaletteSeedValue, seed);
  // The new layer is the last row and the last of the priority table; the table is not sorted again.
  const std::vector<int> order(list_.PriorityTable(), list_.PriorityTable() + list_.RowCount());
  const int current = list_.CurrentRow();
  holder_->ReloadDisplays();
  FillRowsKeepingPriority(order, index);
  list_.SelectRow(current);
  tech->SetModified(true);
  Changed();
  return index;
}

// A negative row means every row. Visibility (0) and fill (2) change the picture and redraw the
// views; selectability (1) only refreshes the rows.
void CLayerPane::SetFlagOnRow(int row, int flag, bool value) {
  list_.SetFlag(row, flag, value);
  if (rows_changed_) rows_changed_();
  if ((flag == 0 || flag == 2) && redraw_views_) redraw_views_();
}

void CLayerPane::SetLayerFlag(const char* name, int flag, int value) {
  // Only the low byte counts, so 1 switches the flag on while 256 switches it off.
  const bool on = (value & 0xff) != 0;
  if (!name) {
    SetFlagOnRow(-1, flag, on);
    return;
  }
  const int row = list_.FindRow(name);
  if (row < 0) {
    platform::LogMessage(platform::kLogWarning, "ERROR>  Not defined layer name '%s'\r\n", name);
    return;
  }
  SetFlagOnRow(row, flag, on);
}

bool CLayerPane::SetLayerFlagByName(int kind, std::string_view name, bool state) {
  // An empty name addresses every layer here, whereas SetLayerFlag expects a null pointer for
  // that.
  if (name.empty()) {
    SetLayerFlag(nullptr, kind, state ? 1 : 0);
    return true;
  }
  const std::string text(name);
  if (list_.FindRow(text) < 0) {
    platform::LogMessage(platform::kLogWarning, "ERROR>  Not defined layer name '%s'\r\n", text.c_str());
    return false;
  }
  SetLayerFlag(text.c_str(), kind, state ? 1 : 0);
  return true;
}

void CLayerPane::SelectRow(int row) {
  // A row outside the list or already current ends here, so "layerchange" runs only when the
  // current row really changes.
  if (!list_.SelectRow(row)) return;
  if (rows_changed_) rows_changed_();
  if (run_word_) run_word_("layerchange");
}

void CLayerPane::SelectLayerByName(const char* name) {
  if (!name) return;
  const int row = list_.FindRow(name);
  if (row < 0) {
    platform::LogMessage(platform::kLogWarning, "ERROR>  Not defined layer name '%s'\r\n", name);
    return;
  }
  SelectRow(row);
}

int CLayerPane::RenameLayer(const std::string& old_name, const std::string& new_name) {
  CTechFile* tech = Tech();
  if (!tech) return 0;
  const int index = SearchLayer(old_name);
  LayDrawInfo* rec = index >= 0 ? list_.ByIndex(index) : nullptr;
  if (index < 0) return 0;
  const std::string before = rec ? rec->name : old_name;
  // The display record takes the new name, cut to the stored length, before the technology is
  // asked; if the technology refuses, the record gets its former name back.
  if (rec) rec->name = Cut(new_name);
  if (tech->RenameLayer(old_name, new_name)) {
    Changed();
    return 1;
  }
  if (rec) rec->name = before;
  return 0;
}

std::vector<std::string> CLayerPane::CollectLayerNames() const {
  std::vector<std::string> names;
  for (int i = 0; Tech() && i < Tech()->GetLayerCount(); ++i)
    if (const LayerDef* d = Tech()->Layer(i)) names.push_back(Cut(d->name));
  return names;
}

// Returns 1 for a difference in count, order or letter case. Names that differ only after the
// first 64 characters count as equal, in line with the cut names CollectLayerNames delivers.
int CLayerPane::LayerNamesDiffer(const std::vector<std::string>& a, const std::vector<std::string>& b) {
  if (a.size() != b.size()) return 1;
  for (size_t i = 0; i < a.size(); ++i)
    if (Cut(a[i]) != Cut(b[i])) return 1;
  return 0;
}

void CLayerPane::SaveLayerFlags() {
  if (holder_) holder_->SaveLayerFlags();
}

void CLayerPane::RestoreLayerFlags() {
  if (!holder_) return;
  holder_->RestoreLayerFlags();
  Changed();
  // Restored flags can change visibility and fill, so the views are redrawn as well as the rows.
  if (redraw_views_) redraw_views_();
}

void CLayerPane::UpdateFromSettings() {
  list_.SetHatchMode(HatchSetting());
  Changed();
}

int CLayerPane::LayerNumberSetting() const { return settings_ ? settings_->LayerNumber : 25; }

LayerRowColors CLayerPane::RowColors() const {
  return {GetSystemColor(0), GetSystemColor(1), GetSystemColor(2), GetSystemColor(3)};
}

// --- the commands' view of the pane ---

std::string CLayerPane::GetCurrentLayerName() const {
  const LayDrawInfo* r = list_.Row(list_.CurrentRow());
  return r ? r->name : std::string();
}

// Goes through the name because the current row is a position in the shown order, not a technology
// index.
int CLayerPane::GetCurrentLayerIndex() const {
  const std::string name = GetCurrentLayerName();
  return name.empty() ? -1 : SearchLayer(name);
}

// True whenever the layer exists, even if it was already current and nothing changed.
bool CLayerPane::SetCurrentLayer(std::string_view name) {
  const int row = list_.FindRow(std::string(name));
  if (row < 0) return false;
  SelectRow(row);
  return true;
}

int CLayerPane::LayerSlots() const { return Tech() ? std::min(Tech()->GetLayerCount(), 256) : 0; }

static std::string LayerNameOf(const CTechFile* tech, int index) {
  const LayerDef* d = tech ? tech->Layer(index) : nullptr;
  return d ? d->name : std::string();
}

std::string CLayerPane::LayerName(int index) const { return LayerNameOf(Tech(), index); }

bool CLayerPane::IsLayerVisible(int index) const {
  const LayDrawInfo* r = list_.ByIndex(index);
  return r && r->visible;
}

bool CLayerPane::IsLayerSelectable(int index) const {
  const LayDrawInfo* r = list_.ByIndex(index);
  // A hidden layer is never reported as selectable, whatever its own flag says; the flag itself is
  // kept for when the layer is shown again.
  return r && r->visible && r->selectable;
}

void CLayerPane::SetLayerVisible(int index, bool visible) {
  const std::string name = LayerName(index);
  // Flags are set by row, so the index is turned into a name first. An index without a layer is
  // dropped quietly here, since an empty name would be logged as undefined.
  if (!name.empty()) SetLayerFlag(name.c_str(), 0, visible);
}

void CLayerPane::SetLayerSelectable(int index, bool selectable) {
  const std::string name = LayerName(index);
  if (!name.empty()) SetLayerFlag(name.c_str(), 1, selectable);
}

// --- the layer bar's commands ---

bool CLayerPane::RunBarCommand(int id) {
  auto run = [&](const char* word, const char* value, const std::string& name) {
    platform::LogMessage(platform::kLogNormal, "Command>  %s  %s  %s\r\n", word, value, name.c_str());
    if (run_command_) run_command_(word, {value, name});
    return true;
  };
  if (id == kBarTechnologyOrder || id == kBarPriorityOrder) return ShowOrder(id == kBarPriorityOrder);
  // The range test relies on the three toggle ids being consecutive, with the visible one between
  // the other two.
  if (id >= kBarToggleFilled && id <= kBarToggleSelectable) {
    const LayDrawInfo* r = list_.Row(list_.CurrentRow());
    if (!r) return false;
    const char* word = id == kBarToggleFilled ? "flayer" : id == kBarToggleVisible ? "vlayer" : "slayer";
    const int flag = id == kBarToggleFilled ? r->filled : id == kBarToggleVisible ? r->visible : r->selectable;
    // Sends the opposite of the present state: a visible layer "m1" gives "vlayer off m1".
    return run(word, flag ? "off" : "on", r->name);
  }
  static const struct {
    int id;
    const char* word;
    const char* value;
  } all[] = {{kBarAllFilled, "flayer", "on"},     {kBarAllUnfilled, "flayer", "off"},
             {kBarAllSelectable, "slayer", "on"}, {kBarAllUnselectable, "slayer", "off"},
             {kBarAllVisible, "vlayer", "on"},    {kBarAllInvisible, "vlayer", "off"}};
  for (const auto& a : all)
    if (a.id == id) return run(a.word, a.value, "all");
  return false;
}

// Returns 1 when the word was carried out and 0 after logging why not. The arguments are checked
// here because SelectLayerByName and SetLayerFlag report no result to their caller.
int CLayerPane::RunLayerWord(const std::string& word, const std::vector<std::string>& args) {
  const std::string w = platform::ToLowerAscii(word);
  if (w == "layer") {
    if (args.size() != 1) {
      platform::LogText(platform::kLogError, "ERROR>  Invalid Command\nUsage>  layer layername\r\n");
      return 0;
    }
    if (list_.FindRow(args[0]) < 0) {
      platform::LogMessage(platform::kLogWarning, "ERROR>  Not defined layer name '%s'\r\n", args[0].c_str());
      return 0;
    }
    SelectLayerByName(args[0].c_str());
    return 1;
  }
  const int flag = w == "vlayer" ? 0 : w == "slayer" ? 1 : w == "flayer" ? 2 : -1;
  const std::string value = args.empty() ? std::string() : platform::ToLowerAscii(args[0]);
  // An unknown word leaves the flag at -1 and so ends in the same usage message as wrong
  // arguments.
  if (flag < 0 || args.size() != 2 || (value != "on" && value != "off")) {
    platform::LogMessage(platform::kLogError, "ERROR>  Invalid Command\nUsage>  %s on|off layername|all\r\n",
                         w.c_str());
    return 0;
  }
  // "all" in any letter case stands for every layer and is tested before the name lookup.
  const bool all = platform::ToLowerAscii(args[1]) == "all";
  if (!all && list_.FindRow(args[1]) < 0) {
    platform::LogMessage(platform::kLogWarning, "ERROR>  Not defined layer name '%s'\r\n", args[1].c_str());
    return 0;
  }
  SetLayerFlag(all ? nullptr : args[1].c_str(), flag, value == "on" ? 1 : 0);
  return 1;
}

// With a command hook the choice goes out as a "layer" command; the row is selected directly only
// when there is none. `also_current` lets the row that is already current be sent again.
bool CLayerPane::ChooseRow(int row, bool also_current) {
  const LayDrawInfo* r = list_.Row(row);
  if (!r || (row == list_.CurrentRow() && !also_current)) return false;
  platform::LogMessage(platform::kLogNormal, "Command>  layer  %s\r\n", r->name.c_str());
  if (run_command_)
    run_command_("layer", {r->name});
  else
    SelectRow(row);
  return true;
}

bool CLayerPane::ShowOrder(bool priority, bool store) {
  if (list_.ShowsPriorityOrder() == priority) return false;
  // The name is taken before the switch because the row number changes meaning. With technology
  // order A, B, C and priority order C, A, B, layer A moves from row 0 to row 1. Dropping the
  // current row matters when both numbers are equal, as selecting the same row again would be
  // refused.
  const std::string name = GetCurrentLayerName();
  list_.ShowPriorityOrder(priority);
  if (store) AppProfile().WriteInt("LayerViewOrder", "OrderType", priority ? 1 : 0);
  // The same layer is current at its new row, through "layer" (without echo) so the document's journal
  // records it.
  list_.Deselect();
  if (run_command_) {
    run_command_("layer", {name});
  } else if (const int row = name.empty() ? -1 : list_.FindRow(name); row >= 0) {
    list_.SelectRow(row);
  }
  if (rows_changed_) rows_changed_();
  if (redraw_views_) redraw_views_();
  return true;
}

int CLayerPane::FitRowHeight(int layer_number, int client_height, int current) {
  // Settings outside 10 to 50 leave the height alone. Otherwise 25 layers in a height of 600 give
  // 24 per row, and a client area lower than the layer count, which would give 0, keeps the
  // current height.
  if (layer_number < 10 || layer_number > 50) return current;
  const int height = client_height / layer_number;
  return height > 0 ? height : current;
}
