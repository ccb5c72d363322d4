#pragma once
// The windows a cell document owns one of (Find, Enhanced Select): each made on first use as a child of
// the document's window, so that it goes when that window closes, and found again by its document.

#include <QWidget>

#include <map>

class CCellDoc;

// The widget of the window the document is shown in; null when it has none.
QWidget* DocumentWindowWidget(const CCellDoc* doc);
// True while the document is open.
bool DocumentIsOpen(const CCellDoc* doc);

template <class Dialog>
class CDocumentDialogs {
 public:
  // The document's dialog, made by `make(doc, parent)` on first use; null without the document's window.
  template <class Make>
  static Dialog* For(CCellDoc* doc, Make make) {
    if (Dialog* found = Find(doc)) return found;
    QWidget* window = DocumentWindowWidget(doc);
    if (!window) return nullptr;
    Dialog* dialog = make(doc, window);
    Map()[doc] = dialog;
    return dialog;
  }
  static Dialog* Find(const CCellDoc* doc) {
    const auto it = Map().find(doc);
    return it == Map().end() ? nullptr : it->second;
  }
  // From the dialog's destructor.
  static void Forget(const CCellDoc* doc, const Dialog* dialog) {
    const auto it = Map().find(doc);
    if (it != Map().end() && it->second == dialog) Map().erase(it);
  }

 private:
  static std::map<const CCellDoc*, Dialog*>& Map() {
    static std::map<const CCellDoc*, Dialog*> dialogs;
    return dialogs;
  }
};
