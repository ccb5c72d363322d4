/*
 * Runs the five group installers in a fixed order on the one interpreter passed in.
 */
#include "editor/commands/command_groups.h"

void InstallCommandGroups(CCommandInterpreter& interpreter) {
  InstallFindScriptCommands(interpreter);
  InstallInstanceCommands(interpreter);
  InstallStructureCommands(interpreter);
  InstallOptionCommands(interpreter);
  InstallLayerCommands(interpreter);
}
