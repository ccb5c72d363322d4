#pragma once
// The commands that open the measurement dialogs: MeasurePoint and MeasureObjects (modeless, one per
// document) and MeasureDensity (modal, no cell window needed). The dialogs are children of `parent`.

class CCommandInterpreter;
class QWidget;

void InstallDialogCommands(CCommandInterpreter& interpreter, QWidget* parent);
