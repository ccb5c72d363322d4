#pragma once
// Quick rotation keys of the placing tools (instance, paste): a key bound to "QuickRotate" in the
// shortcut table, or Shift+Q always. The table belongs to the main frame, which installs the lookup; the
// tools ask through it with the view's modifier state (Shift 1, Ctrl 2, Alt 4).

#include <functional>
#include <string>

class CCellView;

// The command word bound to a key with the modifier mask; empty when none.
using KeyCommandLookup = std::function<std::string(int key, int modifiers)>;
KeyCommandLookup& CurrentKeyCommandLookup();

// The key, with the view's modifiers, turns a placement by a quarter turn.
bool IsQuickRotateKey(const CCellView* view, int key);
