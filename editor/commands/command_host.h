#pragma once
// The main frame as the commands see it: the open project, the active cell window, the interpreter, the
// layer pane, the editor settings the commands read, the snap mode and the status texts. The editor's
// frame implements it; command_console's headless host implements it for scripts and tests. Every
// member may be absent (null), and the commands then refuse as their contracts say.

#include <array>
#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#include "editor/database/transform.h"
#include "editor/document/doc_services.h"
#include "geometry/geo_types.h"

class CCell;
class CCellDoc;
class CTechFile;
class CCommand;
class CCommandInterpreter;
class CProject;

// The active cell window.
class CCommandView {
 public:
  virtual ~CCommandView() = default;
  // In database units; x == kNoReferencePoint when the user set none.
  virtual Point GetReferencePoint() const = 0;
  // The cell edited in the window (the top cell or the one entered by edit in place), or null.
  virtual CCell* GetEditCell() const = 0;
  // The window's document; null until documents exist.
  virtual CCellDoc* GetDocument() const { return nullptr; }
  // The reference point, in edit-cell coordinates (x == kNoReferencePoint clears it).
  virtual void SetReferencePoint(const Point& /*edit_point*/) {}
  // The placement of the edit cell in the top cell (the identity unless editing in place).
  virtual CTransform EditPlacement() const { return CTransform(); }

  // --- view levels and edit in place (the editor's window has them; a view without answers false) ---
  virtual bool HasViewLevels() const { return false; }
  // How many instance levels below the top cell are drawn in detail, and whether every level is.
  virtual int GetViewLevel() const { return 0; }
  virtual bool IsAllDetail() const { return false; }
  // The view-level words: a level at its limit warns and changes nothing. 1, or 0 without a document.
  virtual int MoreDetail() { return 0; }
  virtual int LessDetail() { return 0; }
  virtual int TopLevel() { return 0; }
  virtual int AllDetail() { return 0; }
  // Edit in place: into the one selected instance's cell, one level up, to the top, or keeping `level`
  // levels (-1 lets the user choose). 1 when the edit level changed (EditPlaceUp, EditPlaceTop: 1 also
  // when no level was open).
  virtual int EditPlaceDown() { return 0; }
  virtual int EditPlaceUp() { return 0; }
  virtual int EditPlaceTop() { return 0; }
  virtual int SetEditLevel(int /*level*/) { return 0; }
  // Open edit-in-place levels (0: the top cell is edited).
  virtual int GetEditInPlaceDepth() const { return 0; }
};

// The layer pane: the technology's layers with their display flags and the current drawing layer.
class CCommandLayerPane {
 public:
  virtual ~CCommandLayerPane() = default;
  // Name of the current drawing layer; empty when none.
  virtual std::string GetCurrentLayerName() const = 0;
  // Technology index of the current layer, -1 when none.
  virtual int GetCurrentLayerIndex() const = 0;
  // Makes the named layer current; false for an unknown name.
  virtual bool SetCurrentLayer(std::string_view name) = 0;
  virtual int SearchLayer(std::string_view name) const = 0;
  // Adds a layer the technology lacks; -1 when it cannot.
  virtual int GetOrCreateLayer(std::string_view name) = 0;
  // Layer slots 0..LayerSlots()-1; an empty name marks a slot without a layer.
  virtual int LayerSlots() const = 0;
  virtual std::string LayerName(int index) const = 0;
  virtual bool IsLayerVisible(int index) const = 0;
  virtual bool IsLayerSelectable(int index) const = 0;
  virtual void SetLayerVisible(int index, bool visible) = 0;
  virtual void SetLayerSelectable(int index, bool selectable) = 0;

  // --- what the layer group asks of the pane ---
  // The technology the pane shows, or null.
  virtual CTechFile* GetTechnology() const { return nullptr; }
  // Makes the named layer current; an unknown name prints "ERROR>  Not defined layer name '%s'\r\n"
  // (level 1) and changes nothing.
  virtual void SelectLayer(std::string_view name);
  // Flag kind 0 visible, 1 selectable, 2 filled, of the named layer or (empty name) of every layer; an
  // unknown name prints the not-defined line and answers false. The pane redraws the views after a
  // change of the visible or filled flag.
  virtual bool SetLayerFlagByName(int kind, std::string_view name, bool state);
  virtual bool IsLayerFilled(int /*index*/) const { return false; }
  virtual void SetLayerFilled(int /*index*/, bool /*filled*/) {}
  // Takes the technology's colours again after they changed.
  virtual void ApplySystemColors() {}
};

// The main frame's panes and bars the option group toggles.
enum FramePart : int { kPartProjectPane = 0, kPartLayerPane, kPartCommandWindow, kPartStatusBar, kPartWorkbookMode };

// Object-part flags of "VKind" and "SKind": 17 positions, named by two-letter codes.
inline constexpr int kKindSlots = 17;

// The editor settings the command core reads and the journal's snapshot writes; defaults as the
// settings object's constructor sets them.
struct CCommandSettings {
  int disable_journaling = 1;
  int show_error_message = 1;
  int circle_size = 50;
  double grid_scale_x = 0.1;
  double grid_scale_y = 0.1;
  int grid_minor = 1;
  int grid_major = 5;
  int auto_group = 0;
  int auto_deselect = 1;
  int include_all = 0;
  int smart_selection = 0;
  int allow_invalid_polygon = 0;
  int allow_hole = 0;
  int skip_large_check = 1;
  int keep = 0;  // "SKeep", also typed "SKeepSource"
  int ignore_layer = 1;  // "SIgnoreLayer": the selection booleans put their results on the current layer
  int undo_history = 50;
  int undo_selection = 1;
  std::array<uint8_t, kKindSlots> visible_kinds = {1, 1, 1, 1, 1, 1, 1, 1, 1, 1, 1, 1, 1, 1, 0, 1, 0};
  std::array<uint8_t, kKindSlots> selectable_kinds = {1, 1, 1, 1, 1, 1, 1, 1, 1, 1, 1, 1, 1, 1, 0, 1, 0};
  bool operator==(const CCommandSettings&) const = default;
};

// Snap modes of the main frame.
enum SnapMode : int { kSnapStraight = 0, kSnapVertFirst = 1, kSnapHorFirst = 2, kSnapOneSeg = 3, kSnapTwoSeg = 4 };

class CCommandHost {
 public:
  virtual ~CCommandHost() = default;
  // False while the main window does not exist: the accessors then return null silently.
  virtual bool HasMainWindow() const { return true; }
  virtual CProject* GetProject() const = 0;
  virtual CCommandView* GetActiveView() const = 0;
  virtual CCommandInterpreter* GetInterpreter() const = 0;
  virtual CCommandLayerPane* GetLayerPane() const = 0;
  virtual CCommandSettings* GetSettings() const = 0;
  virtual int GetSnapMode() const = 0;
  virtual void SetSnapMode(int mode) = 0;
  // The message pane of the status bar, and its second pane (the selection count).
  virtual void SetWindowText(std::string_view /*text*/) {}
  virtual void SetStatusText(std::string_view /*text*/) {}

  // --- what the project and cell commands ask of the frame ---
  // Makes a new project of the path the frame's open one and opens it: the preferences read before, the
  // recent-project list, the project options and the error filter file after. False when it did not
  // open; the frame keeps the half-open project until CloseProject frees it.
  virtual bool OpenProjectFile(const std::string& /*path*/) { return false; }
  // After the save questions and the hierarchy cache: closes every cell window without asking, empties
  // the panes, frees the project and its libraries and clears the frame's project flags.
  virtual void ReleaseProject() {}
  // The project pane: the cell item and the library item selected (empty, 0 when none), and whether the
  // pane is shown.
  virtual std::string GetSelectedCellName() const { return std::string(); }
  virtual int32_t GetSelectedLibrary() const { return 0; }
  virtual bool IsProjectPaneVisible() const { return true; }
  // Shows the Find Cell window over the project pane; false when there is none.
  virtual bool ShowFindCellWindow() { return false; }
  // The layer pane's technology: changed since it was read, and written back in the form it was read in.
  virtual bool IsTechnologyModified() const { return false; }
  virtual bool SaveTechnology() { return false; }
  // Starts the converter with `args` as its argument vector, without waiting. `import_project` names the
  // project an import makes, which the frame reopens when the converter ends (empty for an export).
  // False when it could not start. By default the converter next to this program is started detached.
  virtual bool StartConverter(const std::vector<std::string>& args, const std::string& import_project);
  // Starts the script host on a script file, without waiting: the program "wscript" next to this one with
  // the path as its one argument, detached. False when it could not start.
  virtual bool StartScriptHost(const std::string& script_path);

  // --- what the option and layer groups ask of the frame ---
  // Shows a hidden part, hides a shown one (workbook mode: switched); false without a main window,
  // after "ERROR>  %s: the %s is not built yet.\r\n" when the host has no such part.
  virtual bool ToggleFramePart(int part);
  // Reads a technology file into the layer pane (relative names from the project folder `folder`): 1
  // when a file with layers was read.
  virtual int LoadTechnology(const std::string& /*path*/, const std::string& /*folder*/) { return 0; }
  // Redraws every cell window (an instance image cache emptied).
  virtual void RedrawAllViews() {}
};

// The host in force (not owned), or null.
CCommandHost* CommandHost();
CCommandHost* SetCommandHost(CCommandHost* host);

// The active cell window; null with "ERROR>  No cell is opened.\r\n" (a project is open) or
// "ERROR>  No project is opened.\r\n" at level 2, and null silently without host or main window.
CCommandView* GetActiveCellView();
// The window's document, or null (with the message of GetActiveCellView when there is no window).
CCellDoc* GetActiveDocument();
// The window's edit cell, or null (with the message of GetActiveCellView when there is no window).
CCell* GetActiveEditCell();
// The edit cell of the active window without any message, or null.
CCell* ActiveEditCellQuiet();

// Echoes "Command>  %s\r\n" and runs the bare word; 0 without echo when there is no interpreter.
int RunCommandWord(const char* word);
// Hands a command that succeeded to the edit cell's journal: 1 when handed over, 0 without edit cell or
// journal. The document takes this over once it exists.
int RecordCommand(const CCommand& command);
