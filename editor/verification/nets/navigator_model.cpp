/*
 * Turns the nets found by a name search into checkable rows, and checked rows back into marked
 * nets. Find fills nets_ and rows_ together; a row has no pointer to its net, only the node number
 * as text, so View parses that text and compares it with the records. SortBy can therefore reorder
 * rows_ while nets_ stays in file order. box_ is the union of the boxes of the nets View marked,
 * and is emptied whenever the marks are cleared or the nets replaced.
 */
#include "editor/verification/nets/navigator_model.h"

#include <algorithm>
#include <cstdlib>
#include <unordered_set>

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

// A key in the order of the number's decimal text: "-" before the digits, then digit by digit with a
// prefix first ("1" < "10" < "2"). The magnitude is padded to ten digits and the text's length breaks
// ties between a number and its multiples by ten.
uint64_t DecimalTextKey(int32_t number) {
  // Widened before the negation, since the lowest int32_t has no positive counterpart in 32 bits.
  uint64_t magnitude = number < 0 ? uint64_t(-int64_t(number)) : uint64_t(number);
  int digits = 1;
  for (uint64_t m = magnitude; m >= 10; m /= 10) ++digits;
  for (int d = digits; d < 10; ++d) magnitude *= 10;
  // Bit 40 puts negatives first. The padded magnitude stays below 2^34, so after the shift it
  // can't reach that bit, and a digit count of at most 10 fits the low four bits. 1 and 10 both
  // pad to 1000000000 and differ in the count, 1 or 2; 2 pads to 2000000000 and follows both.
  return (uint64_t(number >= 0) << 40) | (magnitude << 4) | uint64_t(digits);
}

}  // namespace

bool CNavigatorNameTest::MatchText(const std::string& name, const std::string& pattern) const {
  // The wildcard option wins over match_whole, which counts only when regular is off.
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
      // Trailing blanks are gone by now, so a file with CR LF line ends still matches the heading.
      heading = line == kMatchHeading;
      continue;
    }
    if (line.empty()) break;
    const size_t first_blank = line.find_first_of(" \t");
    if (first_blank == std::string::npos) continue;
    const std::string schematic = line.substr(0, first_blank);
    const std::string layout = line.substr(line.find_last_of(" \t") + 1);
    // When a layout name occurs twice, the later line wins.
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
  // The list keeps its rows in the order of the Net ID text, equal texts in file order: the order is
  // found over indices, and each row is made once in its place.
  std::vector<std::pair<uint64_t, uint32_t>> order(nets_->size());
  for (size_t i = 0; i < order.size(); ++i) order[i] = {DecimalTextKey((*nets_)[i].number), uint32_t(i)};
  // The index is the second part of the pair, so equal keys fall back to file order without a
  // stable sort.
  std::sort(order.begin(), order.end());
  rows_.clear();
  rows_.resize(order.size());
  for (size_t k = 0; k < order.size(); ++k) {
    NavigatorRow& row = rows_[k];
    const NetRecord& net = (*nets_)[order[k].second];
    row.id = std::to_string(net.number);
    row.name = ShortName(net.Name());
    if (!matches.empty()) {
      // Looked up by the shortened name: a net "A:3" takes the schematic name listed for "A".
      const auto it = matches.find(row.name);
      if (it != matches.end()) row.schematic = it->second;
    }
  }
  return true;
}

// Rows can share a number, and View selects nets by number, so differing checks on such rows would
// have no clear meaning.
void CNavigatorModel::SetChecked(size_t row, bool checked) {
  if (row >= rows_.size()) return;
  const std::string id = rows_[row].id;
  for (NavigatorRow& r : rows_)
    if (r.id == id) r.checked = checked;
}

void CNavigatorModel::CheckAll(bool checked) {
  for (NavigatorRow& r : rows_) r.checked = checked;
}

// One direction serves all columns and starts at 1, so the first click gives -1, descending, and
// the next click ascends even on another column.
void CNavigatorModel::SortBy(int column) {
  sort_direction_ = -sort_direction_;
  const bool descending = sort_direction_ < 0;
  const auto key_less = [column](const NavigatorRow& a, const NavigatorRow& b) {
    if (column == 0) return std::atoll(a.id.c_str()) < std::atoll(b.id.c_str());
    return column == 1 ? a.name < b.name : a.schematic < b.schematic;
  };
  // Over indices, then each row moved once: a row is some hundred bytes.
  std::vector<uint32_t> order(rows_.size());
  for (size_t i = 0; i < order.size(); ++i) order[i] = uint32_t(i);
  std::stable_sort(order.begin(), order.end(), [&](uint32_t a, uint32_t b) {
    // Descending swaps the arguments instead of reversing the result, so rows with equal keys keep
    // their present order in both directions.
    return descending ? key_less(rows_[b], rows_[a]) : key_less(rows_[a], rows_[b]);
  });
  platform::LargeVector<NavigatorRow> sorted(rows_.size());
  for (size_t k = 0; k < order.size(); ++k) sorted[k] = std::move(rows_[order[k]]);
  rows_ = std::move(sorted);
}

bool CNavigatorModel::AnyChecked() const {
  return std::any_of(rows_.begin(), rows_.end(), [](const NavigatorRow& r) { return r.checked; });
}

bool CNavigatorModel::View(Rect* box, Rect* previous) {
  if (!nets_ || !AnyChecked()) return false;
  // Comes after the test for checked rows, so a refused View keeps the old marks. It also empties
  // box_, from which the new union grows.
  const Rect was = ClearMarks();
  if (previous) *previous = was;
  // One pass over the nets for all checked rows: a View of every row of a million nets.
  std::unordered_set<int32_t> ids;
  for (const NavigatorRow& r : rows_)
    if (r.checked) ids.insert(int32_t(std::atoll(r.id.c_str())));
  for (NetRecord& n : *nets_)
    if (ids.count(n.number)) {
      n.view_mark = 1;
      GrowBox(box_, n.box.left, n.box.bottom);
      GrowBox(box_, n.box.right, n.box.top);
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
