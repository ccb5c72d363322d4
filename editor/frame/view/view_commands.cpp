/*
 * Maps command ids of the cell window to command words and decides, from a snapshot of the
 * window's state, which of them are enabled or checked. A caller gets the snapshot from
 * CViewCommandStateCache::Get, finds a row by id and passes both to the enable and check tests.
 * Get copies the frame's facts and rereads the view on each call, but recounts the selection only
 * when the view, the edit cell or the selection's generation differs from last time. The rules see
 * nothing but that snapshot, so Get has to run again before the tests once something has changed.
 * The argument, echo and menu texts are derived from the row alone and need no state.
 */
#include "editor/frame/view/view_commands.h"

#include <algorithm>
#include <cctype>
#include <utility>

#include "editor/database/cell.h"
#include "editor/database/obj.h"
#include "editor/database/undo_chain.h"
#include "editor/document/cell_doc.h"
#include "editor/frame/view/cell_view.h"

namespace {

using S = CViewCommandState;

// Kind masks (ObjKind bits).
constexpr int kRect = 1, kPoly = 2, kPath = 4, kLabel = 8, kInst = 16, kCircle = 32, kEllipse = 64;
// Leaves out labels and instances, so a rule on kShapes ignores them when it counts. A path is
// included here, unlike in kAreas.
constexpr int kShapes = kRect | kPoly | kPath | kCircle | kEllipse;
// The closed figures only. A selection of one rectangle and one path counts 2 under kShapes but 1
// under kAreas.
constexpr int kAreas = kRect | kPoly | kCircle | kEllipse;

// Named functions for the two commonest rules; the rows take their addresses, so they must keep
// the ViewRule signature.
bool Sel(const S& s) { return s.selected > 0; }
bool Idle(const S& s) { return s.tool_idle; }

// One row; the last flag says the enable rule reads the selection.
constexpr ViewCommandRow R(int id, const char* label, const char* word, ViewRule enabled = nullptr,
                           ViewRule checked = nullptr, ViewGroup group = kGroupView, bool reads_selection = false,
                           const char* args = nullptr, const char* echo = nullptr, ViewAction action = kActWord) {
  // The initializer follows the field order of ViewCommandRow, which differs from the parameter
  // order: args and echo come before the rules, and action before reads_selection. A field added
  // or moved in the struct must be matched here.
  return {id, label, word, args, echo, enabled, checked, group, action, reads_selection};
}

// Built once, by the lambda, on the first call; later calls return the same vector. Nothing
// changes it afterwards, which is what lets FindViewCommand hand out pointers into it. The rules
// are plain function pointers, so a lambda used as one can't capture anything; the unary plus
// makes the conversion explicit.
const std::vector<ViewCommandRow>& Rows() {
  static const std::vector<ViewCommandRow> rows = [] {
    std::vector<ViewCommandRow> v;
    const auto add = [&v](ViewCommandRow r) { v.push_back(r); };
    const ViewGroup kV = kGroupView;
    // View.
    add(R(32873, "Redraw", "Redraw"));
    add(R(32874, "Zoom", "Zoom"));
    add(R(32875, "Zoom Fit", "ZoomFit"));
    add(R(32876, "Zoom In x 2", "ZoomIn2"));
    add(R(32877, "Zoom Out x 2", "ZoomOut2"));
    add(R(32878, "Zoom Scale...", "ZoomScale"));
    // The last argument has to be true for a rule that reads the selection. R defaults it to
    // false, and nothing checks the flag against the rule.
    add(R(32879, "Zoom Selected", "ZoomSelected", &Sel, nullptr, kV, true));
    add(R(32880, "Pan", "Pan"));
    add(R(32881, "Previous View Area", "ViewPrevious", +[](const S& s) { return s.can_back; }));
    add(R(32882, "Next View Area", "ViewNext", +[](const S& s) { return s.can_forward; }));
    // Only the check mark depends on the mode: any view_edit_mode other than 1 shows it. With a
    // null enable rule the row is available whenever there is a view.
    add(R(32883, "View Only Edit Level", "ViewEdit", nullptr, +[](const S& s) { return s.view_edit_mode != 1; }, kV,
          false, nullptr, nullptr, kActViewEdit));
    // These four rows have an empty word, so the direction in args is all that tells them apart.
    // The empty echo, as opposed to a null one, keeps ViewCommandEcho from building a line out of
    // the empty word.
    add(R(1076, nullptr, "", nullptr, nullptr, kV, false, "left", "", kActLineStep));
    add(R(1077, nullptr, "", nullptr, nullptr, kV, false, "right", "", kActLineStep));
    add(R(1078, nullptr, "", nullptr, nullptr, kV, false, "up", "", kActLineStep));
    add(R(1079, nullptr, "", nullptr, nullptr, kV, false, "down", "", kActLineStep));
    // The argument string holds two points: ViewCommandArgs turns "0,0 5,-5" into "0,0" and
    // "5,-5". The comma stays inside a point because only blanks separate arguments.
    add(R(1213, nullptr, "Pan", nullptr, nullptr, kV, false, "0,0 5,-5"));
    add(R(1215, nullptr, "Pan", nullptr, nullptr, kV, false, "0,0 -5,5"));
    add(R(1214, nullptr, "Pan", nullptr, nullptr, kV, false, "0,0 -5,-5"));
    // The fourth diagonal pan, which the key table's PanLeftBottom means (its old id opened About).
    add(R(1317, nullptr, "Pan", nullptr, nullptr, kV, false, "0,0 5,5"));
    // Comparing both numbers with 1 demands a single object that is also a shape. A lone label
    // gives selected 1 but Count 0, so the row stays disabled, as it does until a reference point
    // is set.
    add(R(1329, "Measure Point", "MeasurePoint",
          +[](const S& s) { return s.selected == 1 && s.Count(kShapes) == 1 && s.reference_set; }, nullptr, kV, true));
    // Both objects must be shapes: a rectangle and an instance give selected 2 but Count 1, which
    // disables the row.
    add(R(1330, "Measure Objects", "MeasureObjects",
          +[](const S& s) { return s.selected == 2 && s.Count(kShapes) == 2; }, nullptr, kV, true));
    // The rule wants an empty selection, yet it still reads the selection and is flagged
    // accordingly.
    add(R(1331, "Layer Operation...", "LayerOperation",
          +[](const S& s) { return s.has_edit_cell && s.selected == 0; }, nullptr, kV, true));
    // Shared by the three rows that need an existing marker. CellScopeMarkerSet takes no rule,
    // since it must work while the count is still 0.
    const ViewRule markers = +[](const S& s) { return s.scope_markers > 0; };
    add(R(1274, nullptr, "CellScopeMarkerSet"));
    add(R(1276, nullptr, "CellScopeMarkerNext", markers));
    add(R(1275, nullptr, "CellScopeMarkerPrevious", markers));
    add(R(1277, nullptr, "CellScopeMarkerDelete", markers));
    add(R(1273, nullptr, "ProjectScopeMarker"));
    add(R(1295, nullptr, "CrossSectionViewer"));
    // Rulers.
    const ViewGroup kRu = kGroupRulers;
    const ViewRule rulers = +[](const S& s) { return s.rulers > 0; };
    add(R(1136, "Draw Ruler", "Ruler", nullptr, nullptr, kRu, false, nullptr, nullptr, kActDrawRuler));
    add(R(1283, "Draw Angle", "Angle", nullptr, nullptr, kRu, false, nullptr, nullptr, kActDrawAngle));
    add(R(1137, "Clear All Rulers", "ClearRuler", rulers, nullptr, kRu));
    add(R(1138, "Clear Last Ruler", "ClearLastRuler", rulers, nullptr, kRu));
    // The enable rule asks whether rulers exist and the check rule asks whether they are shown.
    // The two are independent, so the row can be checked while it is disabled.
    add(R(1139, "Show Rulers", "ShowRulers", rulers, +[](const S& s) { return s.show_rulers; }, kRu, false, nullptr,
          "", kActShowRulers));
    add(R(1284, "Show/Hide Angle", "ShowAngles", rulers, +[](const S& s) { return s.show_angle_rulers; }, kRu, false,
          nullptr, "", kActShowAngleRulers));
    add(R(1285, "Show/Hide Dimension", "ShowDimensionRulers", rulers,
          +[](const S& s) { return s.show_dimension_rulers; }, kRu, false, nullptr, "", kActShowDimensionRulers));
    // Cell and file.
    const ViewGroup kC = kGroupCellFile;
    // Saving looks at the edit cell's own read-only state, while Save Cell As looks at the
    // project's and also requires the edit cell to be the top cell.
    add(R(32831, "Save Cell", "SaveCell", +[](const S& s) { return s.project_open && !s.edit_read_only; }, nullptr, kC));
    add(R(32832, "Save Cell As...", "SaveCellAs",
          +[](const S& s) { return s.edit_is_top && s.project_open && !s.project_read_only; }, nullptr, kC));
    add(R(1174, "Save All", "SaveAll", +[](const S& s) { return s.any_modified; }, nullptr, kC));
    add(R(32834, "Close Cell", "CloseCell", +[](const S& s) { return s.project_open; }, nullptr, kC));
    add(R(32847, "Cell Status", "Status", nullptr, nullptr, kC));
    add(R(1229, "Select Status", "SelectStatus", &Sel, nullptr, kC, true));
    // One object that is an instance, and nothing else beside it, because the action needs a
    // single cell name to open.
    add(R(32833, "Open Instance", "OpenCell", +[](const S& s) { return s.selected == 1 && s.Count(kInst) == 1; },
          nullptr, kC, true, nullptr, "", kActOpenInstance));
    add(R(1224, "Make Cell From Selected Objects...", "SaveSelectAsCell",
          +[](const S& s) { return s.edit_is_top && s.selected > 0; }, nullptr, kC, true));
    // The echo is spelled out because the line built from the word would read "CreateBitmap"
    // without the blank.
    add(R(1223, "Capture client area to either bmp file or clipboard", "CreateBitmap", nullptr, nullptr, kC, false,
          nullptr, "Command>  Create Bitmap\r\n"));
    add(R(57606, "Print Setup...", "PrintSetup", nullptr, nullptr, kC));
    add(R(57609, "Print Preview", "PrintPreview", nullptr, nullptr, kC));
    add(R(57607, "&Print...", "Print", nullptr, nullptr, kC));
    // Creation tools.
    const ViewGroup kCr = kGroupCreation;
    // The creation rows compare tool_mode with one number each. As the mode is a single value, at
    // most one of them is checked at a time; a new tool row needs a number that no other row here
    // uses.
    add(R(32890, "Rectangle", "Rectangle", nullptr, +[](const S& s) { return s.tool_mode == 2; }, kCr));
    add(R(32891, "Polygon", "Polygon", nullptr, +[](const S& s) { return s.tool_mode == 3; }, kCr));
    add(R(32892, "Ellipse/Circle", "Ellipse", nullptr, +[](const S& s) { return s.tool_mode == 4; }, kCr));
    add(R(32893, "Arc/Donut", "Arc", nullptr, +[](const S& s) { return s.tool_mode == 5; }, kCr));
    add(R(32894, "Path", "Path", nullptr, +[](const S& s) { return s.tool_mode == 6; }, kCr));
    add(R(32895, "Label...", "Label", nullptr, +[](const S& s) { return s.tool_mode == 7; }, kCr));
    add(R(32896, "Instance...", "Instance", nullptr, +[](const S& s) { return s.tool_mode == 8; }, kCr));
    add(R(32962, "Select", "Cancel", nullptr, +[](const S& s) { return s.tool_mode == 10; }, kCr, false, nullptr, "",
          kActSelect));
    // Three rows share one word and differ only in the argument, so the id identifies a row and
    // the word does not.
    add(R(1304, nullptr, "AutoWiring", nullptr, nullptr, kCr, false, "H"));
    add(R(1305, nullptr, "AutoWiring", nullptr, nullptr, kCr, false, "V"));
    add(R(1312, nullptr, "AutoWiring", nullptr, nullptr, kCr, false, "HV"));
    // Selection and editing.
    const ViewGroup kE = kGroupSelection;
    // Used where a command would act on the selection and must wait until the current tool is
    // idle.
    const ViewRule idle_sel = +[](const S& s) { return s.tool_idle && s.selected > 0; };
    // Disabled only when there is nothing to undo on either side: mode 10 and an empty selection.
    // With mode 2 and nothing selected it stays enabled, because the action also cancels the tool.
    add(R(32861, "Deselect All", "DeselectAll", +[](const S& s) { return !(s.tool_mode == 10 && s.selected == 0); },
          nullptr, kE, true, nullptr, "", kActDeselectAll));
    add(R(57642, "Select All", "SelectAll", &Idle, nullptr, kE));
    add(R(1308, nullptr, "EnhancedSelect", &Idle, nullptr, kE));
    add(R(57634, "Copy", "CopyClipboard", idle_sel, nullptr, kE, true));
    add(R(57635, "Cut", "CutClipboard", idle_sel, nullptr, kE, true));
    // Needs an idle tool as well as layout data on the clipboard; the variant with coordinates
    // below asks for the clipboard only.
    add(R(57637, "Paste", "PasteClipboard", +[](const S& s) { return s.tool_idle && s.clipboard_layout; }, nullptr, kE));
    add(R(32857, "Paste with Coords", "PasteCoordClipboard", +[](const S& s) { return s.clipboard_layout; }, nullptr, kE));
    add(R(32859, "Delete", "Delete", idle_sel, nullptr, kE, true));
    // can_undo is also true for an edit cell without an undo chain, so there the idle test alone
    // decides.
    add(R(57643, "Undo", "Undo", +[](const S& s) { return s.can_undo && s.tool_idle; }, nullptr, kE));
    add(R(57644, "Redo", "Redo", +[](const S& s) { return s.can_redo && s.tool_idle; }, nullptr, kE));
    add(R(32863, "Move", "Move", &Sel, +[](const S& s) { return s.tool_mode == 13; }, kE, true));
    add(R(1272, nullptr, "AlignObject", &Sel, nullptr, kE, true, nullptr, "Command>  Alignobject\r\n"));
    add(R(32865, "Move Origin", "MoveOrigin", nullptr, nullptr, kE));
    add(R(1162, "Move Origin To Center", "MoveOriginToCenter", &Sel, nullptr, kE, true));
    add(R(1187, "Move Center To Origin", "MoveCenterToOrigin", &Sel, nullptr, kE, true));
    add(R(1188, "Move Objects To Origin", "MoveObjectsToOrigin", &Sel, nullptr, kE, true));
    add(R(32864, "Fit on Grid", "FitOnGrid", &Sel, nullptr, kE, true));
    add(R(32870, "Group", "Group", +[](const S& s) { return s.selected > 1; }, nullptr, kE, true));
    add(R(32871, "Ungroup", "Ungroup", &Sel, nullptr, kE, true));
    add(R(32862, "Attributes...", "Attribute", &Sel, nullptr, kE, true));
    add(R(57636, "Find...", "Find", nullptr, nullptr, kE));
    add(R(32860, "Window Stretch", "WindowStretch", &Sel, nullptr, kE, true));
    add(R(1256, "Window Vertices Stretch", "WindowVerticesStretch", &Sel, nullptr, kE, true));
    // All compares the count with the selection size. Two rectangles and a polygon give 3 of 3 and
    // pass; adding a label gives 3 of 4 and disables these rows. An empty selection fails too.
    const ViewRule boxes_only = +[](const S& s) { return s.All(kRect | kPoly); };
    add(R(1183, "Edge Move", "EdgeMove", boxes_only, nullptr, kE, true));
    add(R(1184, "Vertex Move", "VertexMove", boxes_only, nullptr, kE, true));
    add(R(1185, "Orthogonal Object Stretch", "OrthogonalObjectStretch", boxes_only, nullptr, kE, true));
    // One matching object is enough here, so a mixed selection keeps the command enabled, unlike
    // with boxes_only.
    add(R(1189, "Fillet", "Fillet", +[](const S& s) { return s.Count(kRect | kPoly) > 0; }, nullptr, kE, true));
    add(R(32872, "Latest Command", "LatestCommand", +[](const S& s) { return s.has_latest_command; }, nullptr, kE));
    add(R(1186, "Run Macro...", "Macro", nullptr, nullptr, kE));
    add(R(1227, "Run VBS...", "VBS", nullptr, nullptr, kE));
    add(R(1201, "Kelvor Macro", "MakeMacro", &Sel, nullptr, kE, true));
    add(R(1200, "Windows VBS", "MakeVBS", &Sel, nullptr, kE, true));
    add(R(32867, "Flatten Path", "FlattenPath", +[](const S& s) { return s.Count(kPath) > 0; }, nullptr, kE, true));
    add(R(1054, "Flatten Path Varying Width", "FlattenPathWidth", +[](const S& s) { return s.Count(kPath) > 0; },
          nullptr, kE, true));
    add(R(32869, "Flatten Label", "FlattenLabel", +[](const S& s) { return s.Count(kLabel) > 0; }, nullptr, kE, true));
    add(R(1173, "Set Reference Point", "referencepoint",
          +[](const S& s) {
            // Four tool modes allow the command, and only while the tool is not tracking.
            const int m = s.tool_mode;
            return (m == 10 || m == 12 || m == 29 || m == 30) && !s.tracking;
          },
          nullptr, kE, false, nullptr, "", kActReferencePoint));
    // Operations.
    const ViewGroup kO = kGroupOperations;
    // Counts closed figures and ignores the rest of the selection, so two rectangles and a label
    // pass, while a rectangle and a path do not.
    const ViewRule two_areas = +[](const S& s) { return s.Count(kAreas) >= 2; };
    // Stricter than two_areas: the closed figure must be the whole selection.
    const ViewRule one_area = +[](const S& s) { return s.selected == 1 && s.Count(kAreas) == 1; };
    const ViewRule a_shape = +[](const S& s) { return s.Count(kShapes) > 0; };
    // Needs at least one rectangle, polygon or path and rejects the selection if a single circle
    // or ellipse is in it. Labels and instances neither help nor block: a rectangle with a label
    // passes, a rectangle with a circle fails.
    const ViewRule no_round = +[](const S& s) {
      return s.Count(kRect | kPoly | kPath) > 0 && s.Count(kCircle | kEllipse) == 0;
    };
    add(R(32912, "Merge", "Merge", two_areas, nullptr, kO, true));
    add(R(32914, "Intersect", "Intersect", two_areas, nullptr, kO, true));
    add(R(32913, "Subtract", "Subtract", two_areas, nullptr, kO, true));
    add(R(1164, "Punch", "Punch", two_areas, nullptr, kO, true));
    add(R(32917, "Reflect...", "Reflect", &Sel, nullptr, kO, true));
    add(R(32918, "Rotate...", "Rotate", &Sel, nullptr, kO, true));
    add(R(1244, "Reflect Vertical", "ReflectX", &Sel, nullptr, kO, true));
    add(R(1245, "Reflect Horizontal", "ReflectY", &Sel, nullptr, kO, true));
    add(R(1246, "Rotate CW", "RotateCW", &Sel, nullptr, kO, true));
    add(R(1247, "Rotate CCW", "RotateCCW", &Sel, nullptr, kO, true));
    add(R(32919, "Repeat...", "Repeat", &Sel, nullptr, kO, true));
    add(R(1293, "SetObjectRepeat...", "SetObjectRepeat", +[](const S& s) { return s.selected > 1; }, nullptr, kO, true));
    add(R(32916, "Size...", "Size", a_shape, nullptr, kO, true));
    add(R(1307, nullptr, "Slice", a_shape, nullptr, kO, true));
    add(R(32904, "Add Rectangle", "AddRectangle", one_area, nullptr, kO, true));
    add(R(32905, "Subtract Rectangle", "SubtractRectangle", &Sel, nullptr, kO, true));
    add(R(32906, "Intersect Rectangle", "IntersectRectangle", &Sel, nullptr, kO, true));
    add(R(32907, "Cutout Rectangle", "CutoutRectangle", &Sel, nullptr, kO, true));
    add(R(32908, "Add Polygon", "AddPoly", one_area, nullptr, kO, true));
    add(R(32909, "Subtract Polygon", "SubtractPoly", &Sel, nullptr, kO, true));
    add(R(32910, "Intersect Polygon", "IntersectPoly", &Sel, nullptr, kO, true));
    add(R(32911, "Cutout Polygon", "CutoutPoly", &Sel, nullptr, kO, true));
    // Phrased as an exclusion, so a single object of a kind not listed in the mask passes.
    const ViewRule one_vertex_object = +[](const S& s) {
      return s.selected == 1 && s.Count(kInst | kCircle | kEllipse) == 0;
    };
    add(R(32921, "Add Vertex", "AddVertex", one_vertex_object, nullptr, kO, true));
    add(R(32920, "Delete Vertex", "DeleteVertex", one_vertex_object, nullptr, kO, true));
    add(R(1236, "Corner...", "Corner", no_round, nullptr, kO, true));
    add(R(1234, "Octbias...", "Octbias", no_round, nullptr, kO, true));
    add(R(1291, "New Edit Vertices...", "EditVertex",
          +[](const S& s) { return s.selected == 1 && s.Count(kLabel | kInst | kCircle | kEllipse) == 0; }, nullptr,
          kO, true));
    add(R(1310, nullptr, "ReduceVertices", a_shape, nullptr, kO, true));
    add(R(1311, nullptr, "RemoveUnnecessaryVertices", +[](const S& s) { return s.Count(kRect | kPoly | kPath) > 0; },
          nullptr, kO, true));
    add(R(1282, nullptr, "ConvertToPolygon", +[](const S& s) { return s.All(kCircle | kEllipse); }, nullptr, kO, true));
    add(R(32915, "Connect Paths", "ConnectPath", +[](const S& s) { return s.All(kPath); }, nullptr, kO, true));
    // Tests the first object's kind instead of a count, so the order of the selection matters: a
    // path followed by a rectangle enables the row, the reverse order does not.
    add(R(32922, "Break Path", "BreakPath", +[](const S& s) { return s.selected > 0 && s.first_kind == kPath; },
          nullptr, kO, true));
    add(R(1266, nullptr, "CutAndMove", &Sel, nullptr, kO, true));
    // Instances and hierarchy.
    const ViewGroup kI = kGroupInstances;
    // all_detail overrides the level in both rules. With top_level 3, a view_level of 3 disables
    // the deeper commands and leaves the shallower ones enabled; all_detail at view_level 0 does
    // the same.
    const ViewRule deeper = +[](const S& s) { return !s.all_detail && s.view_level < s.top_level; };
    const ViewRule shallower = +[](const S& s) { return s.view_level > 0 || s.all_detail; };
    const ViewRule an_instance = +[](const S& s) { return s.Count(kInst) > 0; };
    // True while at least one edit-in-place level is open; there is nothing to go up to at depth
    // 0.
    const ViewRule in_place = +[](const S& s) { return s.edit_depth > 0; };
    add(R(32924, "All Detail", "AllDetail", deeper, nullptr, kI));
    add(R(32925, "More Detail", "MoreDetail", deeper, nullptr, kI));
    add(R(32926, "Less Detail", "LessDetail", shallower, nullptr, kI));
    add(R(32927, "Top Level", "TopLevel", shallower, nullptr, kI));
    add(R(1240, "Set Instance View Level", "SetInstanceViewLevel", nullptr, nullptr, kI));
    add(R(32928, "Flatten", "Flatten", an_instance, nullptr, kI, true));
    add(R(1169, "Flatten All", "FlattenAll", an_instance, nullptr, kI, true));
    add(R(1299, nullptr, "EnhancedFlatten", an_instance, nullptr, kI, true));
    add(R(32929, "Edit Down", "EditPlaceDown", +[](const S& s) { return s.selected == 1 && s.Count(kInst) == 1; },
          nullptr, kI, true));
    add(R(32930, "Edit Up", "EditPlaceUp", in_place, nullptr, kI));
    add(R(32931, "Edit Top", "EditPlaceTop", in_place, nullptr, kI));
    add(R(32932, "Set Level", "SetLevel", in_place, nullptr, kI));
    // Snap and gravity modes.
    add(R(32884, "Straight", "snapmode", nullptr, +[](const S& s) { return s.snap_mode == 0; }, kGroupSnap, false,
          "straight", "Command>  SnapMode straight\r\n"));
    // The snap rows share the word "snapmode" and pass the mode as argument. Their echo is given
    // in full since it is written "SnapMode", which the word as stored would not yield.
    add(R(32885, "Orthogonal Vertical First", "snapmode", nullptr, +[](const S& s) { return s.snap_mode == 1; },
          kGroupSnap, false, "vert", "Command>  SnapMode vert\r\n"));
    add(R(32886, "Orthogonal Horizontal First", "snapmode", nullptr, +[](const S& s) { return s.snap_mode == 2; },
          kGroupSnap, false, "hor", "Command>  SnapMode hor\r\n"));
    add(R(32889, "Octagonal 1-Segment", "snapmode", nullptr, +[](const S& s) { return s.snap_mode == 3; }, kGroupSnap,
          false, "1seg", "Command>  SnapMode 1seg\r\n"));
    add(R(32888, "Octagonal 2-Segment", "snapmode", nullptr, +[](const S& s) { return s.snap_mode == 4; }, kGroupSnap,
          false, "2seg", "Command>  SnapMode 2seg\r\n"));
    // The echo is left null, so ViewCommandEcho builds it from word and argument: "Command>
    // Gravity Auto" and the line end. The checked numbers follow the row order, 0 to 4, and not
    // the order of the ids.
    add(R(32900, "Auto", "Gravity", nullptr, +[](const S& s) { return s.gravity_mode == 0; }, kGroupGravity, false,
          "Auto"));
    add(R(32902, "Vertex", "Gravity", nullptr, +[](const S& s) { return s.gravity_mode == 1; }, kGroupGravity, false,
          "Vertex"));
    add(R(32901, "Edge", "Gravity", nullptr, +[](const S& s) { return s.gravity_mode == 2; }, kGroupGravity, false,
          "Edge"));
    add(R(32903, "Center", "Gravity", nullptr, +[](const S& s) { return s.gravity_mode == 3; }, kGroupGravity, false,
          "Center"));
    add(R(1306, "Intersection", "Gravity", nullptr, +[](const S& s) { return s.gravity_mode == 4; }, kGroupGravity,
          false, "Intersection"));
    // Net and navigation windows.
    add(R(1242, nullptr, "NetNavigator", nullptr, nullptr, kGroupNet));
    add(R(1243, nullptr, "MarkNet", nullptr, nullptr, kGroupNet));
    add(R(1271, nullptr, "NetlistViewer", nullptr, nullptr, kGroupNet));
    add(R(1298, nullptr, "SelectNavigator", nullptr, nullptr, kGroupNet));
    return v;
  }();
  return rows;
}

}  // namespace

// Clears its fields before it looks at the cell, so a null cell leaves an empty selection and not
// the counts of the previous one. Other fields of the state are left alone.
void CountSelection(const CCell* edit_cell, CViewCommandState* state) {
  state->selected = 0;
  std::fill(std::begin(state->kind_count), std::end(state->kind_count), 0);
  state->first_kind = 0;
  if (!edit_cell) return;
  const CSelection& selection = edit_cell->Selection();
  for (CObj* o : selection) {
    // Null entries are skipped before counting, so selected can be smaller than the container and
    // first_kind comes from the first real object.
    if (!o) continue;
    const int kind = o->GetKind();
    // Must come before the increment: selected is 0 only until the first object has been counted.
    if (state->selected == 0) state->first_kind = kind;
    ++state->selected;
    // Matches the whole value against one bit: kind 16 equals 1 << 4 and raises kind_count[4]. An
    // object whose kind is none of the seven bits still counts in selected, which makes All fail
    // for such a selection.
    for (int i = 0; i < 7; ++i)
      if (kind == (1 << i)) ++state->kind_count[i];
  }
}

const std::vector<ViewCommandRow>& ViewCommandRows() { return Rows(); }

// A linear search that returns the first match, so ids must be unique for a later row to be
// reachable. Returns null for an unknown id; a found pointer stays valid because the table is
// never rebuilt.
const ViewCommandRow* FindViewCommand(int id) {
  for (const ViewCommandRow& row : Rows())
    if (row.id == id) return &row;
  return nullptr;
}

// The view test comes first, so no rule runs without a view and the rules need not test for one
// themselves.
bool IsViewCommandEnabled(const ViewCommandRow& row, const CViewCommandState& state) {
  // Every command of the view needs a cell window.
  return state.has_view && (!row.enabled || row.enabled(state));
}

// Doesn't consult the enable rule; a caller that wants no check mark on a disabled command has to
// ask for both.
bool IsViewCommandChecked(const ViewCommandRow& row, const CViewCommandState& state) {
  return state.has_view && row.checked && row.checked(state);
}

// Gives an empty list for null args. Leading, trailing or repeated blanks add no empty arguments.
std::vector<std::string> ViewCommandArgs(const ViewCommandRow& row) {
  std::vector<std::string> args;
  if (!row.args) return args;
  std::string word;
  // The loop has no end condition because the terminating null is handled in the body as a
  // separator. That way the last word is stored before the break; stopping in the loop header
  // would lose it.
  for (const char* p = row.args;; ++p) {
    if (*p == ' ' || *p == '\0') {
      if (!word.empty()) args.push_back(word);
      word.clear();
      if (*p == '\0') break;
    } else {
      word += *p;
    }
  }
  return args;
}

std::string ViewCommandEcho(const ViewCommandRow& row) {
  // A null echo means a line is built, whereas an empty one is returned as it is and gives no
  // echo.
  if (row.echo) return row.echo;
  std::string line = "Command>  " + std::string(row.word);
  if (row.args) line += " " + std::string(row.args);
  return line + "\r\n";
}

std::string ViewCommandMenuText(const ViewCommandRow& row) {
  // The label is returned unchanged, including any ampersand, as in "&Print...".
  if (row.label) return row.label;
  std::string text;
  for (const char* p = row.word; *p; ++p) {
    // A blank goes before a capital only if the previous character isn't one: "MarkNet" becomes
    // "Mark Net", while a run of capitals stays together. The first test also keeps p[-1] inside
    // the string, and the casts are needed because isupper is undefined for negative char values.
    if (p != row.word && std::isupper(static_cast<unsigned char>(*p)) &&
        !std::isupper(static_cast<unsigned char>(p[-1])))
      text += ' ';
    text += *p;
  }
  return text;
}

// Returns a reference to the cache's own state, which the next call overwrites; copy it to compare
// two snapshots.
const CViewCommandState& CViewCommandStateCache::Get(CCellView* view, const FrameFacts& facts) {
  CViewCommandState& s = state_;
  s.project_open = facts.project_open;
  s.project_read_only = facts.project_read_only;
  s.clipboard_layout = facts.clipboard_layout;
  s.any_modified = facts.any_modified;
  s.snap_mode = facts.snap_mode;
  s.gravity_mode = facts.gravity_mode;
  s.has_view = view != nullptr;
  CCell* edit = view ? view->GetEditCell() : nullptr;
  s.has_edit_cell = edit != nullptr;
  // The selection is counted once per change of it (and the hierarchy's depth with it).
  // Read through the const cell: the changing accessor would count as a change of the cell's store.
  const uint64_t generation = edit ? std::as_const(*edit).Selection().Generation() : 0;
  // The stored pointers are only compared, never followed. After Invalidate, valid_ is false and
  // forces a recount even if all three keys match.
  if (!valid_ || view != view_ || edit != cell_ || generation != generation_) {
    CountSelection(edit, &s);
    // Refreshed only together with the count, so a change of depth that leaves the three keys as
    // they were shows up only after Invalidate.
    s.top_level = view ? view->TopCellLevel() : 0;
    view_ = view;
    cell_ = edit;
    generation_ = generation;
    valid_ = true;
    ++counts_;
  }
  // Only the tool fields are reset here, to the same values as for a view without a tool. The
  // other view fields keep what the last view left, which does no harm to the enable and check
  // tests because has_view is false and stops them first.
  if (!view) {
    s.tool_mode = 10;
    s.tool_idle = true;
    s.tracking = false;
    return s;
  }
  const CViewTool* tool = view->Tool();
  // A view without a tool counts as mode 10 and idle, so Select shows as checked and the commands
  // that wait for an idle tool stay available.
  s.tool_mode = tool ? tool->Mode() : 10;
  s.tool_idle = !tool || tool->IsIdle();
  s.tracking = tool && tool->IsTracking();
  s.edit_read_only = edit && edit->IsReadOnly();
  // Compares the cell pointers, so it turns false as soon as a cell other than the view's top cell
  // is being edited.
  s.edit_is_top = edit == view->TopCell();
  CUndoChain* undo = edit ? edit->GetUndoChain() : nullptr;
  // Without a chain both flags are true; with one they follow its content, so an empty chain
  // disables Undo.
  s.can_undo = !undo || !undo->IsEmpty();
  s.can_redo = !undo || undo->HasRedo();
  CCellDoc* doc = view->Document();
  s.has_latest_command = doc && !doc->latest_command.empty();
  // Only the x coordinate carries the mark for an unset point; y is not looked at.
  s.reference_set = view->GetReferencePoint().x != kNoReferencePoint;
  s.can_back = view->History().CanBack();
  s.can_forward = view->History().CanForward();
  s.scope_markers = view->ScopeMarkers().Count();
  s.rulers = view->Rulers().GetCount();
  s.show_rulers = view->ShowRulers();
  s.show_angle_rulers = view->ShowAngleRulers();
  s.show_dimension_rulers = view->ShowDimensionRulers();
  s.view_edit_mode = view->ViewEditMode();
  s.view_level = view->ViewLevel();
  s.all_detail = view->IsAllDetail();
  s.edit_depth = view->GetEditInPlaceDepth();
  return s;
}
