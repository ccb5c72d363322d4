#pragma once
// The document of one cell window: links the window's view to one cell of the open project and carries
// out every editing command on its edit cell. Each command is one undo step, follows the edit-step
// sequence of CEditStep, and returns 1 when it changed (saved, copied) something, else 0.

#include <algorithm>
#include <cstdint>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <unordered_map>
#include <unordered_set>
#include <vector>

#include "editor/database/item_array.h"
#include "editor/document/doc_services.h"
#include "editor/document/edit_records.h"
#include "editor/document/layout_limit.h"
#include "geometry/geo_types.h"
#include "platform/base/large_memory.h"

class CBoundary;
class CCell;
class CCellDoc;
class CErrorList;
class CInstance;
class CObj;
class CUndoStep;
struct CCutMoveLists;

// The union of r and s into r. Inline: the extent loops over a selection call it once an object.
inline void RectExpand(Rect& r, const Rect& s) {
  r = {std::min(r.left, s.left), std::min(r.bottom, s.bottom), std::max(r.right, s.right), std::max(r.top, s.top)};
}
// The overlap of a and b; all zero when they do not meet.
Rect RectIntersection(const Rect& a, const Rect& b);
Rect* RectCopy(Rect* destination, const Rect& source);

// An arc or donut as the command layer computed it.
struct CArcRecord {
  int layer = 0;
  const Point* points = nullptr;
  int count = 0;
  const Point* centre = nullptr;
  int32_t inner_radius = 0;
  int32_t outer_radius = 0;
  double start_angle = 0;
  double end_angle = 0;
};

// A circle or an ellipse: the rectangle around it (left, bottom, right, top) and the rotation.
struct CEllipseRecord {
  int layer = 0;
  const Rect* rect = nullptr;
  double angle = 0;
};

// One placement or array of a cell: pitches are origin to origin, in micrometres.
struct CInstanceRecord {
  std::string cell;
  Point position{0, 0};
  double rotation = 0;
  double magnification = 1;
  int reflect = 0;
  int columns = 1;
  int rows = 1;
  double column_pitch = 0;
  double row_pitch = 0;
};

// One row of wire terminals of an AutoWiring run (micrometres): the corner of its first track, the track
// width, the straight length before the slanted section, the gap between tracks, and the stagger of each
// further wire's start along the wire.
struct WireSide {
  double x = 0;
  double y = 0;
  double width = 0;
  double length = 0;
  double space = 0;
  double offset = 0;
};

// The one-side AutoWiring: "H"/"HORIZONTAL" (side 1 the right row, wires running left) or "V"/"VERTICAL"
// (side 1 the upper row, wires running down); "same"/"s" polygons with parallel slanted sections or
// "different"/"d" paths aligned "Top"/"Left", "Center" or "Bottom"/"Right"; with `per_instance` >= 1
// every that many wires go into a new cell placed as an instance.
struct AutoWiringParams {
  std::string orientation;
  int32_t wires = 0;
  std::string inclination;
  std::string align;
  WireSide side1;
  WireSide side2;
  int32_t per_instance = 0;
};

// The AutoWiring around a corner: the corner word ("LEFTBOTTOM", "LEFTTOP", "RIGHTBOTTOM", "RIGHTTOP":
// where the horizontal row and the vertical row lie from the corner), the horizontal row, the corner
// (its point the inner corner of the bend; offset unused) and the vertical row.
struct AutoWiringHVParams {
  std::string corner;
  int32_t wires = 0;
  std::string inclination;
  WireSide h;
  WireSide bend;
  WireSide v;
  int32_t per_instance = 0;
};

// A run of wires for the generators, with both sides already in the frame where the wires run from side
// 1 (high y) down to side 2 and the tracks advance in +x. The caller owns `out` and what is put there.
struct WireRunArgs {
  CObjArray* out = nullptr;
  std::string orientation;
  int32_t wires = 0;
  std::string align;
  WireSide side1;
  WireSide side2;
};

// A measurement as its dialog shows it: two points, the distance and the angle as texts (micrometres,
// degrees) and as numbers.
struct CMeasureResult {
  std::string first, second, distance, angle;
  double first_x = 0, first_y = 0, second_x = 0, second_y = 0, angle_value = 0, distance_value = 0;
};

// The foot of P on segment A-B (rounded, halves away from zero; the nearer end beyond the ends) and the
// squared distance of P to the unrounded foot.
double PointToSegmentFoot(const Point& a, const Point& b, const Point& p, Point* foot);
// The nearest pair among the four end-to-segment distances of two segments (crossing segments give their
// nearest end, not 0); the squared distance.
double SegmentToSegmentNearest(const Point& a, const Point& b, const Point& c, const Point& d, Point* on_ab,
                               Point* on_cd);

// One command line: the word and its arguments.
struct CCommandLine {
  std::string word;
  std::vector<std::string> args;
};
enum CreationForm : int { kCreationJournal = 0 };
// Appends the lines that create the object again (absolute micrometres, the layer by name; circles,
// arcs and donuts, and ellipses by their own words); false for an object no line can make.
bool BuildCreationCommands(const CObj* object, int form, std::vector<CCommandLine>* out);

// A clipboard block as read: the header's source project and copy serial, the source cell's name and
// the objects (owned by the reader's caller).
struct CClipboardBlock {
  std::string project_path;
  uint64_t serial = 0;
  std::string cell_name;
  CObjArray objects;
};
std::string WriteClipboardBlock(const std::string& project_path, uint64_t serial, const std::string& cell_name,
                                const CObjArray& objects);
// False (nothing kept) for a damaged block: a wrong header, a count the bytes cannot hold, an unknown
// class, bytes cut short or left over.
bool ReadClipboardBlock(const std::string& bytes, CClipboardBlock* out);

// Label types: the text as a label object, as stroke paths, as stroke polygons.
enum LabelType : int { kLabelText = 0, kLabelPath = 1, kLabelPolygon = 2 };

// The steps every command that changes the edit cell runs, in order: construct (edit cell, load, box
// snapshot), then the command's checks, Begin (the undo step over the view), the changes through the
// recorders, and Finish (box, redraw, modified mark, dependents, redraw-pending mark).
// A turn of the selection: Rotate's angle (axis 0) or Reflect's axis 'X' (y mirrored), 'Y' (x mirrored)
// or 'Z' (through a point).
struct CTurnSpec {
  char axis = 0;
  double angle = 0;  // degrees, counter-clockwise
};

// An array repeat: columns x rows at a pitch of dx, dy database units, the angle in degrees; with the
// separate flag only the grid turns and the sources stay, without it a turned array replaces them.
struct CRepeatArraySpec {
  int32_t rows = 0;
  int32_t columns = 0;
  double dx = 0;
  double dy = 0;
  double angle = 0;
  bool separate = false;
};
// A copy the repeat will add, with the grid position whose groups it joins.
struct CRepeatCopy {
  CObj* object = nullptr;
  int32_t position = 0;
};

// The arguments of LayerOperation: two technology layers, whether each keeps its sources (1) or loses
// them (0), the operation word ("XOR", "AND", "OR", "MINUS", any case) and the output layer.
struct LayerOperationArgs {
  int32_t layer_a = 0;
  int32_t keep_a = 1;
  std::string operation;
  int32_t layer_b = 0;
  int32_t keep_b = 1;
  int32_t output = 0;
};

class CEditStep {
 public:
  explicit CEditStep(CCellDoc& doc);
  CEditStep(const CEditStep&) = delete;
  CEditStep& operator=(const CEditStep&) = delete;

  // The edit cell (loaded), or null: the command then returns 0.
  CCell* Cell() const { return cell_; }
  // Opens the undo step with the view's visible rectangle in edit-cell coordinates.
  bool Begin(int expected, int clear_redo = 1);
  bool IsOpen() const { return open_; }
  // Adds a new object (id -1) with box growth and records its creation; false (the caller keeps the
  // object) when the cell refuses it.
  bool Add(CObj* object);
  // Takes the object out and records it; the step owns it. With `keep_flag` a selected object keeps
  // its selected flag, so that undo brings it back selected.
  bool Remove(int32_t id, bool keep_flag = false);
  // Room for this many more Removes' boxes.
  void ReserveRemovals(size_t count) { removed_boxes_.reserve(removed_boxes_.size() + count); }
  // Puts `copy` into the cell under `id` in place of the object there and records the change (code 3:
  // undo puts the old object back); the step owns the old object (deleted at once when no step is
  // open). The copy takes the id and joins the selection when its selected flag is set. Both boxes are
  // touched; Finish recomputes the cell box when the old one may have held a side. False (the caller
  // keeps the copy, the cell is unchanged) without an object at `id` or when the cell refuses the copy.
  bool Replace(int32_t id, CObj* copy);
  // Moves the object at `id` to `layer` in place (out of its layer's tree into the other's), selected
  // (a selected one keeps its place in the selection, another joins it at the end), and records the
  // layer and selected flag it had (code 11), which undo gives back as a replacement by the old object
  // would. False (the cell unchanged) without an object at `id`, for an instance, or
  // when the other tree refuses it.
  bool ChangeLayer(int32_t id, uint8_t layer);
  // Records the ids of `objects` as a selection action (9: undo selects them again, 10: deselects).
  void RecordSelection(int code, const CObjArray& objects);
  // Grows the redraw area (edit-cell coordinates) and the check area.
  void Touch(const Rect& area);
  void NoteBoxShrunk() { recompute_box_ = true; }
  // Box, redraw, real-time check, modified mark, dependents, redraw-pending mark; returns 1.
  int Finish();

 private:
  CCellDoc& doc_;
  CCell* cell_ = nullptr;
  Rect box_before_{0, 0, 0, 0};
  Rect area_{0, 0, 0, 0};
  bool has_area_ = false;
  bool open_ = false;
  bool recompute_box_ = false;
  bool unlinked_ = false;
  std::vector<Rect> removed_boxes_;
};

// The joint boxes of the selected members of each group (group numbers hashed, whatever their size)
// and the reference box and centre an object aligns by: its group's box, else its own (a circle's or
// ellipse's centre its stored one); halves truncated toward zero.
class CGroupBoxes {
 public:
  explicit CGroupBoxes(const CObjArray& objects);
  const Rect& ReferenceBox(const CObj& object) const;
  Point Centre(const CObj& object) const;

 private:
  std::unordered_map<int32_t, Rect> boxes_;
};

class CCellDoc {
 public:
  CCellDoc();
  virtual ~CCellDoc();
  CCellDoc(const CCellDoc&) = delete;
  CCellDoc& operator=(const CCellDoc&) = delete;

  // Every open document, oldest first.
  static const std::vector<CCellDoc*>& Documents();
  // Sets the mark of every document whose edit cell is `cell` to the cell's modified state.
  static void RefreshCellTitles(CCell* cell);

  // --- accessors ---
  CCell* GetTopCell() const { return top_; }
  CCell* GetEditCell() const { return edit_; }
  void SetEditCell(CCell* cell) { edit_ = cell; }
  CDocView* GetCellView() const { return view_; }
  void AttachView(CDocView* view) { view_ = view; }
  const std::string& GetTitle() const { return title_; }
  int IsModified() const { return modified_; }
  std::string latest_command;

  // --- open and close ---
  // The plain cell of the frame's project whose layout file is `path` (without regard to case): loads
  // and locks it. 0 when there is none or it cannot be loaded.
  int OnOpenDocument(const std::string& path);
  // Opens on the cell directly (its layout path).
  int OpenCell(CCell* cell);
  void OnCloseDocument();

  // --- save and close ---
  // Writes the edit cell; 1 saved. Refuses a read-only project or cell and a cell too large to read back.
  int SaveCell();
  // The window's save question: 1 the window may close, 0 cancelled.
  int CloseCell();
  // Before the view enters an instance while the cell is modified: 1 go on, 0 cancel.
  int ConfirmSaveBeforeEditInPlace();
  // The save question: 1 Yes, 2 Yes to all, 3 No, 4 No to all, 5 Cancel; with `several`, the answers to
  // all given before are used.
  int AskSaveChanges(int several);
  // Writes a copy of the top cell as a new cell of the name, then edits the copy while the open cell goes
  // back to its file.
  int SaveCellAs(const std::string& name);
  // Back to the cell's file (an empty cell when it never was saved), with no undo or redo history left;
  // no swap image is written. 0 when the file cannot be read (the cell stays as it was).
  static int DiscardChanges(CCell* cell);

  // --- frame of the commands ---
  // Hands the command to the edit cell's journal; 0 without cell or journal.
  int RecordCommand(const std::string& word, const std::vector<std::string>& args);
  // Redraws a world rectangle (database units), grown by 5 pixels and clamped; nothing during a replay.
  void InvalidateWorldRect(const Rect& rect);
  void UpdateTitle(int read_only);
  // The window's title as given (edit in place names the top and the edit cell), shown by the frame.
  void SetTitle(const std::string& title);
  void SetModifiedMark(int modified);
  int BoxOfObjectIds(Rect* rect, const CItemArray<int32_t>* ids) const;
  // Moves the object's geometry (and box) by the displacement; 0 for null.
  int TranslateObject(CObj* object, int32_t dx, int32_t dy);
  void ReportSelectionCount() const;
  void ClearToolDialogMarks() {}
  // A new cleaned polygon from a self-intersection of the object, or null.
  CObj* SelfAndPolygon(const CObj* object) const;
  // The view's visible rectangle in edit-cell coordinates (a zero rectangle without a view).
  Rect EditViewRect() const;

  // --- selection ---
  // Clears the selection and repaints the objects that lost it; with `record` as its own undo step
  // (code 9). 0 without edit cell.
  int DeselectAllObjects(int record);
  // The union of the boxes of the listed objects; false when there is none.
  static bool SelectionBoundingBox(const CObjArray& objects, Rect* out);
  // The union, in the view's coordinates, of the objects from index `first` on: labels by their text
  // box, instances with their origin marker. False without view or object.
  bool ScreenExtentFrom(const CObjArray& objects, Rect* out, int first) const;
  // The same without markers, appending every instance met to `instances`; with `map` 0 in edit-cell
  // coordinates.
  bool ScreenExtentFromFiltered(const CObjArray& objects, Rect* out, CObjArray* instances, int first, int map) const;
  // Repaints the rectangle (view coordinates) clipped to the visible window, 5 pixels wider left and up
  // and 6 right and down; false when it does not meet the window.
  bool InvalidateSelectionRect(const Rect& rect);
  // Repaints the origin markers of the instances whose origin lies outside `rect` but in the window.
  bool InvalidateObjects(const Rect& rect, const CObjArray& instances);
  // Grows the rectangle by the centre marker and box of each arc (view coordinates with `in_view`, else
  // edit-cell coordinates); repaints nothing.
  int InvalidateCircleCentres(const CObjArray& objects, Rect* rect, int in_view) const;
  int InvalidateCircleCentre(const CObj* object, Rect* rect, int in_view) const;
  // The repaint of a selection change over the changed objects from index `first` on.
  void RedrawSelectionChange(const CObjArray& changed, int first);
  // The 3-pixel square around a point of the view, in world units.
  Rect MarkerRect(const Point& at) const;
  // The selected objects of a kind in the mask whose box meets the rectangle, in selection order.
  void CollectSelectedInRect(const Rect& rect, CObjArray* out, int kinds) const;
  // The objects of a kind in the mask on every layer tree that meet the rectangle.
  void QueryLayersInRect(const Rect& rect, CObjArray* out, int kinds) const;

  // --- creation ---
  bool Rectangle(int layer, const Point& lower_left, const Point& upper_right);
  bool Polygon(int layer, const Point* points, int count);
  bool ReplaceWithPolygon(int layer, const Point* points, int count, CObj* old_object);
  bool TriangleVertices(int32_t x, int32_t y, int32_t size, int type, int fit_grid, Point out[4]) const;
  bool ArcDonut(const CArcRecord& record);
  bool CircleOrEllipse(const CEllipseRecord& record);
  // A path along the centre line with the width, type and extensions of the layer, overridden by the
  // frame's command path settings; false (with the warning) when the points clean down to one.
  bool Path(int layer, const Point* points, int count);
  // A label (type 0), or its text drawn with the stroke font as paths (1) or polygons (2) of `weight`
  // micrometres; true also when the text gives no strokes.
  bool Label(const std::string& text, int layer, const Point& origin, double angle, int justification,
             double magnification, int type, double weight);
  // Places the cell: refused (with its message) when that would make the cell contain itself or when the
  // array leaves the layout area.
  bool Instance(const CInstanceRecord& record);
  // True only for a plain cell of the project that neither is the edit cell nor holds it.
  bool IsPlacementAllowed(const std::string& name) const;
  // True when placing the cell into the edit cell would make a cell contain itself.
  bool IsSelfOrParentReference(const std::string& name) const;
  // Adds the cell's name and those of every cell above it, each cell once.
  static void CollectCellAndParents(std::unordered_set<std::string>* names, CCell* cell);

  // --- AutoWiring ---
  // The wires of the run added to the edit cell as one undo step (packed into new cells first when
  // asked); false when nothing was added.
  bool AutoWiring(const AutoWiringParams& params);
  bool AutoWiringHV(const AutoWiringHVParams& params);
  // The generators, also for previews: they append new objects to the run's list and add nothing to the
  // cell. Paths: false without a current layer. Polygons: always true; wires the cleaning refuses are
  // left out.
  bool AutoWirePorts(const WireRunArgs& run) const;
  bool AutoWireHorizontalVertical(const WireRunArgs& run) const;
  // The polygon as drawn, cleaned as the settings say (owns it); null with its message when refused.
  CObj* CleanPolygon(CBoundary* polygon) const;

  // --- edits at a point ---
  // Makes (x, y) of the edit cell its origin: every object moves by (-x, -y), a top cell's view follows
  // so that the picture stays. One undo step unless replayed by undo (`from_undo`). 0 for (0, 0), without
  // edit cell or view, for a cell without objects, and when an object would leave the layout area.
  int MoveOrigin(int32_t x, int32_t y, int from_undo);
  // Splits every selected path whose outline holds the point into two selected paths meeting at the
  // foot of the grid-snapped point on the nearest centre segment; a foot on an end leaves the path
  // whole. One undo step per broken path. False when a piece could not be made (the selection is back).
  bool BreakPath(int32_t x, int32_t y);
  // Joins the selected paths (two or more, open, one layer and width) into one: chains and rings by
  // their meeting ends, anything else by proximity. One undo step; false after its message.
  bool ConnectPath();

  // --- measurements (into the results below) ---
  // From the reference point (x INT32_MIN: none) to the nearest point of the one selected rectangle,
  // polygon, path, circle or ellipse: 1, or 0 when the selection or the point does not allow it.
  int MeasurePoint(const Point& reference);
  // The shortest distance between the outlines of the two selected objects.
  int MeasureObject();
  // The same measurements, then the measured line drawn as a ruler ("Ruler" through the interpreter,
  // micrometres); MeasureObjectRuler leaves the latest-command word alone.
  int MeasurePointRuler(const Point& reference);
  int MeasureObjectRuler();
  // Readies the edit cell (loaded) for the Edit Vertices dialog: 1, or 0 without edit cell or undo chain.
  int StartEditVertices();
  // Percent of the extent of all objects that the counted shapes cover, by mode "All", "Selected" or
  // "Layer" (rectangles, polygons, circles and ellipses of that layer); instances count by their box,
  // paths and labels count but cover nothing; with `once` overlaps count once.
  int MeasureDensity(double* density, int* count, const std::string& mode, const std::string& layer_name, int once);
  CMeasureResult measure_point_result;
  CMeasureResult measure_objects_result;

  // --- selection commands (each one selection undo step, as the selection model says) ---
  // The pick square around a point: 5 pixels of the view on each side, in database units.
  Rect PickWindow(const Point& at) const;
  // One pick at the point (with its group); the object, or null when nothing changed.
  CObj* Select(const Point& at, int add);
  // Picks again and again at the point until nothing more comes; the objects gained are appended to
  // `gained` in order. The last object, or null when nothing was selected.
  CObj* SelectAllPoint(const Point& at, int add, CObjArray* gained);
  CObj* Deselect(const Rect& window);
  CObj* SelectId(int32_t id);
  CObj* DeselectId(int32_t id);
  // `include_all` 0 or 1 sets "SIncludeAll" for the selection (the window's drag direction); -1 keeps it.
  int SelectWindow(const Rect& rect, int add, int include_all = -1);
  int DeselectWindow(const Rect& rect);
  int SelectAll();
  int ReverseSelect();
  // What the closed polygon holds (wholly or touching, as "SIncludeAll" says).
  int SelectPolygon(const CObj* polygon, int add);
  // What the one selected rectangle, polygon, circle or ellipse covers.
  int SelectWithSelectedObject(int add);
  // What the first selected rectangle, polygon, circle or ellipse holds; the reference object leaves the
  // selection (or comes back when nothing was found) through the interpreter. 1 in both cases.
  int SelectInside(int add);
  // Objects that another unselected object of their layer holds, probed through the layer's tree.
  int SelectOverlap(int add);
  // The objects matching the filter, in one pass over the object array.
  int EnhancedSelect(const CEnhancedSelectCriteria& filter);
  // Same kind and shape up to a translation as the one selected object; 1 when any was added.
  int SelectSameObject();
  // Rectangles or polygons of the layer whose sizes and area lie within (100 - percentage) %.
  int SelectSameObjectPercentage(double percentage);

  // --- copy, move-to, alignment (database units) ---
  // Duplicates the selection displaced by (dx, dy); the copies become the selection, each source group
  // giving one new group. 0 (with "ERROR>  No selected object.\r\n" for an empty selection) without
  // edit cell, view or selection, or when a copy would leave the layout area.
  int Copy(int32_t dx, int32_t dy);
  // Puts the anchor ("TOP", "LEFT", "RIGHT", "BOTTOM", "LEFTBOTTOM", "LEFTTOP", "RIGHTTOP",
  // "RIGHTBOTTOM", "CENTER", any case) of each object's box, or of its selected group's joint box, on
  // (x, y); a coordinate the anchor does not use is ignored. 0 silently for another word, without view
  // or selection.
  int MoveTo(const std::string& anchor, int32_t x, int32_t y);
  // "TOP", "BOTTOM", "HORIZONTAL", "LEFT", "RIGHT", "VERTICAL": the side or centre line on a;
  // "SPACINGHORIZONTAL", "SPACINGVERTICAL": packs the objects below a and above b with gaps of c.
  int AlignObject(const std::string& word, int32_t a, int32_t b, int32_t c);

  // --- flattening ---
  // Replaces each selected instance by one level of its cell's contents (arrays by their single
  // placements), by all levels, or by `level` levels from the top (`top` 1) or down to the bottom
  // `level` levels (`top` 0). Asks first whether to record undo information ("SUndoHistory" above 0);
  // Cancel changes nothing and gives 1. Instances of a cell that holds the edit cell are kept, with a
  // warning; a run that would make more objects than a cell holds is refused before any change. 0 (with
  // its message) without an instance among the selection.
  int Flatten();
  int FlattenAll();
  int EnhancedFlatten(int top, int level);
  // Copies of the placed cell's objects through the instance's placement (rectangles as polygons, arcs
  // and ellipses turned with it, mirrored ones reversed), or one single instance per array element; new
  // instances go to `out` when given. 1 when something was made.
  int ExplodeInstance(CInstance* instance, int record, CObjArray* out);
  // Per instance, 1 plus the ways down from its cell to cells without instances (memoised per cell,
  // saturating): the size of a flattening's work list.
  static int64_t CountInstancesDeep(const CObjArray& objects);

  // --- window stretch (database units; the window normalised, its boundary inside) ---
  // Moves what of the selected objects lies in the window by to - from: mode 0 breaks the edges that
  // cross the window's boundary into steps, mode 1 moves only the vertices inside. All or nothing: a
  // refusal (a hidden or unselectable layer, an invalid polygon) leaves cell, selection and undo chain
  // as they were and returns 0 with its message. 1 otherwise, also when nothing lay in the window (with
  // its message and an empty step).
  int WindowStretch(const Rect& window, const Point& from, const Point& to, int mode);
  // Stores the tool's stretched objects in place of the old ones (taken out of the cell by the tool, in
  // the same order); 0 when one was refused: nothing stored, the caller keeps both lists.
  int CommitWindowStretch(std::vector<CObj*>* stretched, std::vector<CObj*>* old_objects, int mode);
  // Shifts a rectangle, a polygon or a path whole; 0 for other kinds (unchanged).
  static int OffsetObject(CObj* object, int32_t dx, int32_t dy);

  // --- label and group selection (one selection undo step each) ---
  // Selects the labels whose text equals `text` without regard to case (an empty text matches every
  // label), each only with its whole group; without `add` the selection is first cleared through
  // "DeselectAll". 1 when the selection count changed.
  int SelectLabel(const std::string& text, int add);
  int DeselectLabel(const std::string& text);
  // Selects (deselects) the group through its first member, whose id goes to `first_id`; 0 when the
  // group or that member does not exist.
  int SelectGroupId(int32_t group, int32_t* first_id = nullptr);
  int DeselectGroupId(int32_t group, int32_t* first_id = nullptr);

  // --- moves ---
  // The move variant of the edit step shared by the move commands: every listed object detached,
  // moved by its displacement, attached and recorded (code 4), boxes and checks, the journal line.
  struct MoveDelta {
    CObj* object;
    int32_t dx, dy;
  };
  // A move's list lives for one command: its room is kept for the next.
  using MoveDeltas = platform::KeptVector<MoveDelta>;
  int MoveObjects(const MoveDeltas& moves, const char* word, const std::vector<std::string>& args,
                  int redraw_old, bool record_zero);
  // (a zero displacement is recorded only with `record_zero`)
  // Shifts the selection by (dx, dy); 0 without view or selection and when the selection would leave
  // the plane of +-1e9 units (the view is repainted). Journals itself.
  int Move(int32_t dx, int32_t dy, int redraw_old);
  // Puts the origin of every selected label and instance on x (MoveToX) or y; journals itself.
  int MoveToX(int32_t x);
  int MoveToY(int32_t y);
  // Each selected object centred on the origin (grid-snapped; circles and ellipses exactly).
  int MoveObjectsToOrigin();
  // The selection as a whole centred on the origin.
  int MoveCenterToOrigin();
  // Rounds (mode 0, `segments` edges) or bevels (mode 1) every corner of the selected rectangles and
  // polygons, or only the corner under the point; radius in database units. 1 when a corner changed.
  int FilletAll(double radius, int segments, int mode);
  int FilletAt(int32_t x, int32_t y, double radius, int segments, int mode);
  // Each selected label becomes the stroke paths of its text; 0 (with its message) without a label.
  int FlattenLabel();
  // Spreads the selection between two straight boundaries (direction 0 horizontal, 1 vertical; keep 0
  // centre, 1 left or top, 2 right or bottom; lengths in micrometres); journals itself.
  int PatternChange(int direction, int keep, double first, double second, int vertex_fitting);
  // Lays each row (or column) of three or more objects on a parabola (direction 0 bottom, 1 top, 2 right,
  // 3 left; distances in micrometres); journals itself.
  int CurvePattern(int direction, double first, double second);
  // Snaps the selection to the project grid; objects the cleaning removes disappear (undo restores).
  int FitOnGrid();

  // --- object transforms, rotate and reflect ---
  // Maps the object in place: vertices, centres, centre lines and outlines through the placement, the
  // placement of a label or instance composed with it (angle reduced modulo 360), radii, axes, path
  // width and extensions scaled by its magnification. A rectangle moves only under a pure translation.
  // Arc and ellipse angles stay as they were (the callers fix them). Null arguments do nothing.
  static void TransformObject(CObj* object, const CTransform* transform);
  // The turn about the grid-snapped centre of the objects' common box; without a point, the axis 'Z'
  // reflects through the edit cell's origin. None without ids, turn, view or box.
  std::optional<CTransform> GroupTransform(const CItemArray<int32_t>* ids, const CTransform* turn, const Point* point,
                                           char axis) const;
  // The turned copies of the objects (same ids, selection marks and groups) in order, and the 64-bit
  // box they will take; the centres as Rotate and Reflect choose them. Touches no cell. False without
  // edit cell, view or objects, or when a copy cannot be made (nothing is left in `out` then).
  bool BuildTurnedObjects(const CObjArray& objects, const CTurnSpec& spec, std::vector<CObj*>* out,
                          CBox64* predicted) const;
  // Turns the selection counter-clockwise by the angle in degrees: one undo step, 1 done.
  int Rotate(double angle);
  // Mirrors the selection in the axis 'X', 'Y' or 'Z' (any case): one undo step, 1 done.
  int Reflect(char axis);
  // Turns the objects held in the selection list (floating, not in the cell) about the grid-snapped
  // point in place: no undo, no redraw. 1 when the list held an object.
  int RotateSelectionAt(const Point& at, double angle);

  // --- repeats ---
  // Columns x rows copies of the selection at dx, dy um (see CRepeatArraySpec): one undo step unless
  // the memory question of more than 10,000 copies declined recording (then the chains are cleared,
  // with a warning). 1 when copies were made; 0 with nothing changed (no selection, 1 x 1, a result
  // beyond the layout area, Cancel).
  int RepeatArray(int rows, int columns, double dx_um, double dy_um, double angle, int separate);
  // The copies of the sources the array makes, touching no cell (the caller owns them; group numbers
  // still the sources'), and the 64-bit box every copy lies in. Without `out` only the box is
  // predicted; beyond the layout area nothing is made. False for a spec that makes nothing.
  bool BuildRepeatArray(const CObjArray& sources, const CRepeatArraySpec& spec, std::vector<CRepeatCopy>* out,
                        CBox64* predicted) const;

  // --- cuts by rectangle and polygon ---
  // The union of the one selected object with the shape (every part of a union that falls apart
  // replaces it); the cuts of every selected object: minus, and, and cutout (inside pieces selected,
  // outside ones not). Rectangles are left, bottom, right, top; polygons three or more points (closed
  // here). One undo step; 0 after the message when nothing changed.
  int AddRectangle(const Rect& r);
  int SubtractRectangle(const Rect& r);
  int IntersectRectangle(const Rect& r);
  int CutoutRectangle(const Rect& r);
  int AddPoly(const Point* points, int count);
  int SubtractPoly(const Point* points, int count);
  int IntersectPoly(const Point* points, int count);
  int CutoutPoly(const Point* points, int count);
  // 1 when a selected object touches the rectangle or the polygon (paths by their centre line).
  int RectTouchesSelection(const Rect& r) const;
  int PolygonTouchesSelection(const Point* points, int count) const;

  // --- layer boolean, cut and move ---
  // All shapes of layer A combined with all of layer B, the result on the output layer (labels and
  // instances take no part). One undo step, also for an empty result; false when nothing changed (an
  // unknown word, an OR of two empty layers, an XOR of equal areas).
  bool LayerOperation(const LayerOperationArgs& args);
  // Cuts the selection along the rectangle and moves what lies inside by to - from: objects inside
  // move whole, crossing ones are split into a moving inside part and a staying outside part. 0 after
  // its message when nothing overlaps, a layer is hidden, a cut fails or the result would leave the
  // layout area.
  int CutAndMove(const Rect& r, const Point& from, const Point& to);
  // Enters a collected cut: the cut objects and whole objects already out of the cell (the whole ones
  // moved), the pieces added, the whole objects put back with a move record. One undo step.
  // `selection_area`, when given, bounds the objects selected before the cut (so the ones still
  // selected too); without it the area is taken from the selection left. `removed_area`, when given,
  // bounds the boxes of the objects taken out where they lay: the cell box is then brought up to date
  // at the sides they reached instead of over every object.
  int CommitCutAndMove(CCutMoveLists& lists, int32_t dx, int32_t dy, const Rect* selection_area,
                       const Rect* removed_area = nullptr);

  // --- kind conversions ---
  // Circles and ellipses become polygons of their outline; the first selected polygon or rectangle a
  // circle fitted to it; rectangles, polygons, circles and ellipses paths along their outline (the
  // layer's path settings, the Path command's overrides; no group, no properties). Objects keep their
  // ids; one undo step; 0 when nothing was converted.
  int ConvertToPolygon();
  int ConvertToCircle();
  int ConvertToPath();

  // --- instance list and cell from the selection ---
  // Writes the tab-separated count of the instances (the selected ones, else all) by cell and array
  // shape; the old file stays when the write fails. 1 written.
  int ExportInstanceList(const std::string& path);
  // Makes a new cell of the selected objects (a copy each), placed with the keyword's reference point at
  // its origin, and with `replace` puts one instance of it in the selection's place.
  int SaveSelectionAsCell(const std::string& name, int replace, const std::string& keyword, int32_t x, int32_t y);
  int NewCellFromSelection(const std::string& name);

  // --- modifiers of the selection (each 1 when it ran over a selection, also when nothing changed; 0
  // without edit cell or selection, or after a refusal with its message). Lengths in micrometres. ---
  // Every object but instances to the layer (0-255) or datatype (0-255).
  int MLayer(int layer);
  int MDatatype(int datatype);
  // Paths: type; both extensions (type-4 paths only); width.
  int MPathtype(int type);
  int MExtension(double begin, double end);
  int MWidth(double width);
  // Instances: the fields given (name "$$", counts <= 0 and kNotGivenReal are not given). A missing
  // cell, a cell holding the edit cell and an array leaving the plane are refused before any change.
  int MInstance(const std::string& cell, int columns, double column_spacing, int rows, double row_spacing,
                double magnification, double angle);
  int MShape(int columns, double column_spacing, int rows, double row_spacing);
  // Instances and labels: magnification, angle (degrees as given), reflection ('x': reflected; 'y':
  // reflected and turned by 180 degrees, every time).
  int MScale(double magnification);
  int MAngle(double angle);
  int MReflection(char axis);
  // Labels: text (byte for byte), justification code.
  int MLabel(const std::string& text);
  int MJustification(int code);
  // Commits the select tool's drag of the first selected object; `saved` is the object as it was
  // (out of the cell). 1: stored and journaled, the undo chain owns `saved`; 0: refused with its
  // message, `saved` back in the cell under its id and the dragged object deleted.
  int ShapeChange(CObj* saved);
  // The check of a stretched or dragged polygon (owns it): light (repeated and collinear vertices
  // dropped, an axis-parallel rectangle stored as a rectangle) when "SAllowInvalidPolygon" is on or
  // "SDisableInvalidPolygonCheck10000Points" is on and `count_before` is 10000 or more, else the full
  // clean through the boolean engine. The object to store (id and selected flag kept), or null after
  // `light_refusal` or `full_refusal`. With `keep_shape` the polygon itself is kept when it passes.
  CObj* CheckPolygon(CBoundary* polygon, int count_before, const char* light_refusal, const char* full_refusal,
                     bool keep_shape = false) const;

  // --- stretches of the selected rectangles and polygons (database units) ---
  // 1 when every selected object is a rectangle or a polygon (and, orthogonal, every polygon edge is
  // axis-parallel), else 0 with its message.
  int CheckSelectionPolygons();
  int CheckSelectionOrthogonal();
  // `points`: n edges as 2n points (n vertices for VertexMove), then the displacement. Each given edge
  // (in either direction) or vertex moves at its first match in selection and segment order;
  // OrthogonalObjectStretch moves vertical edges sideways and others up or down, pairing a second edge
  // of the same object. 1 when something moved and every changed object passed the polygon check (one
  // undo step replacing every selected object; rectangles stay rectangles where they can); 0 with the
  // cell untouched otherwise.
  int EdgeMove(const Point* points, int edges, int redraw);
  int VertexMove(const Point* points, int vertices, int redraw);
  int OrthogonalObjectStretch(const Point* points, int edges, int unused);

  // --- circle, arc and ellipse parameters (lengths in micrometres, angles in degrees): each selected
  // object of the kind gets the value (objects of other kinds are skipped and stay selected); 1 also
  // when nothing changed, 0 without view or selection. ---
  int SetInnerRadius(double radius);
  int SetOuterRadius(double radius);
  int SetStartingAngle(double angle);
  int SetEndingAngle(double angle);
  int SetHalfXAxis(double length);
  int SetHalfYAxis(double length);
  int SetRotation(double angle);
  int SetCenterPoint(double x, double y);
  int SetSize(int edges);
  // The one selected circle (ellipse) gets every value; an ellipse with equal half axes becomes a
  // circle under the same id. 0 unless exactly one object of the kind is selected.
  int CShapeChange(double x, double y, double inner, double outer, double start, double end);
  int EShapeChange(double x, double y, double half_x, double half_y, double rotation);

  // --- attributes ---
  // Applies the record to every selected object (1 also when nothing changed); 0 without edit cell,
  // project or selection, or with a layer name and no layer pane.
  int ApplyAttributes(const CAttributeChange& change);
  // A new object (the caller's) from the point list for a polygon, rectangle or path; null after its
  // message (bad or unchanged coordinates, an invalid polygon).
  CObj* BuildObjectFromCoordinates(const CObj* object, int count, const Point* points) const;

  // --- delete and path flattening ---
  int Delete();
  // Each selected path becomes the polygons of its outline.
  int FlattenPath();
  // Each selected path becomes a polygon whose width runs from w1 to w2 micrometres along it.
  int FlattenPathWidth(double w1, double w2);
  // The tapered outline of a centre line (database units, 2m + 1 points, closed); false for a line of
  // total length 0. Touches no cell: the command and its preview share it.
  static bool TaperedOutline(const std::vector<Point>& centre, double w1, double w2, std::vector<Point>* out);

  // --- clipboard ---
  int CopyClipboard();
  int CutClipboard();
  // At the point (null: the view's reference point; without one the paste tool, which refuses until it
  // exists). `as_command` receives 1 when the journal may repeat the paste as one command line.
  int PasteClipboard(int* as_command, const Point* at);
  int PasteCoordClipboard(int* as_command);
  // Places the floating objects at the offset; owns `floating` and `previous`.
  int PasteAtOffset(int32_t dx, int32_t dy, int as_command, CObjArray* floating, CObjArray* previous);
  // Finishes a copy-drag: the selection holds fresh duplicates at the old place.
  int CopyTo(int32_t dx, int32_t dy, int as_command);
  // 1 when a replay of this cell's journal recreates the block before a paste of it.
  int JournalDecision(const CClipboardBlock& block) const;
  // Journals the command lines that create the object.
  void JournalCreation(const CObj* object);

  // --- groups ---
  int Group();
  int Ungroup();

  // --- undo and redo ---
  int Undo();
  int Redo();
  int IsUndoEmpty() const;
  int IsRedoEmpty() const;

  // --- geometry of the selection (each one undo step; a refusal changes nothing) ---
  // Merge (1544), Subtract (1545), Intersect (1546) or Punch (1556) of the selected rectangles, polygons,
  // circles and ellipses: per layer, results on their layer, or all together onto the current layer.
  int BooleanSelectedByLayer(int selector);
  int BooleanSelectedToCurrentLayer(int selector);
  // Each selected shape sized on its own: unit 0 by a distance (um), 1 by a ratio (x, and y unless
  // uniform), 2 to an area (um^2).
  int Size(double x, double y, int unit, int uniform);
  // The selection scaled as one group about the anchor word ("LEFTTOP" .. "CENTER" or their short forms)
  // of its box: factors with `ratio`, else distances in um by which the free edges move.
  int GSize(double x, double y, int ratio, const std::string& anchor);
  // Corner marks (angle 90, 45 or 0 for any; outside, outer flags; size um) beside the selected
  // rectangles, polygons and paths; the octagonal bias of each of them (radius um).
  int Corner(int angle, int outside, int outer, double size);
  int Octbias(double radius);
  // The corner marks and the octagonal bias of the selection, touching no cell (the dialogs' previews
  // call them too): new objects appended to `out`, 1 when there is one.
  int CornerMarks(int angle, int outside, int outer, double size, std::vector<CObj*>* out) const;
  int OctbiasShapes(double radius, std::vector<CObj*>* out) const;
  // The selected shapes cut along the segment A-B into their pieces on either side.
  int Slice(const Point& a, const Point& b);
  // The pieces of one object cut along the segment (appended to `out`; the object is not changed): 1
  // when `out` holds a piece afterwards.
  int SliceObject(const CObj* object, int32_t x1, int32_t y1, int32_t x2, int32_t y2, std::vector<CObj*>* out);
  // The object cut by the cutter polygons (paths along their centre line); a polygon piece of the last
  // cutter keeps of its cutters' vertices only the segment's crossings. 1 on success; on failure the
  // pieces made for the object are deleted again.
  int SplitByCutters(const CObj* object, const std::vector<std::unique_ptr<CBoundary>>& cutters,
                     std::vector<CObj*>* out, const std::vector<Point>* crossings);
  // Every selected polygon and circle with holes replaced by hole-free pieces.
  int ChoppingHole();
  // The hole-free pieces of one object (appended to `out`): 1 when it had holes and was chopped.
  int ChopHoles(const CObj* object, std::vector<CObj*>* out, int depth = 0);
  // The holes of one object as new objects (appended to `out`): 1 when the search ran.
  int FindHoles(const CObj* object, std::vector<CObj*>* out);
  // Vertices of edges not longer than `length` um (edge mode) and repeated or collinear ones
  // (redundant mode) removed from the selected rectangles, polygons and paths.
  int RemoveUnnecessaryVertices(int edge_mode, double length, int redundant);
  // Vertices removed, the least costly first, down to a target: type 0 ratio, 1 count, 2 removal count;
  // between two indices (equal: the whole object) the shorter (or longer) way.
  int ReduceVertices(int type, double ratio, int count, int start, int end, int shorter);
  // The replacements those two would make (null: the object is deleted) and their sources, touching no
  // cell (the dialogs' previews call them too). 0 after "This is not polygon." (nothing kept).
  int UnnecessaryVertexChanges(int edge_mode, double length, int redundant, std::vector<CObj*>* replacements,
                               std::vector<CObj*>* sources) const;
  int ReducedVertexChanges(int type, double ratio, int count, int start, int end, int shorter,
                           std::vector<CObj*>* replacements, std::vector<CObj*>* sources) const;
  // The negative of the selected shapes within their common box (group mode) or each shape's own box.
  int ReversePatternGeneration(int respective, int hole);
  // Each selected shape loses what later selected shapes (of its layer, or of any) cover.
  int RemoveOverlap(int ignore_layer);
  // The rectangle four selected paths frame (the paths stay, deselected); the one selected path replaced
  // by the polygon of its centre line; every selected shape replaced by an instance of the cell whose box
  // is centred on the shape's box.
  int FourPaths2Rectangle();
  int PathToPolygon();
  int ObjectToInstance(const std::string& name);
  // The edit cell's selected object when exactly one is selected, else null.
  CObj* GetSingleSelected() const;
  // The vertex edits of the one selected polygon, rectangle or path (points in database units): the
  // points from the third on inserted into the edge of the first two; the vertex at the point removed
  // (a triangle or a two-point path goes whole); the whole list replaced. The new object takes the old
  // one's id (one undo record).
  int AddVertex(int count, const Point* points);
  int DeleteVertex(int count, const Point* points);
  int EditVertex(int count, const Point* points);
  // Records an insertion the AddVertex tool made in place (`old_copy` the object before, owned here) and
  // journals it as an AddVertex line of the edge's ends and the inserted points.
  int CommitAddVertex(CObj* old_copy, const Point* points, int count);
  // Stop && Select of the invalid-polygon question: only the listed polygons stay selected (one
  // selection undo step) and the count is printed.
  int KeepInvalidPolygonsSelected(const CObjArray& invalid);

  // --- real-time check queue ---
  void QueueRtDrcArea(const Rect& area);
  void QueueRtDrcObject(int32_t id);

  // --- verification errors (doc_errors.cpp) ---
  // The loaded list, or null; the document owns it.
  CErrorList* GetErrorList() const { return errors_.get(); }
  // Frees the old list and takes the new one (may be null); current error and loaded kind stay.
  void SetErrorList(std::unique_ptr<CErrorList> list);
  // 0 none, 1 DRC, 2 ERC, 3 LVS, 4 XCalibre.
  int GetLoadedErrorKind() const { return loaded_error_kind_; }
  void SetLoadedErrorKind(int kind) { loaded_error_kind_ = kind; }
  int GetCurrentError() const { return current_error_; }
  void SetCurrentError(int index) { current_error_ = index; }
  // Whether the message labels of the shown errors are drawn.
  int GetShowErrorMessages() const { return show_error_messages_; }
  void SetShowErrorMessages(int show) { show_error_messages_ = show; }
  // Opens the Verification Errors dialog in a mode (0 as loaded, 1 DRC, 2 ERC, 3 LVS, 4 XCalibre)
  // through the handler the editor installs; 0 for another mode or without one.
  int ShowVerificationErrors(int mode);
  // 1 when there was a non-empty list. Stepping shows only the error it lands on.
  int ShowAllErrors();
  int HideErrors();
  int NextError();
  int PreviousError();
  // Centres the view on the error's message without changing the zoom.
  void CenterOnError(int index);
  // What lives beside the document and dies with it (the Verification Errors dialog object).
  struct Attachment {
    virtual ~Attachment() = default;
  };
  Attachment* GetErrorsDialog() const { return errors_dialog_.get(); }
  void SetErrorsDialog(std::unique_ptr<Attachment> dialog);

 private:
  friend class CEditStep;
  // The shared tail of every creation: deselect, add, record, redraw, queue. Owns `object`.
  // With a replacement the step records the change of the replaced object instead of an addition and
  // the selection it cleared.
  struct Replacement {
    const CObj* old_object;
  };
  bool AddCreated(CObj* object, const CObjArray& previous, const Rect& redraw, const Rect& check,
                  const Replacement* replacement = nullptr);
  int DefaultDatatype(int layer) const;
  // The centre a single object turns about: its box centre, or an arc's centre, snapped to the grid.
  Point TurnCentre(const CObj& object) const;
  // The turned copy of one object: a rectangle as a polygon first, an axis-parallel result as a
  // rectangle again. Null when it cannot be made.
  static CObj* TurnedCopy(const CObj& object, const CTransform& t, const CTurnSpec& spec);
  int ReplaceByTurned(const CTurnSpec& spec, const char* word);
  // Replaces each selected object `convert` gives a new object for (null: left as it is; only the first
  // with `first_only`), under its id, in one undo step.
  int ReplaceConverted(const std::function<CObj*(const CObj&)>& convert, const char* word, bool first_only);
  enum ShapeOperation : int { kShapeMinus = 0, kShapeAnd = 1, kShapeCutout = 2, kShapeUnion = 3 };
  int RectangleOperation(int op, const Rect& r);
  int PolygonOperation(int op, const Point* points, int count);
  int UniteWithShape(const CObj& operand, bool polygon_form, const char* word);
  int CutByShape(int op, const Rect* rect, const CBoundary* polygon, const char* word);
  // The cut of one object along A-B without the validity test (Slice tests the selection once).
  int CutObject(const CObj* object, const Point& a, const Point& b, std::vector<CObj*>* out);
  // The vertex edits' tail: the replacement under the old id, one undo step, the check area.
  int ReplaceVertexObject(CObj* old, CObj* replacement, const char* word, bool queue_new_box);
  // AutoWiring's tail: optional packing, the undo step with the old selection, the additions. Owns the
  // objects of `wires` in every case.
  bool AddWires(CObjArray& wires, int32_t per_instance);
  int ReplayStep(bool undo);
  // The modifiers' loop: `change` gives a changed copy of a qualifying object, or null when it already
  // has the value (or, setting *refused after its message, when the whole run must be refused).
  using ModifyChange = std::function<CObj*(const CObj& object, bool* refused)>;
  int RunModify(int kinds, const ModifyChange& change);
  // RunModify for MLayer: the objects change their layer in place (no copies, a small undo record).
  int RunLayerChange(uint8_t layer);
  // The parameter commands' loop over the selection's objects of `kinds`; `single` needs exactly one.
  int RunStretch(int which, const Point* points, int n);
  // The three flattenings: mode 0 one level, 1 all, 2 enhanced.
  int RunFlatten(int mode, int top, int level);
  // The moves of MoveTo and AlignObject after the layout-area check; the latest-command word.
  int ApplyMoves(const MoveDeltas& moves, const char* word);
  CObj* GroupFirstMember(int32_t group) const;
  int RunRoundChange(int kinds, bool single, const char* word, const ModifyChange& change);
  // The selection undo step: code 9 over `deselected`, code 10 over `selected` (either may be null).
  void RecordSelectionStep(const CObjArray* deselected, const CObjArray* selected);
  // The same with the whole selection as it is now for `selected`.
  void RecordSelectionStepToSelection(const CObjArray* deselected);
  // After a selection change: the dependents redrawn, the redraw-pending mark while editing in place.
  void SelectionEpilogue();

  CCell* top_ = nullptr;
  CCell* edit_ = nullptr;
  CDocView* view_ = nullptr;
  std::string title_;
  int modified_ = 0;
  int StepError(int direction);
  std::unique_ptr<CErrorList> errors_;
  std::unique_ptr<Attachment> errors_dialog_;
  int loaded_error_kind_ = 0;
  int current_error_ = -1;
  int show_error_messages_ = 1;
};

// What CCellDoc::ShowVerificationErrors calls: the editor's dialog, or the console's load without one.
using ShowErrorsHandler = std::function<int(CCellDoc* doc, int mode)>;
ShowErrorsHandler& CurrentShowErrorsHandler();

// The horizontal width of a band of perpendicular width w rising |dy| over a run of |dx|.
double SlantedWidth(double dx, double dy, double w);
// 1 when a * b > 0, 0 when it is 0, else -1.
int SignOfProduct(double a, double b);

// True when the instance's whole array, placed, lies in the plane of the trees (its cell unknown: true).
bool ArrayFitsPlane(const CInstance& instance);

// The bytes the cell's file will take, in 64 bits.
int64_t EstimateSaveSize(const CCell& cell);
// Above 1.2 GiB asks whether to go on, above 1.3 GiB refuses (message boxes); 1 to save.
int ConfirmSaveSize(double estimate);
// The rule for a cell name: length and reserved device names, for a new cell also the letters, digits, "_"
// and "$" (a rename keeps the characters free); either way a folder of that name stays one plain
// component. 0 after its message box (the reserved-name text differs between the two).
enum CellNameRule : int { kCellNameNew = 1, kCellNameRename = 0 };
int CheckCellName(const std::string& name, int rule);

// The arc and ellipse angles TransformObject leaves alone, from the whole placement (a mirror reverses
// their sense): what a copy placed through `t` needs after TransformObject.
void CorrectAngles(CObj* object, const CTransform& t);

// A path piece made by an operation made new: kind 4, id -1 (a fresh id on insertion), no group, box
// recomputed.
void MarkAsNewObject(CObj* object);

// The number of selected objects of the edit cell whose kind is in the mask (-1 without a cell), and
// the kind of the first selected object (0 when none): the selection queries of views and handlers.
int CountSelectedOfKinds(const CCell* cell, int kinds);
int FirstSelectedKind(const CCell* cell);

// Stable text of a cell for tests and the console: objects by id with their geometry, the selection in
// order, the groups, the box, the next id and group.
std::string DumpCell(const CCell& cell, bool with_selection = true);
