#pragma once
// Turns a text into layout geometry with the stroke font: one path per stroke, on a layer, datatype and
// group, placed by a transform. The paths take width, type and extensions from the layer's LayerDef;
// without one there are no strokes. Font units are scaled so that one line pitch is 1000 database units
// before the placement.

#include <memory>
#include <string_view>
#include <vector>

#include "editor/database/path.h"
#include "editor/database/transform.h"
#include "editor/technology/layer_def.h"
#include "editor/technology/vector_font.h"

class CStrokeText {
 public:
  // `font` and `layer_def` are borrowed and may be null.
  CStrokeText(int layer, int datatype, int group, const CVectorFont* font, const LayerDef* layer_def);
  ~CStrokeText() = default;
  CStrokeText(const CStrokeText&) = delete;
  CStrokeText& operator=(const CStrokeText&) = delete;

  // Appends the strokes of the whole text, justified (0 left, 1 centre, 2 right, plus 0 bottom, 4 middle,
  // 8 top, 12 the first line's bottom) about the placement's origin. Each stroke is rebuilt once when it
  // is complete; strokes that clean down to fewer than two centre points are dropped. Nothing without a
  // font. "\n" starts the next line, "\r" is skipped.
  void Render(int justification, const CTransform& placement, std::string_view text);
  // The strokes made so far, the newest first; the caller owns them and the list is emptied.
  std::vector<std::unique_ptr<CPath>> TakeStrokes();
  int GetStrokeCount() const { return static_cast<int>(strokes_.size()); }

  // The steps of Render, in font units.
  void Justify(int justification, std::string_view text);
  void DrawChar(char c);
  void NewLine();
  void AddPoint(bool pen_down, double x, double y);

 private:
  void FinishStroke();

  std::vector<std::unique_ptr<CPath>> strokes_;  // oldest first
  bool head_open_ = false;
  int layer_;
  int datatype_;
  int group_;
  int line_start_x_ = 0;
  int pen_x_ = 0;
  int pen_y_ = 0;
  const CVectorFont* font_;
  const LayerDef* layer_def_;
  const CTransform* placement_ = nullptr;
};
