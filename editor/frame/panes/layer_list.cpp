/*
 * Keeps two sequences over the same unowned records, one in the order of adding and one by
 * priority, plus lookup tables by layer index. A switch decides which sequence row numbers refer
 * to, so a row number is only meaningful until the order changes. Filling starts with Clear, then
 * adds records, then sets the priority order.
 */
#include "editor/frame/panes/layer_list.h"

#include <algorithm>

#include "platform/base/text.h"

CLayerList::CLayerList() { priority_index_.fill(-1); }

void CLayerList::Clear() {
  rows_.clear();
  priority_rows_.clear();
  by_index_.fill(nullptr);
  priority_index_.fill(-1);
  priority_order_ = false;
  current_ = -1;
}

void CLayerList::AddLayer(LayDrawInfo* r) {
  if (!r || rows_.size() >= 256) return;
  if (r->layer_index >= 0 && r->layer_index < 256) by_index_[size_t(r->layer_index)] = r;
  rows_.push_back(r);
  priority_rows_.push_back(r);
  priority_index_[priority_rows_.size() - 1] = r->layer_index;
}

// Layers 0, 1 and 2 with priorities 3, 7 and 7 give the table 1, 2, 0, followed by -1.
void CLayerList::SortByPriority() {
  std::stable_sort(priority_rows_.begin(), priority_rows_.end(),
                   [](const LayDrawInfo* a, const LayDrawInfo* b) { return a->priority > b->priority; });
  priority_index_.fill(-1);
  for (size_t i = 0; i < priority_rows_.size(); ++i) priority_index_[i] = priority_rows_[i]->layer_index;
}

// Row checks its argument against rows_ even when it reads priority_rows_, so the indexes must
// cover every row once before the priority order is shown.
void CLayerList::SetPriorityOrder(const std::vector<int>& indexes) {
  priority_rows_.clear();
  priority_index_.fill(-1);
  for (int i : indexes)
    if (i >= 0 && i < 256 && by_index_[size_t(i)] && priority_rows_.size() < 256) {
      priority_index_[priority_rows_.size()] = i;
      priority_rows_.push_back(by_index_[size_t(i)]);
    }
}

LayDrawInfo* CLayerList::Row(int row) const {
  if (row < 0 || row >= RowCount()) return nullptr;
  LayDrawInfo* r = priority_order_ ? priority_rows_[size_t(row)] : rows_[size_t(row)];
  // The mode is stamped on the shared record at hand-out, so SetHatchMode need not walk the rows.
  r->hatch_mode = hatch_mode_ ? 1 : 0;
  return r;
}

LayDrawInfo* CLayerList::ByIndex(int index) const {
  if (index < 0 || index > 255 || rows_.empty()) return nullptr;
  LayDrawInfo* r = by_index_[size_t(index)];
  if (r) r->hatch_mode = hatch_mode_ ? 1 : 0;
  return r;
}

int CLayerList::FindRow(const std::string& name) const {
  const std::string want = platform::ToLowerAscii(name);
  for (int i = 0; i < RowCount(); ++i)
    if (platform::ToLowerAscii(Row(i)->name) == want) return i;
  return -1;
}

bool CLayerList::SelectRow(int row) {
  if (row < 0 || row >= RowCount() || row == current_) return false;
  current_ = row;
  return true;
}

void CLayerList::SetFlag(int row, int flag, bool value) {
  auto set = [&](LayDrawInfo* r) {
    int* f = flag == 0 ? &r->visible : flag == 1 ? &r->selectable : &r->filled;
    *f = value ? 1 : 0;
  };
  if (row < 0) {
    for (LayDrawInfo* r : rows_) set(r);
  } else if (LayDrawInfo* r = Row(row)) {
    set(r);
  }
}
