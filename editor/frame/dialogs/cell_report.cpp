/*
 * Turns a cell into named rows of text for two dialogs. CellInfoRows needs only the cell's name
 * and file facts, while BuildCellStatus also walks the objects. That walk feeds each object to a
 * Tally, and the groups are then written from the finished tally, so extent and counts come from
 * the same pass. File facts and times are formatted by helpers that both reports share.
 */
#include "editor/frame/dialogs/cell_report.h"

#include <algorithm>
#include <array>
#include <ctime>
#include <map>
#include <unordered_set>

#include "editor/commands/command_host.h"
#include "editor/database/cell.h"
#include "editor/database/circle.h"
#include "editor/database/instance.h"
#include "editor/database/obj.h"
#include "geometry/geo_text.h"
#include "platform/base/file_times.h"
#include "platform/base/text.h"

namespace {

std::string Count(int64_t n) { return platform::StrFormat("%lld", static_cast<long long>(n)); }

// The objects a group of the dialog counts: every slot of the cell, or the selection.
template <typename Visit>
void ForEachCounted(const CCell& cell, int mode, Visit visit) {
  // The selection may hold null entries and the object array may have empty slots; both are
  // skipped, so visit gets a real object each time.
  if (mode == kStatusSelection) {
    for (CObj* o : cell.Selection())
      if (o) visit(*o);
    return;
  }
  const CObjArray& objects = cell.Objects();
  for (int i = 0; i < objects.GetSize(); ++i)
    if (CObj* o = objects.GetAt(i)) visit(*o);
}

// Gives the row name that AddCountGroups looks up, so the two lists of names must match exactly. A
// kind without a name here returns null and gets no row.
const char* KindRowName(const CObj& o) {
  switch (o.GetKind()) {
    case kKindBox: return "Box";
    case kKindBoundary: return "Polygon";
    case kKindPath: return "Path";
    case kKindInstance: return "Instance";
    case kKindText: return "Label";
    case kKindEllipse: return "Ellipse";
    case kKindCircle: {
      const auto& c = static_cast<const CCircle&>(o);
      // One circle class covers three rows: a full disc is tested first, then an arc, and what
      // remains counts as a donut.
      if (c.IsFullDisc()) return "Circle";
      return c.IsArc() ? "Arc" : "Donut";
    }
    default: return nullptr;
  }
}

struct Tally {
  int64_t objects = 0;
  // A set, so a group counts once however many members are met: group numbers 3, 3, 7 and 0 give
  // two groups.
  std::unordered_set<int32_t> groups;  // numbers above 0
  bool has_extent = false;
  // Held in 64 bits so that the difference of two far apart coordinates does not overflow.
  int64_t min_x = 0, max_x = 0, min_y = 0, max_y = 0;
  std::map<std::string, int64_t> kinds;
  std::map<std::string, int64_t> cells;  // placed cell names, exact spelling
  std::array<int64_t, 256> layers{};

  void Take(const CObj& o) {
    ++objects;
    if (o.GetGroup() > 0) groups.insert(o.GetGroup());
    const Rect& b = o.GetBox();
    // The first object sets the extent outright. Starting from the zeros would pull the origin in:
    // a lone box from 1000 to 3000 would measure 3000 wide instead of 2000.
    if (!has_extent) {
      min_x = b.left, max_x = b.right, min_y = b.bottom, max_y = b.top;
      has_extent = true;
    } else {
      min_x = std::min<int64_t>(min_x, b.left), max_x = std::max<int64_t>(max_x, b.right);
      min_y = std::min<int64_t>(min_y, b.bottom), max_y = std::max<int64_t>(max_y, b.top);
    }
    if (const char* kind = KindRowName(o)) ++kinds[kind];
    // An instance is counted under the cell it places and not under a layer, so the layer rows
    // need not add up to the total.
    if (o.GetKind() == kKindInstance)
      ++cells[static_cast<const CInstance&>(o).GetCellName()];
    else
      ++layers[o.GetLayer()];
  }
  // Coordinates are thousandths of a micron: a width of 2500 is passed on as 2.5. Without objects
  // both measures are 0.
  std::string Extent(bool width) const {
    const int64_t v = !has_extent ? 0 : width ? max_x - min_x : max_y - min_y;
    return FormatMicrons(double(v) * 0.001) + " um";
  }
};

void AddCountGroups(const Tally& t, const CCommandLayerPane* layers, std::vector<ReportGroup>* out) {
  ReportGroup by_kind{"Total Object Count by Type", {}};
  // The list fixes the order of the rows, which the map would otherwise sort by name. Kinds that
  // did not occur are left out.
  for (const char* kind : {"Box", "Polygon", "Path", "Instance", "Label", "Circle", "Arc", "Donut", "Ellipse"}) {
    const auto it = t.kinds.find(kind);
    if (it != t.kinds.end() && it->second > 0) by_kind.rows.push_back({kind, Count(it->second)});
  }
  out->push_back(std::move(by_kind));

  ReportGroup by_cell{"Total Object Count by Instance", {}};
  for (const auto& [name, n] : t.cells) by_cell.rows.push_back({name, Count(n)});
  // The map delivers names in exact byte order; the stable sort then ignores case but keeps that
  // order among names differing only in case, so "INV" stays ahead of "inv".
  std::stable_sort(by_cell.rows.begin(), by_cell.rows.end(), [](const ReportRow& a, const ReportRow& b) {
    return platform::CompareNoCase(a.name, b.name) < 0;
  });
  out->push_back(std::move(by_cell));

  if (!layers) return;
  ReportGroup by_layer{"Total Object Count by Layer", {}};
  // Bounded by both the pane's slots and the 256 counters, so neither is read past its end.
  const int slots = std::min(layers->LayerSlots(), 256);
  for (int i = 0; i < slots; ++i) {
    if (t.layers[size_t(i)] <= 0) continue;
    const std::string name = layers->LayerName(i);
    if (!name.empty()) by_layer.rows.push_back({name, Count(t.layers[size_t(i)])});
  }
  out->push_back(std::move(by_layer));
}

// The cell file's facts as the rows show them; a file that cannot be examined gives "0 bytes" and no
// dates.
struct FileFacts {
  std::string path, size, created, modified, accessed, accessed_date;
};

FileFacts FactsOf(const CCell& cell) {
  FileFacts f;
  f.path = cell.GetFilePath();
  platform::FileTimes times;
  // An empty path is not examined at all. The dates stay empty unless the call succeeds.
  const bool seen = !f.path.empty() && platform::GetFileTimes(f.path, &times);
  f.size = Count(times.size) + " bytes";
  if (seen) {
    f.created = FormatReportTime(times.birth_ns, false);
    f.modified = FormatReportTime(times.mtime_ns, false);
    f.accessed = FormatReportTime(times.atime_ns, false);
    f.accessed_date = FormatReportTime(times.atime_ns, true);
  }
  return f;
}

}  // namespace

std::string FormatReportTime(int64_t ns, bool date_only) {
  // Whole seconds only; the fraction is cut off.
  const time_t seconds = time_t(ns / 1000000000);
  struct tm t {};
  if (!localtime_r(&seconds, &t)) return std::string();
  // Written by hand: the AM/PM mark must not follow the user's locale.
  const std::string date = platform::StrFormat("%04d-%02d-%02d", t.tm_year + 1900, t.tm_mon + 1, t.tm_mday);
  if (date_only) return date;
  // Hours 0 and 12 both show as 12, told apart by the mark: 00:05:09 gives "AM  12:05:09" and
  // 13:05:09 gives "PM  01:05:09".
  const int hour12 = t.tm_hour % 12 == 0 ? 12 : t.tm_hour % 12;
  return platform::StrFormat("%s  %s  %02d:%02d:%02d", date.c_str(), t.tm_hour < 12 ? "AM" : "PM", hour12, t.tm_min,
                             t.tm_sec);
}

std::vector<ReportRow> CellInfoRows(const CCell& cell) {
  const FileFacts f = FactsOf(cell);
  return {{"Cell", cell.GetName()},     {"File Path", f.path},          {"File Size", f.size},
          {"File Created", f.created}, {"Last Modified", f.modified}, {"Last Accessed", f.accessed_date}};
}

int StatusModeOfWord(const std::string& word, int mode) {
  if (platform::EqualsNoCase(word, "CellStatus")) return kStatusCell;
  if (platform::EqualsNoCase(word, "SelectedOBJsStatus")) return kStatusSelection;
  return mode;
}

const char* StatusCaption(int mode) { return mode == kStatusSelection ? "Select Status" : "Status"; }

// The caller's list is emptied first, so a failed load leaves it empty and not with rows of an
// earlier call. Loading must come before the tally, which reads the cell's objects.
bool BuildCellStatus(CCell& cell, int mode, const CCommandLayerPane* layers, std::vector<ReportGroup>* groups) {
  groups->clear();
  if (cell.HasFlags(kCellSwapped) && !cell.Load()) return false;
  Tally t;
  ForEachCounted(cell, mode, [&t](const CObj& o) { t.Take(o); });
  // In this mode the tally saw only selected objects, so width, height and group count describe
  // the selection; a group counts as soon as one of its members is selected.
  if (mode == kStatusSelection) {
    groups->push_back({"Select Info",
                       {{"Cell Name", cell.GetName()},
                        {"Selected Object Count", Count(cell.Selection().GetSize())},
                        {"Selected Group Count", Count(int64_t(t.groups.size()))},
                        {"Width", t.Extent(true)},
                        {"Height", t.Extent(false)}}});
  } else {
    const FileFacts f = FactsOf(cell);
    groups->push_back({"Cell Info",
                       {{"Name", cell.GetName()},
                        {"File Path", f.path},
                        {"File Size", f.size},
                        {"Width", t.Extent(true)},
                        {"Height", t.Extent(false)},
                        {"Created", f.created},
                        {"Last Modified", f.modified},
                        {"Last Accessed", f.accessed}}});
    groups->push_back({"Object Count",
                       {{"Selected Object Count", Count(cell.Selection().GetSize())},
                        {"Group Count", Count(int64_t(t.groups.size()))},
                        {"Total Object Count", Count(t.objects)}}});
  }
  AddCountGroups(t, layers, groups);
  return true;
}
