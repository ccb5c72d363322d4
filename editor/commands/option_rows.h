#pragma once
// What the option group's files share: the settings pattern's steps (the settings present, the project
// needed, a sheet opened on a page, a change carried out and written) and the install functions.
// While the active cell's journal replays its snapshot the settings change in memory only: no option
// file is rewritten with the old values and no document's undo history is cut to an old depth.

class CCommand;
class CCommandInterpreter;
class COptionSettings;

namespace option_rows {

// Prints `text` at level 2; 0.
int Fail(const char* text);
// The option settings when the main window and they exist, else null (silently).
COptionSettings* Settings();
// False after "There is no opened project. ..." (level 2) when no project is open.
bool NeedProject();
// True while the active cell's journal replays.
bool Replaying();
// Opens the Project Options sheet (project) or the Preferences sheet on `page` (-1: the page used
// last); 1 when it ran, 0 when it is missing. `switch_request` receives the sheet's request to go over
// to the other sheet.
int OpenSheet(bool project, int page, bool* switch_request = nullptr);
// After a value was stored: ApplyChanges and the option file (memory only during a replay), then the
// command core's mirror refilled. 1, or 0 when the file could not be written.
int Commit(bool project);

}  // namespace option_rows

// The windows, sheets and editors of the group, and its routing of the rest.
void InstallOptionCommands(CCommandInterpreter& interpreter);
// The project options and the technology-layer defaults.
void InstallProjectOptionCommands(CCommandInterpreter& interpreter);
// The preferences.
void InstallPreferenceCommands(CCommandInterpreter& interpreter);
