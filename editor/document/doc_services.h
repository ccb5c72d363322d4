#pragma once
// What a cell document asks of the editor around it, on top of the database's seams (db_services.h):
// the view of its window, the editor settings the editing commands read, the layer pane and the main
// frame. The editor's frame implements them; the recording doubles of editor/document/testing stand in
// for them in tests and in command_console. Every seam may be absent: the document then refuses or takes
// the defaults its contracts state.

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include "editor/database/obj.h"
#include "editor/database/transform.h"
#include "geometry/geo_types.h"

class CCell;
class CCellDoc;
class CDbCellView;
class CDbSettings;
class CLayerNames;
class CProject;
class CVectorFont;
struct LayerDef;

// The x of a reference point that is not set.
inline constexpr int32_t kNoReferencePoint = INT32_MIN;

// The tool mode ids the document and the commands test: the select tool idle and in its copy-armed state
// (which Undo and Redo end), the paste tool, the fillet tool and the vertex editor, which block the
// operation commands while they run (the vertex editor also the cell commands).
enum DocToolMode : int {
  kToolSelect = 10,
  kToolSelectVertex = 27,
  kToolPaste = 25,
  kToolFillet = 40,
  kToolEditVertices = 43
};

// What a command hands to the tool it installs beyond the mode: the form of a tool family (which stretch,
// which capture), the objects a paste tool places (owned by the record until the tool takes them), the
// options and values of the command's dialog as their words (capture options, instance values).
struct CToolInstall {
  CToolInstall() = default;
  CToolInstall(const CToolInstall&) = delete;
  CToolInstall& operator=(const CToolInstall&) = delete;
  ~CToolInstall() {
    for (CObj* o : objects) delete o;
  }
  int mode = 0;
  int variant = 0;
  std::vector<CObj*> objects;
  std::vector<std::string> options;
  std::vector<std::string> values;
};

// The view of one cell window. World coordinates are the top cell's; the edit cell's frame differs from
// it only while editing in place.
class CDocView {
 public:
  virtual ~CDocView() = default;
  // The fields drawing and picking read; may be null.
  virtual const CDbCellView* DbView() const { return nullptr; }
  // The visible world rectangle (left, bottom, right, top).
  virtual Rect VisibleWorldRect() const = 0;
  virtual int32_t ClientWidth() const = 0;
  virtual int32_t ClientHeight() const = 0;
  // Pixel x = round(x * ppu) - scroll x; pixel y = scroll y - round(y * ppu).
  virtual double PixelsPerUnit() const = 0;
  virtual int64_t ScrollX() const = 0;
  virtual int64_t ScrollY() const = 0;
  virtual bool IsEditingInPlace() const { return false; }
  // Edit-cell coordinates into the top cell's, and back.
  virtual CTransform EditToTop() const { return CTransform(); }
  virtual CTransform TopToEdit() const { return CTransform(); }
  // Repaints a pixel rectangle (left, top as bottom/left fields: left, top, right, bottom in pixels).
  virtual void InvalidatePixels(int32_t left, int32_t top, int32_t right, int32_t bottom) = 0;
  // Repaints the whole client area.
  virtual void Redraw() = 0;
  virtual void SetNeedsRedraw(bool needs) = 0;
  // Shows the world rectangle (pushes the view history).
  virtual void ZoomToArea(const Rect& world) = 0;
  // Shows the world rectangle as the view's area, fitted to the window, without touching the history.
  virtual void SetViewArea(const Rect& /*world*/) {}
  // The nearest multiple of the project grid.
  virtual int32_t SnapX(int32_t x) const = 0;
  virtual int32_t SnapY(int32_t y) const = 0;
  virtual int GetToolMode() const { return kToolSelect; }
  virtual int GetSpareToolMode() const { return kToolSelect; }
  // No operation of the current tool is half done (an idle select tool by default).
  virtual bool IsToolIdle() const { return true; }
  // Starts the interactive tool of the record's mode; false when the view has none of that mode.
  virtual bool InstallTool(CToolInstall& /*record*/) { return false; }
  bool InstallTool(int mode) {
    CToolInstall record;
    record.mode = mode;
    return InstallTool(record);
  }
  // An armed select tool back to its idle state (after Undo, Redo).
  virtual void ResetSelectTool() {}
  // The top cell's origin moved to (x, y): the view shifts its area and its rulers by (-x, -y), so that
  // it keeps showing the same objects.
  virtual void FollowOriginMove(int32_t /*x*/, int32_t /*y*/) {}
  // The reference point in edit-cell coordinates; x == kNoReferencePoint when none is set.
  virtual Point GetReferencePoint() const { return {kNoReferencePoint, kNoReferencePoint}; }
};

// The editor settings the document reads.
struct CDocSettings {
  const CDbSettings* db = nullptr;  // the objects' settings; may be null
  int allow_invalid_polygon = 0;    // "SAllowInvalidPolygon"
  int allow_hole = 0;               // "SAllowHole"
  int circle_size = 50;             // "SCirclesize"
  int create_cead_to_polygon = 0;   // "SCreateCEADtoPolygon"
  int undo_selection = 1;           // "SUndoSelection"
  int auto_deselect = 1;            // "SAutoDeselect"
  int include_all = 0;              // "SIncludeAll": window selection takes only what lies wholly inside
  int smart_selection = 0;          // "SSmartSelection": the window's drag direction decides include_all
  int auto_group = 0;               // "SAutoGroup": a turn or mirror moves the selection as one piece
  int keep_source = 0;              // "SKeepSource": the cuts and booleans keep their source objects
  int ignore_layer = 1;             // "SIgnoreLayer": the selection booleans put results on the current layer
  int undo_history = 50;            // "SUndoHistory": 0 or less, no undo information is recorded
  int skip_large_check = 1;         // "SDisableInvalidPolygonCheck10000Points": results of more than
                                    // 10000 points skip the invalid-polygon check
  double grid_x = 0.1;              // micrometres
  double grid_y = 0.1;
};

// The layer pane.
class CDocLayerPane {
 public:
  virtual ~CDocLayerPane() = default;
  virtual const CLayerNames* Names() const { return nullptr; }
  // The technology's definition of the layer, or null.
  virtual const LayerDef* GetLayerDef(int index) const = 0;
  virtual bool IsLayerSelectable(int index) const = 0;
  // -1 when none.
  virtual int GetCurrentLayer() const = 0;
};

// The answers of the save question kept across the cells of one project close ("Yes to all", "No to
// all", cancelled).
struct CCloseFlags {
  int several = 0;  // several cells close (the project close): the answers to all apply
  int yes_to_all = 0;
  int no_to_all = 0;
  int cancelled = 0;
};

// The path settings the long form of the Path command leaves for the next paths.
struct CPathOverrides {
  int active = 0;  // 0 none; 1 the width; 2 width and type; 4 width, type and both extensions
  int32_t width = 0;  // database units
  int type = 0;
  int32_t begin_extension = 0;
  int32_t end_extension = 0;

  // Replaces what the settings in force cover of a path's width, type and extensions.
  void Apply(int32_t* width, int* type, int32_t* begin_ext, int32_t* end_ext) const {
    if (active == 1 || active == 2 || active == 4) *width = this->width;
    if (active == 2 || active == 4) *type = this->type;
    if (active == 4) {
      *begin_ext = begin_extension;
      *end_ext = end_extension;
    }
  }
};

// The main frame.
class CDocFrame {
 public:
  virtual ~CDocFrame() = default;
  virtual CProject* GetProject() const = 0;
  virtual const CDocSettings* GetSettings() const = 0;
  virtual const CDocLayerPane* GetLayerPane() const = 0;
  // Opens a window on the plain cell: the document, its frame and view, OnOpenDocument. Null when it
  // failed.
  virtual CCellDoc* OpenCellWindow(CCell* cell) = 0;
  // Brings the document's window to the front (restored when minimised) and makes it the active one.
  virtual void ActivateCellWindow(CCellDoc* /*doc*/) {}
  // Closes the document's window and deletes the document.
  virtual void CloseCellWindow(CCellDoc* doc) = 0;
  virtual CCloseFlags& CloseFlags() = 0;
  virtual CPathOverrides& PathOverrides() = 0;
  virtual int GetGravity() const { return 0; }
  virtual void SetGravity(int /*on*/) {}
  virtual int GetSnapMode() const { return 0; }
  virtual void SetSnapMode(int /*mode*/) {}
  // The status bar's message pane (0) and selection pane (1).
  virtual void SetStatusText(int /*pane*/, const std::string& /*text*/) {}
  virtual void SetWindowTitle(CCellDoc* /*doc*/, const std::string& /*title*/) {}
  // The real-time check queue.
  virtual void QueueRtDrcArea(CCellDoc* /*doc*/, const Rect& /*area*/) {}
  virtual void QueueRtDrcObject(CCellDoc* /*doc*/, int32_t /*id*/) {}
  virtual void QueueRtDrcMove(CCellDoc* /*doc*/, const Rect& /*from*/, const Rect& /*to*/) {}
  virtual const CVectorFont* StrokeFont() const { return nullptr; }
  // "SIncludeAll" as the objects read it; the window commands switch it for the duration of one call.
  virtual int GetIncludeAll() const { return 0; }
  virtual void SetIncludeAll(int /*on*/) {}
  // The private clipboard block ("VEDUVAVUDA"): what the last copy put there, or nothing.
  virtual void SetClipboardData(const std::string& /*bytes*/) {}
  virtual std::optional<std::string> GetClipboardData() const { return std::nullopt; }
  // One of the size operations' questions (SizePromptKind, editor/document/size_prompts.h): 1 OK,
  // 0 Cancel. By default the in-memory scopes, the profile's remembered answer, the installed dialog.
  virtual int AskSizePrompt(int kind);
  // The invalid-polygon question of the commands that combine the selection (InvalidPolygonAnswer). By
  // default a message box with Ignore, Stop && Select and Cancel; without anybody to ask, Ignore.
  virtual int AskInvalidPolygon();
};

enum InvalidPolygonAnswer : int { kInvalidPolygonIgnore = 1, kInvalidPolygonCancel = 2, kInvalidPolygonStopSelect = 3 };

// The frame in force (not owned), or null; the setter returns the previous one.
CDocFrame* DocFrame();
CDocFrame* SetDocFrame(CDocFrame* frame);
// The frame's project, or the current project when the frame has none (or there is no frame).
CProject* DocProject();
