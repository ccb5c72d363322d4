#pragma once
// The commands that open the dialogs: MeasurePoint and MeasureObjects (modeless, one per
// document), MeasureDensity (modal, no cell window needed) and ProjectScopeMarker (the modal Marker
// dialog; Go runs OpenCell and Zoom without echo). The dialogs are children of `parent`.

class CCommandInterpreter;
class QWidget;

void InstallDialogCommands(CCommandInterpreter& interpreter, QWidget* parent);
