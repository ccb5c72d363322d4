#pragma once
// The layer pane's services over the technology holder (which owns the open project's technology, its
// display records and system colours): finding and loading the technology, the list's order and
// current layer, the flags, new layers with their palette colours, renames; it answers the drawing's and
// the commands' questions about layers. Qt-free; CLayerPaneWidget shows the list.

#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "editor/commands/command_host.h"
#include "editor/frame/drawing/layer_services.h"
#include "editor/frame/panes/layer_list.h"
#include "editor/frame/panes/layer_row.h"

class CEditorSettings;
class CProject;
class CTechFile;
class CTechHolder;

class CLayerPane : public CLayerServices, public CCommandLayerPane {
 public:
  CLayerPane();
  ~CLayerPane() override;
  CLayerPane(const CLayerPane&) = delete;
  CLayerPane& operator=(const CLayerPane&) = delete;

  // The hooks the frame connects: a command word run without echo ("layerchange"), a redraw of every
  // cell view, and a refresh of the list's window.
  void SetHooks(std::function<void(const std::string&)> run_word, std::function<void()> redraw_views,
                std::function<void()> rows_changed);
  void SetSettings(const CEditorSettings* settings) { settings_ = settings; }
  // The technology's owner (not owned); every service answers as for an empty list without one.
  void SetHolder(CTechHolder* holder) { holder_ = holder; }

  // --- technology ---
  // Finds and reads the technology of `project` (may be null): a path as it stands, a bare name in the
  // project's folder and then the data folder; when none exists, asks to pick a file or make a
  // one-layer dummy. True when a file with layers was read.
  bool LoadTechnology(const std::string& path, const std::string& folder, CProject* project);
  void UnloadTechnology();
  CTechFile* Tech() const;
  const std::string& GetTechFilePath() const { return tech_name_; }
  const CLayerList& List() const { return list_; }
  // Rebuilds the rows from the technology in memory (after its colours or layers changed).
  void ApplySystemColors();

  // --- CLayerServices ---
  bool HasTechnology() const override { return Tech() != nullptr; }
  const LayDrawInfo* GetLayerDisplay(int index) const override;
  const int* GetLayerPriorityTable() const override { return list_.PriorityTable(); }
  platform::Color GetSystemColor(int kind) const override;
  const platform::Pen* GetSystemPen(int kind) const override;

  // --- layers ---
  int GetLayerCount() const;
  int GetOrCreateLayer(std::string_view name) override;
  void SetLayerFlag(const char* name, int flag, int value);
  void SelectLayerByName(const char* name);
  int RenameLayer(const std::string& old_name, const std::string& new_name);
  std::vector<std::string> CollectLayerNames() const;
  static int LayerNamesDiffer(const std::vector<std::string>& a, const std::vector<std::string>& b);
  void SaveLayerFlags();
  void RestoreLayerFlags();
  // Takes "SDisplayUseHatch" into the list and shows the rows again (their height follows
  // "SLayerNumber").
  void UpdateFromSettings();
  // "SLayerNumber": how many rows the list's height is shared among (25 without settings).
  int LayerNumberSetting() const;
  // The colour slots the rows are drawn in.
  LayerRowColors RowColors() const;
  // The row made current through the list (a click): runs "layerchange" when it changed.
  void SelectRow(int row);

  // --- CCommandLayerPane ---
  std::string GetCurrentLayerName() const override;
  int GetCurrentLayerIndex() const override;
  bool SetCurrentLayer(std::string_view name) override;
  int SearchLayer(std::string_view name) const override;
  int LayerSlots() const override;
  std::string LayerName(int index) const override;
  bool IsLayerVisible(int index) const override;
  bool IsLayerSelectable(int index) const override;
  void SetLayerVisible(int index, bool visible) override;
  void SetLayerSelectable(int index, bool selectable) override;
  CTechFile* GetTechnology() const override { return Tech(); }
  void SelectLayer(std::string_view name) override { SelectLayerByName(std::string(name).c_str()); }
  bool SetLayerFlagByName(int kind, std::string_view name, bool state) override;

  // --- the layer bar's commands ---
  // Runs a command word with its arguments, without echo (the bar writes its own).
  void SetCommandRunner(std::function<void(const std::string&, const std::vector<std::string>&)> run) {
    run_command_ = std::move(run);
  }
  // A menu entry or button of the bar: the toggles of the current layer (33201 filled, 33202 visible,
  // 33203 selectable) and the all-layer switches (33204..33209), echoed then run; the two orders (33143
  // technology, 33144 priority). False when it does nothing (no current row for a toggle).
  bool RunBarCommand(int id);
  // The commands "layer NAME" and "vlayer"/"slayer"/"flayer" with "on" or "off" and a name or "all":
  // 1 when done, 0 (with the error) for a bad form or an unknown layer.
  int RunLayerWord(const std::string& word, const std::vector<std::string>& args);
  // A click on `row`: the row that is not current becomes current through "layer" (with its echo). An
  // arrow key's release (`also_current`) runs "layer" for the row it leaves highlighted, current or not.
  // False when nothing ran.
  bool ChooseRow(int row, bool also_current = false);
  // Shows the rows in priority order or technology order; the current layer stays current, the choice
  // is stored unless `store` is false. False when that order is already shown.
  bool ShowOrder(bool priority, bool store = true);
  // The row height that fits `layer_number` rows ("SLayerNumber", 10..50) in `client_height` pixels;
  // `current` when the number is out of range or the height would be 0.
  static int FitRowHeight(int layer_number, int client_height, int current);

  // The palette new layers take their colours from.
  static platform::Color PaletteColor(int k);

 private:
  bool LoadTech(const std::string& path);
  void CreateDummyTech();
  // The rows again from the holder's records.
  void FillRows(bool sort);
  // The rows again with the priority table as it was, `added` last.
  void FillRowsKeepingPriority(const std::vector<int>& priority, int added);
  bool HatchSetting() const;
  void SetFlagOnRow(int row, int flag, bool value);
  void Changed();

  CTechHolder* holder_ = nullptr;
  std::string tech_name_;
  CLayerList list_;
  const CEditorSettings* settings_ = nullptr;
  std::function<void(const std::string&)> run_word_;
  std::function<void()> redraw_views_;
  std::function<void()> rows_changed_;
  std::function<void(const std::string&, const std::vector<std::string>&)> run_command_;
};

// Command ids of the layer bar.
enum LayerBarCommand : int {
  kBarToggleFilled = 33201,
  kBarToggleVisible = 33202,
  kBarToggleSelectable = 33203,
  kBarAllFilled = 33204,
  kBarAllUnfilled = 33205,
  kBarAllSelectable = 33206,
  kBarAllUnselectable = 33207,
  kBarAllVisible = 33208,
  kBarAllInvisible = 33209,
  kBarTechnologyOrder = 33143,
  kBarPriorityOrder = 33144,
  // Posted to the main frame.
  kFrameTechnologyEditor = 32853,
  kFrameStippleEditor = 32854,
};
