#pragma once
// The project, library, cell and converter dialogs behind the command dialog seam, each an entry of its
// command's full word (as the interpreter installed with the frame resolves it). Import, Export, Batch GDSII Import and the new-cell name dialog are one object each
// for the editor's run (their values show again), made without a parent so they outlive the frame's
// widgets; the others are made per opening over `parent`. The entries' values:
//   newproject      path, technology                  backupproject  folder, on|off, on|off
//   bindlibrary     number, path                      unbindlibrary  the checked numbers
//   mergelibrary, mergelibrarywithselectedcells       the number; a MergeDialogValues record
//   NewCell         name                              SaveCellAs, RenameCell  (old,) new name
//   saveselectascell name, Y|N, position word (UP and "x,y")
//   DeleteCell      the names; a DeleteCellDialogValues record
//   import          file, technology, project, format; an ImportDialogValues record
//   export          file, format; an ExportDialogValues record
// and makehierarchyfile, batchbindlibrary and batchgdsiiimport do their work and answer done.

class CCommandDialogs;
class QWidget;

void InstallProjectDialogs(CCommandDialogs& dialogs, QWidget* parent);
