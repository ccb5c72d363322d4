// The pattern table of a technology and its file, the stipple list: one pattern a line, the name, the
// sixteen row words and the hatch part.
#include <algorithm>

#include "editor/technology/stipple_line_io.h"
#include "editor/technology/tech_file.h"
#include "editor/technology/tech_services.h"
#include "platform/base/log.h"
#include "platform/base/paths.h"
#include "platform/base/prompts.h"
#include "platform/base/text.h"

CStipple* CTechFile::Stipple(int slot) const {
  if (slot < 0 || slot >= kStippleSlots) return nullptr;
  return stipples_[static_cast<size_t>(slot)].get();
}

std::unique_ptr<CStipple> CTechFile::NewPattern(const std::string& name, CHatchModule* module) const {
  return NewStipplePattern(name, module);
}

void CTechFile::ReleaseStipples() {
  for (auto& slot : stipples_) slot.reset();
}

void CTechFile::InitStippleTable() {
  ReleaseStipples();
  stipples_[0] = NewEmptyStipple(hatch_manager_);
  stipples_[1] = NewSolidStipple(hatch_manager_);
  pattern_count_ = 2;
}

int CTechFile::FindStippleSlot(const std::string& name) const {
  if (name.empty()) return -1;
  std::string key = name.substr(0, kStippleNameMax);
  for (int i = 0; i < pattern_count_ && i < kStippleSlots; ++i) {
    const CStipple* s = stipples_[static_cast<size_t>(i)].get();
    if (s && !s->name.empty() && s->name == key) return i;
  }
  for (int i = 0; i < kStippleSlots; ++i)
    if (!stipples_[static_cast<size_t>(i)]) return i;
  return -1;
}

void CTechFile::SetStipplePattern(int slot, const uint16_t rows[16]) {
  CStipple* s = Stipple(slot);
  if (!s) return;
  for (int i = 0; i < 16; ++i) s->bitmap.rows[i] = rows[i];
  s->has_bitmap = true;
}

std::string CTechFile::ResolveInTechFolder(const std::string& path) const {
  std::string normal = platform::NormalizeSeparators(path);
  if (platform::IsAbsolutePath(normal) || tech_folder_.empty()) return normal;
  return platform::JoinPath(tech_folder_, normal);
}

// The technology editor's way to a list: every failure is a message box, an unreadable list falls back
// to the data folder's without asking, and the path stays the one the technology names.
bool CTechFile::OpenListQuietly(const char* path, std::vector<std::string>* lines) {
  if (!path) {
    platform::ShowMessageBox("ERROR>  Missing stpple file name");
    return false;
  }
  if (!*path) {
    platform::ShowMessageBox("Invalid stpple file name");
    return false;
  }
  stipple_file_ = ResolveInTechFolder(path);
  if (TechReadLines(stipple_file_, lines)) return true;
  platform::ShowMessageBox(">  Failed to open pattern file");
  platform::ShowMessageBox(">  Read default pattern file");
  if (TechReadLines(TechDataFile("stipple.lst", options_), lines)) return true;
  platform::ShowMessageBox("Failed to open default pattern file");
  platform::ShowMessageBox(">  Check you Orvek home directory");
  return false;
}

int CTechFile::ReadPatternFile(const char* path) {
  std::vector<std::string> lines;
  if (options_.reader_messages_as_boxes) {
    if (!OpenListQuietly(path, &lines)) return 0;
    return ReadPatternLines(lines);
  }
  if (!path) {
    platform::LogMessage(1, "ERROR>  Missing stpple file name\r\n");
    return 0;
  }
  if (!*path) {
    platform::LogMessage(1, "ERROR>  Invalid stpple file name\r\n");
    return 0;
  }
  platform::LogMessage(0, ">  Read pattern file from '%s'\r\n", path);
  stipple_file_ = ResolveInTechFolder(path);
  if (!TechFileExists(stipple_file_)) {
    std::string text = "Couldn't find stipple file\n" + stipple_file_ +
                       "\nSelect Yes to browse stipple file or No to load default file";
    std::optional<std::string> chosen = TechBrowseForMissing(
        text, "Stipple not found", "Choose Stipple File", "lst", "Stipple File (*.lst)|*.lst", tech_folder_);
    if (chosen) {
      stipple_file_ = *chosen;
      platform::LogMessage(1, ">>  Select new stipple file %s\r\n", stipple_file_.c_str());
      modified_ = 1;
    } else {
      platform::LogMessage(1, "ERROR>  Failed to read pattern file '%s'\r\n", stipple_file_.c_str());
      std::string fallback = TechDataFile("stipple.lst");
      platform::LogMessage(0, ">>  Read default pattern file '%s'\r\n", fallback.c_str());
      if (!TechFileExists(fallback)) {
        platform::LogMessage(1, "ERROR>  Failed to read default pattern file '%s'\r\n", fallback.c_str());
        platform::LogMessage(1, ">> Check your Orvek home directory '%s/data/vantrix'\r\n",
                             TechHomeDirectory().c_str());
        return 0;
      }
      stipple_file_ = fallback;
      modified_ = 1;
    }
  }
  if (!TechReadLines(stipple_file_, &lines)) {
    platform::LogMessage(1, "ERROR>  Failed to open stipple '%s'\r\n", stipple_file_.c_str());
    stipple_file_.clear();
    return 0;
  }
  return ReadPatternLines(lines);
}

int CTechFile::ReadPatternLines(const std::vector<std::string>& lines) {
  // A layer's fill style is a slot of the list being replaced: remember the names, so that each layer
  // finds its pattern in the new list by name (it may stand in another slot there), rather than take
  // whatever the slot holds next, or nothing.
  std::vector<std::pair<int*, std::string>> named;
  for (auto& layer : layers_)
    for (int* style : {&layer->style.fill_style, &layer->style.fill_style_sel})
      if (*style >= 2 && *style < kStippleSlots && stipples_[static_cast<size_t>(*style)])
        named.emplace_back(style, stipples_[static_cast<size_t>(*style)]->name);
  // The list fills slots from 2 on; whatever a previous list left there goes, bindings included.
  for (int i = 2; i < kStippleSlots; ++i) stipples_[static_cast<size_t>(i)].reset();
  pattern_count_ = 2;
  const auto line_options = formats::stipple::StippleLineOptions::Technology(options_.short_stipple_lines);
  formats::stipple::StippleLine parsed;
  for (const std::string& line : lines) {
    if (!formats::stipple::ParseStippleLine(line, line_options, &parsed)) continue;
    const std::string pattern_name = parsed.name;
    int slot = FindStippleSlot(pattern_name);
    if (slot < 0) {
      std::string text = "Too many stipple patterns. Ignoring stipple '" + pattern_name + "'.";
      if (options_.reader_messages_as_boxes) Diag(0, "CTechFile::ReadPatternFile", text);
      else platform::LogMessage(1, "%s", text.c_str());
      continue;
    }
    stipples_[static_cast<size_t>(slot)].reset();
    stipples_[static_cast<size_t>(slot)] = MakeListStipple(parsed, hatch_manager_);
    pattern_count_ = std::max(pattern_count_, slot + 1);
  }
  for (const auto& [style, name] : named) {
    int slot = FindStippleSlot(name);
    if (slot >= 0 && !stipples_[static_cast<size_t>(slot)]) {
      // The new list lacks the pattern: the layer keeps its name on a blank pattern (as a technology
      // copy keeps an unsaved one), so the fill style is written back as the file said.
      auto blank = NewPattern(name, hatch_manager_.PlainModule());
      blank->has_bitmap = true;
      for (uint16_t& row : blank->bitmap.rows) row = 0xffff;  // no ink
      stipples_[static_cast<size_t>(slot)] = std::move(blank);
      pattern_count_ = std::max(pattern_count_, slot + 1);
      modified_ = 1;
      platform::LogMessage(1, "WARNING>  Stipple '%s' is not in the stipple list; a blank stipple keeps its name.\r\n",
                           name.c_str());
    } else if (slot < 0) {
      platform::LogMessage(1, ">>  Resetting stipple '%s' to 'empty': there is no room for more stipples.\r\n",
                           name.c_str());
      slot = 0;
    }
    *style = slot;
  }
  return 1;
}

std::string CTechFile::BuildPatternList() const {
  std::string out;
  auto write_slot = [&](const CStipple& s) { out += FormatListStipple(s); };
  // A list line named "empty" or "solid" replaced a built-in; it belongs to the list and goes back.
  for (int slot = 0; slot < 2; ++slot)
    if (stipples_[static_cast<size_t>(slot)] && stipples_[static_cast<size_t>(slot)]->from_list)
      write_slot(*stipples_[static_cast<size_t>(slot)]);
  for (int slot = 2; slot < pattern_count_ && slot < kStippleSlots; ++slot)
    if (stipples_[static_cast<size_t>(slot)]) write_slot(*stipples_[static_cast<size_t>(slot)]);
  return out;
}

int CTechFile::WritePatternFile(const std::string& path) {
  if (WriteRefused()) return 0;
  std::string error;
  if (!TechWriteFiles({{path, BuildPatternList()}}, &error)) {
    platform::ShowMessageBox("Can't write stipple file '" + path + "'.\n" + error, "",
                             platform::MessageIcon::kStop, platform::MessageButtons::kOk);
    return 0;
  }
  return 1;
}

bool CTechFile::WriteRefused() const {
  if (!options_.temp_change_refuses_saves || !TechTempChangeEnabled()) return false;
  platform::ShowMessageBox("Temporary technology change enable. So can't save.", "",
                           platform::MessageIcon::kStop, platform::MessageButtons::kOk);
  return true;
}
