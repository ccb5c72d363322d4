#pragma once
// The instance and hierarchy dialogs behind the command dialog seam, each an entry of its command's
// full word:
//   instance              the Instance dialog (one for the editor's run); on OK an InstanceDialogValues
//                         record, which also becomes the instance tool's values
//   selectnavigator       the Instance Select Navigator at the reference point given as a Point in
//                         `extra`; it applies the selection itself and answers done
//   replaceinstance       a ReplaceInstanceDialogValues record
//   setinstanceviewlevel  the changed "cell level" pairs (done when nothing changed)
//   enhancedflatten       "TopFlatten|BottomKeep level"

class CCommandDialogs;
class QWidget;

void InstallInstanceDialogs(CCommandDialogs& dialogs, QWidget* parent);
