/*
 * Helpers shared by the net dialogs: their profile, a check that a document is still open, and
 * centring a view on a box.
 */
#include "editor/verification/net_dialog_support.h"

#include <algorithm>

#include "editor/document/cell_doc.h"
#include "editor/frame/view/cell_view.h"
#include "platform/base/install.h"

platform::CProfile NetDialogProfile() {
  return platform::CProfile(platform::ProfileRoot::kCurrentUser, platform::kEditorProfileKey);
}

// Only compares the pointer, so a document already destroyed may be passed.
bool NetDialogDocumentAlive(const CCellDoc* doc) {
  const auto& docs = CCellDoc::Documents();
  return std::find(docs.begin(), docs.end(), doc) != docs.end();
}

void CentreViewOn(CCellView* view, const Rect& box) {
  if (!view || box.left > box.right) return;
  Rect area = view->VisibleWorldRect();
  // 64-bit sums keep two large int32 edges from overflowing. A box centre of 500 and an area
  // centre of 200 give dx = 300, added to both edges, so the width stays.
  const int64_t dx = (int64_t(box.left) + box.right) / 2 - (int64_t(area.left) + area.right) / 2;
  const int64_t dy = (int64_t(box.bottom) + box.top) / 2 - (int64_t(area.bottom) + area.top) / 2;
  area = {int32_t(area.left + dx), int32_t(area.bottom + dy), int32_t(area.right + dx), int32_t(area.top + dy)};
  view->SetViewArea(area);
  view->SetNeedsRedraw(true);
  view->Redraw(false);
}
