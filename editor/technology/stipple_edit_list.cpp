/*
 * Edits a stipple list in memory between a Read and a Write. Read turns a line into a CStipple or
 * sets it aside in kept_lines_, the edit calls change the slots, and BuildText joins both into one
 * text. slots_ stays 256 long and is filled from 0 to count_ - 1 without a gap, so the edit calls
 * use a user slot without a null test. Names are cut here but not judged: a caller runs CheckName
 * before Add or Rename.
 */
#include "editor/technology/stipple_edit_list.h"

#include "editor/technology/stipple_line_io.h"
#include "editor/technology/tech_services.h"
#include "formats/stipple_lines.h"
#include "formats/tec_lines.h"
#include "platform/base/prompts.h"
#include "platform/base/text.h"

CStippleList::CStippleList() { InitBuiltIns(); }

CStippleList::CStippleList(const std::string& hatch_folder) : hatches_(hatch_folder) { InitBuiltIns(); }

CStippleList::~CStippleList() { slots_.clear(); }

void CStippleList::InitBuiltIns() {
  slots_.clear();
  slots_.resize(kStippleSlots);
  slots_[0] = NewEmptyStipple(hatches_);
  slots_[1] = NewSolidStipple(hatches_);
  count_ = 2;
  kept_lines_.clear();
}

CStipple* CStippleList::Stipple(int slot) const {
  if (slot < 0 || slot >= kStippleSlots) return nullptr;
  return slots_[size_t(slot)].get();
}

// Stored names are cut to twenty characters, so the key is cut too before comparing. As the filled
// slots have no gap, the empty slot given for an unknown name is slot count_.
int CStippleList::FindSlot(const std::string& name) const {
  const std::string key = name.substr(0, kStippleNameMax);
  for (int i = 0; i < count_; ++i)
    if (slots_[size_t(i)] && slots_[size_t(i)]->name == key) return i;
  for (int i = 0; i < kStippleSlots; ++i)
    if (!slots_[size_t(i)]) return i;
  return -1;
}

bool CStippleList::ReadLines(const char* path, const std::string& default_list, std::vector<std::string>* lines) {
  if (!path) {
    platform::ShowMessageBox("ERROR>  Missing stpple file name");
    return false;
  }
  if (!*path) {
    platform::ShowMessageBox("Invalid stpple file name");
    return false;
  }
  // Set before the read, so FileRead() names the last file tried even when reading fails; a null
  // or empty path leaves it alone.
  file_read_ = path;
  if (TechReadLines(file_read_, lines)) return true;
  platform::ShowMessageBox(">  Failed to open pattern file");
  platform::ShowMessageBox(">  Read default pattern file");
  file_read_ = default_list;
  if (!default_list.empty() && TechReadLines(file_read_, lines)) return true;
  platform::ShowMessageBox("Failed to open default pattern file");
  platform::ShowMessageBox(">  Check you Orvek home directory");
  return false;
}

bool CStippleList::Read(const char* path, const std::string& default_list) {
  warnings_.clear();
  std::vector<std::string> lines;
  if (!ReadLines(path, default_list, &lines)) return false;
  // Cleared only once the lines are in hand: a failed Read leaves the stipples and kept lines as
  // they were.
  InitBuiltIns();
  const auto options = formats::stipple::StippleLineOptions::Editor();
  formats::stipple::StippleLine parsed;
  for (std::string& line : lines) {
    if (!formats::stipple::ParseStippleLine(line, options, &parsed)) {
      // A line with a word in it is somebody's pattern, if a damaged one: it goes back as it came.
      if (line.find_first_not_of(" \t,\r\b") != std::string::npos) kept_lines_.push_back(std::move(line));
      continue;
    }
    const std::string name = parsed.name.substr(0, kStippleNameMax);
    if (name == "empty" || name == "solid") {
      // The built-ins stay; the user's pattern of that name stays in the file.
      kept_lines_.push_back(std::move(line));
      continue;
    }
    // With 254 user stipples in place a new name gets -1, while a repeated name still finds its
    // slot and replaces the stipple there.
    const int slot = FindSlot(name);
    if (slot < 0) {
      warnings_.push_back("Too many stipple patterns. Ignoring stipple '" + name + "'.");
      kept_lines_.push_back(std::move(line));
      continue;
    }
    slots_[size_t(slot)] = MakeListStipple(parsed, hatches_);
    // The first pattern takes slot 2 and makes the count 3; a repeat of its name lands in slot 2
    // again and the count stays 3.
    if (slot >= count_) count_ = slot + 1;
  }
  if (!kept_lines_.empty())
    warnings_.push_back(platform::StrFormat("%d lines of the stipple file are kept as they are.", int(kept_lines_.size())));
  return true;
}

int CStippleList::Add(const std::string& name) {
  if (count_ >= kStippleSlots) return -1;
  auto stipple = NewStipplePattern(name, hatches_.PlainModule());
  stipple->has_bitmap = true;
  for (uint16_t& row : stipple->bitmap.rows) row = 0xffff;  // no ink
  slots_[size_t(count_)] = std::move(stipple);
  return count_++;
}

bool CStippleList::Remove(int slot) {
  if (!IsUserSlot(slot)) return false;
  slots_.erase(slots_.begin() + slot);
  // The empty slot at the end keeps the vector at 256, the bound Stipple() and FindSlot() index
  // by. With a count of 6, removing slot 3 moves slots 4 and 5 down to 3 and 4: pointers to those
  // stipples still hold, slot numbers a caller remembers do not.
  slots_.emplace_back();
  --count_;
  return true;
}

bool CStippleList::SetBitmapRows(int slot, const uint16_t rows[16]) {
  if (!IsUserSlot(slot)) return false;
  CStipple& s = *slots_[size_t(slot)];
  for (int r = 0; r < 16; ++r) s.bitmap.rows[r] = rows[r];
  s.has_bitmap = true;
  return true;
}

bool CStippleList::Rename(int slot, const std::string& name) {
  if (!IsUserSlot(slot)) return false;
  slots_[size_t(slot)]->SetName(name);
  return true;
}

bool CStippleList::Rebind(int slot, CHatchModule* module) {
  if (!IsUserSlot(slot) || !module) return false;
  CStipple& s = *slots_[size_t(slot)];
  s.hatch = std::make_unique<CHatchBinding>();
  s.hatch->Create(module);
  // Left in place, the old plug-in's word would be written again by FormatListStipple if `module`
  // is built-in module 0.
  s.kept_hatch_word.clear();
  return true;
}

CStippleList::NameCheck CStippleList::CheckName(const std::string& name, int except_slot) const {
  if (name.empty()) return kNameEmpty;
  if (name.size() > kStippleNameMax) return kNameTooLong;
  for (char c : name) {
    const bool legal = (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z') || (c >= '0' && c <= '9') || c == '_' ||
                       c == '+' || c == '-';
    if (!legal) return kNameIllegal;
  }
  // Giving slot 5 the name it already has passes when except_slot is 5; the default -1 spares no
  // slot.
  for (int i = 0; i < count_; ++i)
    if (i != except_slot && slots_[size_t(i)] && slots_[size_t(i)]->name == name) return kNameExists;
  return kNameOk;
}

std::string CStippleList::NameMessage(NameCheck check, const std::string& name) {
  switch (check) {
    case kNameTooLong: return "Maximum characters of stipple name are 20.";
    case kNameIllegal:
      return "'" + name +
             "' is illegal layer name.\n\nLegal stipple name characters are:   \n  - A through Z\n  - a through z\n"
             "  - 0 through 9\n  - Underscore (_)\n  - plus, minus sign (+,-)";
    case kNameExists: return "Input stipple name already exists.";
    default: return "";
  }
}

std::string CStippleList::BuildText() const {
  std::string out;
  out.reserve(size_t(count_) * 180);
  for (int slot = 2; slot < count_; ++slot)
    if (slots_[size_t(slot)]) out += FormatListStipple(*slots_[size_t(slot)]);
  // A surplus line can find room at a later Read: remove one of 254 stipples, write the list, and
  // on reading it back that line fills slot 255.
  for (const std::string& line : kept_lines_) {
    out += line;
    out += formats::tec::kTecLineEnd;
  }
  return out;
}

bool CStippleList::Write(const std::string& path, std::string* error) const {
  std::string reason;
  const bool written = TechWriteFiles({{path, BuildText()}}, &reason);
  if (!written && error) *error = reason;
  return written;
}
