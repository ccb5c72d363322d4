/*
 * Decides whether a key press asks for a quick rotation: Shift+Q does whatever the bindings say,
 * and other keys go through a replaceable lookup.
 */
#include "editor/tools/quick_rotate.h"

#include "editor/frame/view/cell_view.h"
#include "platform/base/text.h"

namespace {
constexpr int kKeyQ = 0x51;
constexpr int kVkShiftKey = 16, kVkControlKey = 17, kVkAltKey = 18;
}  // namespace

KeyCommandLookup& CurrentKeyCommandLookup() {
  // One shared instance returned by reference, so assigning to it sets the lookup for later calls;
  // while empty, only Shift+Q counts.
  static KeyCommandLookup lookup;
  return lookup;
}

bool IsQuickRotateKey(const CCellView* view, int key) {
  if (!view) return false;
  const bool shift = view->IsKeyDown(kVkShiftKey);
  if (shift && key == kKeyQ) return true;
  const KeyCommandLookup& lookup = CurrentKeyCommandLookup();
  if (!lookup) return false;
  // Shift adds 1, Ctrl 2 and Alt 4, so Ctrl+Alt gives 6.
  const int mask = (shift ? 1 : 0) | (view->IsKeyDown(kVkControlKey) ? 2 : 0) | (view->IsKeyDown(kVkAltKey) ? 4 : 0);
  return platform::EqualsNoCase(lookup(key, mask), "QuickRotate");
}
