// One cell of 250,000, 500,000 and 1,000,000 boxes on 4 layers: selects all by rectangle, deselects all by
// rectangle into a collect list, selects all again, then deletes the selection as the delete command
// does (takes the list, detaches each object into one undo step, action 1 per object). Prints each time
// and the ratio of the 1e6 time to the 5e5 time (linear steps give about 2, a quadratic one 4).

#include <chrono>
#include <cstdio>
#include <vector>

#include "editor/database/box.h"
#include "editor/database/cell.h"
#include "editor/database/db_frame_seams.h"
#include "editor/database/db_services.h"
#include "editor/database/project.h"

namespace {

double Seconds(std::chrono::steady_clock::time_point since) {
  return std::chrono::duration<double>(std::chrono::steady_clock::now() - since).count();
}

// Visibility and selectability are answered with true throughout, so no box is filtered out and
// the counts checked in Run can equal n.
struct AllOn : CDbSettings {
  bool IsDatatypeVisible(int) const override { return true; }
  bool IsDatatypeSelectable(int) const override { return true; }
  bool IsKindVisible(int) const override { return true; }
  bool IsKindSelectable(int) const override { return true; }
  bool IncludeAll() const override { return true; }
  bool HideSlim() const override { return false; }
  int SlimSize() const override { return 2; }
  bool DisableRemoveRedundantPointsCheck() const override { return false; }
};

// Stands in for the editor's window: there is no active view, and text measuring reports failure.
// The settings live inside it, so the returned pointer is good as long as the frame is.
struct Frame : CDbFrame {
  AllOn settings;
  const CDbView* ActiveView() const override { return nullptr; }
  const CDbSettings* Settings() const override { return &settings; }
  bool MeasureStrokeText(std::string_view, double*, double*) const override { return false; }
};

struct Layers : CDbLayerPane {
  bool IsLayerVisible(int) const override { return true; }
  bool IsLayerSelectable(int) const override { return true; }
};

struct Times {
  double select = 0, deselect = 0, reselect = 0, remove = 0;
};

// Each call works on a fresh cell, so the sizes do not influence one another. Filling the cell is
// not timed.
Times Run(int n) {
  CCell cell;
  cell.SetName("bench");
  // Finds the smallest square grid that holds n boxes: 500 for 250,000 and 708 for 500,000, as 707
  // * 707 is only 499,849.
  int side = 1;
  while (side * side < n) ++side;
  for (int i = 0; i < n; ++i) {
    // Boxes of 10 units stand 20 apart, so neighbours never touch or overlap.
    const int32_t x = (i % side) * 20, y = (i / side) * 20;
    auto* b = new CBox(Rect{x, y, x + 10, y + 10});
    b->SetKind(kKindBox);
    b->SetLayer(uint8_t(i % 4));
    cell.AddObject(b, 1);
  }
  // Reaches beyond the grid on each side: with side 1000 the last box ends at 19,990 and the
  // rectangle at 20,010.
  const Rect all{-10, -10, side * 20 + 10, side * 20 + 10};
  Times t;
  auto start = std::chrono::steady_clock::now();
  cell.SelectInRect(all, 1, nullptr);
  t.select = Seconds(start);
  CObjArray collect;
  start = std::chrono::steady_clock::now();
  cell.SelectInRect(all, 0, &collect);
  t.deselect = Seconds(start);
  start = std::chrono::steady_clock::now();
  cell.SelectInRect(all, 1, nullptr);
  t.reselect = Seconds(start);
  // Checked between the timed phases, so a selection that missed boxes is reported and does not
  // pass as a fast one.
  if (cell.Selection().GetSize() != n || collect.GetSize() != n) std::fprintf(stderr, "selection_bench: wrong count\n");
  start = std::chrono::steady_clock::now();
  CObjArray list;
  // The loop walks a copy because detaching is expected to empty the selection itself. The copying
  // counts towards the delete time.
  cell.Selection().CopyTo(&list);
  cell.UndoBeginStep(1, list.GetSize());
  for (CObj* o : list) {
    // The id is read while the object is still in the cell; the undo record then takes both the id
    // and the detached object.
    const int32_t id = o->GetId();
    CObj* gone = cell.DetachObject(id);
    cell.UndoRecord(1, id, gone, 0, 0);
  }
  t.remove = Seconds(start);
  if (cell.Selection().GetSize() != 0 || cell.CountObjects() != 0) std::fprintf(stderr, "selection_bench: not deleted\n");
  return t;
}

}  // namespace

int main() {
  Frame frame;
  Layers layers;
  // Both are registered before the first cell is built, and unregistered at the end while the two
  // locals still exist.
  SetDbFrame(&frame);
  SetDbLayerPane(&layers);
  std::vector<Times> times;
  for (int n : {250000, 500000, 1000000}) {
    Times t = Run(n);
    std::printf("%7d boxes: select %.3f s, deselect into a list %.3f s, select again %.3f s, delete %.3f s\n", n,
                t.select, t.deselect, t.reselect, t.remove);
    times.push_back(t);
  }
  // These indexes follow the order of the sizes in the loop above: 1 is 500,000 and 2 is
  // 1,000,000.
  const Times& a = times[1];
  const Times& b = times[2];
  std::printf("ratio 1e6 / 5e5: select %.2f, deselect %.2f, select again %.2f, delete %.2f\n", b.select / a.select,
              b.deselect / a.deselect, b.reselect / a.reselect, b.remove / a.remove);
  SetDbLayerPane(nullptr);
  SetDbFrame(nullptr);
  return 0;
}
