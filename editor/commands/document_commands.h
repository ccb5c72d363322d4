#pragma once
// The command groups that run on the cell document: the creation group (0x500) and the cell commands
// that open, save, copy and close cell windows. They fill the interpreter's entries of those codes.

class CCommand;
class CCommandInterpreter;

// Fills the entries of the creation group and of OpenCell, SaveCell, SaveCellAs, CloseCell and SaveAll.
void InstallDocumentCommands(CCommandInterpreter& interpreter);

// One command of the creation group: 1 done, 0 refused (with its message).
int RunCreateCommandOn(int code, CCommand& command);
// One of the cell commands above.
int RunCellCommandOn(int code, CCommand& command);
