#include "editor/verification/nets/netlist_model.h"

#include <algorithm>
#include <cstring>
#include <unordered_map>

#include "editor/verification/nets/shape_file_reader.h"
#include "formats/shape_files.h"
#include "platform/base/file_io.h"
#include "platform/base/files.h"
#include "platform/base/large_memory.h"
#include "platform/base/prompts.h"
#include "platform/base/text.h"
#include "platform/base/wildcard.h"

namespace {

constexpr char kCannotReadExtract[] = "Cannot read extract file.";

bool IsBlank(char c) { return c == ' ' || c == '\t' || c == '\r' || c == '\n'; }

std::string_view TrimTail(std::string_view text) {
  while (!text.empty() && IsBlank(text.back())) text.remove_suffix(1);
  return text;
}

// The characters after `key` up to the next blank or the end of the line; empty without the key.
std::string_view ValueAfter(std::string_view line, std::string_view key) {
  const size_t at = line.find(key);
  if (at == std::string_view::npos) return {};
  size_t end = at + key.size();
  while (end < line.size() && line[end] != ' ' && line[end] != '\t') ++end;
  return TrimTail(line.substr(at + key.size(), end - at - key.size()));
}

std::string_view FirstWord(std::string_view line, size_t from = 0) {
  size_t end = from;
  while (end < line.size() && !IsBlank(line[end])) ++end;
  return line.substr(from, end - from);
}

void AppendLower(std::string* out, std::string_view text) {
  for (char c : text) out->push_back(c >= 'A' && c <= 'Z' ? char(c - 'A' + 'a') : c);
}

// The cell part of a net's or device's name (after ':'), empty for the top cell's.
std::string_view CellPart(std::string_view name) {
  const size_t colon = name.find(':');
  return colon == std::string_view::npos ? std::string_view() : name.substr(colon + 1);
}

// The record of a pooled outline for a highlight, whose polygons keep the heap's memory.
void Fill(const PooledOutline& outline, NetRecord* record) {
  for (std::span<const Point> polygon : outline.polygons) record->polygons.emplace_back(polygon.begin(), polygon.end());
  record->UpdateBox();
}

}  // namespace

std::string CellOfName(const std::string& name) {
  const size_t colon = name.find(':');
  return colon == std::string::npos ? std::string() : name.substr(colon + 1);
}

void CNetlistModel::Reset() {
  nets_.reset();
  devices_.reset();
  device_outlines_.Clear();
  nets_by_name_.Clear();
  outline_records_.clear();
  net_records_.clear();
  loaded_ = false;
}

bool CNetlistModel::ReadExtractFile(const std::string& cell_folder, DeviceList* devices) {
  const std::string path = ShapeFileReader::FindResultFile(cell_folder, formats::shape_files::kNetlistFileName);
  platform::CBinaryFileReader file;
  if (path.empty() || ShapeFileReader::IsOutOfDate(cell_folder, formats::shape_files::kNetlistFileName) ||
      !file.Open(path)) {
    platform::ShowMessageBox(kCannotReadExtract);
    return false;
  }
  // Devices by their full name without regard to case; the first of a name wins.
  const auto holds = [devices](const std::string_view& name) {
    return [devices, name](uint32_t r) { return platform::EqualsNoCase((*devices)[r].name, name); };
  };
  CRecordIndex by_name;
  by_name.Reset(devices->size());
  for (size_t i = 0; i < devices->size(); ++i) {
    const std::string_view name = (*devices)[i].name;
    uint32_t& slot = by_name.Slot(CRecordIndex::HashNoCase(name), holds(name));
    if (slot == CRecordIndex::kNone) slot = uint32_t(i);
  }
  std::string key, resistor, cell;
  // W and L repeat from card to card: one copy in the pool serves a run of equal values.
  CPoolText last_w, last_l;
  const auto keep = [devices](CPoolText* last, std::string_view value) {
    if (value != *last) *last = devices->Keep(value);
    return *last;
  };
  const auto card = [&](std::string_view line) {
    line = TrimTail(line);
    // Only block lines and M and R cards are read (the "$LDD" search is the dearer test).
    if (line.empty()) return;
    const char first = line[0];
    if (first != '.' && first != 'M' && first != 'm' && first != 'R' && first != 'r') return;
    if (line.find("$LDD") != std::string_view::npos) return;
    const std::string_view word = FirstWord(line);
    if (platform::EqualsNoCase(word, ".SUBCKT")) {
      size_t from = word.size();
      while (from < line.size() && IsBlank(line[from])) ++from;
      cell = FirstWord(line, from);
      return;
    }
    if (platform::EqualsNoCase(word, ".ENDS")) {
      cell.clear();
      return;
    }
    if (first == '.') return;
    key.clear();
    AppendLower(&key, word);
    if (!cell.empty()) {
      key.push_back(':');
      AppendLower(&key, cell);
    }
    const uint32_t found = by_name.Find(CRecordIndex::HashNoCase(key), holds(key));
    if (found == CRecordIndex::kNone) return;
    DeviceRecord& d = (*devices)[found];
    const std::string_view w = ValueAfter(line, "W="), l = ValueAfter(line, "L=");
    if (first == 'R' || first == 'r') {
      d.w = keep(&last_w, resistor.assign(w).append("U"));
      d.l = keep(&last_l, resistor.assign(l).append("U"));
    } else {
      d.w = keep(&last_w, w);
      d.l = keep(&last_l, l);
    }
  };
  // The file in blocks through one window, a line cut by a block's end carried to the next; a netlist
  // of a million cards then needs no memory of its size. A failed read leaves cards already read in the
  // devices, which the caller drops with the results.
  constexpr size_t kBlock = size_t(1) << 20;
  std::vector<char> window(kBlock);
  size_t held = 0;  // bytes of an unfinished line at the window's start
  for (;;) {
    if (held == window.size()) window.resize(window.size() * 2);  // a line longer than the window
    const size_t got = file.Read(window.data() + held, window.size() - held);
    if (file.Failed()) {
      platform::ShowMessageBox(kCannotReadExtract);
      return false;
    }
    const std::string_view text(window.data(), held + got);
    if (got == 0) {
      if (!text.empty()) card(text);
      return true;
    }
    size_t at = 0;
    for (size_t end; (end = text.find('\n', at)) != std::string_view::npos; at = end + 1)
      card(text.substr(at, end - at));
    held = text.size() - at;
    std::memmove(window.data(), window.data() + at, held);
  }
}

namespace {

// The cells of the names of a list's nets and devices, each given an index in order of first sight (0 for
// the top cell). A record of the same cell as the one before it (a cell's records come together) skips
// the lookup.
class CCellNumbers {
 public:
  static constexpr uint32_t kUnknown = UINT32_MAX;
  // The index of the cell of `name`, added when `add`, else kUnknown when the cell was not seen.
  uint32_t Of(std::string_view name, bool add) {
    const std::string_view cell = CellPart(name);
    if (cell.empty()) return 0;
    if (last_index_ != kUnknown && cell == last_) return last_index_;
    uint32_t index = kUnknown;
    if (add) {
      index = cells_.emplace(cell, uint32_t(cells_.size() + 1)).first->second;
    } else if (const auto it = cells_.find(cell); it != cells_.end()) {
      index = it->second;
    }
    last_ = cell;
    last_index_ = index;
    return index;
  }
  size_t Count() const { return cells_.size() + 1; }

 private:
  std::unordered_map<std::string_view, uint32_t> cells_;  // views of the records' names
  std::string_view last_;
  uint32_t last_index_ = kUnknown;
};

}  // namespace

bool CNetlistModel::BuildTerminalNames() {
  if (!nets_ || !devices_ || nets_->empty() || devices_->empty()) return false;
  // Nodes are keyed by (cell, node number); the first net of a key names it. Each cell whose node numbers
  // are dense (the extractor numbers a cell's nodes from 1) gets a stretch of one table indexed by node,
  // so a terminal costs one read; the others go through a hash index of 64-bit keys.
  const PooledNetList& nets = *nets_;
  CCellNumbers cells;
  struct CellNodes {
    int64_t least = INT64_MAX, most = INT64_MIN;
    size_t count = 0;
    size_t base = 0;
    bool dense = false;
  };
  std::vector<CellNodes> spans;
  platform::LargeVector<uint32_t> net_cells(nets.size());
  for (size_t i = 0; i < nets.size(); ++i) {
    const uint32_t c = net_cells[i] = cells.Of(nets[i].name, true);
    if (c >= spans.size()) spans.resize(c + 1);
    CellNodes& s = spans[c];
    s.least = std::min<int64_t>(s.least, nets[i].number);
    s.most = std::max<int64_t>(s.most, nets[i].number);
    ++s.count;
  }
  size_t table_size = 0, hashed = 0;
  for (CellNodes& s : spans) {
    if (s.count == 0) continue;
    s.dense = s.least >= 0 && uint64_t(s.most) < 2 * s.count + 1024;
    if (s.dense) {
      s.base = table_size;
      table_size += size_t(s.most) + 1;
    } else {
      hashed += s.count;
    }
  }
  constexpr uint32_t kNone = CRecordIndex::kNone;
  platform::LargeVector<uint32_t> table(table_size, kNone);
  const auto key = [](uint32_t cell, int32_t node) { return (uint64_t(cell) << 32) | uint32_t(node); };
  platform::LargeVector<uint64_t> keys(hashed ? nets.size() : 0);
  CRecordIndex by_key;
  if (hashed) by_key.Reset(hashed);
  for (size_t i = 0; i < nets.size(); ++i) {
    const CellNodes& s = spans[net_cells[i]];
    if (s.dense) {
      uint32_t& slot = table[s.base + size_t(nets[i].number)];
      if (slot == kNone) slot = uint32_t(i);
      continue;
    }
    const uint64_t k = keys[i] = key(net_cells[i], nets[i].number);
    uint32_t& slot = by_key.Slot(k, [&](uint32_t r) { return keys[r] == k; });
    if (slot == kNone) slot = uint32_t(i);
  }
  for (DeviceRecord& d : *devices_) {
    if (d.TerminalCount() == 0) continue;
    const uint32_t c = cells.Of(d.name, false);
    if (c >= spans.size() || spans[c].count == 0) return false;
    const CellNodes& s = spans[c];
    const std::span<const int32_t> nodes = d.TerminalNodes();
    const std::span<uint32_t> terminal_nets = d.TerminalNets();
    for (size_t t = 0; t < nodes.size(); ++t) {
      const int32_t node = nodes[t];
      uint32_t found = kNone;
      if (!s.dense) {
        const uint64_t k = key(c, node);
        found = by_key.Find(k, [&](uint32_t r) { return keys[r] == k; });
      } else if (node >= 0 && size_t(node) <= size_t(s.most)) {
        found = table[s.base + size_t(node)];
      }
      if (found == kNone || nets[found].name.empty()) return false;
      terminal_nets[t] = found;
    }
  }
  return true;
}

std::string_view CNetlistModel::TerminalName(const DeviceRecord& device, size_t t) const {
  const uint32_t net = device.TerminalNets()[t];
  return net == DeviceRecord::kNoNet ? std::string_view() : (*nets_)[net].name.View();
}

bool CNetlistModel::BuildLookupMaps() {
  device_outlines_.Reset(devices_->size());
  nets_by_name_.Reset(nets_->size());
  // The last record of a name is the one found.
  for (size_t i = 0; i < devices_->size(); ++i) {
    const DeviceRecord& d = (*devices_)[i];
    if (d.outline.polygons.empty()) return false;
    device_outlines_.Slot(CRecordIndex::Hash(d.name), [&](uint32_t r) { return (*devices_)[r].name == d.name; }) =
        uint32_t(i);
  }
  for (size_t i = 0; i < nets_->size(); ++i) {
    const std::string_view name = (*nets_)[i].name;
    nets_by_name_.Slot(CRecordIndex::Hash(name), [&](uint32_t r) { return (*nets_)[r].name == name; }) = uint32_t(i);
  }
  return true;
}

bool CNetlistModel::Load(const std::string& cell_folder, ShapeFileReader* reader) {
  Reset();
  nets_ = reader->ReadPooledNets(cell_folder);
  if (nets_) devices_ = reader->ReadDevices(cell_folder);
  loaded_ = nets_ && devices_ && ReadExtractFile(cell_folder, devices_.get()) && BuildTerminalNames() &&
            BuildLookupMaps();
  if (!loaded_) Reset();
  return loaded_;
}

bool CNetlistModel::MatchText(std::string_view text, std::string_view pattern,
                              const NetlistViewerOptions& options) {
  if (options.regular) return platform::MatchWildcardText(pattern, text, false);
  if (options.match_whole) return platform::EqualsNoCase(text, pattern);
  return platform::ToUpperAscii(text).find(platform::ToUpperAscii(pattern)) != std::string::npos;
}

int CNetlistModel::Find(const std::string& text, const NetlistViewerOptions& options, const std::string& cell_folder,
                        ShapeFileReader* reader) {
  if (text.empty() && !options.display_all) return -1;
  if (!loaded_ && !Load(cell_folder, reader)) return 0;
  int found = 0;
  for (DeviceRecord& d : *devices_) {
    if (options.display_all) {
      d.found = 1;
      ++found;
      continue;
    }
    if (options.find_in_results && !d.found) continue;
    bool match = false;
    switch (options.select_mode) {
      case 1:
        for (size_t t = 0; t < size_t(d.TerminalCount()) && !match; ++t)
          match = MatchText(TerminalName(d, t), text, options);
        break;
      case 2: match = MatchText(d.model, text, options); break;
      case 3: match = MatchText(d.value, text, options); break;
      case 4: match = MatchText(d.w, text, options); break;
      case 5: match = MatchText(d.l, text, options); break;
      case 6: match = MatchText(d.area, text, options); break;
      case 7: match = MatchText(d.perimeter, text, options); break;
      default: match = MatchText(d.name, text, options); break;
    }
    d.found = match ? 1 : 0;
    found += match;
  }
  return found;
}

std::vector<size_t> CNetlistModel::FoundDevices() const {
  std::vector<size_t> rows;
  if (devices_)
    for (size_t i = 0; i < devices_->size(); ++i)
      if ((*devices_)[i].found) rows.push_back(i);
  return rows;
}

std::vector<std::string> CNetlistModel::RowTexts(size_t device) const {
  const DeviceRecord& d = (*devices_)[device];
  std::vector<std::string> row = {std::string(d.name)};
  for (size_t t = 0; t < 4; ++t) row.emplace_back(t < size_t(d.TerminalCount()) ? TerminalName(d, t) : std::string_view());
  for (std::string_view s : {d.model, d.value, d.w, d.l, d.area, d.perimeter}) row.emplace_back(s);
  return row;
}

const NetRecord* CNetlistModel::Lookup(int column, const std::string& text) const {
  if (text.empty() || column < 0 || column > 4) return nullptr;
  const uint64_t hash = CRecordIndex::Hash(text);
  if (column == 0) {
    const uint32_t d = device_outlines_.Find(hash, [&](uint32_t r) { return (*devices_)[r].name == text; });
    if (d == CRecordIndex::kNone) return nullptr;
    const auto [at, made] = outline_records_.try_emplace(d);
    if (made) Fill((*devices_)[d].outline, &at->second);
    return &at->second;
  }
  const uint32_t n = nets_by_name_.Find(hash, [&](uint32_t r) { return (*nets_)[r].name == text; });
  if (n == CRecordIndex::kNone) return nullptr;
  const auto [at, made] = net_records_.try_emplace(n);
  if (made) {
    const PooledNet& net = (*nets_)[n];
    at->second.name = std::string(net.name.View());
    at->second.number = net.number;
    Fill(net.outline, &at->second);
  }
  return &at->second;
}
