#pragma once
// The one command interpreter: the keyword map (every word and abbreviation of the command language
// with its 16-bit code), the resolution of a typed word (exact key, else a unique completion of three or
// more characters), and the dispatch to the ten group handlers, each a table from the code's low byte to
// an entry. An entry nobody has filled reports that its command is not available in this version.
// The argument checks and the shared argument parsers of the handlers are static members here.
//
// Codes: bits 8 to 11 the group (0x100 project ... 0xA00 layer and miscellaneous), the low byte the
// command within it. Re-entrant: a handler may run further commands through Execute.

#include <array>
#include <cstdint>
#include <functional>
#include <memory>
#include <string>
#include <string_view>
#include <unordered_map>
#include <vector>

#include "editor/commands/command.h"
#include "editor/commands/command_records.h"
#include "editor/database/project.h"
#include "geometry/geo_types.h"

// Coordinates and converted lengths must stay inside the quad-trees' plane.
inline constexpr int64_t kMaxCoordinate = 1073741823;

class CCommandInterpreter : public CProjectCommands {
 public:
  // Carries out one command of a group: 1 accepted, 0 refused.
  using Handler = std::function<int(CCommandInterpreter& interpreter, int code, CCommand& command)>;

  CCommandInterpreter();
  ~CCommandInterpreter() override;
  CCommandInterpreter(const CCommandInterpreter&) = delete;
  CCommandInterpreter& operator=(const CCommandInterpreter&) = delete;

  // Resolves the word, replaces it by the completed key after a completion, and runs the handler of the
  // code: 1 when it carried the command out. An unresolved word prints "ERROR>  '%s' is unknown
  // command\r\n" with the word as given and leaves the command unchanged. Never echoes.
  int Execute(CCommand& command);
  // Execute for a word already resolved to `code` (and completed to the key `completed`, when not
  // null) by Resolve: the same run without a second look-up.
  int ExecuteResolved(CCommand& command, int code, const std::string* completed);
  // 1 when the word resolves to a command; changes nothing and prints nothing.
  int IsCommand(const CCommand& command) const;
  // The code the word resolves to, or -1. `completed` receives the key when the word was completed
  // (null when it was a key itself).
  int Resolve(std::string_view word, const std::string** completed = nullptr) const;

  // Sees every resolved command (word completed) just before its handler runs; tests record with it.
  using Observer = std::function<void(const CCommand& command)>;
  void SetObserver(Observer observer) { observer_ = std::move(observer); }

  // CProjectCommands: runs the word with the arguments (no echo).
  int RunCommand(const std::string& name, const std::vector<std::string>& args) override;

  // --- keyword map ---
  size_t KeyCount() const { return keys_.size(); }
  // Every key in byte order.
  const std::vector<std::string>& SortedKeys() const { return sorted_keys_; }
  // The number of assignments the builders made (a key assigned twice counts twice).
  int AssignmentCount() const { return assignments_; }
  // The codes that have a key, in ascending order.
  std::vector<int> Codes() const;
  // The first key entered for the code (the command's full word), or empty.
  const std::string& FullWord(int code) const;

  // --- entries ---
  // True when the code names a command of one of the ten groups.
  bool HasEntry(int code) const;
  // Fills the entry of a named code (a command group's handler lands here); false for an unnamed code.
  bool SetHandler(int code, Handler handler);
  bool HasHandler(int code) const;
  // Runs before every entry of the group (0x100 ... 0xA00) that has a handler, whoever filled it: true
  // refuses the command with result 0 (the guard has said why) and the entry does not run.
  using Guard = std::function<bool(int code, const CCommand& command)>;
  void SetGroupGuard(int group, Guard guard);

  // --- group handlers (code & 0xF00) ---
  int RunProjectCommand(int code, CCommand& command) { return RunGroup(0x100, code, command); }
  int RunCellCommand(int code, CCommand& command) { return RunGroup(0x200, code, command); }
  int RunEditCommand(int code, CCommand& command) { return RunGroup(0x300, code, command); }
  int RunViewCommand(int code, CCommand& command) { return RunGroup(0x400, code, command); }
  int RunCreateCommand(int code, CCommand& command) { return RunGroup(0x500, code, command); }
  int RunOperationCommand(int code, CCommand& command) { return RunGroup(0x600, code, command); }
  int RunInstanceCommand(int code, CCommand& command) { return RunGroup(0x700, code, command); }
  int RunVerificationCommand(int code, CCommand& command) { return RunGroup(0x800, code, command); }
  int RunOptionCommand(int code, CCommand& command) { return RunGroup(0x900, code, command); }
  int RunLayerCommand(int code, CCommand& command) { return RunGroup(0xA00, code, command); }

  // ===== Argument checks (a null or empty text is 0) =====
  // Every character a digit or '-'.
  static int IsIntegerText(std::string_view text);
  // An optional leading '@', then digits, '.' and '-'; "@" alone passes.
  static int IsRealText(std::string_view text);
  // At least 3 characters with a ',' and a real text on both sides of the first one.
  static int IsPointText(std::string_view text);

  // Argument readers: 1 with the value, 0 when the index is outside the list or the text fails its
  // check or is not one whole number (after the leading '@'s of a real; "@" alone reads 0).
  static int GetRealArg(const CCommand& command, int index, double* value);
  static int GetIntArg(const CCommand& command, int index, int* value);
  // "on" -> 1, "off" -> 0, without regard to case.
  static int GetOnOffArg(const CCommand& command, int index, int* value);

  // Converts a point text in micrometres: a half starting with '@' is base + value. 0 when a half is
  // not a whole number, and, with "ERROR>  Coordinate out of range: '%s'.\r\n", when a coordinate lies
  // beyond +-kMaxCoordinate.
  static int ParsePoint(std::string_view text, int32_t* x, int32_t* y, int32_t base_x, int32_t base_y);
  // Micrometres to database units, rounded half away from zero; 0 (with the range message naming
  // `text`) beyond +-kMaxCoordinate.
  static int ConvertLength(double microns, std::string_view text, int32_t* units);
  // A real argument converted to database units.
  static int GetLengthArg(const CCommand& command, int index, int32_t* units);

  // ===== Shared parsers (1 success, 0 failure; outputs in database units unless said) =====
  // The reference point of the active view ((0, 0) when none is set); false without a view (with its
  // message).
  static bool GetReferenceBase(Point* base);

  // [layer] pt pt | [layer] pt width height. With width and height the corners come left-top first.
  static int ParseRectangleArgs(const CCommand& command, std::string* layer, int32_t* x1, int32_t* y1,
                                int32_t* x2, int32_t* y2);
  // [layer] pt pt pt ...; the ring is closed (first point repeated when the last differs).
  static int ParsePolygonArgs(const CCommand& command, std::string* layer, std::vector<Point>* points);
  // [layer] pt pt [angle] | [layer] pt x-half y-half [angle]; `angle` (degrees) keeps its value when
  // none is given.
  static int ParseEllipseArgs(const CCommand& command, std::string* layer, int32_t* x1, int32_t* y1,
                              int32_t* x2, int32_t* y2, double* angle);
  // [layer] pt radius: the box around the centre.
  static int ParseCircleArgs(const CCommand& command, std::string* layer, int32_t* x1, int32_t* y1,
                             int32_t* x2, int32_t* y2);
  // [layer] pt r1 [r2 [a1 a2]]: the outline of a circle, donut or arc with the active view's circle size
  // as its segment count (below 4: 10; above 10,000: 10,000). Angles in degrees as given.
  static int ParseArcArgs(const CCommand& command, std::string* layer, std::vector<Point>* points,
                          Point* centre, int32_t* inner_radius, int32_t* outer_radius, double* start_angle,
                          double* end_angle);
  static int IsLongPathForm(const CCommand& command);
  // width [type [begin-ext end-ext]] [layer] pt ...: 0 invalid, 1 settings only, 2 settings and points.
  // Width and extensions as given (micrometres).
  static int ParseLongPathArgs(const CCommand& command, int* settings_count, double* width, int* type,
                               double* begin_extension, double* end_extension, std::string* layer,
                               std::vector<Point>* points);
  // [layer] pt ...
  static int ParsePathArgs(const CCommand& command, std::string* layer, std::vector<Point>* points);
  // name [layer] pt [rotation [justification [scale [type [weight]]]]] | pt rotation justification scale
  // name. A quoted text spread over several arguments is joined and the command rebuilt with it as one
  // argument. `type` and `weight` keep the caller's values when not given.
  static int ParseLabelArgs(CCommand& command, std::string* name, std::string* layer, Point* position,
                            double* rotation, int* justification, double* scale, int* type, double* weight);
  // name pt [rotation [scale [reflect [columns [rows [spacing-word] [column-distance [row-distance]]]]]]]
  static int ParseInstanceArgs(const CCommand& command, std::string* name, Point* position, double* rotation,
                               double* scale, int* reflection, int* columns, int* rows, std::string* spacing,
                               double* column_distance, double* row_distance);
  // columns rows [tail]; without a tail both distances are the largest double (a marker).
  static int ParseRepeatArgs(const CCommand& command, int* columns, int* rows, std::string* spacing,
                             double* x_distance, double* y_distance, double* angle, int* separate_check);
  static int ParseRepeatObjectArgs(const CCommand& command, double* x_interval, double* y_interval,
                                   double* density);
  // cell [columns column-distance rows row-distance [magnification [angle]]]; name "$$", integers -1,
  // reals the not-given marker when absent.
  static int ParseMInstanceArgs(const CCommand& command, std::string* cell, int* columns,
                                double* column_distance, int* rows, double* row_distance,
                                double* magnification, double* angle);
  static int ParseMShapeArgs(const CCommand& command, int* columns, double* column_distance, int* rows,
                             double* row_distance);
  // pt pt pt (the third a displacement) | pt pt pt pt.
  static int ParseStretchArgs(const CCommand& command, Point points[4]);
  // pt pt ...: every argument a point, chained.
  static int ParsePointList(const CCommand& command, std::vector<Point>* points);
  static int ParseEnhancedSelectArgs(const CCommand& command, CEnhancedSelectCriteria* criteria);
  // The positional attribute line (19 or more arguments).
  static int ParseAttributeLine(const CCommand& command, CAttributeChange* change);

 private:
  struct Entry {
    bool named = false;
    Handler handler;
  };
  struct KeyHash {
    using is_transparent = void;
    size_t operator()(std::string_view s) const { return std::hash<std::string_view>()(s); }
  };

  void BuildKeywordMap();
  void AddProjectKeywords();
  void AddCellKeywords();
  void AddEditKeywords();
  void AddViewKeywords();
  void AddCreateKeywords();
  void AddOperationKeywords();
  void AddInstanceKeywords();
  void AddVerificationKeywords();
  void AddOptionKeywords();
  void AddLayerKeywords();
  void AddKeyword(const char* key, int code);

  int RunGroup(int group, int code, CCommand& command);
  Entry* FindEntry(int code);
  const Entry* FindEntry(int code) const;

  std::unordered_map<std::string, uint16_t, KeyHash, std::equal_to<>> keys_;
  std::vector<std::string> sorted_keys_;
  std::unordered_map<int, std::string> full_words_;
  int assignments_ = 0;
  Observer observer_;
  // Groups 0x100..0xA00 at indexes 1..10.
  std::array<std::array<Entry, 256>, 11> entries_;
  std::array<Guard, 11> guards_;
};

// True for a code in one of the ten groups.
inline bool IsCommandGroup(int code) {
  int group = code & 0xF00;
  return code >= 0 && code <= 0xFFFF && group >= 0x100 && group <= 0xA00;
}
