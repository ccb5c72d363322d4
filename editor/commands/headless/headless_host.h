#pragma once
// The main frame without a window, for scripts, tests and the bench: the settings at their defaults
// (error boxes off), a layer pane over the project's technology, one fixed cell view, prompts answered
// from a queue, and the journal factory. It opens projects as the editor does and answers "LoadTech" and
// "CloseProject" itself until their command handlers exist.

#include <map>
#include <memory>
#include <string>

#include <deque>

#include "editor/commands/command_dialogs.h"
#include "editor/commands/command_host.h"
#include "editor/commands/command_interpreter.h"
#include "editor/commands/headless/headless_levels.h"
#include "editor/commands/headless/tech_layer_names.h"
#include "editor/commands/journal.h"
#include "editor/database/db_frame_seams.h"
#include "editor/database/project_seams.h"
#include "editor/frame/settings/editor_option_settings.h"
#include "editor/frame/settings/editor_settings.h"
#include "editor/document/testing/recording_doc_services.h"
#include "editor/technology/vector_font.h"
#include "platform/base/scripted_prompts.h"

class CTechFile;
class CConsoleVerification;
class CHeadlessHost;
class CLabelFont;

// The document's frame of the headless host: the recording frame with the technology's layers and the
// stroke font (read on first use).
class CHeadlessDocFrame : public CRecordingDocFrame {
 public:
  // Scripts and benches run long: what the document asks of the view is answered, not kept.
  explicit CHeadlessDocFrame(CHeadlessHost* host) : host_(host), layers_(host) { keep_records = false; }
  const CDocLayerPane* GetLayerPane() const override { return &layers_; }
  const CVectorFont* StrokeFont() const override;
  // A window opened by a command becomes the active one; closing the active one activates the newest
  // other.
  CCellDoc* OpenCellWindow(CCell* cell) override;
  void CloseCellWindow(CCellDoc* doc) override;

 private:
  struct Layers : CDocLayerPane {
    explicit Layers(CHeadlessHost* h) : host(h) {}
    const LayerDef* GetLayerDef(int index) const override;
    bool IsLayerSelectable(int index) const override;
    int GetCurrentLayer() const override;
    CHeadlessHost* host;
  };
  CHeadlessHost* host_;
  Layers layers_;
  mutable CVectorFont font_;
  mutable bool font_tried_ = false;
};

// The layer pane over a technology (none loaded: no layers).
class CHeadlessLayerPane : public CCommandLayerPane {
 public:
  void SetTech(CTechFile* tech);
  std::string GetCurrentLayerName() const override;
  int GetCurrentLayerIndex() const override { return current_; }
  bool SetCurrentLayer(std::string_view name) override;
  int SearchLayer(std::string_view name) const override;
  int GetOrCreateLayer(std::string_view name) override;
  int LayerSlots() const override;
  std::string LayerName(int index) const override;
  bool IsLayerVisible(int index) const override;
  bool IsLayerSelectable(int index) const override;
  void SetLayerVisible(int index, bool visible) override;
  void SetLayerSelectable(int index, bool selectable) override;
  CTechFile* GetTechnology() const override { return tech_; }
  bool IsLayerFilled(int index) const override;
  void SetLayerFilled(int index, bool filled) override;

 private:
  CTechFile* tech_ = nullptr;
  int current_ = -1;
  std::array<bool, 256> visible_{};
  std::array<bool, 256> selectable_{};
  std::array<bool, 256> filled_{};
};

// The dialogs of a script: each ".dialog WORD args...|cancel|done" line queues the answer of the next
// dialog of that word; a dialog nobody answered is missing, as in an editor without it.
class CConsoleDialogs : public CCommandDialogs {
 public:
  DialogAnswer Open(const std::string& word, CDialogValues* values) override;
  void Queue(const std::string& word, DialogAnswer answer, std::vector<std::string> args);

 private:
  struct Answer {
    std::string word;
    DialogAnswer answer;
    std::vector<std::string> args;
  };
  std::deque<Answer> answers_;
};

class CHeadlessHost : public CCommandHost, public CSettingsHost {
 public:
  // Installs itself as the command host, the interpreter as the project's command seam, its prompts
  // and the journal factory; the destructor closes the project and restores them.
  CHeadlessHost();
  ~CHeadlessHost() override;
  CHeadlessHost(const CHeadlessHost&) = delete;
  CHeadlessHost& operator=(const CHeadlessHost&) = delete;

  CProject* GetProject() const override { return project_; }
  bool ToggleFramePart(int part) override;
  int LoadTechnology(const std::string& path, const std::string& folder) override { return LoadTech(path, folder); }
  // The option commands' settings: the editor's settings object, at the console's defaults.
  CEditorSettings& EditorSettings() { return editor_settings_; }
  CCommandView* GetActiveView() const override;
  CCommandInterpreter* GetInterpreter() const override { return &interpreter_; }
  CCommandLayerPane* GetLayerPane() const override { return &pane_; }
  CCommandSettings* GetSettings() const override { return &settings_; }
  int GetSnapMode() const override { return snap_mode_; }
  void SetSnapMode(int mode) override { snap_mode_ = mode; }
  bool OpenProjectFile(const std::string& path) override { return OpenProject(path); }
  void ReleaseProject() override { CloseProject(); }
  std::string GetSelectedCellName() const override { return selected_cell_; }
  int32_t GetSelectedLibrary() const override { return selected_library_; }
  // The converter is not started: its argument vector is printed ("Converter>  tolvanepro ...") and kept.
  bool StartConverter(const std::vector<std::string>& args, const std::string& import_project) override;
  const std::vector<std::vector<std::string>>& ConverterRuns() const { return converter_runs_; }
  // The script host is not started: "Script>  wscript <path>" is printed.
  bool StartScriptHost(const std::string& script_path) override;
  CConsoleDialogs& Dialogs() { return dialogs_; }

  // Closes an open project first. False (with a message) when the project cannot be opened.
  bool OpenProject(const std::string& path);
  void CloseProject();
  // Opens a document on the cell and makes it the active view's; a pending journal is offered then.
  bool OpenCell(const std::string& name);
  // The active view's document, or null.
  CCellDoc* Document() const { return view_.doc; }
  // Closes the active view's window (no question).
  void CloseDocument();
  CHeadlessDocFrame& DocFrameOf() { return doc_frame_; }
  // Makes the document the active view's (null: none).
  void Activate(CCellDoc* doc);
  // The document's window closes: its view levels and edit-in-place levels go with it.
  void ForgetLevels(CCellDoc* doc) { levels_.erase(doc); }
  // "SDisableJournaling 0", "Layer metal1", "SnapMode 2", "ReferencePoint 1,2", the project pane's
  // "SelectedCell name" and "SelectedLibrary number" (0 and "-" select none): false for an unknown name
  // or a bad value.
  bool SetValue(const std::string& name, const std::string& value);
  platform::ScriptedPrompts& Prompts() { return prompts_; }
  CTechFile* Tech() const { return tech_.get(); }

 private:
  struct View : CCommandView {
    explicit View(CHeadlessHost* h) : host(h) {}
    Point reference{kNoReferencePoint, 0};
    CCell* cell = nullptr;
    CCellDoc* doc = nullptr;
    CHeadlessHost* host;
    Point GetReferencePoint() const override { return reference; }
    void SetReferencePoint(const Point& edit_point) override { reference = edit_point; }
    CCell* GetEditCell() const override { return doc ? doc->GetEditCell() : cell; }
    CCellDoc* GetDocument() const override { return doc; }
    CTransform EditPlacement() const override;
    // The window's view levels and edit in place, per document.
    bool HasViewLevels() const override { return doc != nullptr; }
    int GetViewLevel() const override;
    bool IsAllDetail() const override;
    int MoreDetail() override;
    int LessDetail() override;
    int TopLevel() override;
    int AllDetail() override;
    int EditPlaceDown() override;
    int EditPlaceUp() override;
    int EditPlaceTop() override;
    int SetEditLevel(int level) override;
    int GetEditInPlaceDepth() const override;
    CHeadlessLevels* Levels() const;
  };
  friend struct View;
  // The document's view levels, made at its first use.
  CHeadlessLevels* LevelsOf(CCellDoc* doc);
  bool SetValueOf(const std::string& name, const std::string& value);
  // The document's settings follow the commands' settings.
  void SyncDocSettings() const;

  int LoadTech(const std::string& path, const std::string& folder);

  // A cell the project makes (NewCell) opens in a window as OpenCell opens it.
  struct MemoryFrame : CDbMemoryFrame {
    explicit MemoryFrame(CHeadlessHost* h) : host(h) {}
    int OpenCellWindow(CCell* cell) override;
    CCell* ActiveTopCell() const override;
    bool IsEditedInPlace(const CCell* cell) const override;
    CHeadlessHost* host;
  };

  mutable CCommandInterpreter interpreter_;
  mutable CHeadlessLayerPane pane_;
  mutable CCommandSettings settings_;
  CEditorSettings editor_settings_;
  CEditorOptionSettings option_settings_{&editor_settings_};
  COptionSettings* previous_options_ = nullptr;
  CSettingsHost* previous_settings_host_ = nullptr;
  std::array<bool, 5> frame_parts_{true, true, true, true, true};
  mutable View view_{this};
  std::map<CCellDoc*, std::unique_ptr<CHeadlessLevels>> levels_;
  int snap_mode_ = 0;
  std::string selected_cell_;
  int32_t selected_library_ = 0;
  std::vector<std::vector<std::string>> converter_runs_;
  MemoryFrame memory_frame_{this};
  CDbMemoryFrame* previous_memory_frame_ = nullptr;
  // The project pane has no trees here; the project operations need one to tell, and the layer pane's
  // flags for a merge.
  CDbProjectPane project_pane_;
  CDbProjectPane* previous_project_pane_ = nullptr;
  struct DbLayers : CDbLayerPane {
    explicit DbLayers(const CHeadlessLayerPane* p) : pane(p) {}
    bool IsLayerVisible(int layer) const override { return pane->IsLayerVisible(layer); }
    bool IsLayerSelectable(int layer) const override { return pane->IsLayerSelectable(layer); }
    const CHeadlessLayerPane* pane;
  };
  DbLayers db_layers_{&pane_};
  CDbLayerPane* previous_db_layers_ = nullptr;
  CProject* project_ = nullptr;
  std::unique_ptr<CTechFile> tech_;
  std::unique_ptr<CTechLayerNames> layer_names_;
  platform::ScriptedPrompts prompts_;
  CConsoleDialogs dialogs_;
  CCommandDialogs* previous_dialogs_ = nullptr;
  CJournalFactory journal_factory_;
  CCommandHost* previous_host_ = nullptr;
  CProjectCommands* previous_commands_ = nullptr;
  CCellJournalFactory* previous_factory_ = nullptr;
  mutable CHeadlessDocFrame doc_frame_{this};
  const CLabelFont* previous_label_font_ = nullptr;
  std::unique_ptr<CConsoleVerification> verification_;
};
