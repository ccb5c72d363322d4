/*
 * Carries out the print and capture commands for cell views. InstallViewOutput fills two hooks,
 * and both functions accept a target only if it casts to CCellView. A print command loads the
 * settings, checks the page count, settles the destination, cuts the view's area into one
 * rectangle per page and hands a drawing callback to the preview or the print job. A capture
 * command draws a picture and sends it to a file or the clipboard. Print options and printer
 * defaults are shared by all views, so a change made through one view affects later prints from
 * the others.
 */
#include "editor/frame/app/view_print.h"

#include <ctime>
#include <set>

#include "editor/commands/view_output.h"
#include "editor/database/cell.h"
#include "editor/frame/app/kelvor_app.h"
#include "editor/frame/app/main_frame.h"
#include "editor/frame/dialogs/print_options_dlg.h"
#include "editor/frame/drawing/print_geometry.h"
#include "editor/frame/view/cell_view.h"
#include "editor/frame/view/view_output.h"
#include "platform/base/install.h"
#include "platform/base/log.h"
#include "platform/base/profile.h"
#include "platform/base/prompts.h"
#include "platform/ui/bmp_writer.h"
#include "platform/ui/clipboard.h"
#include "platform/ui/print_job.h"

namespace {

using platform::ui::PrinterDefaults;

platform::CProfile Profile() {
  return platform::CProfile(platform::ProfileRoot::kCurrentUser, platform::kEditorProfileKey);
}

// Every view reads the settings when it first prints; Print Setup replaces them for all.
void LoadOptionsFor(const CCellView& view) {
  // insert reports true only for an id not seen before, so the profile is read at a view's first
  // print command and later commands keep what is in memory. The load overwrites the shared
  // options, which is why Print Setup also saves its choices to the profile.
  static std::set<uint64_t> loaded;
  if (loaded.insert(view.ViewId()).second) CurrentPrintOptions() = LoadPrintOptions(Profile(), false);
}

void ErrorBox(const char* text) {
  platform::Prompts().MessageBox(text, kApplicationName, platform::MessageIcon::kStop, platform::MessageButtons::kOk);
}

// Returns 1 after OK, with the choices both in memory and in the profile; a cancel returns 0
// before either is touched.
int PrintSetupWord(CMainFrame& frame, CCellView& view) {
  CPrintOptionsDlg dlg(&frame);
  dlg.SetContext(DefaultPrinterPage(), view.ViewArea(), CurrentPrintOptions().frame != 0);
  // The callback refers to the local dlg, which outlives the modal loop that calls it. It returns
  // the page as it stands after the setup dialog, accepted or not.
  dlg.SetPrinterSetup([&dlg] {
    ShowPrintSetup(&dlg);
    return DefaultPrinterPage();
  });
  if (dlg.DoModal() != platform::IDOK) return 0;
  const PrintOptions& chosen = dlg.Options();
  PrintOptions& o = CurrentPrintOptions();
  o.frame = chosen.frame, o.tag_type = chosen.tag_type, o.use_hatch = chosen.use_hatch;
  for (size_t i = 0; i < 3; ++i) {
    // The kind is taken for each label, but the rest of a label only when it is custom, so
    // switching to another kind keeps the custom content for later.
    o.labels[i].kind = chosen.labels[i].kind;
    if (chosen.labels[i].kind == kPrintLabelCustom) o.labels[i] = chosen.labels[i];
  }
  o.scale_mode = chosen.scale_mode, o.scale = chosen.scale, o.columns = chosen.columns, o.rows = chosen.rows;
  o.scale_columns = chosen.scale_columns, o.scale_rows = chosen.scale_rows;
  platform::CProfile profile = Profile();
  SavePrintOptions(profile, o);
  return 1;
}

// Clears the frame's flag on every way out, so a later close of the window always closes.
class PrintFlag {
 public:
  explicit PrintFlag(CMainFrame& frame) : frame_(frame) { frame_.SetPrintInProgress(true); }
  ~PrintFlag() { frame_.SetPrintInProgress(false); }
  // A copy would clear the flag at its own destruction while the print was still running.
  PrintFlag(const PrintFlag&) = delete;
  PrintFlag& operator=(const PrintFlag&) = delete;

 private:
  CMainFrame& frame_;
};

// Returns 1 when the setup was accepted, the preview was run or the job was printed, and 0 when
// the command was refused, cancelled or failed.
int PrintWord(CMainFrame& frame, CCellView& view, int kind) {
  LoadOptionsFor(view);
  if (kind == kPrintSetup) return PrintSetupWord(frame, view);
  const PrintOptions options = CurrentPrintOptions();
  const Rect area = view.ViewArea();
  // Asks for the printer's page anew at each call, so the second check below sees paper chosen in
  // between.
  const auto check = [&] {
    switch (CheckPrintPages(options, DefaultPrinterPage(), area, nullptr)) {
      case kPrintBadScale: ErrorBox(kPrintBadScaleText); return false;
      case kPrintTooManyPages: ErrorBox(kPrintTooManyPagesText); return false;
      default: return true;
    }
  };
  if (!check()) return 0;
  platform::ui::PrinterSetup& setup = PrinterDefaults();
  std::optional<platform::ui::PrintDestination> destination;
  if (kind != kPrintPreview) {
    // Direct printing skips the dialog only when a printer is already set; otherwise it asks like
    // an ordinary print.
    if (kind == kPrintDirect && !setup.printer.empty())
      destination = platform::ui::PrintDestination{setup.printer, std::string()};
    else
      destination = platform::ui::ChoosePrintDestination(setup);
    if (!destination) return 0;
    if (!check()) return 0;  // the dialog may have chosen other paper
  }
  // Read after the destination is settled, so the tiles are cut for the paper that will be used.
  const PrintPageMetrics page = DefaultPrinterPage();
  const std::vector<Rect> tiles = PrintTiles(options, page, area);
  if (tiles.empty()) return 0;
  // Taken once, so all pages of a job carry the same time even if drawing runs past a minute or
  // midnight.
  const std::time_t now = std::time(nullptr);
  // Page numbers count from 0 here, since n indexes tiles directly.
  const auto band = [&](int n, platform::Painter& painter, int top) {
    DrawPrintedBand(view, painter, page, tiles[size_t(n)], options, top, now);
  };
  PrintFlag flag(frame);
  if (kind == kPrintPreview) {
    platform::ui::RunPrintPreview(setup, int(tiles.size()), band, &frame);
    return 1;
  }
  std::string error;
  const bool printed = platform::ui::RunPrintJob(setup, *destination, int(tiles.size()), band, &error);
  // The window's picture is drawn again after a print.
  view.Redraw(true);
  if (!printed) {
    platform::LogMessage(platform::kLogError, "ERROR>  %s\r\n", error.c_str());
    return 0;
  }
  return 1;
}

// Returns an empty string on success and otherwise the text of the error.
std::string CaptureWord(CCommandView& target, const BitmapCaptureChoices& choices, int area_mode, const Rect& area) {
  auto* view = dynamic_cast<CCellView*>(&target);
  if (!view) return "ERROR>  'CreateBitmap' works in the editor's window only.\r\n";
  platform::PixRect pixels;
  std::string error;
  const std::unique_ptr<platform::Painter> picture = DrawViewCapturePicture(*view, choices, area_mode, area, &pixels, &error);
  if (!picture) return error;
  if (choices.destination == 1)
    return platform::ui::WriteBitmapFile(*picture, pixels, choices.file, &error) ? std::string() : error;
  if (choices.destination == 0) {
    static platform::ui::CClipboard clipboard("VEDUVAVUDA");
    clipboard.SetImage(picture->GrabBitmap(pixels));
  }
  return std::string();
}

}  // namespace

PrintPageMetrics DefaultPrinterPage() {
  const platform::ui::PrintPageSize s = platform::ui::PageSizeOf(PrinterDefaults());
  return {s.width, s.height, s.dpi_x, s.dpi_y, s.colors};
}

bool ShowPrintSetup(QWidget* parent) { return platform::ui::ShowPageSetup(PrinterDefaults(), parent); }

void InstallViewOutput(CMainFrame& frame) {
  // Keeps a reference to the frame, so UninstallViewOutput has to run before the frame is
  // destroyed.
  CurrentViewPrint() = [&frame](CCommandView& target, int kind) {
    auto* view = dynamic_cast<CCellView*>(&target);
    return view ? PrintWord(frame, *view, kind) : 0;
  };
  CurrentViewCapture() = CaptureWord;
}

void UninstallViewOutput() {
  CurrentViewPrint() = nullptr;
  CurrentViewCapture() = nullptr;
}
