#pragma once
// CWindowStretchTool: the tool of "WindowStretch" and "WindowVerticesStretch" (variant 1) given without
// points. The window's records (editor/document/window_stretch_records.h) are made at the displacement
// press; each move rewrites the working copies' moving points from their old positions and draws them.
// The release runs "WindowStretch" (or "WindowVerticesStretch") with the window's corners, the start and
// the end point; a line the document refuses keeps the window for another displacement (Refused).

#include <vector>

#include "editor/document/window_stretch_records.h"
#include "editor/tools/window_drag_tool.h"

class CWindowStretchTool : public CWindowDragTool {
 public:
  explicit CWindowStretchTool(CCellView* view);
  ~CWindowStretchTool() override;

  void TakeInstall(CToolInstall& record) override;
  int GetVariant() const { return variant_; }
  void SetVariant(int variant) { variant_ = variant == 1 ? 1 : 0; }
  const std::vector<CStretchRecord>& Records() const { return records_; }

 protected:
  bool Collect(const std::vector<CObj*>& selection) override;
  void HeldList(std::vector<const CObj*>* out) const override;
  void DrawDisplaced(const Point& d) override;
  Rect DisplacedExtent(const Point& d) const override;
  void DropRecords() override { records_.clear(); }
  std::string Word() const override { return variant_ ? "WindowVerticesStretch" : "WindowStretch"; }
  bool KeepsWindowOnFailure() const override { return true; }

 private:
  int variant_ = 0;
  std::vector<CStretchRecord> records_;
};
