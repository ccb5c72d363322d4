#pragma once
// The layer dialogs behind the command dialog seam, entries of their commands' full words:
//   deletebylayer   a DeleteByLayerDialogValues record (the chosen cells and layer indices), once the
//                   user confirmed; no typed arguments (the command works on saved cells)
//   layeroperation  layer-1 name, On|Off, XOR|AND|OR|MINUS, layer-2 name, On|Off, output layer name
// The Layer Operation dialog is one object for the editor's run, made without a parent so it outlives
// the frame's widgets; Delete by Layer is made per opening over `parent`.

class CCommandDialogs;
class QWidget;

void InstallLayerDialogs(CCommandDialogs& dialogs, QWidget* parent);
