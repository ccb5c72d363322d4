#pragma once
// The measuring rulers of one view: polylines in the view's coordinates, drawn over the window after
// every paint, and kept in the edit cell's folder as "ruler.1", one "Ruler x,y x,y ..." line per ruler
// in the edit cell's own micrometres, so that they come back when the cell is opened again. A ruler's
// position in the list is its number, drawn beside it.

#include <string>
#include <vector>

#include "editor/frame/view/ruler_drawing.h"
#include "geometry/geo_types.h"

namespace platform {
class Painter;
struct PixRect;
}
class CCellView;

struct CRuler {
  std::vector<Point> points;  // view coordinates, two or more
  Rect point_box{0, 0, 0, 0};
  RulerBox screen_box;  // what its last drawing touched
};

class CRulerList {
 public:
  static constexpr const char* kFileName = "ruler.1";

  explicit CRulerList(CCellView* view) : view_(view) {}

  // Fewer than two points add nothing; otherwise the ruler is drawn at once and the file rewritten.
  void Add(const std::vector<Point>& points);
  int GetCount() const { return int(rulers_.size()); }
  const std::vector<CRuler>& Rulers() const { return rulers_; }
  void RemoveAll();
  void RemoveLast();
  // The file is rewritten even when no ruler has the number.
  void RemoveAt(int number);
  // Subtracts the displacement from every point (the origin moved); no repaint.
  void Offset(int32_t dx, int32_t dy);

  // Every ruler whose points meet the window, after a paint (the view's display flags apply).
  void Draw(platform::Painter& painter);
  // The rulers whose last drawing met the rectangle (client pixels), clipped to it.
  void DrawInRect(platform::Painter& painter, const platform::PixRect& rect);

  // "ruler.1" in the edit cell's folder; empty without a cell in a project.
  std::string GetFilePath() const;
  // Rewrites the file from the list (removes it when the list is empty); nothing while loading.
  void Save();
  // Reads the rulers of the file. Only "Ruler" lines are taken: the file is outside input, and running
  // its lines as commands would let it do anything a command can.
  void Load();

 private:
  void DrawRuler(platform::Painter& painter, CRuler& ruler, const Rect* world, int number);
  void Repaint();

  CCellView* view_;
  std::vector<CRuler> rulers_;
  bool loading_ = false;
};
