#pragma once
// Stand-in handlers for scripts, tests and the bench: every code runs the shared parser of its
// command's form (when arguments are given), prints "Handled 0x%03X" with the word and arguments,
// journals what editing commands journal, and succeeds; 0 when the parser refused the arguments.

#include <initializer_list>

class CCommand;
class CCommandInterpreter;

// Fills every entry except those listed in `keep` (codes), which stay as they are.
void InstallRecordHandlers(CCommandInterpreter& interpreter, std::initializer_list<int> keep = {});
// The handler itself, for a single code.
int RecordHandler(CCommandInterpreter& interpreter, int code, CCommand& command);
