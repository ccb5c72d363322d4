// The project options: grid, snapping, gravity, the visible and selectable object parts and datatypes,
// the circle's vertex count, each kept in the project's ".ini"; and the current layer's defaults kept in
// the technology. Every argument error leaves every value as it was: the sets are edited in a copy.

#include <cmath>
#include <string>

#include "editor/commands/command.h"
#include "editor/commands/command_host.h"
#include "editor/commands/command_interpreter.h"
#include "editor/commands/option_rows.h"
#include "editor/commands/option_settings.h"
#include "editor/technology/tech_file.h"
#include "platform/base/log.h"
#include "platform/base/text.h"

using CI = CCommandInterpreter;
using namespace option_rows;

namespace {

constexpr const char* kNegative = "Negative Number!!\r\n";

// The ten object-part keywords and the slot each addresses.
struct KindWord {
  // Matched against the typed word without regard to case.
  const char* word;
  int slot;
};
// These slots are the ones kPartRows uses, so VKind BD and SPolygonBoundaryVisible change the same
// element of the same set. The numbers leave gaps, and only the "all" word reaches the slots in
// between; a changed slot here has to be changed in kPartRows too.
constexpr KindWord kKindWords[] = {{"BD", 1}, {"CB", 3}, {"EB", 5}, {"PB", 7}, {"PC", 8},
                                   {"TX", 10}, {"TO", 11}, {"SE", 13}, {"SO", 14}, {"PR", 16}};

// The settings and the open project, or null (the no-project text printed).
COptionSettings* ProjectSettings() {
  // The handlers that work on option values call this first and return 0 on null. The settings are
  // tested before the project, so NeedProject is not asked when there are none.
  COptionSettings* options = Settings();
  if (!options || !NeedProject()) return nullptr;
  return options;
}

// One value serves both axes: "SGScale 5" stores 5 and 5, "SGScale 5 8" stores 5 and 8. Without an
// argument the command hands over to OpenSheet and stores nothing itself.
int SGScale(CCommand& c) {
  COptionSettings* o = ProjectSettings();
  if (!o) return 0;
  const char* usage = "ERROR>  Invalid Command\r\nUSAGE>  SGScale {XScale {YScale}}\r\n";
  const int n = c.GetArgCount();
  if (n == 0) return OpenSheet(true, -1);
  if (n > 2) return Fail(usage);
  double x = 0, y = 0;
  if (!CI::GetRealArg(c, 0, &x)) return Fail(usage);
  if (x < 0 || x > 30000) return Fail("Grid X Scale must be 0 - 30,000 value\r\n");
  // Y starts as a copy of X and is replaced only when a second argument is read.
  y = x;
  if (n == 2) {
    if (!CI::GetRealArg(c, 1, &y)) return Fail(usage);
    if (y < 0 || y > 30000) return Fail("Grid Y Scale must be 0 - 30,000 value\r\n");
  }
  // Both values have passed their range checks by now; storing X any earlier would leave the pair
  // half changed when Y is refused.
  o->Set("SGscaleX", x);
  o->Set("SGscaleY", y);
  return Commit(true);
}

// Installed under two command codes, 0x910 and 0x912. The two spacings are given together or not
// at all, and each is checked on its own: no order between minor and major is enforced.
int SGrid(CCommand& c) {
  COptionSettings* o = ProjectSettings();
  if (!o) return 0;
  const char* usage = "ERROR>  Invalid Command\r\nUSAGE>  SGSpacing {MinorSpacing MajorSpacing}\r\n";
  if (c.GetArgCount() == 0) return OpenSheet(true, -1);
  int minor = 0, major = 0;
  // The argument count is tested first, so the reads run only when exactly two arguments exist.
  if (c.GetArgCount() != 2 || !CI::GetIntArg(c, 0, &minor) || !CI::GetIntArg(c, 1, &major)) return Fail(usage);
  if (minor < 0 || minor > 10000) return Fail("Minor Spacing must be 0 - 10,000 value\r\n");
  if (major < 0 || major > 10000) return Fail("Major Spacing must be 0 - 10,000 value\r\n");
  o->Set("SGridMinor", minor);
  o->Set("SGridMajor", major);
  return Commit(true);
}

// The stored unit depends on SGravityMode at the time of the call. An argument of 2.5 is stored as
// 2500 in mode 0, where the fraction survives the scaling, and as 2 otherwise.
int SSnapDistance(CCommand& c) {
  COptionSettings* o = ProjectSettings();
  if (!o) return 0;
  const char* usage = "ERROR>  Invalid Command\r\nUSAGE>  SSnapDistance {SnapDistance}\r\n";
  if (c.GetArgCount() == 0) return OpenSheet(true, -1);
  double v = 0;
  if (c.GetArgCount() != 1 || !CI::GetRealArg(c, 0, &v)) return Fail(usage);
  // The limits are compared with the whole part, which is also the value device mode stores.
  const double whole = std::trunc(v);
  if (whole < 0 || whole > 1000) return Fail("Snap Distance must be 0 - 1,000 value\r\n");
  // World mode keeps database units, device mode pixels.
  o->Set("SSnapDistance", o->GetInt("SGravityMode") == 0 ? std::trunc(v * 1000.0) : whole);
  return Commit(true);
}

// SSnapEnable and SSnapIncludeRuler: ON/OFF, or without an argument the value toggled in memory.
int OnOffOption(CCommand& c, const char* key, const char* usage) {
  COptionSettings* o = ProjectSettings();
  if (!o) return 0;
  if (c.GetArgCount() == 0) {
    // A value other than 0 counts as on, so the toggle always leaves exactly 0 or 1. This path
    // refreshes the settings in use and skips Commit, unlike the path with an argument below.
    o->Set(key, o->GetInt(key) ? 0 : 1);
    RefreshCommandSettings();
    return 1;
  }
  int on = 0;
  if (c.GetArgCount() != 1 || !CI::GetOnOffArg(c, 0, &on)) return Fail(usage);
  o->Set(key, on);
  return Commit(true);
}

// Mode 0 is WC and mode 1 is DC. SSnapDistance reads this value to choose the unit it stores.
int SGravityMode(CCommand& c) {
  COptionSettings* o = ProjectSettings();
  if (!o) return 0;
  const char* usage = "ERROR>  Invalid Command\r\nUSAGE>  SGravityMode {WC|DC}\r\n";
  if (c.GetArgCount() == 0) {
    const int mode = o->GetInt("SGravityMode");
    // 1 - mode swaps 0 and 1; any other stored value is left as it is.
    if (mode == 0 || mode == 1) o->Set("SGravityMode", 1 - mode);
    return 1;
  }
  if (c.GetArgCount() != 1) return Fail(usage);
  int mode;
  if (platform::EqualsNoCase(c.GetArg(0), "WC"))
    mode = 0;
  else if (platform::EqualsNoCase(c.GetArg(0), "DC"))
    mode = 1;
  else
    return Fail(usage);
  o->Set("SGravityMode", mode);
  return Commit(true);
}

// Serves VKind and SKind; `selectable` picks the set that is read and written back. The words are
// applied from left to right to one copy, which is stored only after the last word is accepted, so
// a misspelt word at the end discards the changes before it.
int KindCommand(CCommand& c, bool selectable) {
  COptionSettings* o = ProjectSettings();
  if (!o) return 0;
  const char* usage = selectable
                          ? "ERROR>  Invalid Command\r\nUSAGE>  SKind {{on|off} {all | {bd|pb|pc|tx|to|se|so|pr}*}}\r\n"
                          : "ERROR>  Invalid Command\r\nUSAGE>  VKind {{on|off} {all | {bd|pb|cb|eb|pc|tx|to|se|so|pr}*}}\r\n";
  if (c.GetArgCount() == 0) return OpenSheet(true, 1);
  int state = 0;
  // A lone ON or OFF names no part and is refused, so the loop below has at least one word to work
  // on.
  if (c.GetArgCount() == 1 || !CI::GetOnOffArg(c, 0, &state)) return Fail(usage);
  OptionKindSet kinds = o->Kinds(selectable);
  for (int i = 1; i < c.GetArgCount(); ++i) {
    const std::string& word = c.GetArg(i);
    if (platform::EqualsNoCase(word, "all")) {
      // Fills the slots without a keyword as well, and ends the reading: words after "all" are
      // neither applied nor checked.
      kinds.fill(uint8_t(state));
      break;
    }
    const KindWord* found = nullptr;
    for (const KindWord& k : kKindWords)
      if (platform::EqualsNoCase(word, k.word)) found = &k;
    if (!found) return Fail(usage);
    kinds[size_t(found->slot)] = uint8_t(state);
  }
  o->SetKinds(selectable, kinds);
  return Commit(true);
}

// Serves VDType and SDType with the same copy, edit and store sequence as KindCommand. The set is
// a bitmap with one bit for each datatype from 0 to 255, eight to a byte.
int DatatypeCommand(CCommand& c, bool selectable) {
  COptionSettings* o = ProjectSettings();
  if (!o) return 0;
  const char* usage = selectable ? "ERROR>  Invalid Command\r\nUSAGE>  SDType {{on|off} {all | Datatype*}}\r\n"
                                 : "ERROR>  Invalid Command\r\nUSAGE>  VDType {{on|off} {all | Datatype*}}\r\n";
  if (c.GetArgCount() == 0) return OpenSheet(true, 1);
  int state = 0;
  if (c.GetArgCount() == 1 || !CI::GetOnOffArg(c, 0, &state)) return Fail(usage);
  OptionDatatypeSet set = o->Datatypes(selectable);
  for (int i = 1; i < c.GetArgCount(); ++i) {
    const std::string& word = c.GetArg(i);
    int d = 0;
    if (CI::IsIntegerText(word)) {
      // The range check must come before the indexing: 255 gives byte 31, the highest index that
      // the loop can form.
      if (!CI::GetIntArg(c, i, &d) || d < 0 || d > 255) return Fail(kNegative);
      // Datatype 10 lives in byte 10 >> 3 = 1 at bit 10 & 7 = 2, so its mask is 4. ON ors the mask
      // in, OFF clears that bit and keeps the other seven.
      const uint8_t bit = uint8_t(1u << (d & 7));
      set[size_t(d >> 3)] = state ? uint8_t(set[size_t(d >> 3)] | bit) : uint8_t(set[size_t(d >> 3)] & ~bit);
      continue;
    }
    if (!platform::EqualsNoCase(word, "all")) return Fail(usage);
    // Whole bytes are written here because each byte holds eight datatypes; 1 instead of 0xFF
    // would switch on only every eighth one.
    set.fill(state ? 0xFF : 0x00);
    break;
  }
  o->SetDatatypes(selectable, set);
  return Commit(true);
}

int SCircleSize(CCommand& c) {
  COptionSettings* o = ProjectSettings();
  if (!o) return 0;
  const char* usage = "ERROR>  Invalid Command\r\nUSAGE>  SCircleSize {CircleVerticeCount}\r\n";
  if (c.GetArgCount() == 0) return OpenSheet(true, 1);
  int count = 0;
  if (c.GetArgCount() != 1 || !CI::GetIntArg(c, 0, &count)) return Fail(usage);
  // Three vertices are the fewest that enclose an area.
  if (count < 3) return Fail(kNegative);
  // Every outline built from the count is clamped to 10,000 vertices: a larger one would only mislead.
  if (count > 10000) return Fail(usage);
  o->Set("SCirclesize", count);
  return Commit(true);
}

// The twenty commands that switch one object part visible or selectable.
struct PartRow {
  // The code is the command number that InstallProjectOptionCommands registers the row under, and
  // usage_name appears only in the usage text.
  int code;
  const char* usage_name;
  bool selectable;
  int slot;
};
// Visible and selectable rows of one part share a slot and differ in the flag that picks the set.
// The codes follow no fixed step (0x95E is paired with 0x96F), so they are listed and not
// computed.
constexpr PartRow kPartRows[] = {
    {0x950, "SPolygonBoundaryVisible", false, 1},     {0x951, "SPolygonBoundarySelectable", true, 1},
    {0x975, "SCircleBoundaryVisible", false, 3},      {0x976, "SCircleBoundarySelectable", true, 3},
    {0x977, "SEllipseBoundaryVisible", false, 5},     {0x978, "SEllipseBoundarySelectable", true, 5},
    {0x952, "SPathBoundaryVisible", false, 7},        {0x953, "SPathBoundarySelectable", true, 7},
    {0x954, "SPathCenterLineVisible", false, 8},      {0x955, "SPthCenterLineSelectable", true, 8},
    {0x956, "SLabelContentVisible", false, 10},       {0x957, "SLabelContentSelectable", true, 10},
    {0x958, "SLabelOriginVisible", false, 11},        {0x959, "SLabelOriginSelectable", true, 11},
    {0x95A, "SInstanceBoundaryVisible", false, 13},   {0x95B, "SInstanceBoundarySelectable", true, 13},
    {0x95C, "SInstanceOriginVisible", false, 14},     {0x95D, "SInstanceOriginSelectable", true, 14},
    {0x95E, "SPropertyContentVisible", false, 16},    {0x96F, "SPropertyContentSelectable", true, 16}};

// Does for one slot what KindCommand does for a list of words, with the table row supplying the
// set, the slot and the usage name.
int PartCommand(CCommand& c, const PartRow& row) {
  COptionSettings* o = ProjectSettings();
  if (!o) return 0;
  const std::string usage = std::string("ERROR>  Invalid Command\r\nUSAGE>  ") + row.usage_name + " {On|OFF}\r\n";
  if (c.GetArgCount() == 0) return OpenSheet(true, -1);
  if (c.GetArgCount() >= 3) return Fail(usage.c_str());
  int state = 0;
  if (!CI::GetOnOffArg(c, 0, &state)) return Fail(usage.c_str());
  OptionKindSet kinds = o->Kinds(row.selectable);
  // A part already in the wanted state counts as success and skips Commit, so nothing is stored
  // for it.
  if (kinds[size_t(row.slot)] == state) return 1;
  kinds[size_t(row.slot)] = uint8_t(state);
  o->SetKinds(row.selectable, kinds);
  return Commit(true);
}

// SDataType, SPathType, SPathWidth: the current layer's defaults in the technology; its own saves write
// them.
int LayerDefault(CCommand& c, int code) {
  // The project is checked directly and not through ProjectSettings, because these values go to
  // the technology and no option is read.
  if (!NeedProject()) return 0;
  const char* usage = code == 0x94C   ? "ERROR>  Invalid Command\nUsage>  SDataType {0-255:datatype}\r\n"
                      : code == 0x94D ? "ERROR>  Invalid Command\nUsage>  SPathType {0|1|2|4}\r\n"
                                      : "ERROR>  Invalid Command\nUsage>  SPathWidth {0+pfloating}\r\n";
  if (c.GetArgCount() != 1) return Fail(usage);
  int number = 0;
  double width = 0;
  if (code == 0x94E) {
    // The upper limit is on the scaled value, so that the conversion to int further down cannot
    // overflow.
    if (!CI::GetRealArg(c, 0, &width) || width < 0 || width * 1000.0 > 2147483647.0) return Fail(usage);
  } else {
    if (!CI::GetIntArg(c, 0, &number)) return Fail(usage);
    if (code == 0x94C && (number < 0 || number > 255)) return Fail(usage);
    // Path type 3 is refused; the accepted types are 0, 1, 2 and 4.
    if (code == 0x94D && number != 0 && number != 1 && number != 2 && number != 4) return Fail(usage);
  }
  // Host, pane and technology are each tested before the next is asked for. If one is missing the
  // command ends with 0 and prints nothing, whereas a missing current layer gets a message.
  CCommandHost* host = CommandHost();
  CCommandLayerPane* pane = host ? host->GetLayerPane() : nullptr;
  CTechFile* tech = pane ? pane->GetTechnology() : nullptr;
  if (!tech) return 0;
  const std::string layer = pane->GetCurrentLayerName();
  if (layer.empty()) return Fail("ERROR>  There is no current layer.\r\n");
  int done = 0;
  if (code == 0x94C)
    done = tech->SetLayerDatatype(layer, number);
  else if (code == 0x94D)
    done = tech->SetLayerPathType(layer, number);
  else
    done = tech->SetLayerPathWidth(layer, int(std::floor(width * 1000.0 + 0.5)));
  // The technology is marked modified only after its setter reported success. The width setter
  // receives thousandths rounded to the nearest whole number: 1.2346 becomes 1235.
  if (!done) return 0;
  tech->SetModified(true);
  return 1;
}

}  // namespace

void InstallProjectOptionCommands(CCommandInterpreter& interpreter) {
  // Captures the interpreter by reference, which is fine because this helper is used only during
  // the call; the handlers it installs do not hold it.
  const auto set = [&](int code, CI::Handler h) { interpreter.SetHandler(code, std::move(h)); };
  set(0x911, [](CI&, int, CCommand& c) { return SGScale(c); });
  set(0x910, [](CI&, int, CCommand& c) { return SGrid(c); });
  set(0x912, [](CI&, int, CCommand& c) { return SGrid(c); });
  set(0x913, [](CI&, int, CCommand& c) { return SSnapDistance(c); });
  set(0x972, [](CI&, int, CCommand& c) {
    return OnOffOption(c, "SSnapEnable", "ERROR>  Invalid Command\r\nUSAGE>  SSnapEnable {ON|OFF}\r\n");
  });
  set(0x979, [](CI&, int, CCommand& c) {
    return OnOffOption(c, "SSnapIncludeRuler", "ERROR>  Invalid Command\r\nUSAGE>  SSnapIncludeRuler {ON|OFF}\r\n");
  });
  set(0x971, [](CI&, int, CCommand& c) { return SGravityMode(c); });
  set(0x921, [](CI&, int, CCommand& c) { return KindCommand(c, false); });
  set(0x922, [](CI&, int, CCommand& c) { return KindCommand(c, true); });
  set(0x923, [](CI&, int, CCommand& c) { return DatatypeCommand(c, false); });
  set(0x924, [](CI&, int, CCommand& c) { return DatatypeCommand(c, true); });
  set(0x925, [](CI&, int, CCommand& c) { return SCircleSize(c); });
  // The handler keeps a reference to its row, which stays valid because kPartRows has static
  // storage. A table local to this function would leave the handlers dangling.
  for (const PartRow& row : kPartRows) set(row.code, [&row](CI&, int, CCommand& c) { return PartCommand(c, row); });
  // Here the code is captured by value, since the loop variable is gone by the time a handler
  // runs.
  for (int code : {0x94C, 0x94D, 0x94E}) set(code, [code](CI&, int, CCommand& c) { return LayerDefault(c, code); });
}
