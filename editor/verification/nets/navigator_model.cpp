#include "editor/verification/nets/navigator_model.h"

#include <algorithm>
#include <cstdlib>

#include "editor/verification/nets/shape_file_reader.h"
#include "platform/base/files.h"
#include "platform/base/paths.h"
#include "platform/base/text.h"
#include "platform/base/wildcard.h"

namespace {

constexpr char kMatchFileName[] = "match.1";
constexpr char kMatchHeading[] = "SCHMATIC NODE NAME      LAYOUT NODE NAME";

bool IsBlank(char c) { return c == ' ' || c == '\t' || c == '\r' || c == '\n'; }

std::string ShortName(const std::string& name) { return name.substr(0, name.find(':')); }

bool LessNoCase(const std::string& a, const std::string& b) {
  return platform::ToLowerAscii(a) < platform::ToLowerAscii(b);
}

}  // namespace

bool CNavigatorNameTest::MatchText(const std::string& name, const std::string& pattern) const {
  if (options_.regular) return platform::MatchWildcardText(pattern, name, options_.match_case);
  if (options_.match_whole) return options_.match_case ? name == pattern : platform::EqualsNoCase(name, pattern);
  if (options_.match_case) return name.find(pattern) != std::string::npos;
  return platform::ToUpperAscii(name).find(platform::ToUpperAscii(pattern)) != std::string::npos;
}

std::map<std::string, std::string> ReadMatchFile(const std::string& path) {
  std::map<std::string, std::string> map;
  std::string text;
  if (path.empty() || !platform::ReadWholeFile(path, &text)) return map;
  bool heading = false;
  size_t at = 0;
  while (at < text.size()) {
    size_t end = text.find('\n', at);
    if (end == std::string::npos) end = text.size();
    std::string line = text.substr(at, end - at);
    at = end + 1;
    while (!line.empty() && IsBlank(line.back())) line.pop_back();
    if (!heading) {
      heading = line == kMatchHeading;
      continue;
    }
    if (line.empty()) break;
    const size_t first_blank = line.find_first_of(" \t");
    if (first_blank == std::string::npos) continue;
    const std::string schematic = line.substr(0, first_blank);
    const std::string layout = line.substr(line.find_last_of(" \t") + 1);
    map[layout] = schematic;
  }
  return map;
}

bool CNavigatorModel::Find(const std::string& cell_folder, const std::string& text, const NavigatorOptions& options,
                           ShapeFileReader* reader) {
  if (text.empty()) return false;
  const CNavigatorNameTest test(options);
  auto nets = reader->ReadNetShapesForNavigator(&test, cell_folder, text);
  if (!nets) return false;
  std::string found;
  std::map<std::string, std::string> matches;
  if (platform::FindEntryNoCase(cell_folder, kMatchFileName, &found) == platform::LookupResult::kFound)
    matches = ReadMatchFile(platform::JoinPath(cell_folder, found));
  nets_ = std::move(nets);
  box_ = kEmptyBox;
  rows_.clear();
  rows_.reserve(nets_->size());
  for (const NetRecord& n : *nets_) {
    NavigatorRow row;
    row.id = std::to_string(n.number);
    row.name = ShortName(n.Name());
    const auto it = matches.find(row.name);
    if (it != matches.end()) row.schematic = it->second;
    rows_.push_back(std::move(row));
  }
  // The list keeps its rows in the order of the Net ID text.
  std::stable_sort(rows_.begin(), rows_.end(),
                   [](const NavigatorRow& a, const NavigatorRow& b) { return LessNoCase(a.id, b.id); });
  return true;
}

void CNavigatorModel::SetChecked(size_t row, bool checked) {
  if (row >= rows_.size()) return;
  const std::string id = rows_[row].id;
  for (NavigatorRow& r : rows_)
    if (r.id == id) r.checked = checked;
}

void CNavigatorModel::CheckAll(bool checked) {
  for (NavigatorRow& r : rows_) r.checked = checked;
}

void CNavigatorModel::SortBy(int column) {
  sort_direction_ = -sort_direction_;
  const bool descending = sort_direction_ < 0;
  const auto key_less = [column](const NavigatorRow& a, const NavigatorRow& b) {
    if (column == 0) return std::atoll(a.id.c_str()) < std::atoll(b.id.c_str());
    return column == 1 ? a.name < b.name : a.schematic < b.schematic;
  };
  std::stable_sort(rows_.begin(), rows_.end(), [&](const NavigatorRow& a, const NavigatorRow& b) {
    return descending ? key_less(b, a) : key_less(a, b);
  });
}

bool CNavigatorModel::AnyChecked() const {
  return std::any_of(rows_.begin(), rows_.end(), [](const NavigatorRow& r) { return r.checked; });
}

bool CNavigatorModel::View(Rect* box, Rect* previous) {
  if (!nets_ || !AnyChecked()) return false;
  const Rect was = ClearMarks();
  if (previous) *previous = was;
  for (const NavigatorRow& r : rows_) {
    if (!r.checked) continue;
    const int32_t id = int32_t(std::atoll(r.id.c_str()));
    for (NetRecord& n : *nets_)
      if (n.number == id && !n.view_mark) {
        n.view_mark = 1;
        GrowBox(box_, n.box.left, n.box.bottom);
        GrowBox(box_, n.box.right, n.box.top);
      }
  }
  if (box) *box = box_;
  return true;
}

Rect CNavigatorModel::ClearMarks() {
  const Rect was = box_;
  if (nets_)
    for (NetRecord& n : *nets_) n.view_mark = 0;
  box_ = kEmptyBox;
  return was;
}

void CNavigatorModel::Reset() {
  nets_.reset();
  rows_.clear();
  box_ = kEmptyBox;
}
