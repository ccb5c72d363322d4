#pragma once
// The path tool (mode 6): presses place the vertices of a centre line, each new leg shaped by the snap
// mode; presses with Ctrl bend the path through them as a smooth curve; every move previews the whole
// path the next press would give; Backspace takes presses back; a right release or a double click
// issues "Path" with the path settings in force, the layer and every vertex.

#include <memory>

#include "editor/tools/drawing_tool.h"
#include "editor/tools/path_entry.h"

class CPath;

class CPathTool : public CDrawingTool {
 public:
  explicit CPathTool(CCellView* view);
  ~CPathTool() override;

  void OnLButtonDown(int flags, int x, int y) override;
  void OnRButtonUp(int flags, int x, int y) override;
  void OnMouseMove(int flags, int x, int y) override;
  void OnLButtonDblClk(int flags, int x, int y) override;
  void OnKeyDown(int key, int repeat, int flags) override;
  void EraseFeedback() override;
  void DrawFeedback() override;
  int RefreshLayer() override;
  void Retire() override;

  const CPathEntry& Entry() const { return entry_; }
  const CPath* Preview() const { return preview_.get(); }

 private:
  // Width, type and extensions: the layer's defaults, then the path settings in force.
  void TakePathParameters();
  PointPair ConstrainNext(const Point& p) const;
  // A new preview for the pending vertices, or null.
  std::unique_ptr<CPath> BuildPreviewPath(const PointPair& pending);
  void DrawPreviewPath(const CPath& path);
  // The preview for the cursor point `p`: the old one erased, the new one drawn and kept.
  void ReplacePreview(const Point& p);
  void End(bool right_release, int flags, int x, int y);
  void ResetGesture();

  CPathEntry entry_;
  int path_type_ = 0;
  int32_t begin_extension_ = 0;
  int32_t end_extension_ = 0;
  std::unique_ptr<CPath> preview_;
};
