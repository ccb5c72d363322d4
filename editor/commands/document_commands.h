#pragma once
// The command groups that run on the project and the cell document: the project group (0x100), the cell
// group (0x200) and the creation group (0x500). They fill the interpreter's entries of those codes.

#include <string>
#include <vector>

class CCommand;
class CCommandInterpreter;

// Fills the entries of the creation group, the project group and the cell group.
void InstallDocumentCommands(CCommandInterpreter& interpreter);

// One command of the creation group, or one of the selection's shape operations (0x600 to 0x607):
// 1 done, 0 refused (with its message).
int RunCreateCommandOn(int code, CCommand& command);
// One of the cell commands above.
int RunCellCommandOn(int code, CCommand& command);
// The edit group's selection, clipboard, delete, flattening, move, origin, grid and fillet commands
// and the select-same-object commands; InstallDocumentCommands installs them.
void InstallEditCommands(CCommandInterpreter& interpreter);
int RunEditCommandOn(int code, CCommand& command);
class CCellDoc;
// The edit group's stretches (WindowStretch, WindowVerticesStretch, EdgeMove, VertexMove,
// OrthogonalObjectStretch), run by RunEditCommandOn behind the group's guard.
int RunStretchCommandOn(CCellDoc* doc, int code, CCommand& command);
// The operation group's geometry commands on the selection (rotate, reflect, the cuts, path joining,
// cut and move), behind the group's tool guard; InstallDocumentCommands installs them.
void InstallOperationCommands(CCommandInterpreter& interpreter);
int RunOperationCommandOn(int code, CCommand& command);
// The operation group's commands that rebuild the selection's geometry (booleans, sizing, corners,
// slices, holes, vertex clean-up, negatives, overlaps), after the group's guard; their codes.
class CCellDoc;
int RunGeometryCommandOn(CCellDoc* doc, int code, CCommand& command);
const std::vector<int>& GeometryCommandCodes();
// The modifier commands (0x324 to 0x32F) and the circle and ellipse parameter commands (0x347 to 0x351)
// of the edit group; the main frame and the headless host install them beside the document commands.
void InstallModifyCommands(CCommandInterpreter& interpreter);
int RunModifyCommandOn(int code, CCommand& command);
class CCellDoc;
// The document the group guards look at: the active view's while a main window exists and a project is
// open; null otherwise, without a message (the command then says what is missing itself).
CCellDoc* GuardDocument();
// One command of the project group (0x100).
int RunProjectCommandOn(int code, CCommand& command);

// The converter's argument vector for an import into a new project and for an export of the open
// project; empty when a needed part is missing or the format is not "GDS", "CIF" or "DXF" (any case).
// An import's `run_at_once` 2 starts it with "-ok" (run at once and close after the run) for "-autorun".
std::vector<std::string> ImportLayoutArgs(const std::string& input, const std::string& tech, const std::string& project,
                                          const std::string& format, int run_at_once, int no_tech);
std::vector<std::string> ExportLayoutArgs(const std::string& output, const std::string& format, int preserve_case,
                                          int run_at_once, int close_when_done);
// Starts the converter on them through the host: 1 started, 0 refused or "ERROR>  TolvanePro failed.\r\n".
int ImportLayout(const std::string& input, const std::string& tech, const std::string& project,
                 const std::string& format, int run_at_once, int no_tech);
int ExportLayout(const std::string& output, const std::string& format, int preserve_case, int run_at_once,
                 int close_when_done);
