#pragma once
// What the three net dialogs share: one dialog object per document, made on first use and dropped with
// its document (or all at once when the frame goes or the application ends), the editor's profile, and
// the view centred on a box at its scale.

#include <QCoreApplication>

#include <map>
#include <memory>

#include "geometry/geo_types.h"
#include "platform/base/profile.h"

class CCellDoc;
class CCellView;

platform::CProfile NetDialogProfile();
bool NetDialogDocumentAlive(const CCellDoc* doc);
// Moves the view so that the centre of its visible area becomes the box's centre, keeping the scale,
// and redraws the whole view.
void CentreViewOn(CCellView* view, const Rect& box);

template <typename Dialog>
class CPerDocumentDialogs {
 public:
  // The document's dialog, made by `make` on first use; the dialogs of closed documents go first.
  template <typename Make>
  Dialog* For(CCellDoc* doc, Make make) {
    if (!doc) return nullptr;
    static const bool registered = (qAddPostRoutine(&DestroyAll), true);
    (void)registered;
    auto& dialogs = Map();
    for (auto it = dialogs.begin(); it != dialogs.end();)
      it = NetDialogDocumentAlive(it->first) ? std::next(it) : dialogs.erase(it);
    auto& slot = dialogs[doc];
    if (!slot) slot.reset(make());
    return slot.get();
  }
  static Dialog* Find(const CCellDoc* doc) {
    const auto it = Map().find(doc);
    return it == Map().end() ? nullptr : it->second.get();
  }
  static void DestroyAll() { Map().clear(); }

 private:
  static std::map<const CCellDoc*, std::unique_ptr<Dialog>>& Map() {
    static std::map<const CCellDoc*, std::unique_ptr<Dialog>> dialogs;
    return dialogs;
  }
};
