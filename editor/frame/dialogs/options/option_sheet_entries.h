#pragma once
// The option sheets behind the command dialog seam. "SOptions" and "ProjectOptions" (and "SDisplay",
// "SEdit", "SObjects") open their sheet with the page as the first argument ("-1" or none: the page used
// last). The answer is done after OK, cancel after Cancel; a Cancel that asks for the other sheet
// carries "switch" as its argument, which "SOptions" and "ProjectOptions" follow.

class CCommandDialogs;
class CEditorSettings;
class QWidget;

void InstallOptionSheets(CCommandDialogs& dialogs, QWidget* parent, CEditorSettings* settings);
