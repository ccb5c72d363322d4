#pragma once
// The command groups of selection and editing, operations and instances that sit beside the document
// commands: the main frame and command_console's host install them after InstallDocumentCommands.

class CCommandInterpreter;

void InstallCommandGroups(CCommandInterpreter& interpreter);
// The edit group's find, net, macro and script commands and LatestCommand.
void InstallFindScriptCommands(CCommandInterpreter& interpreter);
// The instance group's flattening, display levels and ReplaceInstance.
void InstallInstanceCommands(CCommandInterpreter& interpreter);
// Undo, Redo, Group and Ungroup, and the selection by label text and by group.
void InstallStructureCommands(CCommandInterpreter& interpreter);
// The option group: windows, sheets, editors, project options and preferences.
void InstallOptionCommands(CCommandInterpreter& interpreter);
// The layer and miscellaneous group and Help.
void InstallLayerCommands(CCommandInterpreter& interpreter);
