#pragma once
// A minimal command host for the tests: a view with a settable reference point and edit cell, a layer
// pane over a list of names, settings and a snap mode. Installed while it lives.

#include <string>
#include <vector>

#include "editor/commands/command_host.h"
#include "platform/base/text.h"

namespace commands_test {

struct FakeView : CCommandView {
  // The marker sits in x alone, so a fresh view reports no reference point until a test assigns
  // one.
  Point reference{kNoReferencePoint, 0};
  CCell* cell = nullptr;
  Point GetReferencePoint() const override { return reference; }
  CCell* GetEditCell() const override { return cell; }
};

struct FakePane : CCommandLayerPane {
  std::vector<std::string> names;
  // Parallel to names: a layer's index selects its entry in all three vectors, so they must grow
  // together.
  std::vector<bool> visible, selectable;
  int current = -1;
  explicit FakePane(std::vector<std::string> layer_names = {"metal1", "poly", "diff"}) : names(std::move(layer_names)) {
    // Sized from names, because layer_names has already been moved from.
    visible.assign(names.size(), true);
    selectable.assign(names.size(), true);
    if (!names.empty()) current = 0;
  }
  std::string GetCurrentLayerName() const override { return current >= 0 ? names[size_t(current)] : std::string(); }
  int GetCurrentLayerIndex() const override { return current; }
  bool SetCurrentLayer(std::string_view name) override {
    int i = SearchLayer(name);
    if (i < 0) return false;
    current = i;
    return true;
  }
  // Ignores case and returns the first match: with the default names "POLY" gives 1, and an
  // unknown name gives -1.
  int SearchLayer(std::string_view name) const override {
    for (size_t i = 0; i < names.size(); ++i)
      if (platform::EqualsNoCase(names[i], name)) return int(i);
    return -1;
  }
  // Leaves current alone, even when it adds a layer. With the default three names, a new "via"
  // gets index 3, visible and selectable.
  int GetOrCreateLayer(std::string_view name) override {
    int i = SearchLayer(name);
    if (i >= 0) return i;
    names.emplace_back(name);
    visible.push_back(true);
    selectable.push_back(true);
    return int(names.size() - 1);
  }
  int LayerSlots() const override { return int(names.size()); }
  std::string LayerName(int i) const override { return i >= 0 && i < LayerSlots() ? names[size_t(i)] : ""; }
  bool IsLayerVisible(int i) const override { return i >= 0 && i < LayerSlots() && visible[size_t(i)]; }
  bool IsLayerSelectable(int i) const override { return i >= 0 && i < LayerSlots() && selectable[size_t(i)]; }
  void SetLayerVisible(int i, bool v) override {
    if (i >= 0 && i < LayerSlots()) visible[size_t(i)] = v;
  }
  void SetLayerSelectable(int i, bool v) override {
    if (i >= 0 && i < LayerSlots()) selectable[size_t(i)] = v;
  }
};

struct FakeHost : CCommandHost {
  // The three pointers are borrowed: the test keeps their targets alive and the destructor frees
  // none of them.
  CProject* project = nullptr;
  FakeView* view = nullptr;
  CCommandInterpreter* interpreter = nullptr;
  FakePane pane;
  bool has_pane = true;
  // Mutable because the const GetSettings hands out a writable pointer.
  mutable CCommandSettings settings;
  int snap = 0;
  std::string window_text, status_text;
  CCommandHost* previous;

  // Since previous is declared last, the other members are already built when this host is
  // installed. Nested hosts must be destroyed in reverse order, or the wrong one is put back.
  FakeHost() : previous(SetCommandHost(this)) {}
  ~FakeHost() override { SetCommandHost(previous); }
  CProject* GetProject() const override { return project; }
  CCommandView* GetActiveView() const override { return view; }
  CCommandInterpreter* GetInterpreter() const override { return interpreter; }
  CCommandLayerPane* GetLayerPane() const override { return has_pane ? const_cast<FakePane*>(&pane) : nullptr; }
  CCommandSettings* GetSettings() const override { return &settings; }
  int GetSnapMode() const override { return snap; }
  void SetSnapMode(int mode) override { snap = mode; }
  void SetWindowText(std::string_view text) override { window_text = text; }
  void SetStatusText(std::string_view text) override { status_text = text; }
};

}  // namespace commands_test
