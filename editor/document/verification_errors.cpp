/*
 * Builds, searches and steps through a list of verification errors whose points, shapes and texts
 * lie in shared pools. Append opens a record, and AddShape and SetMessage then fill that last
 * record and grow its box. Append, RemoveLast and MergeLastIntoPrevious mark the grid stale, and
 * the next Query rebuilds it before looking up an area. AddShape and SetMessage leave that mark
 * alone, so a record has to be complete before the first Query after its Append. The error
 * filter's file and the default label size are handled here too.
 */
#include "editor/document/verification_errors.h"

#include <algorithm>
#include <cmath>

#include "editor/database/label.h"
#include "editor/database/project.h"
#include "editor/database/transform.h"
#include "platform/base/files.h"
#include "platform/base/install.h"
#include "platform/base/profile.h"

std::string ErrorFilterFilePath(const CProject* project) {
  if (!project || project->GetFolder().empty()) return std::string();
  return project->GetFolder() + "/" + kErrorFilterFileName;
}

// No project, no folder or no file counts as success; false comes just from a removal that failed.
bool DeleteErrorFilterFile(const CProject* project) {
  const std::string path = ErrorFilterFilePath(project);
  if (path.empty() || !platform::FileExists(path)) return true;
  return platform::RemoveFile(path);
}

double ErrorLabelMagnification() {
  const platform::CProfile profile(platform::ProfileRoot::kCurrentUser, platform::kEditorProfileKey);
  // The stored setting is in thousandths: the default 500 gives 0.5.
  return double(profile.GetInt("Error", "ErrorFontSize", 500)) * 0.001;
}

namespace {

void Join(Rect& into, const Rect& r) {
  // A box with left greater than right is empty and must not pull the result towards its inverted
  // corners.
  if (r.left > r.right) return;
  into.left = std::min(into.left, r.left);
  into.bottom = std::min(into.bottom, r.bottom);
  into.right = std::max(into.right, r.right);
  into.top = std::max(into.top, r.top);
}

// Edges that merely touch count as meeting: a box ending at x = 10 meets one starting at x = 10.
bool Meets(const Rect& a, const Rect& b) {
  return a.left <= b.right && a.right >= b.left && a.top >= b.bottom && a.bottom <= b.top;
}

}  // namespace

// The reference is good until the record array next grows. The record's shapes start at the
// current end of the pool, so they have to be added before another Append.
ErrorRecord& CErrorList::Append(int32_t number) {
  ErrorRecord& r = records_.emplace_back();
  r.number = number;
  r.first_shape = uint32_t(shapes_.size());
  index_built_ = false;
  only_shown_ = kNoneKnown;  // the new record is shown
  return r;
}

// Needs a record from Append. Shapes refer to points by index, not by pointer, because the pool
// may move as it grows.
void CErrorList::AddShape(const int32_t* xy, uint32_t n, bool closed) {
  ErrorRecord& r = records_.back();
  ErrorShape& s = shapes_.emplace_back();
  s.first = uint32_t(points_.size());
  s.count = n;
  s.closed = closed;
  for (uint32_t i = 0; i < n; ++i) {
    points_.push_back({xy[2 * i], xy[2 * i + 1]});
    GrowBox(r.box, xy[2 * i], xy[2 * i + 1]);
  }
  ++r.shape_count;
}

int32_t CErrorList::InternText(std::string_view text) {
  if (auto it = text_ids_.find(text); it != text_ids_.end()) return it->second;
  const int32_t id = int32_t(texts_.size());
  texts_.emplace_back(text);
  // The key has to view the stored string, not the argument, whose characters may be gone after
  // the call.
  text_ids_.emplace(std::string_view(texts_.back()), id);
  return id;
}

int32_t CErrorList::FindText(std::string_view text) const {
  auto it = text_ids_.find(text);
  return it == text_ids_.end() ? -1 : it->second;
}

const std::string& CErrorList::MessageText(const ErrorRecord& r) const {
  // Static, so that the returned reference outlives the call.
  static const std::string empty;
  return r.has_message && r.message.text >= 0 ? texts_[size_t(r.message.text)] : empty;
}

// Measures a text once without scaling, caches that rectangle, and maps it by magnification and
// position on each call. A negative text index gives the empty box.
Rect CErrorList::LabelBox(int32_t text, int32_t x, int32_t y, double magnification) const {
  if (text < 0) return kEmptyBox;
  // The caches catch up with the texts here rather than in InternText; new entries start as not
  // yet measured.
  if (text_rects_.size() < texts_.size()) {
    text_rects_.resize(texts_.size());
    text_rect_known_.resize(texts_.size(), 0);
  }
  if (!text_rect_known_[size_t(text)]) {
    // The label as the view draws it: bottom left justified, no placement but the magnification.
    CText label;
    label.SetText(texts_[size_t(text)].c_str());
    text_rects_[size_t(text)] = label.TextRect();
    text_rect_known_[size_t(text)] = 1;
  }
  CTransform t;
  t.Set(0, magnification, 1, x, y);
  return t.MapRect(text_rects_[size_t(text)]);
}

void CErrorList::SetMessage(int32_t x, int32_t y, std::string_view text, double magnification) {
  ErrorRecord& r = records_.back();
  r.has_message = true;
  r.message.x = x;
  r.message.y = y;
  r.message.text = InternText(text);
  r.message.magnification = magnification;
  r.message.box = LabelBox(r.message.text, x, y, magnification);
  Join(r.box, r.message.box);
}

// Truncating the pools works because the last record's shapes and points are at their ends. Its
// message text stays interned, as other records may share it.
void CErrorList::RemoveLast() {
  if (records_.empty()) return;
  const ErrorRecord& r = records_.back();
  if (r.shape_count) {
    // The points go first, since their new end is read from the shape that the next line drops.
    points_.resize(shapes_[r.first_shape].first);
    shapes_.resize(r.first_shape);
  }
  records_.pop_back();
  index_built_ = false;
}

// The dropped record's message goes with it, so the earlier box grows by the shapes alone and not
// by the label box. If the earlier record has shapes 4 and 5 and the last has 6 to 8, the count
// goes from 2 to 5 and the range becomes 4 to 8.
void CErrorList::MergeLastIntoPrevious() {
  if (records_.size() < 2) return;
  ErrorRecord& last = records_.back();
  ErrorRecord& previous = records_[records_.size() - 2];
  // The last record's lists follow the previous one's in the pool, so the previous range just grows;
  // open lists stay before closed ones when drawn, each in file order.
  for (uint32_t i = 0; i < last.shape_count; ++i) Join(previous.box, ShapeBox(shapes_[last.first_shape + i]));
  previous.shape_count += last.shape_count;
  records_.pop_back();
  index_built_ = false;
}

void CErrorList::Reserve(size_t errors, size_t shapes, size_t points) {
  records_.reserve(errors);
  shapes_.reserve(shapes);
  points_.reserve(points);
}

Rect CErrorList::ShapeBox(const ErrorShape& s) const {
  Rect box = kEmptyBox;
  for (uint32_t i = 0; i < s.count; ++i) GrowBox(box, points_[s.first + i].x, points_[s.first + i].y);
  return box;
}

void CErrorList::RefreshBoxes(ErrorRecord& r) {
  r.message.box = LabelBox(r.message.text, r.message.x, r.message.y, r.message.magnification);
  // Starts from empty because Join can only grow a box, and a smaller label has to be able to
  // shrink it.
  r.box = kEmptyBox;
  for (const ErrorShape& s : Shapes(r)) Join(r.box, ShapeBox(s));
  Join(r.box, r.message.box);
}

size_t CErrorList::MemoryBytes() const {
  size_t bytes = records_.capacity() * sizeof(ErrorRecord) + shapes_.capacity() * sizeof(ErrorShape) +
                 points_.capacity() * sizeof(Point);
  for (const std::string& t : texts_) bytes += sizeof(std::string) + t.capacity();
  bytes += cell_start_.capacity() * 4 + cell_items_.capacity() * 4 + large_.capacity() * 4;
  return bytes;
}

// Sorts the records into grid cells by counting: one pass counts per cell, a running sum turns
// counts into start positions, and a second pass writes the indexes. Records with an empty box are
// left out, so Query does not return them.
void CErrorList::BuildIndex() const {
  index_built_ = true;
  cell_start_.clear();
  cell_items_.clear();
  large_.clear();
  grid_box_ = kEmptyBox;
  double mean_w = 0, mean_h = 0;
  size_t boxed = 0;
  for (const ErrorRecord& r : records_) {
    if (r.box.left > r.box.right) continue;
    Join(grid_box_, r.box);
    mean_w += double(r.box.right) - r.box.left;
    mean_h += double(r.box.top) - r.box.bottom;
    ++boxed;
  }
  // Zero columns tell Query that no record has a box.
  columns_ = rows_ = 0;
  if (!boxed) return;
  mean_w /= double(boxed);
  mean_h /= double(boxed);
  // About one record per cell, and cells at least twice the mean box so few records count as large.
  const double width = double(grid_box_.right) - grid_box_.left + 1;
  const double height = double(grid_box_.top) - grid_box_.bottom + 1;
  // With 100 boxes of mean width 10 over a width and height of 1000, the side is 100; that exceeds
  // 2 x 10 + 1, so cells are 100 wide and there are 1000 / 100 + 1 = 11 columns.
  const double side = std::sqrt(width * height / double(boxed));
  cell_w_ = std::max<int64_t>(1, int64_t(std::max(side, 2 * mean_w + 1)));
  cell_h_ = std::max<int64_t>(1, int64_t(std::max(side, 2 * mean_h + 1)));
  columns_ = int32_t(std::min<int64_t>(int64_t(width) / cell_w_ + 1, 4096));
  rows_ = int32_t(std::min<int64_t>(int64_t(height) / cell_h_ + 1, 4096));
  // Widens the cells when the cap of 4096 cut the count, so the grid still spans the whole box:
  // width 10000000 with 4096 columns needs cells of 2442.
  cell_w_ = std::max<int64_t>(cell_w_, int64_t(width) / columns_ + 1);
  cell_h_ = std::max<int64_t>(cell_h_, int64_t(height) / rows_ + 1);
  const size_t cells = size_t(columns_) * size_t(rows_);
  cell_start_.assign(cells + 1, 0);
  auto cell_of = [this](const Rect& b) {
    // Widened to 64 bits first, as the difference of two 32-bit coordinates can overflow.
    const int64_t c = (int64_t(b.left) - grid_box_.left) / cell_w_;
    const int64_t r = (int64_t(b.bottom) - grid_box_.bottom) / cell_h_;
    return size_t(r) * size_t(columns_) + size_t(c);
  };
  // A box larger than a cell could reach past the one extra cell that Query looks at, so it goes
  // to the separate list.
  auto is_large = [this](const Rect& b) {
    return int64_t(b.right) - b.left > cell_w_ || int64_t(b.top) - b.bottom > cell_h_;
  };
  for (uint32_t i = 0; i < records_.size(); ++i) {
    const Rect& b = records_[i].box;
    if (b.left > b.right) continue;
    if (is_large(b)) {
      large_.push_back(i);
      continue;
    }
    // Counted one slot ahead so that the running sum yields starts: counts 2, 0, 3 are stored as
    // 0, 2, 0, 3 and become 0, 2, 2, 5, which puts the third cell's items at 2 to 4.
    ++cell_start_[cell_of(b) + 1];
  }
  for (size_t c = 0; c < cells; ++c) cell_start_[c + 1] += cell_start_[c];
  cell_items_.resize(cell_start_[cells]);
  // Write positions are a copy, because the starts themselves must survive for Query.
  std::vector<uint32_t> fill(cell_start_.begin(), cell_start_.end() - 1);
  for (uint32_t i = 0; i < records_.size(); ++i) {
    const Rect& b = records_[i].box;
    if (b.left > b.right || is_large(b)) continue;
    cell_items_[fill[cell_of(b)]++] = i;
  }
}

void CErrorList::Query(const Rect& area, std::vector<uint32_t>* out) const {
  out->clear();
  if (!index_built_) BuildIndex();
  if (!columns_ || !Meets(area, grid_box_)) return;
  // An area covering the whole grid needs no box tests, and the plain walk is already in list
  // order.
  if (area.left <= grid_box_.left && area.bottom <= grid_box_.bottom && area.right >= grid_box_.right &&
      area.top >= grid_box_.top) {
    for (uint32_t i = 0; i < records_.size(); ++i)
      if (records_[i].box.left <= records_[i].box.right) out->push_back(i);
    return;
  }
  // A record in a cell reaches at most one cell to the right and up: start one cell further left and down.
  const auto clamp_c = [this](int64_t v) { return std::clamp<int64_t>(v, 0, columns_ - 1); };
  const auto clamp_r = [this](int64_t v) { return std::clamp<int64_t>(v, 0, rows_ - 1); };
  // With cells 100 wide from x = 0, an area starting at 250 begins at column 1, not 2, and so
  // finds a box from 190 to 270.
  const int64_t c0 = clamp_c((int64_t(area.left) - grid_box_.left) / cell_w_ - 1);
  const int64_t c1 = clamp_c((int64_t(area.right) - grid_box_.left) / cell_w_);
  const int64_t r0 = clamp_r((int64_t(area.bottom) - grid_box_.bottom) / cell_h_ - 1);
  const int64_t r1 = clamp_r((int64_t(area.top) - grid_box_.bottom) / cell_h_);
  for (int64_t r = r0; r <= r1; ++r)
    for (int64_t c = c0; c <= c1; ++c) {
      const size_t cell = size_t(r) * size_t(columns_) + size_t(c);
      for (uint32_t k = cell_start_[cell]; k < cell_start_[cell + 1]; ++k)
        if (Meets(records_[cell_items_[k]].box, area)) out->push_back(cell_items_[k]);
    }
  for (uint32_t i : large_)
    if (Meets(records_[i].box, area)) out->push_back(i);
  // Cells and the large list deliver indexes out of order. There are no duplicates to remove,
  // since a record is in one cell or in the large list.
  std::sort(out->begin(), out->end());
}

void CErrorList::ShowAll(int32_t shown) {
  for (ErrorRecord& r : records_) r.shown = shown;
  only_shown_ = kNoneKnown;
}

// An index past the end hides every record.
void CErrorList::ShowOnly(size_t index) {
  // kNoneKnown is the largest size_t, so it fails this test and leads to the full pass, as does an
  // index that no longer exists.
  if (only_shown_ < records_.size())
    records_[only_shown_].shown = 0;
  else
    for (ErrorRecord& r : records_) r.shown = 0;
  only_shown_ = kNoneKnown;
  if (index >= records_.size()) return;
  records_[index].shown = 1;
  only_shown_ = index;
}

// A current index out of range starts at the first error going forward and at the last going back.
// From a valid index, current itself is tried last, so a sole enabled error is found again.
int StepErrorIndex(const CErrorList& list, int current, int direction) {
  const int n = int(list.Size());
  if (n == 0) return -1;
  int i;
  if (direction > 0)
    i = (current >= 0 && current < n - 1) ? current + 1 : 0;
  else
    i = (current > 0 && current < n) ? current - 1 : n - 1;
  // One pass at most: with nothing enabled there is no error to stop at.
  for (int visited = 0; visited < n; ++visited) {
    if (list[size_t(i)].enabled) return i;
    i = direction > 0 ? (i + 1 == n ? 0 : i + 1) : (i == 0 ? n - 1 : i - 1);
  }
  return -1;
}
