#pragma once
// The one way a command opens a dialog. A command word given without the values it needs asks the
// installed dialogs for them by its word (Open); the answer is
//   kDialogOk      the values complete the command line a user could type (`args`, appended by the row
//                  as typed arguments, so the line is echoed, journaled and undone as typed);
//   kDialogCancel  the user cancelled: the row gives its cancel result;
//   kDialogDone    the dialog or window acted itself (Remove Unnecessary Vertices and Reduce Vertices run
//                  their own line; modeless windows such as Find);
//   kDialogMissing nobody provides that dialog: the row refuses, naming it.
//
// A dialog is provided either as an entry installed for its word, or, for the dialogs whose values are a
// record of their own, by overriding the record's typed call below: Open turns the words of those
// (Size, Rotate, Reflect, Corner, Octbias, RemoveUnnecessaryVertices, SetObjectRepeat, Repeat,
// FlattenPathWidth, ReduceVertices) into their calls and the record into the typed arguments
// (DialogArgs). The window installs the editor's dialogs and each dialog adds its entry there;
// command_console installs a set that answers from its script; with nothing installed every word is
// missing.

#include <any>
#include <functional>
#include <string>
#include <vector>

enum DialogAnswer : int { kDialogMissing = -1, kDialogCancel = 0, kDialogOk = 1, kDialogDone = 2 };

struct CDialogValues {
  // What the dialog opens with (a row may preset fields), and on OK the arguments it chose.
  std::vector<std::string> args;
  // What a typed line cannot carry (a record some dialogs bring back); the entry and its row agree on it.
  std::any extra;
};

// Size: mode 0 um, 1 ratio (factors, 1.0 = 100 %), 2 area (um^2); `equal` 0 sizes x and y apart (ratio).
struct SizeDialogValues {
  double x = 0, y = 0;
  int mode = 0;
  int equal = 1;
};
struct RotateDialogValues {
  double angle = 90;  // degrees, counter-clockwise
};
struct ReflectDialogValues {
  char axis = 'X';  // 'X', 'Y' or 'Z'
};
// Corner: angle 90, 45 or 0 (any); outside and outer flags; size um.
struct CornerDialogValues {
  int angle = 90;
  int outside = 0;
  int outer = 0;
  double size = 0;
};
struct OctbiasDialogValues {
  double radius = 0;  // um
};
struct SetRepeatDialogValues {
  double x_interval = 0, y_interval = 0;  // um
  double density = 100;                   // percent
};
// The Repeat dialog's page that OK chose and every value of it.
struct RepeatDialogValues {
  int page = 0;  // 0 array, 1 polar (circular), 2 along the last selected object
  // array
  int rows = 2, columns = 2;
  std::string distance_type = "spacing";  // or "interval"
  double dx = 0, dy = 0;                  // um
  double angle = 0;                       // degrees
  int separate = 0;
  // polar
  double centre_x = 0, centre_y = 0, radius = 0;  // um
  double start_angle = 0, end_angle = 0;          // degrees
  int circular_mode = 0;                          // 0 total number, 1 angle between
  int circular_total = 1;
  double angle_between = 0;
  int circular_rotate = 0;
  // along
  int object_mode = 0;  // 0 total number, 1 distance
  int object_total = 1;
  double distance = 0;  // um
  int object_rotate = 0;
  // polar and along: the point of the copies' box placed (0 centre .. 8 left)
  int base_point = 0;
};
struct PathWidthDialogValues {
  double start_width = 1, end_width = 1;  // um
};
// Reduce Vertices: a preset vertex range (first < last) for the one selected object, or none (-1).
struct ReduceVerticesDialogValues {
  int first = -1, last = -1;
};

class CCell;
// Delete by Layer: the cells and the layers (indices) whose objects go; on OK in CDialogValues::extra.
struct DeleteByLayerDialogValues {
  std::vector<CCell*> cells;
  std::vector<int> layers;
};

class CCommandDialogs {
 public:
  using Entry = std::function<DialogAnswer(const std::string& word, CDialogValues* values)>;
  virtual ~CCommandDialogs() = default;

  // The dialog of the command `word` (its full word, matched without regard to case): the entry
  // installed for it, else the typed call of a record word, else kDialogMissing.
  virtual DialogAnswer Open(const std::string& word, CDialogValues* values);
  // Installs (or with an empty entry removes) the dialog of a word.
  void SetEntry(const std::string& word, Entry entry);
  bool HasEntry(const std::string& word) const;

  // The record dialogs; each answers missing until overridden.
  virtual DialogAnswer Size(SizeDialogValues*) { return kDialogMissing; }
  virtual DialogAnswer Rotate(RotateDialogValues*) { return kDialogMissing; }
  virtual DialogAnswer Reflect(ReflectDialogValues*) { return kDialogMissing; }
  virtual DialogAnswer Corner(CornerDialogValues*) { return kDialogMissing; }
  virtual DialogAnswer Octbias(OctbiasDialogValues*) { return kDialogMissing; }
  // Answers done after the dialog ran "RemoveUnnecessaryVertices ..." itself.
  virtual DialogAnswer RemoveVertices() { return kDialogMissing; }
  // The command presets 0, 0 and 100 before each opening.
  virtual DialogAnswer SetRepeat(SetRepeatDialogValues*) { return kDialogMissing; }
  virtual DialogAnswer Repeat(RepeatDialogValues*) { return kDialogMissing; }
  virtual DialogAnswer PathWidth(PathWidthDialogValues*) { return kDialogMissing; }
  // Answers done after the dialog ran "ReduceVertices ..." itself.
  virtual DialogAnswer ReduceVertices(ReduceVerticesDialogValues*) { return kDialogMissing; }

 private:
  std::vector<std::pair<std::string, Entry>> entries_;
};

// The installed dialogs (never null: an empty set that answers missing stands in).
CCommandDialogs& CommandDialogs();
// Installs `dialogs` (null: none) and returns the one installed before.
CCommandDialogs* SetCommandDialogs(CCommandDialogs* dialogs);

// Opens the dialog of `word` (asked by its full word); when nobody provides it prints "ERROR>  %s: the %s dialog is not built
// yet.\r\n" with the word and the caption (level 2). The answer as Open gives it.
DialogAnswer OpenCommandDialog(const std::string& word, const char* caption, CDialogValues* values);

class CCommand;
// The command's full word for a word as typed (an alias or a completed prefix: "sop" is
// "setobjectrepeat"); the word itself when no interpreter knows it. Dialogs are asked by full word.
std::string CommandFullWord(const std::string& word);
// The dialog of the command's word for a command given without its arguments: on OK the dialog's values
// are appended to the command as typed arguments and the completed line is echoed ("Command>  ..."), so
// the row goes on down its typed path. The values go before the last `keep_last` typed arguments (Size's
// trailing ON or OFF). The answer as OpenCommandDialog gives it.
DialogAnswer CompleteFromDialog(CCommand& command, const char* caption, int keep_last = 0);
// The same for a row whose Cancel (and a dialog that acted itself) ends the command with 1: true when
// the command was completed; otherwise false and *result is 1, or 0 when the dialog is missing.
bool CompleteRowFromDialog(CCommand& command, const char* caption, int* result, int keep_last = 0);

// The typed arguments each record completes its command with. Angles, factors, percentages and
// densities are written with six decimals and trailing zeros stripped, lengths by FormatMicrons.
std::string DialogNumber(double value);
std::vector<std::string> DialogArgs(const SizeDialogValues& v);
std::vector<std::string> DialogArgs(const RotateDialogValues& v);
std::vector<std::string> DialogArgs(const ReflectDialogValues& v);
std::vector<std::string> DialogArgs(const CornerDialogValues& v);
std::vector<std::string> DialogArgs(const OctbiasDialogValues& v);
std::vector<std::string> DialogArgs(const SetRepeatDialogValues& v);
// Array: columns rows type dx dy angle separate; "POLAR x,y radius start end mode total angle rotate base";
// "ALONG mode total distance rotate base".
std::vector<std::string> DialogArgs(const RepeatDialogValues& v);
std::vector<std::string> DialogArgs(const PathWidthDialogValues& v);

// "Command>  " + the word and the arguments separated by single blanks + "\r\n".
std::string DialogEchoLine(const std::string& word, const std::vector<std::string>& args);
