#pragma once
// What the view's dialogs and checkers add to the picture. Into the back buffer: the loaded verification
// errors and the real-time check errors after the cell, and the result highlights of the Find and net
// dialogs with every cell drawing. Onto the window after every paint: the point markers of the measure
// and edit-vertex dialogs and the cross-section cut line. The dialogs and checkers implement the source;
// each answer stays empty while its dialog or checker is not there.

#include <memory>
#include <vector>

#include "editor/database/transform.h"
#include "geometry/geo_types.h"

class CCell;
class CLayoutPainter;

// A point as the dialogs show it, in micrometres.
struct MarkerPoint {
  double x_um = 0;
  double y_um = 0;
};

// The cross-section dialog's cut.
struct CrossSectionCut {
  // A horizontal cut lies at a height y, a vertical one at an x.
  bool horizontal = true;
  // While the dialog is hidden (the user picks a point) the line stays where it was last drawn.
  bool dialog_visible = true;
  double position_um = 0;
};

class CViewMarkSource {
 public:
  virtual ~CViewMarkSource() = default;

  // --- the back buffer; each stops at an abort ---
  virtual void DrawVerificationErrors(CLayoutPainter& /*painter*/, const Rect& /*world_clip*/) {}
  virtual void DrawRealTimeDrcErrors(CLayoutPainter& /*painter*/, const Rect& /*world_clip*/) {}
  // The current results of the Find, Net Navigator, Mark Net and Netlist Viewer dialogs, in that order,
  // for `cell` drawn through `placement`; each draws only for the document's edit cell while its dialog is
  // open with a result.
  virtual void DrawResultHighlights(CLayoutPainter& /*painter*/, CCell* /*cell*/, const Rect& /*world_clip*/,
                                    const CTransform& /*placement*/) {}

  // --- the window ---
  // The two points of the Measure Point (0) or Measure Objects (1) dialog; false when the dialog is not
  // open or either point field is empty.
  virtual bool MeasurePoints(int /*dialog*/, MarkerPoint* /*first*/, MarkerPoint* /*second*/) const {
    return false;
  }
  // The selected vertices of the Edit Vertices dialog in selection order; false when the dialog is not
  // open or holds no object.
  virtual bool EditVertexPoints(std::vector<MarkerPoint>* /*points*/) const { return false; }
  // False when no cross-section dialog exists.
  virtual bool CutLine(CrossSectionCut* /*cut*/) const { return false; }

  // Before the edit cell changes: the dialogs drop their transient marks. True when a window mark went.
  virtual bool ClearDialogMarks() { return false; }
};

// Several sources as one: each hook goes to every source in order; the bool answers are or-ed, and a
// window mark asked for once is taken from the first source that has it.
class CViewMarkChain : public CViewMarkSource {
 public:
  explicit CViewMarkChain(std::vector<std::unique_ptr<CViewMarkSource>> sources) : sources_(std::move(sources)) {}
  void DrawVerificationErrors(CLayoutPainter& painter, const Rect& world_clip) override {
    for (auto& s : sources_) s->DrawVerificationErrors(painter, world_clip);
  }
  void DrawRealTimeDrcErrors(CLayoutPainter& painter, const Rect& world_clip) override {
    for (auto& s : sources_) s->DrawRealTimeDrcErrors(painter, world_clip);
  }
  void DrawResultHighlights(CLayoutPainter& painter, CCell* cell, const Rect& world_clip,
                            const CTransform& placement) override {
    for (auto& s : sources_) s->DrawResultHighlights(painter, cell, world_clip, placement);
  }
  bool MeasurePoints(int dialog, MarkerPoint* first, MarkerPoint* second) const override {
    for (auto& s : sources_)
      if (s->MeasurePoints(dialog, first, second)) return true;
    return false;
  }
  bool EditVertexPoints(std::vector<MarkerPoint>* points) const override {
    for (auto& s : sources_)
      if (s->EditVertexPoints(points)) return true;
    return false;
  }
  bool CutLine(CrossSectionCut* cut) const override {
    for (auto& s : sources_)
      if (s->CutLine(cut)) return true;
    return false;
  }
  bool ClearDialogMarks() override {
    bool any = false;
    for (auto& s : sources_) any = s->ClearDialogMarks() || any;
    return any;
  }
  const std::vector<std::unique_ptr<CViewMarkSource>>& Sources() const { return sources_; }

 private:
  std::vector<std::unique_ptr<CViewMarkSource>> sources_;
};
