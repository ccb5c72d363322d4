#pragma once
// The cell windows' printing and capture in the editor: Print Setup, Print (with or without the print
// dialog) and Print Preview over the print job, and Create Bitmap's pictures to the clipboard or a BMP
// file. The print settings are read from the profile once for every view that prints; Print Setup
// replaces them. The frame's print-in-progress flag is set while a job or preview runs.

class CMainFrame;
class QWidget;
struct PrintPageMetrics;

// Installs the print and capture functions the commands call; UninstallViewOutput removes them.
void InstallViewOutput(CMainFrame& frame);
void UninstallViewOutput();
// The application's printer setup: the page setup dialog on the printer defaults; false when cancelled.
bool ShowPrintSetup(QWidget* parent);
// The default printer's page as the print geometry reads it.
PrintPageMetrics DefaultPrinterPage();
