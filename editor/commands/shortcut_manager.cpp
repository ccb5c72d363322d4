/*
 * Keeps the table of commands a key can run and turns key presses into those commands. A press
 * goes through HandleKey, which looks in bindings_ first and falls back to macros_. A bound
 * command is fired as a frame command when it has a frame id, and is otherwise run by name through
 * the command interpreter. The same two lists are edited by the Add and Remove methods, filled
 * from a key file in a new or an old text form or from the built-in lines, and written back in the
 * new form. Each load clears both lists before it parses, so a refused file leaves behind what was
 * read up to the bad line. Lookups are linear and take the first match, so list order decides
 * between duplicates.
 */
#include "editor/commands/shortcut_manager.h"

#include <algorithm>

#include "editor/commands/command.h"
#include "editor/commands/command_interpreter.h"
#include "platform/base/atomic_write.h"
#include "platform/base/file_io.h"
#include "platform/base/files.h"
#include "platform/base/install.h"
#include "platform/base/log.h"
#include "platform/base/profile.h"
#include "platform/base/prompts.h"
#include "platform/base/text.h"

namespace {

// The commands a key can be bound to, grouped by code group; the order is the order of the lists that
// show them.
const std::vector<ShortcutCommand> kCommands = {
    {0x100, 32824, "NewProject"},
    {0x101, 32825, "OpenProject"},
    {0x102, 32826, "SaveProject"},
    {0x103, 32827, "CloseProject"},
    {0x104, 32828, "ReadOnlyProject"},
    {0x105, 1175, "CellOperations"},
    {0x106, 32844, "BindLibrary"},
    {0x107, 32845, "UnbindLibrary"},
    {0x108, 32846, "MergeLibrary"},
    {0x10E, 1289, "MergeLibrarywithSelectedCells"},
    {0x109, 1230, "MakeHierarchyFile"},
    {0x10A, 32848, "Import"},
    {0x10B, 32849, "Export"},
    {0x10C, 57665, "Exit"},
    {0x10D, -1, "OpenInstance"},
    {0x10F, 1309, "BackupProject"},
    {0x110, -1, "BatchGDSIIImport"},
    {0x111, -1, "BatchBindLibrary"},
    {0x200, 32829, "NewCell"},
    {0x201, 32830, "OpenCell"},
    {0x202, 32831, "SaveCell"},
    {0x203, 32832, "SaveCellAs"},
    {0x204, 32841, "DeleteCell"},
    {0x205, 32842, "RenameCell"},
    {0x211, -1, "CellInformation"},
    {0x206, 32843, "FindCell"},
    {0x207, 32840, "ReadonlyCell"},
    {0x208, 32847, "Status"},
    {0x210, 1229, "SelectStatus"},
    {0x209, 57607, "Print"},
    {0x20A, 57609, "PrintPreview"},
    {0x20B, 57606, "PrintSetup"},
    {0x20C, 32834, "CloseCell"},
    {0x20D, 1174, "SaveAll"},
    {0x20E, 1223, "CreateBitmap"},
    {0x20F, 1224, "SaveSelectAsCell"},
    {0x212, -1, "InstanceList"},
    {0x300, 57643, "Undo"},
    {0x301, 57644, "Redo"},
    {0x302, 57634, "CopyClipboard"},
    {0x303, 57635, "CutClipboard"},
    {0x304, 57637, "PasteClipboard"},
    {0x305, 32857, "PasteCoordClipboard"},
    {0x306, 32859, "Delete"},
    {0x354, -1, "DeleteByLayer"},
    {0x307, 32863, "Move"},
    {0x308, 32865, "MoveOrigin"},
    {0x309, 32864, "FitOnGrid"},
    {0x30A, 32860, "WindowStretch"},
    {0x33E, 1256, "WindowVerticesStretch"},
    {0x355, 1308, "EnhancedSelect"},
    {0x356, -1, "SelectWithObject"},
    {0x357, -1, "SelectAddWithObject"},
    {0x30B, 57642, "SelectAll"},
    {0x30C, 32861, "DeselectAll"},
    {0x352, -1, "ReverseSelect"},
    {0x30D, 57636, "Find"},
    {0x33D, 1242, "NetNavigator"},
    {0x33F, 1243, "MarkNet"},
    {0x344, 1271, "NetlistViewer"},
    {0x346, -1, "MoveTo"},
    {0x30E, 32867, "FlattenPath"},
    {0x30F, 1054, "FlattenPathWidth"},
    {0x310, 32869, "FlattenLabel"},
    {0x311, 32870, "Group"},
    {0x312, 32871, "Ungroup"},
    {0x313, 32872, "LastestCommand"},
    {0x314, 32862, "Attribute"},
    {0x315, 1162, "MoveOriginToCenter"},
    {0x316, 32962, "Select"},
    {0x317, -1, "SelectAdd"},
    {0x318, -1, "SelectWindow"},
    {0x345, -1, "SelectAllPoint"},
    {0x319, -1, "SelectAddWindow"},
    {0x31A, -1, "SelectId"},
    {0x31B, -1, "Deselect"},
    {0x31C, -1, "DeselectWindow"},
    {0x31D, -1, "DeselectId"},
    {0x31E, -1, "MoveToX"},
    {0x31F, -1, "MoveToY"},
    {0x320, -1, "FindLabel"},
    {0x359, -1, "SelectLabel"},
    {0x360, -1, "DeSelectLabel"},
    {0x361, -1, "SelectAddLabel"},
    {0x362, -1, "SelectGroupId"},
    {0x363, -1, "DeselectGroupId"},
    {0x321, -1, "FindInstance"},
    {0x322, -1, "FindNet"},
    {0x323, -1, "FindDevice"},
    {0x324, -1, "MLayer"},
    {0x325, -1, "MDatatype"},
    {0x326, -1, "MPathtype"},
    {0x327, -1, "MExtension"},
    {0x328, -1, "MWidth"},
    {0x329, -1, "MInstance"},
    {0x32A, -1, "MShape"},
    {0x32B, -1, "MScale"},
    {0x32C, -1, "MAngle"},
    {0x32D, -1, "MReflection"},
    {0x32E, -1, "MLabel"},
    {0x32F, -1, "MJustification"},
    {0x330, -1, "SelectPolygon"},
    {0x353, -1, "SelectInside"},
    {0x331, -1, "SelectAddPolygon"},
    {0x358, -1, "SelectOverlap"},
    {0x33C, -1, "Copy"},
    {0x332, 1183, "EdgeMove"},
    {0x333, 1184, "VertexMove"},
    {0x334, 1185, "OrthogonalObjectStretch"},
    {0x335, 1186, "MacroRun"},
    {0x33B, 1227, "VBSRun"},
    {0x336, 1187, "MoveCenterToOrigin"},
    {0x337, 1188, "MoveObjectsToOrigin"},
    {0x338, 1189, "Fillet"},
    {0x339, 1201, "MakeMacro"},
    {0x33A, 1200, "MakeVBS"},
    {0x343, 1272, "AlignObject"},
    {0x347, -1, "SetInnerRadius"},
    {0x348, -1, "SetOuterRadius"},
    {0x349, -1, "SetStartingAngle"},
    {0x34A, -1, "SetEndingAngle"},
    {0x34B, -1, "SetHalfXAxis"},
    {0x34C, -1, "SetHalfYAxis"},
    {0x34D, -1, "SetRotation"},
    {0x34E, -1, "SetCenterPoint"},
    {0x34F, -1, "SetSize"},
    {0x400, 32873, "Redraw"},
    {0x401, 32874, "Zoom"},
    {0x402, 32875, "ZoomFit"},
    {0x403, 32876, "ZoomIn2"},
    {0x404, 32877, "ZoomOut2"},
    {0x405, 32878, "ZoomScale"},
    {0x406, 32879, "ZoomSelected"},
    {0x407, 32880, "Pan"},
    {0x408, 32881, "ViewPrevious"},
    {0x409, 32882, "ViewNext"},
    {0x40A, 32883, "ViewEdit"},
    {0x40B, 1136, "Ruler"},
    {0x40C, 1137, "ClearRuler"},
    {0x40D, 1138, "ClearLastRuler"},
    {0x420, -1, "ClearSelectRuler"},
    {0x40E, 1139, "ShowRulers"},
    {0x41E, 1284, "ShowAngleRulers"},
    {0x41F, 1285, "ShowDimensionRulers"},
    {0x421, -1, "ShowNumberRulers"},
    {0x422, 1283, "Angle"},
    {0x417, 1329, "MeasurePoint"},
    {0x418, 1330, "MeasureObjects"},
    {0x40F, 1079, "ScrollDown"},
    {0x410, 1078, "ScrollUp"},
    {0x411, 1076, "ScrollLeft"},
    {0x412, 1077, "ScrollRight"},
    {0x413, 1317, "PanLeftBottom"},
    {0x414, 1213, "PanLeftTop"},
    {0x415, 1215, "PanRightBottom"},
    {0x416, 1214, "PanRightTop"},
    {0x419, 1274, "CellScopeMarkerSet"},
    {0x41A, 1277, "CellScopeMarkerDelete"},
    {0x41B, 1276, "CellScopeMarkerNext"},
    {0x41C, 1275, "CellScopeMarkerPrevious"},
    {0x41D, 1273, "ProjectScopeMarker"},
    {0x423, 1295, "CrossSectionViewer"},
    {0x424, -1, "MeasureDensity"},
    {0x500, -1, "SnapMode"},
    {0x501, -1, "Gravity"},
    {0x502, 32890, "Rectangle"},
    {0x503, 32891, "Polygon"},
    {0x515, -1, "Triangle"},
    {0x504, 32892, "Ellipse"},
    {0x505, 32892, "Circle"},
    {0x506, 32893, "Arc"},
    {0x507, 32893, "Donut"},
    {0x508, 32894, "Path"},
    {0x509, 32895, "Label"},
    {0x50A, 32896, "Instance"},
    {0x516, 1304, "AutoWiring"},
    {0x50B, 32900, "GravityAuto"},
    {0x50C, 32901, "GravityEdge"},
    {0x50D, 32902, "GravityVertex"},
    {0x50E, 32903, "GravityCenter"},
    {0x517, 1306, "GravityIntersection"},
    {0x50F, 32884, "SnapModeStraight"},
    {0x510, 32885, "SnapModeVertical"},
    {0x511, 32886, "SnapModeHorizontal"},
    {0x512, 32889, "SnapMode1Segment"},
    {0x513, 32888, "SnapMode2Segment"},
    {0x514, -1, "LayerChange"},
    {0x600, 32904, "AddRectangle"},
    {0x601, 32905, "SubtractRectangle"},
    {0x602, 32906, "IntersectRectangle"},
    {0x603, 32907, "CutoutRectangle"},
    {0x604, 32908, "AddPoly"},
    {0x605, 32909, "SubtractPoly"},
    {0x606, 32910, "IntersectPoly"},
    {0x607, 32911, "CutoutPoly"},
    {0x608, 32912, "Merge"},
    {0x609, 32913, "Subtract"},
    {0x60A, 32914, "Intersect"},
    {0x60B, 32915, "ConnectPath"},
    {0x60C, 32922, "BreakPath"},
    {0x60D, 32916, "Size"},
    {0x643, -1, "GSize"},
    {0x60E, 32917, "Reflect"},
    {0x620, -1, "ReflectX"},
    {0x621, -1, "ReflectY"},
    {0x622, -1, "ReflectZ"},
    {0x60F, 32918, "Rotate"},
    {0x634, -1, "RotateCW"},
    {0x635, -1, "RotateCCW"},
    {0x610, 32919, "Repeat"},
    {0x615, 1293, "SetObjectRepeat"},
    {0x611, 32921, "AddVertex"},
    {0x631, 1236, "Corner"},
    {0x632, 1234, "Octbias"},
    {0x633, 1331, "LayerOperation"},
    {0x612, 32920, "DeleteVertex"},
    {0x639, 1291, "EditVertex"},
    {0x638, 1282, "ConvertToPolygon"},
    {0x648, -1, "ConvertToCircle"},
    {0x651, -1, "ConvertToPath"},
    {0x641, -1, "FourPaths2Rectangle"},
    {0x645, -1, "SelectSameObject"},
    {0x650, -1, "SelectSameObjectPercentage"},
    {0x646, -1, "ObjectToInstance"},
    {0x647, -1, "PathToPolygon"},
    {0x614, 1164, "Punch"},
    {0x636, 1266, "CutAndMove"},
    {0x642, 1307, "Slice"},
    {0x64B, -1, "ChoppingAtHole"},
    {0x637, -1, "QuickRotate"},
    {0x649, 1311, "RemoveUnnecessaryVertices"},
    {0x64A, -1, "ReversePatternGeneration"},
    {0x64C, -1, "PatternChange"},
    {0x64D, 1310, "ReduceVertices"},
    {0x64E, -1, "CurvePattern"},
    {0x64F, -1, "RemoveOverlap"},
    {0x700, 32924, "AllDetail"},
    {0x701, 32925, "MoreDetail"},
    {0x702, 32926, "LessDetail"},
    {0x703, 32927, "TopLevel"},
    {0x704, 32928, "Flatten"},
    {0x705, 1169, "FlattenAll"},
    {0x70E, 1299, "EnhancedFlatten"},
    {0x706, 32929, "EditPlaceDown"},
    {0x707, 32930, "EditPlaceUp"},
    {0x708, 32931, "EditPlaceTop"},
    {0x709, 32932, "SetLevel"},
    {0x70B, 1240, "SetInstanceViewLevel"},
    {0x70C, -1, "ModifyInstanceViewLevel"},
    {0x70D, 1298, "SelectNavigator"},
    {0x800, 32938, "Drc"},
    {0x801, 32939, "Extract"},
    {0x802, 32940, "ExtractShape"},
    {0x803, 32941, "Lvs"},
    {0x804, 32942, "LoadResult"},
    {0x805, -1, "LoadResDRC"},
    {0x806, -1, "LoadResERC"},
    {0x807, -1, "LoadResLVS"},
    {0x80C, -1, "LoadResXCal"},
    {0x808, 32943, "NextError"},
    {0x809, 32944, "PreviousError"},
    {0x80A, 32945, "ShowAllError"},
    {0x80B, 32946, "HideError"},
    {0x900, 32771, "Customize"},
    {0x901, 32851, "ProjectManager"},
    {0x902, 32964, "LayerManager"},
    {0x903, 1050, "CommandManager"},
    {0x904, 59393, "StatusBar"},
    {0x905, 32963, "WorkbookMode"},
    {0x906, 32853, "Marlox"},
    {0x907, 32854, "Crelvane"},
    {0x909, 1142, "ProjectOptions"},
    {0x90A, 32856, "Preferences"},
    {0x910, -1, "SGrid"},
    {0x911, -1, "SGScale"},
    {0x912, -1, "SGSpacing"},
    {0x972, -1, "SSnapEnable"},
    {0x913, -1, "SSnapDistance"},
    {0x979, -1, "SSnapIncludeRuler"},
    {0x971, -1, "SGravityMode"},
    {0x920, -1, "SObjects"},
    {0x921, -1, "VKind"},
    {0x922, -1, "SKind"},
    {0x923, -1, "VDType"},
    {0x924, -1, "SDType"},
    {0x925, -1, "SCircleSize"},
    {0x930, -1, "SDisplay"},
    {0x931, -1, "SHideSlim"},
    {0x932, -1, "SSlimSize"},
    {0x970, -1, "SLayerNumber"},
    {0x933, -1, "SInstanceImageCache"},
    {0x934, -1, "SInstanceSlimSize"},
    {0x935, -1, "SInstanceInfo"},
    {0x936, -1, "SDisplayUseHatch"},
    {0x937, -1, "SDetailInstance"},
    {0x938, -1, "SDetailLevel"},
    {0x939, -1, "SMouseCursor"},
    {0x93A, -1, "SDragZoom"},
    {0x93B, -1, "SScrollAutomatically"},
    {0x93C, -1, "SScrollStep"},
    {0x940, -1, "SShowErrorMessage"},
    {0x941, -1, "SZoomAtMousePoint"},
    {0x942, -1, "SEdit"},
    {0x943, -1, "SAllowInvalidPolygon"},
    {0x944, -1, "SAutoGroup"},
    {0x945, -1, "SKeepSource"},
    {0x946, -1, "SAllowHole"},
    {0x947, -1, "SIgnoreLayer"},
    {0x948, -1, "SIncludeAll"},
    {0x949, -1, "SAutoDeselect"},
    {0x94A, -1, "SUndoSelection"},
    {0x94B, -1, "SUndoHistory"},
    {0x94C, -1, "SDataType"},
    {0x94D, -1, "SPathType"},
    {0x94E, -1, "SPathWidth"},
    {0x94F, 1226, "CustomizeKeyboard"},
    {0x973, -1, "SAutoSave"},
    {0x974, -1, "SAutoSaveTime"},
    {0x950, -1, "SPolygonBoundaryVisible"},
    {0x951, -1, "SPolygonBoundarySelectable"},
    {0x975, -1, "SCircleBoundaryVisible"},
    {0x976, -1, "SCircleBoundarySelectable"},
    {0x977, -1, "SEllipseBoundaryVisible"},
    {0x978, -1, "SEllipseBoundarySelectable"},
    {0x952, -1, "SPathBoundaryVisible"},
    {0x953, -1, "SPathBoundarySelectable"},
    {0x954, -1, "SPathCenterLineVisible"},
    {0x955, -1, "SPathCenterLineSelectable"},
    {0x956, -1, "SLabelContentVisible"},
    {0x957, -1, "SLabelContentSelectable"},
    {0x958, -1, "SLabelOriginVisible"},
    {0x959, -1, "SLabelOriginSelectable"},
    {0x95A, -1, "SInstanceBoundaryVisible"},
    {0x95B, -1, "SInstanceBoundarySelectable"},
    {0x95C, -1, "SInstanceOriginVisible"},
    {0x95D, -1, "SInstanceOriginSelectable"},
    {0x95E, -1, "SPropertyContentVisible"},
    {0x96F, -1, "SPropertyContentSelectable"},
    {0xA01, -1, "Layer"},
    {0xA02, -1, "VLayer"},
    {0xA03, -1, "SLayer"},
    {0xA04, -1, "FLayer"},
    {0xA05, -1, "Cancel"},
    {0xA06, -1, "ReferencePoint"},
    {0xA07, -1, "Coordinate"},
    {0xA08, -1, "CopyTo"},
    {0xA0A, 1141, "CommandFocus"},
    {0xA0B, 1219, "HelpWhatsNew"},
    {0xA0C, 1220, "HelpUsersGuide"},
    {0xA0D, 1221, "HelpReference"},
    {0xA0E, 1222, "HelpVerification"},
    {0xA0F, -1, "SmallInstanceDraw"},
    {0xA14, -1, "Help"},
    {0xA30, -1, "TestFor"},
};

// One key: its name as written in key files and its numeric code. The numbers follow the Windows
// virtual-key codes. Names hold no blanks, because the file readers split lines at blanks. Code 0
// is not used by any key and stands for "no key" throughout.
struct KeyName {
  const char* name;
  int code;
};

// Builds the key table used in both directions. Each code and each name occurs once, so the order
// of the entries does not affect a lookup. Names are string literals, which outlive the local
// arrays they are copied from.
std::vector<KeyName> BuildKeyNames() {
  std::vector<KeyName> names = {{"Insert", 45}, {"Delete", 46}, {"KP_5", 12},    {"End", 35},    {"Down", 40},
                                {"PageDown", 34}, {"Left", 37}, {"Right", 39},   {"Home", 36},   {"Up", 38},
                                {"PageUp", 33},  {"Num*", 106}, {"Num+", 107},   {"Num-", 109},  {"Num/", 111},
                                {"Num.", 110}};
  static const char* const kNumPad[10] = {"Num_0", "Num_1", "Num_2", "Num_3", "Num_4",
                                          "Num_5", "Num_6", "Num_7", "Num_8", "Num_9"};
  // The numeric pad digits run on from 96, so Num_5 is 101. They are separate keys from the digits
  // of the main row, where 5 is 53.
  for (int i = 0; i < 10; ++i) names.push_back({kNumPad[i], 96 + i});
  const KeyName named[] = {{"HELP", 47},    {"Backspace", 8}, {"Enter", 13},   {"Tab", 9},        {"Pause", 19},
                           {"CapsLock", 20}, {"Escape", 27},  {"Print", 42},   {"NumLock", 144}, {"ScrollLock", 145}};
  names.insert(names.end(), std::begin(named), std::end(named));
  static const char* const kF[24] = {"F1",  "F2",  "F3",  "F4",  "F5",  "F6",  "F7",  "F8",
                                     "F9",  "F10", "F11", "F12", "F13", "F14", "F15", "F16",
                                     "F17", "F18", "F19", "F20", "F21", "F22", "F23", "F24"};
  // Function keys run on from 112: F1 is 112, F5 is 116 and F24 is 135.
  for (int i = 0; i < 24; ++i) names.push_back({kF[i], 112 + i});
  names.push_back({"Space", 32});
  static const char* const kDigits[10] = {"0", "1", "2", "3", "4", "5", "6", "7", "8", "9"};
  // The main row digits and the letters use their ASCII codes, capitals for the letters: "0" is
  // 48, "A" is 65 and "Z" is 90.
  for (int i = 0; i < 10; ++i) names.push_back({kDigits[i], 48 + i});
  static const char* const kLetters[26] = {"A", "B", "C", "D", "E", "F", "G", "H", "I", "J", "K", "L", "M",
                                           "N", "O", "P", "Q", "R", "S", "T", "U", "V", "W", "X", "Y", "Z"};
  for (int i = 0; i < 26; ++i) names.push_back({kLetters[i], 65 + i});
  // "-", "." and "/" here are the keys of the main block (189, 190, 191). The pad has its own
  // entries "Num-", "Num." and "Num/" (109, 110, 111), so the two can be bound apart.
  const KeyName punctuation[] = {{";", 186}, {"=", 187}, {",", 188}, {"-", 189}, {".", 190}, {"/", 191},
                                 {"`", 192}, {"[", 219}, {"\\", 220}, {"]", 221}, {"'", 222}};
  names.insert(names.end(), std::begin(punctuation), std::end(punctuation));
  return names;
}

// Builds the table at the first call and keeps it for the rest of the run, so references and
// pointers into it stay good.
const std::vector<KeyName>& KeyNames() {
  static const std::vector<KeyName> names = BuildKeyNames();
  return names;
}

// The built-in bindings, in the line form of a key file's shortcut section.
const char* const kDefaultKeys[] = {
    "Num+\t0\t0\t0\tZoomIn2",
    ",\t0\t0\t0\tViewPrevious",
    "Num-\t0\t0\t0\tZoomOut2",
    ".\t0\t0\t0\tViewNext",
    "Num_5\t0\t0\t0\tZoomFit",
    "A\tCTRL\t0\t0\tSelectAll",
    "A\t0\tSHIFT\t0\tZoomIn2",
    "A\tCTRL\tSHIFT\t0\tZoomSelected",
    "B\t0\t0\t0\tCellOperations",
    "B\t0\tSHIFT\t0\tSubtractRectangle",
    "C\tCTRL\t0\t0\tCopyClipboard",
    "C\t0\tSHIFT\t0\tCutoutRectangle",
    "D\t0\t0\t0\tDeselectAll",
    "D\tCTRL\t0\t0\tDeselectAll",
    "D\tCTRL\tSHIFT\t0\tDrc",
    "E\t0\t0\t0\tEditPlaceDown",
    "E\t0\tSHIFT\t0\tEditPlaceUp",
    "E\tCTRL\tSHIFT\t0\tExtractShape",
    "E\t0\tSHIFT\tALT\tExtract",
    "F\t0\t0\t0\tZoomFit",
    "F\tCTRL\t0\t0\tFind",
    "F\t0\tSHIFT\t0\tAllDetail",
    "G\t0\t0\t0\tGroup",
    "G\tCTRL\t0\t0\tFitOnGrid",
    "G\t0\tSHIFT\t0\tUngroup",
    "H\t0\t0\t0\tHideError",
    "H\t0\tSHIFT\t0\tShowAllError",
    "I\t0\t0\t0\tInstance",
    "I\t0\tSHIFT\t0\tIntersectRectangle",
    "I\t0\tSHIFT\tALT\tIntersect",
    "K\t0\t0\t0\tRuler",
    "K\t0\tSHIFT\t0\tClearRuler",
    "L\t0\t0\t0\tLabel",
    "L\tCTRL\t0\t0\tLoadResult",
    "L\tCTRL\tSHIFT\t0\tLvs",
    "M\t0\t0\t0\tMove",
    "M\t0\tSHIFT\t0\tMerge",
    "M\tCTRL\tSHIFT\t0\tMacroRun",
    "N\t0\t0\t0\tNextError",
    "N\tCTRL\t0\t0\tNewCell",
    "N\t0\tSHIFT\t0\tPreviousError",
    "O\tCTRL\t0\t0\tOpenCell",
    "O\t0\tSHIFT\t0\tRotate",
    "P\t0\t0\t0\tPath",
    "P\tCTRL\t0\t0\tPrint",
    "P\t0\tSHIFT\t0\tPolygon",
    "P\tCTRL\tSHIFT\t0\tPrintPreview",
    "Q\t0\t0\t0\tAttribute",
    "R\t0\t0\t0\tRectangle",
    "R\tCTRL\t0\t0\tRedraw",
    "R\t0\tSHIFT\t0\tAddRectangle",
    "R\tCTRL\tSHIFT\t0\tRepeat",
    "S\t0\t0\t0\tWindowStretch",
    "S\tCTRL\t0\t0\tSaveCell",
    "S\t0\tSHIFT\t0\tSubtract",
    "S\tCTRL\tSHIFT\t0\tSize",
    "T\t0\t0\t0\tFlatten",
    "T\t0\tSHIFT\t0\tFlattenPath",
    "V\t0\t0\t0\tAddVertex",
    "V\tCTRL\t0\t0\tPasteClipboard",
    "V\tCTRL\tSHIFT\t0\tVBSRun",
    "Z\tCTRL\t0\t0\tUndo",
    "Backspace\t0\t0\tALT\tUndo",
    "Delete\t0\t0\t0\tDelete",
    "X\tCTRL\t0\t0\tCutClipboard",
    "Delete\t0\tSHIFT\t0\tCutClipboard",
    "F5\t0\t0\t0\tRedraw",
    "F5\t0\tSHIFT\t0\tOpenProject",
    "F7\t0\t0\t0\tLastestCommand",
    "Insert\tCTRL\t0\t0\tCopyClipboard",
    "Insert\t0\tSHIFT\t0\tPasteClipboard",
    "PageDown\tCTRL\t0\t0\tAllDetail",
    "PageDown\t0\tSHIFT\t0\tMoreDetail",
    "PageUp\tCTRL\t0\t0\tTopLevel",
    "PageUp\t0\tSHIFT\t0\tLessDetail",
    "W\t0\t0\t0\tWorkbookMode",
    "Y\tCTRL\t0\t0\tRedo",
    "Z\t0\t0\t0\tZoom",
    "Z\t0\tSHIFT\t0\tZoomOut2",
    "`\t0\t0\t0\tRedraw",
    "1\t0\t0\t0\tSnapModeStraight",
    "2\t0\t0\t0\tSnapModeVertical",
    "3\t0\t0\t0\tSnapModeHorizontal",
    "4\t0\t0\t0\tSnapMode1Segment",
    "5\t0\t0\t0\tSnapMode2Segment",
    "Space\t0\t0\t0\tCommandFocus",
    "B\tCTRL\t0\t0\tCommandFocus",
    "Down\t0\t0\t0\tScrollDown",
    "Left\t0\t0\t0\tScrollLeft",
    "Right\t0\t0\t0\tScrollRight",
    "Up\t0\t0\t0\tScrollUp",
    "End\t0\t0\t0\tPanLeftBottom",
    "Home\t0\t0\t0\tPanLeftTop",
    "PageDown\t0\t0\t0\tPanRightBottom",
    "PageUp\t0\t0\t0\tPanRightTop",
    "F1\t0\t0\t0\tHelpWhatsNew",
    "K\tCTRL\t0\t0\tCustomizeKeyboard",
    "C\t0\t0\t0\tCopy",
    "O\t0\t0\t0\tProjectOptions",
    "O\tCTRL\tSHIFT\t0\tPreferences",
    "X\t0\t0\t0\tReflectX",
    "Y\t0\t0\t0\tReflectY",
    "0\t0\t0\t0\tReflectZ",
    "A\t0\t0\t0\tArc",
    "F4\t0\t0\t0\tEditVertex",
    "P\tCTRL\t0\tALT\tAddPoly",
};

// Command names of the old key file form and the table names that replace them. Both this lookup
// and the later one in kCommands ignore case, so the odd capitals on either side do not matter.
// Several old names may lead to one command: "SGeneral" and "SOptions" both become
// "ProjectOptions".
const struct {
  const char* old_name;
  const char* name;
} kOldNames[] = {{"Attributes", "Attribute"},         {"BoolOperation", "CellOperations"},
                 {"ClearLatestRuler", "ClearLastRuler"}, {"CommandBar", "CommandManager"},
                 {"Coordinates", "Coordinate"},       {"DeleteStructure", "DeleteCell"},
                 {"DesignManager", "ProjectManager"}, {"EditInPlaceDown", "EditPlaceDown"},
                 {"EditInPlaceTop", "EditPlaceTop"},  {"EditInPlaceUp", "EditPlaceUp"},
                 {"FindStructure", "FindCell"},       {"FlattenPathV", "FlattenPathWidth"},
                 {"LatestCommand", "LastestCommand"}, {"KELVORTOMACRO", "MakeMacro"},
                 {"KELVORTOVBS", "MakeVBS"},          {"LayerPane", "LayerManager"},
                 {"NewStructure", "NewCell"},         {"OpenStructure", "OpenCell"},
                 {"READONLYSTRucture", "ReadonlyCell"}, {"RenameStructure", "RenameCell"},
                 {"SaveAsStructure", "SaveCellAs"},   {"SaveStructure", "SaveCell"},
                 {"SGeneral", "ProjectOptions"},      {"showHideRulers", "ShowRulers"},
                 {"SOptions", "ProjectOptions"},      {"SPrint", "Print"},
                 {"STechnology", "Marlox"},           {"SStipple", "Crelvane"},
                 {"SPrintUseHatch", "SDisplayUseHatch"}, {"SType", "PrintSetup"},
                 {"SValue", "PrintSetup"},            {"SKeep", "SKeepSource"},
                 {"SKeyboard", "CustomizeKeyboard"},  {"SLevel", "SDetailInstance"},
                 {"OPENSTRucture", "OPenCell"},       {"PASTECLIpbard", "PasteClipboard"},
                 {"Del", "Delete"},                   {"CP", "Copy"},
                 {"ML", "MLayer"},                    {"swidth", "SPathWidth"},
                 {"lay", "Layer"}};

// Counts '\r' as a blank, so a carriage return left at the end of a line is dropped by the
// splitting and does not become part of the last word.
bool IsBlank(char c) { return c == ' ' || c == '\t' || c == '\r' || c == '\n'; }

// Cuts text at runs of blanks and gives back copies of the words. Leading, trailing and repeated
// blanks yield no empty pieces, so callers can check the column count with size(), and a blank
// line comes back as an empty vector.
std::vector<std::string> SplitBlanks(std::string_view text) {
  std::vector<std::string> pieces;
  size_t i = 0;
  while (i < text.size()) {
    while (i < text.size() && IsBlank(text[i])) ++i;
    const size_t start = i;
    while (i < text.size() && !IsBlank(text[i])) ++i;
    // After trailing blanks start equals the end of the text and nothing is added.
    if (i > start) pieces.emplace_back(text.substr(start, i - start));
  }
  return pieces;
}

// Puts the words from index first on back together with single spaces, so tabs and repeated blanks
// of the source line are not kept. Gives an empty string when first is past the end.
std::string JoinFrom(const std::vector<std::string>& pieces, size_t first) {
  std::string out;
  for (size_t i = first; i < pieces.size(); ++i) out += (out.empty() ? "" : " ") + pieces[i];
  return out;
}

// Reads the three modifier columns by position. Anything but the expected word means "not
// pressed", so the usual "0" works, and "SHIFT" in the first column has no effect. "0", "SHIFT",
// "ALT" gives kKeyShift | kKeyAlt.
int MaskOf(std::string_view ctrl, std::string_view shift, std::string_view alt) {
  return (platform::EqualsNoCase(ctrl, "CTRL") ? kKeyCtrl : 0) | (platform::EqualsNoCase(shift, "SHIFT") ? kKeyShift : 0) |
         (platform::EqualsNoCase(alt, "ALT") ? kKeyAlt : 0);
}

// The reverse of MaskOf: three columns with tabs between them, "0" for a modifier that is not set.
// The columns must keep the order Ctrl, Shift, Alt, as MaskOf reads them by place. Ctrl alone
// gives "CTRL", "0", "0".
std::string ModifierWords(int mask) {
  return std::string(mask & kKeyCtrl ? "CTRL" : "0") + "\t" + (mask & kKeyShift ? "SHIFT" : "0") + "\t" +
         (mask & kKeyAlt ? "ALT" : "0");
}

// Shows why a key file was turned down and returns 0, so a reader can report and fail in one
// return statement.
int Refuse(const std::string& text) {
  platform::ShowMessageBox(text);
  return 0;
}

// Ignores case, which lets key files and callers spell a command in any capitals. The pointer
// leads into the constant table and needs no release; null means there is no such command.
const ShortcutCommand* EntryByName(std::string_view name) {
  for (const ShortcutCommand& c : kCommands)
    if (platform::EqualsNoCase(c.name, name)) return &c;
  return nullptr;
}

// Looks up by the code that bindings store. Null for a code outside the table, -1 included.
const ShortcutCommand* EntryByCode(int code) {
  for (const ShortcutCommand& c : kCommands)
    if (c.code == code) return &c;
  return nullptr;
}

}  // namespace

// ---------------------------------------------------------------- tables

const std::vector<ShortcutCommand>& CShortcutManager::CommandTable() { return kCommands; }

// Gives -1 for an unknown name. All real codes are positive, so callers test for code < 0.
int CShortcutManager::CommandNameToCode(std::string_view name) {
  const ShortcutCommand* c = EntryByName(name);
  return c ? c->code : -1;
}

std::string CShortcutManager::CommandCodeToName(int code) {
  const ShortcutCommand* c = EntryByCode(code);
  return c ? c->name : "";
}

// Gives -1 in two cases: the code is unknown, or the command has no frame id and must go through
// the interpreter. HandleKey relies on the second.
int CShortcutManager::CommandCodeToId(int code) {
  const ShortcutCommand* c = EntryByCode(code);
  return c ? c->frame_id : -1;
}

int CShortcutManager::CommandNameToId(std::string_view name) {
  const ShortcutCommand* c = EntryByName(name);
  return c ? c->frame_id : -1;
}

// Some frame ids are shared, and the first table entry wins: 32892 belongs to Ellipse and Circle
// and gives 0x504, the code of Ellipse.
int CShortcutManager::CommandIdToCode(int frame_id) {
  // Without this test -1 would match the first command that has no frame id, OpenInstance, and
  // return its code.
  if (frame_id < 0) return -1;
  for (const ShortcutCommand& c : kCommands)
    if (c.frame_id == frame_id) return c.code;
  return -1;
}

// Ignores case, so "f5" and "F5" both give 116. Returns 0 for an unknown name, which the callers
// take as "no key".
int CShortcutManager::KeyNameToCode(std::string_view name) {
  for (const KeyName& k : KeyNames())
    if (platform::EqualsNoCase(k.name, name)) return k.code;
  return 0;
}

// Gives an empty string for a code outside the table. SaveKeyFile uses that to leave out bindings
// it could not write by name.
std::string CShortcutManager::KeyCodeToName(int key) {
  for (const KeyName& k : KeyNames())
    if (k.code == key) return k.name;
  return "";
}

// Makes the text shown to the user, such as "Ctrl+Shift+S" for key 83 with Ctrl and Shift, or
// plain "F5" without modifiers. This is not the form used in key files; ModifierWords makes that
// one.
std::string CShortcutManager::KeyText(int key, int modifiers) {
  std::string text;
  if (modifiers & kKeyCtrl) text = "Ctrl";
  // A plus sign goes in front only when an earlier modifier has already been written, so Shift
  // alone starts the text without one.
  if (modifiers & kKeyShift) text += text.empty() ? "Shift" : "+Shift";
  if (modifiers & kKeyAlt) text += text.empty() ? "Alt" : "+Alt";
  const std::string name = KeyCodeToName(key);
  if (!text.empty()) text += "+";
  return text + name;
}

// ---------------------------------------------------------------- keys

const CKeyBinding* CShortcutManager::FindBinding(int key, int modifiers) const {
  // The modifiers must match as a whole: a binding of plain S does not answer to Ctrl+S. If a pair
  // is in the list twice, the earlier entry is used. The pointer leads into the vector, so it must
  // not be kept across a change to bindings_.
  for (const CKeyBinding& b : bindings_)
    if (b.key == key && b.modifiers == modifiers) return &b;
  return nullptr;
}

const CKeyMacro* CShortcutManager::FindMacroForKey(int key, int modifiers) const {
  // Key 0 marks a macro that no key starts. Without this test a lookup of 0 could return one of
  // those macros.
  if (key == 0) return nullptr;
  for (const auto& m : macros_)
    if (m->key == key && m->modifiers == modifiers) return m.get();
  return nullptr;
}

// Runs what the key stands for and returns 0 when the key is not used here, otherwise 1 or the
// result of the frame command. A binding hides a macro on the same key, since macros are tried
// only when no command name was found.
int CShortcutManager::HandleKey(int key, int modifiers) {
  if (!frame_ || key == 0) return 0;
  const CKeyBinding* binding = FindBinding(key, modifiers);
  if (binding) {
    // Commands with a frame id go to the frame and bypass the interpreter. With the built-in keys,
    // Ctrl+S finds SaveCell and fires 32831, while plain C finds Copy, whose id is -1, and goes on
    // below.
    const int id = CommandCodeToId(binding->code);
    if (id >= 0) return frame_->FireFrameCommand(id);
  }
  std::string name = binding ? CommandCodeToName(binding->code) : std::string();
  // The placement tools rotate with this key themselves.
  if (platform::EqualsNoCase(name, "QuickRotate")) return 0;
  // With no binding the name is empty, and the key may still start a macro.
  if (name.empty()) return RunKeyMacro(key, modifiers);
  CCommandInterpreter* interpreter = frame_->ShortcutInterpreter();
  if (!interpreter) return 0;
  // A table name that is no word of the code runs the keyword table's full word of the code
  // ("SelectWithObject" runs selectwithselectedobject); a code without a key keeps the name.
  if (interpreter->Resolve(platform::ToLowerAscii(name)) != binding->code)
    if (const std::string& full = interpreter->FullWord(binding->code); !full.empty()) name = full;
  // The command is sent without arguments, as a binding holds just a code. A key that needs
  // arguments has to be a macro.
  CCommand command;
  command.SetName(name);
  platform::LogMessage(platform::kLogNormal, "Command>  %s\r\n", name.c_str());
  // The result of Execute is not looked at: once the command was handed over, the key counts as
  // used even if the command failed.
  interpreter->Execute(command);
  return 1;
}

// Runs the macro on this key line by line through the interpreter. Returns 0 only when no macro
// has the key; otherwise the key counts as used, even when there is no interpreter or a line
// fails.
int CShortcutManager::RunKeyMacro(int key, int modifiers) {
  const CKeyMacro* macro = FindMacroForKey(key, modifiers);
  if (!macro) return 0;
  CCommandInterpreter* interpreter = frame_ ? frame_->ShortcutInterpreter() : nullptr;
  if (!interpreter) return 1;
  // A copy: a command of the macro may change the macros.
  const std::vector<std::string> lines = macro->lines;
  for (const std::string& line : lines) {
    const std::vector<std::string> pieces = SplitBlanks(line);
    if (pieces.empty()) continue;
    CCommand command;
    // The first word of a line is the command and the rest are its arguments: "MLayer 3" becomes
    // the command MLayer with the one argument "3".
    command.SetName(pieces[0]);
    for (size_t i = 1; i < pieces.size(); ++i) command.AddArg(pieces[i]);
    platform::LogMessage(platform::kLogNormal, "Command>  %s\r\n", line.c_str());
    // The first line that fails ends the macro, so later lines do not run on a state the failed
    // one did not set up.
    if (!interpreter->Execute(command)) break;
  }
  return 1;
}

// Looks at bindings alone. A key that starts a macro gives an empty string here;
// DescribeKeyAssignment covers both.
std::string CShortcutManager::FindCommandForKey(int key, int modifiers) const {
  const CKeyBinding* b = FindBinding(key, modifiers);
  return b ? CommandCodeToName(b->code) : std::string();
}

// A result of -1 does not mean the key is free: it is also the answer for a bound command that has
// no frame id, such as Copy.
int CShortcutManager::GetCommandIdForKey(int key, int modifiers) const {
  const CKeyBinding* b = FindBinding(key, modifiers);
  return b ? CommandCodeToId(b->code) : -1;
}

// Checks bindings before macros, in the order HandleKey uses, so the name given is the one that a
// key press would reach. Keep the two in step.
std::string CShortcutManager::DescribeKeyAssignment(int key, int modifiers) const {
  if (const CKeyBinding* b = FindBinding(key, modifiers)) return CommandCodeToName(b->code);
  const CKeyMacro* m = FindMacroForKey(key, modifiers);
  return m ? m->name : std::string();
}

// Lists every key bound to the command in list order, since one command may have several. With the
// built-in keys Undo gives "Ctrl+Z" and "Alt+Backspace". Macros that contain the command are not
// searched.
std::vector<std::string> CShortcutManager::GetKeyTextsForCommand(std::string_view name) const {
  std::vector<std::string> texts;
  const int code = CommandNameToCode(name);
  if (code < 0) return texts;
  for (const CKeyBinding& b : bindings_)
    if (b.code == code) texts.push_back(KeyText(b.key, b.modifiers));
  return texts;
}

// Gives the first key alone, so for Undo "Ctrl+Z" with the built-in keys. For a frame id shared by
// two commands, just the one that comes first in the table is looked up.
std::string CShortcutManager::GetKeyTextForCommandId(int frame_id) const {
  const int code = CommandIdToCode(frame_id);
  if (code < 0) return "";
  for (const CKeyBinding& b : bindings_)
    if (b.code == code) return KeyText(b.key, b.modifiers);
  return "";
}

// ---------------------------------------------------------------- editing

void CShortcutManager::AddBinding(int key, int modifiers, std::string_view command) {
  const int code = CommandNameToCode(command);
  // Key 0 and unknown commands are dropped without a message and leave modified_ as it was.
  if (key == 0 || code < 0) return;
  // Keeps the low three bits of the modifiers. Lookups compare the whole value, so a stray higher
  // bit would make the binding unreachable. The pair is not checked against existing entries; a
  // second binding of the same key goes behind the first and is not found until that one is
  // removed.
  bindings_.push_back({uint16_t(key), uint16_t(modifiers & 7), code});
  modified_ = 1;
}

// Takes out one entry that matches key, modifiers and command together, so a different command on
// the same key stays. An unknown command gives code -1, which no stored binding carries, and
// nothing changes.
void CShortcutManager::RemoveBinding(int key, int modifiers, std::string_view command) {
  const int code = CommandNameToCode(command);
  for (auto it = bindings_.begin(); it != bindings_.end(); ++it) {
    if (it->key == key && it->modifiers == modifiers && it->code == code) {
      // Erasing makes the iterator invalid, so the loop has to be left at once.
      bindings_.erase(it);
      modified_ = 1;
      return;
    }
  }
}

// Adds a macro that has just its name; the caller sets the key and the lines through FindKeyMacro.
// Names are not checked for duplicates, and lookups by name find the earliest.
void CShortcutManager::AddKeyMacro(const std::string& name) {
  if (name.empty()) return;
  auto macro = std::make_unique<CKeyMacro>();
  macro->name = name;
  macros_.push_back(std::move(macro));
  modified_ = 1;
}

void CShortcutManager::RemoveKeyMacro(std::string_view name) {
  for (auto it = macros_.begin(); it != macros_.end(); ++it) {
    if (platform::EqualsNoCase((*it)->name, name)) {
      // This frees the macro. The name passed in may be a view of that macro's own name, so it
      // must not be read after this point.
      macros_.erase(it);
      modified_ = 1;
      return;
    }
  }
}

// The manager keeps ownership. Each macro is allocated on its own, so the pointer survives
// additions to the list, but not the removal of that macro, Clear or a load. The lookup itself
// does not set modified_.
CKeyMacro* CShortcutManager::FindKeyMacro(std::string_view name) {
  for (const auto& m : macros_)
    if (platform::EqualsNoCase(m->name, name)) return m.get();
  return nullptr;
}

std::vector<std::string> CShortcutManager::GetKeyMacroNames() const {
  std::vector<std::string> names;
  for (const auto& m : macros_) names.push_back(m->name);
  return names;
}

// Frees all macros and so ends every pointer handed out by FindKeyMacro. It does not touch
// modified_.
void CShortcutManager::Clear() {
  bindings_.clear();
  macros_.clear();
}

// Replaces both lists with the built-in bindings; macros end up empty. Unlike LoadKeyFile it
// leaves modified_ as it is.
int CShortcutManager::LoadBuiltInKeys() {
  Clear();
  for (const char* line : kDefaultKeys) {
    const std::vector<std::string> pieces = SplitBlanks(line);
    // A line with a wrong column count, key or command is passed over without a message, where
    // ReadNewForm would refuse the whole file.
    if (pieces.size() != 5) continue;
    const int key = KeyNameToCode(pieces[0]);
    const int code = CommandNameToCode(pieces[4]);
    if (key == 0 || code < 0) continue;
    // "Backspace 0 0 ALT Undo" becomes key 8, the Alt mask and code 0x300.
    bindings_.push_back({uint16_t(key), uint16_t(MaskOf(pieces[1], pieces[2], pieces[3])), code});
  }
  return 1;
}

// ---------------------------------------------------------------- key definition files

std::string CShortcutManager::TranslateOldCommandName(std::string_view name) {
  for (const auto& o : kOldNames)
    if (platform::EqualsNoCase(o.old_name, name)) return o.name;
  return std::string(name);
}

// Translates the first word alone and keeps the arguments, with blanks reduced to single spaces:
// "ML 3" becomes "MLayer 3". A blank line gives an empty string.
std::string CShortcutManager::TranslateOldCommandLine(std::string_view line) {
  std::vector<std::string> words = SplitBlanks(line);
  if (words.empty()) return "";
  words[0] = TranslateOldCommandName(words[0]);
  return JoinFrom(words, 0);
}

// Reads binding lines of five columns: key, Ctrl, Shift, Alt, command. *next is the index of the
// first line to read and is moved on only when the reading succeeds. Bindings are stored as they
// are read, so those before a bad line stay in the list after a refusal.
int CShortcutManager::ReadNewForm(const std::vector<std::string>& lines, size_t* next) {
  size_t i = *next;
  for (; i < lines.size(); ++i) {
    const std::string& line = lines[i];
    // Messages count lines from 1, the index counts from 0.
    const int number = int(i + 1);
    if (!line.empty() && line[0] == '[') break;
    if (!line.empty() && line[0] == '#') continue;
    const std::vector<std::string> pieces = SplitBlanks(line);
    if (pieces.empty()) continue;
    // The column count must be exact. This is why unused modifiers are written as "0" and cannot
    // be left out.
    if (pieces.size() != 5) return Refuse(platform::StrFormat("Line %d is invalid format.", number));
    const int key = KeyNameToCode(pieces[0]);
    if (key == 0)
      return Refuse(platform::StrFormat("Line %d is invalid format.\n'%s' is unknown key.", number, pieces[0].c_str()));
    const int code = CommandNameToCode(pieces[4]);
    if (code < 0)
      return Refuse(
          platform::StrFormat("Line %d is invalid format.\n'%s' is unknown command.", number, pieces[4].c_str()));
    bindings_.push_back({uint16_t(key), uint16_t(MaskOf(pieces[1], pieces[2], pieces[3])), code});
  }
  *next = i;
  return 1;
}

// Reads the old form: a key name, then commands in double quotes, then modifier words on the line
// of the closing quote. The quoted block may run over several lines with one command on each, so
// the text is scanned by character. One bare command makes a binding; several commands, or one
// with arguments, make a macro. So F2 "ML 3" SHIFT becomes the macro "ShiftF2" on F2 with Shift,
// holding the line "MLayer 3".
int CShortcutManager::ReadOldForm(const std::string& text) {
  size_t i = 0;
  int line = 1;
  bool line_start = true;
  // Moves one character on and keeps the line count and line_start right. All steps that can pass
  // a line break must go through here, or the line numbers in the messages drift. The callers
  // check the end of the text first.
  const auto advance = [&] {
    if (text[i] == '\n') {
      ++line;
      line_start = true;
    } else if (!IsBlank(text[i])) {
      line_start = false;
    }
    // Blanks leave line_start as it is, so a comment may be indented.
    ++i;
  };
  while (true) {
    while (i < text.size() && IsBlank(text[i])) advance();
    // The end of the text between two entries is the normal way out; an empty text therefore
    // succeeds with no bindings.
    if (i >= text.size()) return 1;
    // A '#' inside a quoted block does not get here, because the block is read as a whole further
    // down.
    if (text[i] == '#' && line_start) {
      while (i < text.size() && text[i] != '\n') ++i;
      continue;
    }
    // Kept apart from line, which moves on while a block of several lines is read, so that a
    // message names the line where the entry begins.
    const int entry_line = line;
    const size_t key_start = i;
    while (i < text.size() && !IsBlank(text[i])) advance();
    const std::string key_name = text.substr(key_start, i - key_start);
    while (i < text.size() && IsBlank(text[i])) advance();
    // Blanks and even line breaks may stand between the key and the quote, but nothing else may.
    if (i >= text.size() || text[i] != '"') return Refuse(platform::StrFormat("Line %d is invalid format.", entry_line));
    advance();
    const size_t block_start = i;
    while (i < text.size() && text[i] != '"') advance();
    // The text ended before the closing quote.
    if (i >= text.size()) return Refuse(platform::StrFormat("Line %d is invalid format.", entry_line));
    const std::string block = text.substr(block_start, i - block_start);
    advance();
    const size_t rest_start = i;
    while (i < text.size() && text[i] != '\n') advance();
    // Modifiers are found by word here, in any order, not by column. The old form writes
    // "CONTROL", so "CTRL" is ignored like any other unknown word.
    int mask = 0;
    for (const std::string& w : SplitBlanks(std::string_view(text).substr(rest_start, i - rest_start))) {
      if (platform::EqualsNoCase(w, "CONTROL")) mask |= kKeyCtrl;
      if (platform::EqualsNoCase(w, "SHIFT")) mask |= kKeyShift;
      if (platform::EqualsNoCase(w, "ALT")) mask |= kKeyAlt;
    }
    std::vector<std::string> commands;
    size_t p = 0;
    // Cuts the block into lines. The last piece has no line break, so end is set to the size and p
    // goes one past it, which ends the loop: for a block of 3 characters with a break at 1, p
    // takes 0, 2 and 4. Empty lines are left out.
    while (p <= block.size()) {
      size_t end = block.find('\n', p);
      if (end == std::string::npos) end = block.size();
      const std::string_view one = platform::TrimBlanks(std::string_view(block).substr(p, end - p));
      if (!one.empty()) commands.emplace_back(one);
      p = end + 1;
    }
    if (commands.empty()) return Refuse(platform::StrFormat("Line %d is invalid format.", entry_line));
    // "DEL" is a key name of the old form that the key table lacks, so it is mapped here. Any
    // other unknown name gives 0, which HandleKey and FindMacroForKey do not act on.
    const int key = platform::EqualsNoCase(key_name, "DEL") ? KeyNameToCode("Delete") : KeyNameToCode(key_name);
    // A binding can hold a command code but no arguments, so a blank inside the command sends it
    // to the macro branch. The pieces are trimmed and not empty, which makes it fine to start the
    // search at 1.
    if (commands.size() == 1 && commands[0].find_first_of(" \t", 1) == std::string::npos) {
      // Old names are translated before the table lookup, or "SaveStructure" would be refused as
      // unknown instead of being bound to SaveCell.
      const std::string name = TranslateOldCommandName(commands[0]);
      const int code = CommandNameToCode(name);
      if (code < 0)
        return Refuse(
            platform::StrFormat("Line %d is invalid format.\n'%s' is unknown command.", entry_line, name.c_str()));
      bindings_.push_back({uint16_t(key), uint16_t(mask), code});
      continue;
    }
    auto macro = std::make_unique<CKeyMacro>();
    // Old entries carry no macro name, so one is made from the modifiers and the key as spelled in
    // the file: Ctrl and Shift with F3 give "CtrlShiftF3".
    macro->name = std::string(mask & kKeyCtrl ? "Ctrl" : "") + (mask & kKeyShift ? "Shift" : "") +
                  (mask & kKeyAlt ? "Alt" : "") + key_name;
    macro->key = uint16_t(key);
    macro->modifiers = uint16_t(mask);
    // Macro lines are stored with new names but are not checked against the command table; a bad
    // command shows up when the macro runs.
    for (const std::string& c : commands) macro->lines.push_back(TranslateOldCommandLine(c));
    macros_.push_back(std::move(macro));
  }
}

// Finds the macro heading and reads NAME:, KEY: and COMMAND: lines after it. KEY: and COMMAND:
// belong to the latest NAME:, so the name must come first. A file without the heading succeeds and
// adds no macros.
int CShortcutManager::ReadMacroSection(const std::vector<std::string>& lines, size_t from) {
  size_t i = from;
  while (i < lines.size() && !platform::StartsWithNoCase(lines[i], "[Key Macro]")) ++i;
  // Stays good while macros_ grows, because the vector holds pointers and the macro itself does
  // not move.
  CKeyMacro* last = nullptr;
  // Starts behind the heading. When there was no heading, i is already past the end and the loop
  // does not run.
  for (++i; i < lines.size(); ++i) {
    const std::string& line = lines[i];
    const int number = int(i + 1);
    if (!line.empty() && line[0] == '#') continue;
    const std::vector<std::string> pieces = SplitBlanks(line);
    if (pieces.empty()) continue;
    const std::string& word = pieces[0];
    if (platform::EqualsNoCase(word, "NAME:") && pieces.size() >= 2) {
      auto macro = std::make_unique<CKeyMacro>();
      // Names may contain blanks; everything after NAME: belongs to the name, with runs of blanks
      // reduced to one space.
      macro->name = JoinFrom(pieces, 1);
      last = macro.get();
      macros_.push_back(std::move(macro));
    } else if (platform::EqualsNoCase(word, "KEY:") && pieces.size() == 5) {
      // A key line before any name has no macro to go to and is passed over, not refused.
      if (!last) continue;
      // "-1" is how SaveKeyFile writes a macro without a key. An unknown key name also ends as 0,
      // so the macro is kept and can still be found by name.
      last->key = pieces[1] == "-1" ? 0 : uint16_t(KeyNameToCode(pieces[1]));
      last->modifiers = uint16_t(MaskOf(pieces[2], pieces[3], pieces[4]));
    } else if (platform::EqualsNoCase(word, "COMMAND:")) {
      const std::string command = JoinFrom(pieces, 1);
      if (last && !command.empty()) last->lines.push_back(command);
    } else {
      // Unknown words end here, and so do a NAME: without a name and a KEY: that does not have
      // exactly four words after it.
      return Refuse(platform::StrFormat("Line %d is invalid format.\n", number));
    }
  }
  return 1;
}

// Replaces both lists with the contents of a file and returns 1 on success. The heading "[ShortCut
// Key]" decides which form is read. A format error comes after the lists were cleared, so the
// caller should load something else when this returns 0, as LoadDefaultFile does.
int CShortcutManager::LoadKeyFile(const std::string& path) {
  if (path.empty()) return 0;
  platform::CLineReader reader;
  if (!reader.Open(path)) return 0;
  std::vector<std::string> lines;
  std::string text;
  std::string line;
  // The file is kept in two shapes: lines for the new form and the macro section, and one text for
  // the old form, whose quoted blocks cross line ends.
  while (reader.ReadLine(&line)) {
    text += line;
    text += '\n';
    lines.push_back(line);
  }
  // Tested before Clear, so a file that cannot be read to its end leaves the present keys as they
  // are.
  if (reader.Failed()) return 0;
  Clear();
  size_t section = 0;
  while (section < lines.size() && !platform::StartsWithNoCase(lines[section], "[ShortCut Key]")) ++section;
  if (section < lines.size()) {
    size_t next = section + 1;
    if (!ReadNewForm(lines, &next)) return 0;
  } else if (!ReadOldForm(text)) {
    return 0;
  }
  // Searches from the top of the file, since the macro reader looks for its own heading and does
  // not need to know where the bindings ended.
  if (!ReadMacroSection(lines, 0)) return 0;
  modified_ = 1;
  return 1;
}

// Writes both lists in the new form, whichever form they were read from. The object is not
// changed, modified_ included. Returns 1 when the file was written.
int CShortcutManager::SaveKeyFile(const std::string& path) const {
  if (path.empty()) return 0;
  std::string out = "# Key Definition File for Kelvor Pro\r\n\r\n[ShortCut Key]\r\n";
  for (const CKeyBinding& b : bindings_) {
    const std::string key = KeyCodeToName(b.key);
    const std::string name = CommandCodeToName(b.code);
    // A binding whose key or command has no name is left out, as ReadNewForm would refuse the
    // whole file because of such a line.
    if (key.empty() || name.empty()) continue;
    // Five columns with tabs, in the order ReadNewForm expects: Ctrl+S is written as S, CTRL, 0,
    // 0, SaveCell.
    out += key + "\t" + ModifierWords(b.modifiers) + "\t" + name + "\r\n";
  }
  out += "[Key Macro]\r\n";
  for (const auto& m : macros_) {
    out += "NAME: " + m->name + "\r\n";
    // Key 0 and codes without a name both end up as "-1", which ReadMacroSection turns back into
    // 0.
    const std::string key = m->key ? KeyCodeToName(m->key) : std::string();
    std::string words = ModifierWords(m->modifiers);
    // KEY: lines use spaces where the binding lines use tabs. The reader splits at either one. A
    // macro on Shift+F2 gives "KEY: F2 0 SHIFT 0".
    std::replace(words.begin(), words.end(), '\t', ' ');
    out += "KEY: " + (key.empty() ? std::string("-1") : key) + " " + words + "\r\n";
    for (const std::string& l : m->lines) out += "COMMAND: " + l + "\r\n";
  }
  // The whole text is built first and handed over in one write, so a binding or macro is not
  // written piece by piece.
  return platform::AtomicWriteFile(path, out) ? 1 : 0;
}

std::string CShortcutManager::UserKeyFilePath() {
  return platform::GetProfileRootFolder(platform::ProfileRoot::kCurrentUser) + "/" + kKeyFileName;
}

std::string CShortcutManager::DataKeyFilePath() {
  return platform::GetDataFilePath(platform::GetHomeDirectory(platform::kSuiteHomeKey), kKeyFileName);
}

// Picks the user's own file if it exists, otherwise the one in the data folder, and uses the
// built-in keys if that file does not load. A user file that exists but is refused leads straight
// to the built-in keys; the data folder is not tried then.
int CShortcutManager::LoadDefaultFile() {
  std::string path = UserKeyFilePath();
  if (!platform::FileExists(path)) path = DataKeyFilePath();
  if (LoadKeyFile(path)) {
    platform::LogMessage(platform::kLogNormal, ">  Load shortcut file: '%s'\r\n", path.c_str());
    return 1;
  }
  // This load clears the lists first, which also removes whatever a refused file left in them.
  if (LoadBuiltInKeys()) {
    platform::LogText(platform::kLogNormal, ">  Load default shortcut key\r\n");
    return 1;
  }
  platform::LogText(platform::kLogWarning, ">  Fail to load shortcut file.\r\n>  Check your Orvek Home Directory.\r\n");
  return 0;
}

// Writes to the user's folder and not to the data folder. From then on LoadDefaultFile finds the
// user's file first, and the shared one no longer applies to this user.
int CShortcutManager::SaveDefaultFile() const {
  const std::string path = UserKeyFilePath();
  // The profile store makes its folder on its first write; the key file may come first.
  const std::string folder = platform::GetProfileRootFolder(platform::ProfileRoot::kCurrentUser);
  // Must come before SaveKeyFile, which does not create folders on its own account.
  if (!platform::FolderExists(folder)) platform::CreateFolders(folder);
  if (SaveKeyFile(path)) {
    platform::LogMessage(platform::kLogNormal, ">  Store shortcut file: '%s'\r\n", path.c_str());
    return 1;
  }
  platform::LogText(platform::kLogWarning, ">  Fail to store shortcut file.\r\n>  Check your Orvek Home Directory.\r\n");
  return 0;
}
