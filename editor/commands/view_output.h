#pragma once
// How the words that print or capture a cell window reach it, and what the view's report and capture
// dialogs are opened with through the command dialogs (CDialogValues::extra): Status takes the CCell*
// and its mode word as args[0], Cell Information the CCell*, View Hierarchy a ViewHierarchyDialogValues
// (any dialog may open it; the Attribute dialog does), Create Bitmap answers a BitmapCaptureChoices
// (args[0] "1" opens it without the error and ruler choices).
//
// The editor's window installs the print and capture functions; where none is installed (scripts, the
// console) the words say "ERROR>  '%s': there is no window picture to print or capture here.\r\n" and
// answer 0.

#include <functional>
#include <string>

#include "geometry/geo_types.h"

class CCell;
class CCommandView;
class CInstance;
class CProject;

// The print words of a cell window.
enum PrintKind : int { kPrintSetup = 0, kPrintWithDialog = 1, kPrintDirect = 2, kPrintPreview = 3 };

// Create Bitmap's choices: what the picture shows and where it goes.
struct BitmapCaptureChoices {
  int background = 0;   // the view's background colour, else white
  int fill = 1;         // fill patterns, else outlines only
  int line_colour = 1;  // the layers' line colours, else black
  int errors = 0;       // verification errors
  int rulers = 0;
  int destination = 0;  // 0 the clipboard, 1 a BMP file, any other value nowhere
  std::string file;
  int area = 0;  // 0 the whole window, 1 a designated area
};

struct ViewHierarchyDialogValues {
  CProject* project = nullptr;
  CCell* edit_cell = nullptr;
  CInstance* instance = nullptr;  // the instance whose cell is sought, or null
  int search = 0;                 // 1: seek it at once
};

// Runs a print word for the view: 1 when it ran to its end.
using ViewPrintFunction = std::function<int(CCommandView& view, int kind)>;
// Captures the view's picture (area mode 1: the world rectangle `area`, else the whole window): empty
// when it worked, else the message to show.
using ViewCaptureFunction =
    std::function<std::string(CCommandView& view, const BitmapCaptureChoices& choices, int area_mode, const Rect& area)>;
ViewPrintFunction& CurrentViewPrint();
ViewCaptureFunction& CurrentViewCapture();

// Through the installed functions, or the window-only line.
int RunViewPrint(CCommandView& view, int kind);
std::string RunViewCapture(CCommandView& view, const BitmapCaptureChoices& choices, int area_mode, const Rect& area);
