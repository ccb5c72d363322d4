/*
 * Implements the doubles' snapping, layer table and frame. The frame puts itself into three global
 * seams, owns the documents and views it opens, and closes them before it restores the previous
 * seams.
 */
#include "editor/document/testing/recording_doc_services.h"

#include <algorithm>
#include <cmath>

#include "editor/database/cell.h"

int32_t CRecordingDocView::Snap(int32_t v, int32_t step) {
  // As the view snaps: the nearest multiple, an exact half to the greater one.
  if (step <= 0) return v;
  // 64 bits keep the added half step from overflowing. Division truncates toward zero, so
  // negatives subtract the half, and an even step adds 1 to send an exact half up: -150 at step
  // 100 gives -199 / 100 = -1, thus -100.
  const int64_t a = v, s = step;
  int64_t q;
  if (a >= 0)
    q = (a + s / 2) / s;
  else if (s % 2)
    q = (a - s / 2) / s;
  else
    q = (a - s / 2 + 1) / s;
  return int32_t(q * s);
}

const LayerDef* CRecordingLayerPane::GetLayerDef(int index) const {
  auto it = defs_.find(index);
  return it == defs_.end() ? nullptr : &it->second;
}

void CRecordingLayerPane::SetDatatype(int layer, int datatype) { defs_[layer].datatype = uint8_t(datatype); }

CRecordingDocFrame::CRecordingDocFrame()
    : previous_frame_(SetDocFrame(this)), previous_events_(SetCellEvents(this)), previous_db_frame_(SetDbFrame(this)) {
  settings.db = &db_settings;
}

CRecordingDocFrame::~CRecordingDocFrame() {
  while (!open_.empty()) CloseCellWindow(open_.back());
  // Frames must end in reverse order of their creation, since each puts back the pointers it
  // found.
  SetDbFrame(previous_db_frame_);
  SetCellEvents(previous_events_);
  SetDocFrame(previous_frame_);
}

CCellDoc* CRecordingDocFrame::OpenCellWindow(CCell* cell) {
  auto* doc = new CCellDoc();
  auto* view = new CRecordingDocView();
  view->keep_records = keep_records;
  doc->AttachView(view);
  if (!cell || !doc->OpenCell(cell)) {
    delete doc;
    delete view;
    return nullptr;
  }
  cell->SetFlags(kCellOpen);
  open_.push_back(doc);
  views_[doc] = view;
  return doc;
}

void CRecordingDocFrame::CloseCellWindow(CCellDoc* doc) {
  auto it = std::find(open_.begin(), open_.end(), doc);
  if (it == open_.end()) return;
  open_.erase(it);
  doc->OnCloseDocument();
  delete views_[doc];
  views_.erase(doc);
  // Erased after OnCloseDocument, so a title set during the close does not stay behind under a
  // deleted document's key.
  titles.erase(doc);
  delete doc;
}

CRecordingDocView* CRecordingDocFrame::ViewOf(const CCellDoc* doc) const {
  auto it = views_.find(doc);
  return it == views_.end() ? nullptr : it->second;
}
