#include "platform/ui/print_job.h"

#include <QImage>
#include <QPageLayout>
#include <QPageSetupDialog>
#include <QPainter>
#include <QPrintDialog>
#include <QPrintPreviewDialog>
#include <QPrinter>
#include <QPrinterInfo>
#include <algorithm>
#include <cmath>
#include <utility>
#include <vector>

#include "platform/base/files.h"
#include "platform/base/paths.h"
#include "platform/base/random.h"
#include "platform/base/text.h"
#include "platform/ui/raster_painter.h"

namespace platform::ui {

namespace {

constexpr int64_t kBandPixels = 16 * 1024 * 1024;

void Configure(QPrinter& printer, const PrinterSetup& setup) {
  if (setup.printer.empty())
    printer.setOutputFormat(QPrinter::PdfFormat);
  else
    printer.setPrinterName(QString::fromStdString(setup.printer));
  printer.setFullPage(true);
  printer.setResolution(setup.resolution);
  printer.setPageSize(QPageSize(setup.paper));
  printer.setPageOrientation(setup.landscape ? QPageLayout::Landscape : QPageLayout::Portrait);
  printer.setColorMode(setup.grey ? QPrinter::GrayScale : QPrinter::Color);
}

// The band images of a job: made once and drawn on again for every band and page (making tens of
// megabytes of fresh memory costs more than drawing into it). The last band of a page may be shorter
// and has an image of its own.
class CBandImages {
 public:
  explicit CBandImages(const PrintPageSize& size) : size_(size), height_(std::min(PrintBandHeight(size.width), size.height)) {}
  int Height() const { return height_; }
  // The image for the band from `top`, white; null when its memory is not there.
  QImage* For(int top) {
    const int h = std::min(height_, size_.height - top);
    QImage& image = h == height_ ? full_ : last_;
    if (image.height() != h) image = NewRasterImage(size_.width, h);
    if (image.isNull()) return nullptr;
    image.fill(Qt::white);
    return &image;
  }
  // Draws the band from `top` of `page` and hands it to `place`.
  bool Draw(int page, int top, const PrintBandFunction& draw, const std::function<void(const QImage&)>& place) {
    QImage* band = For(top);
    if (!band) return false;
    {
      CRasterPainter raster(*band, DeviceKind::kPrinter, size_.dpi_x);
      draw(page, raster, top);
      raster.End();
    }
    if (place) place(*band);
    return true;
  }

 private:
  PrintPageSize size_;
  int height_;
  QImage full_, last_;
};

constexpr QRgb kWhite = 0xffffff;
bool Inked(QRgb p) { return (p & 0xffffff) != kWhite; }

// Cuts `r` of `band` across its rows (`rows`) or its columns into the inked spans between white runs
// of at least kMinGap lines, each trimmed of white; none for an all-white `r`. A span with no such gap
// has its through lines (inked from end to end, as the sides of a page's frame) at either end split
// off, at most kMaxEdge of them, so that what they enclose can be cut the other way.
constexpr int kMinGap = 16;
constexpr int kMaxEdge = 8;
std::vector<QRect> CutAtWhite(const QImage& band, const QRect& r, bool rows) {
  const int n = rows ? r.height() : r.width();
  const int across = rows ? r.width() : r.height();
  std::vector<int> inked(size_t(n), 0);
  for (int y = r.top(); y <= r.bottom(); ++y) {
    const QRgb* line = reinterpret_cast<const QRgb*>(band.constScanLine(y));
    if (rows) {
      int count = 0;
      for (int x = r.left(); x <= r.right(); ++x) count += Inked(line[x]);
      inked[size_t(y - r.top())] = count;
    } else {
      for (int x = r.left(); x <= r.right(); ++x) inked[size_t(x - r.left())] += Inked(line[x]);
    }
  }
  const auto span = [&](int from, int to) {  // lines from .. to, inclusive
    return rows ? QRect(r.left(), r.top() + from, r.width(), to - from + 1)
                : QRect(r.left() + from, r.top(), to - from + 1, r.height());
  };
  std::vector<std::pair<int, int>> runs;
  for (int i = 0; i < n; ++i) {
    if (!inked[size_t(i)]) continue;
    if (runs.empty() || i - runs.back().second - 1 >= kMinGap)
      runs.push_back({i, i});
    else
      runs.back().second = i;
  }
  std::vector<QRect> spans;
  if (runs.size() == 1) {
    auto [from, to] = runs.front();
    int head = from, tail = to;
    while (head <= to && head - from < kMaxEdge && inked[size_t(head)] == across) ++head;
    while (tail >= head && to - tail < kMaxEdge && inked[size_t(tail)] == across) --tail;
    if (head > from && head <= tail) spans.push_back(span(from, head - 1));
    if (head <= tail) spans.push_back(span(head, tail));
    if (tail < to && head <= tail) spans.push_back(span(tail + 1, to));
    if (spans.empty()) spans.push_back(span(from, to));
    return spans;
  }
  for (const auto& [from, to] : runs) spans.push_back(span(from, to));
  return spans;
}

// Draws every page onto the printer's painter, band by band.
bool PaintPages(QPrinter& printer, const PrinterSetup& setup, int pages, const PrintBandFunction& draw) {
  QPainter painter;
  if (!painter.begin(&printer)) return false;
  painter.setRenderHint(QPainter::LosslessImageRendering);
  const PrintPageSize size = PageSizeOf(setup);
  CBandImages bands(size);
  for (int page = 0; page < pages; ++page) {
    if (page > 0 && !printer.newPage()) return false;
    for (int top = 0; top < size.height; top += bands.Height())
      if (!bands.Draw(page, top, draw, [&](const QImage& band) {
            for (const QRect& part : InkedBandParts(band)) painter.drawImage(QPoint(part.left(), top + part.top()), band, part);
          })) {
        painter.end();
        return false;
      }
  }
  return painter.end();
}

}  // namespace

PrinterSetup& PrinterDefaults() {
  static PrinterSetup setup = [] {
    PrinterSetup s;
    const QPrinterInfo info = QPrinterInfo::defaultPrinter();
    if (info.isNull()) return s;
    s.printer = info.printerName().toStdString();
    s.paper = info.defaultPageSize().id();
    int best = 0;
    for (int r : info.supportedResolutions())
      if (r <= 600) best = std::max(best, r);
    s.resolution = best > 0 ? best : 600;
    s.grey = info.defaultColorMode() == QPrinter::GrayScale;
    return s;
  }();
  return setup;
}

PrintPageSize PageSizeOf(const PrinterSetup& setup) {
  // From the paper's millimetres: A4 at 300 dots per inch is 2480 x 3508.
  const QSizeF mm = QPageSize(setup.paper).size(QPageSize::Millimeter);
  int w = int(std::lround(mm.width() / 25.4 * setup.resolution));
  int h = int(std::lround(mm.height() / 25.4 * setup.resolution));
  if (setup.landscape) std::swap(w, h);
  return {w, h, setup.resolution, setup.resolution, setup.grey ? 2 : 256};
}

std::vector<QRect> InkedBandParts(const QImage& band) {
  // Cut at white rows, each strip at white columns, and so on while a cut divides something: the frame
  // of a page, its title block and the drawing inside come apart, and the white between them is left
  // to the paper. A few levels are enough; a busy drawing stays in one piece.
  if (band.isNull() || band.format() != QImage::Format_RGB32) return {band.rect()};
  std::vector<QRect> parts = CutAtWhite(band, band.rect(), true);
  bool rows = false;
  for (int level = 0; level < 4 && parts.size() < 64; ++level, rows = !rows) {
    std::vector<QRect> next;
    for (const QRect& part : parts)
      for (const QRect& piece : CutAtWhite(band, part, rows)) next.push_back(piece);
    // Trimmed pieces that did not come apart cannot come apart the other way either.
    const bool divided = next.size() != parts.size();
    parts = std::move(next);
    if (!divided) break;
  }
  return parts;
}

int PrintBandHeight(int width) { return int(std::max<int64_t>(1, kBandPixels / std::max(width, 1))); }

bool RunPrintJob(const PrinterSetup& setup, const PrintDestination& destination, int pages,
                 const PrintBandFunction& draw, std::string* error) {
  PrinterSetup used = setup;
  used.printer = destination.pdf_file.empty() ? destination.printer : std::string();
  QPrinter printer(QPrinter::HighResolution);
  Configure(printer, used);
  std::string temporary;
  if (!destination.pdf_file.empty()) {
    const std::string folder = PathFolderOrDot(destination.pdf_file);
    if (!FolderExists(folder)) {
      *error = StrFormat("Cannot write the PDF file '%s': its folder does not exist.", destination.pdf_file.c_str());
      return false;
    }
    temporary = JoinPath(folder, StrFormat(".%s.%016llx.tmp", PathFileName(destination.pdf_file).c_str(),
                                           static_cast<unsigned long long>(RandomSerial64())));
    printer.setOutputFileName(QString::fromStdString(temporary));
  }
  const bool painted = PaintPages(printer, used, pages, draw);
  if (temporary.empty()) {
    if (!painted) *error = StrFormat("The printer '%s' could not print.", destination.printer.c_str());
    return painted;
  }
  std::string why;
  if (!painted || !FileExists(temporary) || !RenameFile(temporary, destination.pdf_file, &why)) {
    RemoveFile(temporary);
    *error = StrFormat("Cannot write the PDF file '%s'.%s%s", destination.pdf_file.c_str(), why.empty() ? "" : " ",
                       why.c_str());
    return false;
  }
  return true;
}

PrintDestinationPrompt& CurrentPrintDestinationPrompt() {
  static PrintDestinationPrompt prompt;
  return prompt;
}

std::optional<PrintDestination> ChoosePrintDestination(PrinterSetup& setup) {
  if (CurrentPrintDestinationPrompt()) return CurrentPrintDestinationPrompt()(setup);
  QPrinter printer(QPrinter::HighResolution);
  Configure(printer, setup);
  QPrintDialog dialog(&printer);
  dialog.setOption(QAbstractPrintDialog::PrintPageRange, false);
  dialog.setOption(QAbstractPrintDialog::PrintSelection, false);
  dialog.setOption(QAbstractPrintDialog::PrintCurrentPage, false);
  dialog.setMinMax(1, 1);
  if (dialog.exec() != QDialog::Accepted) return std::nullopt;
  PrintDestination d;
  if (printer.outputFormat() == QPrinter::PdfFormat)
    d.pdf_file = printer.outputFileName().toStdString();
  else
    d.printer = printer.printerName().toStdString();
  if (d.printer.empty() && d.pdf_file.empty()) return std::nullopt;
  setup.paper = printer.pageLayout().pageSize().id();
  setup.landscape = printer.pageLayout().orientation() == QPageLayout::Landscape;
  return d;
}

PageSetupPrompt& CurrentPageSetupPrompt() {
  static PageSetupPrompt prompt;
  return prompt;
}

bool ShowPageSetup(PrinterSetup& setup, QWidget* parent) {
  if (CurrentPageSetupPrompt()) return CurrentPageSetupPrompt()(setup);
  QPrinter printer(QPrinter::HighResolution);
  Configure(printer, setup);
  QPageSetupDialog dialog(&printer, parent);
  if (dialog.exec() != QDialog::Accepted) return false;
  setup.paper = printer.pageLayout().pageSize().id();
  setup.landscape = printer.pageLayout().orientation() == QPageLayout::Landscape;
  return true;
}

PrintPreviewHook& CurrentPrintPreviewHook() {
  static PrintPreviewHook hook;
  return hook;
}

void RunPrintPreview(const PrinterSetup& setup, int pages, const PrintBandFunction& draw, QWidget* parent) {
  QPrinter printer(QPrinter::HighResolution);
  Configure(printer, setup);
  if (CurrentPrintPreviewHook()) {
    // The preview's pages are drawn once, as its window would, into a printer nobody reads.
    CurrentPrintPreviewHook()([&] {
      const PrintPageSize size = PageSizeOf(setup);
      CBandImages bands(size);
      for (int page = 0; page < pages; ++page)
        for (int top = 0; top < size.height; top += bands.Height())
          if (!bands.Draw(page, top, draw, nullptr)) return false;
      return true;
    });
    return;
  }
  QPrintPreviewDialog preview(&printer, parent);
  QObject::connect(&preview, &QPrintPreviewDialog::paintRequested, &preview,
                   [&](QPrinter* target) { PaintPages(*target, setup, pages, draw); });
  preview.exec();
}

}  // namespace platform::ui
