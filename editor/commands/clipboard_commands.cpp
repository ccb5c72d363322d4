// The edit group's Undo, Redo, Group and Ungroup: each a document operation journaled as typed when it
// succeeded (a replay undoes and groups as the session did).

#include <algorithm>
#include <cstdint>
#include <string>
#include <utility>

#include "editor/commands/command.h"
#include "editor/commands/command_groups.h"
#include "editor/commands/command_host.h"
#include "editor/commands/command_interpreter.h"
#include "editor/commands/document_commands.h"
#include "editor/database/cell.h"
#include "editor/document/cell_doc.h"
#include "platform/base/log.h"

namespace {

int RunStructureCommand(int code, CCommand& c) {
  CCommandView* view = GetActiveCellView();
  CCellDoc* doc = view ? view->GetDocument() : nullptr;
  if (!doc) return 0;
  int done = 0;
  switch (code) {
    case 0x300: done = doc->Undo(); break;
    case 0x301: done = doc->Redo(); break;
    case 0x311:
    case 0x312: {
      CCell* cell = doc->GetEditCell();
      if (!cell || std::as_const(*cell).Selection().GetSize() == 0) return 0;
      done = code == 0x311 ? doc->Group() : doc->Ungroup();
      break;
    }
    default: return 0;
  }
  if (!done) return 0;
  doc->RecordCommand(c.GetName(), c.Args());
  return 1;
}

// SelectLabel, SelectAddLabel, DeselectLabel: the arguments joined are the text. Journaled, since the
// selection they change is what the lines after them work on.
int LabelSelection(CCellDoc* doc, int code, const CCommand& c) {
  if (c.GetArgCount() == 0) return 0;
  std::string text;
  for (const std::string& a : c.Args()) text += (text.empty() ? "" : " ") + a;
  const int done = code == 0x360 ? doc->DeselectLabel(text) : doc->SelectLabel(text, code == 0x361 ? 1 : 0);
  if (done) doc->RecordCommand(c.GetName(), c.Args());
  return done;
}

// SelectGroupId, DeselectGroupId: group numbers change when the cell is saved and read again, so the
// journal names the group by its first member's id.
int GroupSelection(CCellDoc* doc, int code, const CCommand& c) {
  if (c.GetArgCount() != 1) {
    platform::LogText(platform::kLogError, code == 0x362 ? "ERROR>  Invalid Command\nUsage>  SelectGroupId value:id\r\n"
                                                         : "ERROR>  Invalid Command\nUsage>  DeselectGroupId value:id\r\n");
    return 0;
  }
  const std::string& arg = c.GetArg(0);
  size_t i = 0;
  const bool negative = !arg.empty() && arg[0] == '-';
  if (negative || (!arg.empty() && arg[0] == '+')) ++i;
  int64_t v = 0;
  for (; i < arg.size() && arg[i] >= '0' && arg[i] <= '9'; ++i) v = std::min<int64_t>(v * 10 + (arg[i] - '0'), INT32_MAX);
  const int32_t group = int32_t(negative ? -v : v);
  int32_t first = -1;
  code == 0x362 ? doc->SelectGroupId(group, &first) : doc->DeselectGroupId(group, &first);
  if (first >= 0) doc->RecordCommand(code == 0x362 ? "SelectId" : "DeselectId", {std::to_string(first)});
  return 1;
}

int RunSelectCommand(int code, CCommand& c) {
  CCommandView* view = GetActiveCellView();
  CCellDoc* doc = view ? view->GetDocument() : nullptr;
  if (!doc) return 0;
  return code >= 0x362 ? GroupSelection(doc, code, c) : LabelSelection(doc, code, c);
}

}  // namespace

void InstallStructureCommands(CCommandInterpreter& interpreter) {
  for (int code : {0x300, 0x301, 0x311, 0x312})
    interpreter.SetHandler(code, [](CCommandInterpreter&, int c, CCommand& command) { return RunStructureCommand(c, command); });
  for (int code : {0x359, 0x360, 0x361, 0x362, 0x363})
    interpreter.SetHandler(code, [](CCommandInterpreter&, int c, CCommand& command) { return RunSelectCommand(c, command); });
}
