#pragma once
// Printing on Qt's print support: a printer by name or a PDF file, A4 or another paper, portrait or
// landscape, at a PDF's 300 dots per inch or a printer's own resolution up to 600, always the full page.
// Each page is drawn by the caller on a raster painter of kind printer in horizontal bands of at most
// 16 million pixels, and each band is placed on the page as a lossless image. A PDF is written under a
// temporary name beside the target and renamed into place when its last page is done, so a failed job
// leaves no partial file and keeps an old one.

#include <QPageSize>
#include <QRect>
#include <functional>
#include <optional>
#include <string>
#include <vector>

#include "platform/base/painter.h"

class QImage;
class QPrinter;
class QWidget;

namespace platform::ui {

// The printer settings the program keeps while it runs.
struct PrinterSetup {
  std::string printer;  // empty: the PDF printer
  QPageSize::PageSizeId paper = QPageSize::A4;
  bool landscape = false;
  int resolution = 300;  // dots per inch
  bool grey = false;     // grey-scale counts as monochrome
};

// The defaults: the system's default printer at its own resolution (at most 600), or, with no printer
// installed, the PDF printer at A4 portrait, 300 dots per inch.
PrinterSetup& PrinterDefaults();

struct PrintDestination {
  std::string printer;   // a printer by name, when `pdf_file` is empty
  std::string pdf_file;
};

// The page as drawn: pixels across and down, dots per inch, colours (2 for grey scale).
struct PrintPageSize {
  int width = 0, height = 0;
  int dpi_x = 0, dpi_y = 0;
  int colors = 256;
};
PrintPageSize PageSizeOf(const PrinterSetup& setup);

// Draws rows band_top .. band_top + band.Bounds().Height() of page `page` (from 0) onto `band`.
using PrintBandFunction = std::function<void(int page, Painter& band, int band_top)>;
// The band height for a page `width` pixels wide.
int PrintBandHeight(int width);
// The parts of a band that hold its non-white pixels, apart from one another by white rows or columns:
// only they are placed on the page, the paper shows through elsewhere (a page's margins and the white
// around its drawing take no room or time in the file). None for an all-white band.
std::vector<QRect> InkedBandParts(const QImage& band);

// Prints `pages` pages; false with the reason in *error (a PDF that cannot be written, a printer that
// cannot start).
bool RunPrintJob(const PrinterSetup& setup, const PrintDestination& destination, int pages,
                 const PrintBandFunction& draw, std::string* error);

// The print dialog, without page numbers or selection: where to print, or nothing when cancelled.
// Tests and batch runs replace it.
using PrintDestinationPrompt = std::function<std::optional<PrintDestination>(PrinterSetup& setup)>;
PrintDestinationPrompt& CurrentPrintDestinationPrompt();
std::optional<PrintDestination> ChoosePrintDestination(PrinterSetup& setup);

// The page setup dialog on `setup`; false when cancelled. Replaceable like the prompt.
using PageSetupPrompt = std::function<bool(PrinterSetup& setup)>;
PageSetupPrompt& CurrentPageSetupPrompt();
bool ShowPageSetup(PrinterSetup& setup, QWidget* parent);

// The print preview window over the same pages; it returns when the window closes. With a hook
// installed the hook runs instead of the window, with a function that draws every page once.
using PrintPreviewHook = std::function<void(const std::function<bool()>& render_all)>;
PrintPreviewHook& CurrentPrintPreviewHook();
void RunPrintPreview(const PrinterSetup& setup, int pages, const PrintBandFunction& draw, QWidget* parent);

}  // namespace platform::ui
