#pragma once
// The Project and Cell menu items of the project, library and cell words: their commands with the
// echo and the enabling rule of each, and the texts of the items that name the Project pane's selection
// (a bound library's number, a cell's name, in double quotes).

class CMainFrame;
class QMenu;

enum ProjectMenuCommand : int {
  kCmdNewProject = 32824,
  kCmdBackupProject = 1309,
  kCmdBindLibrary = 32844,
  kCmdUnbindLibrary = 32845,
  kCmdMergeLibrary = 32846,
  kCmdMergeLibraryCells = 1289,
  kCmdMakeHierarchyFile = 1230,
  kCmdImport = 32848,
  kCmdExport = 32849,
  kCmdDeleteCell = 32841,
  kCmdRenameCell = 32842,
};

// Adds the commands of the items above to the frame's command table.
void AddProjectMenuCommands(CMainFrame& frame);
// Sets the texts of the menu's items above for the pane's present selection.
void UpdateMenuSelectionTexts(CMainFrame& frame, QMenu* menu);
