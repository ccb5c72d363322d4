/*
 * Finds a document's window among the main frame's cell frames and tells whether a document is
 * still open.
 */
#include "editor/dialogs/document_dialog.h"

#include <algorithm>

#include "editor/document/cell_doc.h"
#include "editor/frame/app/cell_frame.h"
#include "editor/frame/app/cell_view_widget.h"
#include "editor/frame/app/main_frame.h"

QWidget* DocumentWindowWidget(const CCellDoc* doc) {
  CMainFrame* frame = GetMainFrame();
  if (!frame || !doc) return nullptr;
  for (CCellFrame* f : frame->CellFrames())
    if (f->Document() == doc) return f->ViewWidget();
  return nullptr;
}

// Compares addresses only and never follows `doc`, so it also answers for a pointer whose document
// has closed.
bool DocumentIsOpen(const CCellDoc* doc) {
  const auto& docs = CCellDoc::Documents();
  return doc && std::find(docs.begin(), docs.end(), doc) != docs.end();
}
