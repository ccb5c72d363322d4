#pragma once
// The one way a command opens a dialog. A command word given without the values it needs asks the
// installed dialogs for them: each call fills a values record and answers ok (the record holds what the
// user chose), cancel, done (the dialog ran its own command line, as Remove Unnecessary Vertices and
// Reduce Vertices do) or missing (no such dialog here). On ok the handler appends the record's typed
// arguments (DialogArgs below), echoes the completed line ("Command>  Size 2 micro") and goes on down its
// typed path, so the journal, undo and messages are those of the typed command.
//
// The window installs the editor's dialogs; command_console installs a provider that answers from its
// script; with nothing installed every call answers missing.

#include <string>
#include <vector>

enum class DialogAnswer : int { kOk = 0, kCancel = 1, kDone = 2, kMissing = 3 };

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

class CCommandDialogs {
 public:
  virtual ~CCommandDialogs() = default;
  virtual DialogAnswer Size(SizeDialogValues*) { return DialogAnswer::kMissing; }
  virtual DialogAnswer Rotate(RotateDialogValues*) { return DialogAnswer::kMissing; }
  virtual DialogAnswer Reflect(ReflectDialogValues*) { return DialogAnswer::kMissing; }
  virtual DialogAnswer Corner(CornerDialogValues*) { return DialogAnswer::kMissing; }
  virtual DialogAnswer Octbias(OctbiasDialogValues*) { return DialogAnswer::kMissing; }
  // Answers done after the dialog ran "RemoveUnnecessaryVertices ..." itself.
  virtual DialogAnswer RemoveVertices() { return DialogAnswer::kMissing; }
  // The command presets 0, 0 and 100 before each opening.
  virtual DialogAnswer SetRepeat(SetRepeatDialogValues*) { return DialogAnswer::kMissing; }
  virtual DialogAnswer Repeat(RepeatDialogValues*) { return DialogAnswer::kMissing; }
  virtual DialogAnswer PathWidth(PathWidthDialogValues*) { return DialogAnswer::kMissing; }
  // Answers done after the dialog ran "ReduceVertices ..." itself.
  virtual DialogAnswer ReduceVertices(ReduceVerticesDialogValues*) { return DialogAnswer::kMissing; }
};

// The installed dialogs (never null: a provider that answers missing stands in).
CCommandDialogs& CommandDialogs();
// Installs `dialogs` (null: none) and returns the one installed before.
CCommandDialogs* SetCommandDialogs(CCommandDialogs* dialogs);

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
