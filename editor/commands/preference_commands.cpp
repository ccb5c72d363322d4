// The preferences: one table row per command (its option key, the argument's form and range, the
// sheet page a bare command opens), all through one pattern that writes "preference.opt".

#include <string>

#include "editor/commands/command.h"
#include "editor/commands/command_host.h"
#include "editor/commands/command_interpreter.h"
#include "editor/commands/option_rows.h"
#include "editor/commands/option_settings.h"
#include "platform/base/text.h"

using CI = CCommandInterpreter;
using namespace option_rows;

namespace {

// The form decides how the one argument is parsed and which values pass: kAbove0 refuses 0 where
// kAtLeast0 takes it, and kLayerRows takes 10 to 50 with both ends included.
enum class Form { kOnOff, kAbove0, kAtLeast0, kLayerRows, kCursor };

// The command word and the key may differ, as SInstanceInfo is stored under SArefOption: the
// syntax serves the usage text, and the key is what Set receives.
struct PreferenceRow {
  int code;
  const char* syntax;  // of the usage text
  const char* key;
  Form form;
  int page;  // -1 the page used last
};

// The table needs static storage because the installed handlers keep references to its rows. A new
// preference needs a row here and, if its argument fits none of the forms, a new form with its own
// case in PreferenceCommand.
constexpr PreferenceRow kRows[] = {
    {0x931, "SHideSlim {on|off}", "SHideSlim", Form::kOnOff, -1},
    {0x932, "SSlimSize {SlimSize}", "SSlimSize", Form::kAbove0, -1},
    {0x970, "SLayerNumber {10-50}", "SLayerNumber", Form::kLayerRows, -1},
    {0x933, "SInstanceImageCache {on|off}", "SInstanceImageCache", Form::kOnOff, -1},
    {0x934, "SInstanceSlimSize {InstanceSlimSize}", "SInstanceSlimSize", Form::kAtLeast0, -1},
    {0x935, "SInstanceInfo {on|off}", "SArefOption", Form::kOnOff, -1},
    {0x936, "SDisplayUseHatch {on|off}", "SDisplayUseHatch", Form::kOnOff, -1},
    {0x937, "SDetailInstance {on|off}", "SDetailInstance", Form::kOnOff, -1},
    {0x938, "SDetailLevel {DetailLevel}", "SLevel", Form::kAtLeast0, -1},
    {0x939, "SMouseCursor {none|small|big|screen}", "SCursor", Form::kCursor, -1},
    {0x93A, "SDragZoom {on|off}", "SDragZoom", Form::kOnOff, -1},
    {0x93B, "SScrollAutomatically {on|off}", "SAutoPan", Form::kOnOff, -1},
    {0x93C, "SScrollStep {ScrollStep}", "SAutoPanStep", Form::kAbove0, -1},
    {0x940, "SShowErrorMessage {on|off}", "SShowErrorMessage", Form::kOnOff, -1},
    {0x941, "SZoomAtMousePoint {on|off}", "SZoomAtMousePoint", Form::kOnOff, -1},
    {0x943, "SAllowInvalidPolygon {on|off}", "SAllowInvalidPolygon", Form::kOnOff, 1},
    {0x944, "SAutoGroup {on|off}", "SAutogroup", Form::kOnOff, 1},
    {0x945, "SKeepSource {on|off}", "SKeep", Form::kOnOff, 1},
    {0x946, "SAllowHole {on|off}", "SAllowHole", Form::kOnOff, 1},
    {0x947, "SIgnoreLayer {on|off}", "SIgnoreLayer", Form::kOnOff, 1},
    {0x948, "SIncludeAll {on|off}", "SIncludeAll", Form::kOnOff, 1},
    {0x949, "SAutoDeselect {on|off}", "SAutoDeselect", Form::kOnOff, 1},
    {0x94A, "SUndoSelection {on|off}", "SUndoSelection", Form::kOnOff, 1},
    {0x94B, "SMaxUndoStep {MaxUndoStep}", "SUndoHistory", Form::kAtLeast0, 1},
    {0x973, "SAutoSave {on|off}", "SAutoSave", Form::kOnOff, 1},
    {0x974, "SAutoSaveTime {Time}", "SAutoSaveTime", Form::kAbove0, 1}};

// A bare command opens the sheet and stores nothing itself. With one argument the value is fully
// checked before Set, so a refused one leaves the setting as it was.
int PreferenceCommand(CCommand& c, const PreferenceRow& row) {
  COptionSettings* o = Settings();
  if (!o) return 0;
  const std::string usage = std::string("ERROR>  Invalid Command\r\nUSAGE>  ") + row.syntax + "\r\n";
  if (c.GetArgCount() == 0) return OpenSheet(false, row.page);
  if (c.GetArgCount() > 1) return Fail(usage.c_str());
  int value = 0;
  switch (row.form) {
    case Form::kOnOff:
      if (!CI::GetOnOffArg(c, 0, &value)) return Fail(usage.c_str());
      break;
    case Form::kCursor: {
      static const char* const words[] = {"none", "small", "big", "screen"};
      // The stored value is the word's index, so "big" gives 2; -1 stays when no word matches and
      // leads to the usage text.
      value = -1;
      for (int i = 0; i < 4; ++i)
        if (platform::EqualsNoCase(c.GetArg(0), words[i])) value = i;
      if (value < 0) return Fail(usage.c_str());
      break;
    }
    // The three number forms share the integer parse and differ only in the range tests after it,
    // so SSlimSize 0 fails while SDetailLevel 0 is stored.
    default:
      if (!CI::GetIntArg(c, 0, &value)) return Fail(usage.c_str());
      if (row.form == Form::kLayerRows && (value < 10 || value > 50)) return Fail(usage.c_str());
      if ((row.form == Form::kAbove0 && value <= 0) || (row.form == Form::kAtLeast0 && value < 0))
        return Fail("Negative Number!!\r\n");
      break;
  }
  o->Set(row.key, value);
  if (row.form == Form::kLayerRows) {
    // The layer list takes the row count at once; the file gets it with the next write.
    o->ApplyLayerNumber();
    return 1;
  }
  return Commit(false);
}

}  // namespace

void InstallPreferenceCommands(CCommandInterpreter& interpreter) {
  // The lambda holds a reference to its row, so the loop variable must be a reference too: a copy
  // would be gone once its iteration ended.
  for (const PreferenceRow& row : kRows)
    interpreter.SetHandler(row.code, [&row](CI&, int, CCommand& c) { return PreferenceCommand(c, row); });
}
