#pragma once
// The order of the layer list the layer pane shows: the rows of the technology's display records (kept by
// the technology holder) in technology order or by priority, the priority table the drawing walks, the
// current row, and the hatch mode every record handed out carries. Qt-free.

#include <array>
#include <string>
#include <vector>

#include "editor/technology/layer_def.h"

class CLayerList {
 public:
  CLayerList();

  // Empties both orders; the list shows technology order and no row is current.
  void Clear();
  // Appends a record (not owned) as the last row and the last entry of the priority table.
  void AddLayer(LayDrawInfo* record);
  // Orders the priority table by the records' priorities, highest first (equal ones keep their order).
  void SortByPriority();
  // The priority table in the given order of layer indexes (indexes without a row are skipped).
  void SetPriorityOrder(const std::vector<int>& indexes);
  int RowCount() const { return int(rows_.size()); }
  // The record of row `row` in the shown order, or null.
  LayDrawInfo* Row(int row) const;
  // The record of technology layer `index`, or null.
  LayDrawInfo* ByIndex(int index) const;
  // The row of the layer named `name` (case-insensitive), -1 when none.
  int FindRow(const std::string& name) const;
  // 256 layer indexes, highest priority first, -1 after the last.
  const int* PriorityTable() const { return priority_index_.data(); }

  void ShowPriorityOrder(bool on) { priority_order_ = on; }
  bool ShowsPriorityOrder() const { return priority_order_; }

  int CurrentRow() const { return current_; }
  // No row current (the order changed under it).
  void Deselect() { current_ = -1; }
  // False (and nothing changed) for a row outside the list or the row already current.
  bool SelectRow(int row);
  // Flag 0 visible, 1 selectable, 2 filled, on one row or (row -1) every row.
  void SetFlag(int row, int flag, bool value);

  void SetHatchMode(bool on) { hatch_mode_ = on; }
  bool HatchMode() const { return hatch_mode_; }

 private:
  std::vector<LayDrawInfo*> rows_;
  std::vector<LayDrawInfo*> priority_rows_;
  std::array<LayDrawInfo*, 256> by_index_{};
  std::array<int, 256> priority_index_{};
  bool priority_order_ = false;
  int current_ = -1;
  bool hatch_mode_ = false;
};
