// demo_render <project> <cell> <W>x<H> <out.png> [--area x1,y1,x2,y2] [--level n] [--hatch]
//             [--print OUT.pdf [--print-option Key=Value]...] [--capture OUT.bmp [--capture-area x1,y1,x2,y2]]
//             [--menus OUT.txt [--select x1,y1,x2,y2]]
// Starts the editor's frame without a display, opens the project and the cell, sizes and paints the view
// once and writes its back buffer as a PNG file. The area is in micrometres; the level is the detail
// level instances are drawn to; --hatch fills the layers whose pattern has a hatch plug-in with its hatch.
// --print runs the word "Print" with the print dialog answered by the PDF file, after the given values of
// the profile section "OptionPrint" are stored; --capture runs "CreateBitmap" with its dialog answered
// (Bitmap File, the name, Full Screen), or with --capture-area captures that rectangle (micrometres) as
// the area tool does. --menus writes the menu bar's menus and the ten context menus as indented
// "id<TAB>text<TAB>enabled<TAB>checked" lines, after --select has selected the objects wholly inside its
// rectangle (micrometres). Exit status 0 with everything written, 1 with the reason otherwise.

#include <QApplication>
#include <QBuffer>
#include <QImage>
#include <cstdio>
#include <cstdlib>
#include <optional>
#include <string>
#include <vector>

#include "editor/commands/command_dialogs.h"
#include "editor/commands/view_output.h"
#include "editor/frame/app/cell_frame.h"
#include "editor/frame/app/kelvor_app.h"
#include "editor/frame/app/main_frame.h"
#include "editor/document/cell_doc.h"
#include "editor/frame/app/view_menus.h"
#include "editor/frame/app/view_print.h"
#include "editor/frame/dialogs/create_bitmap_dlg.h"
#include "editor/frame/drawing/print_options.h"
#include "platform/ui/print_job.h"
#include "platform/base/atomic_write.h"
#include "platform/base/files.h"
#include "platform/base/log.h"
#include "platform/base/profile.h"
#include "platform/base/text.h"
#include "platform/base/install.h"
#include "platform/ui/app_start.h"
#include "platform/ui/dialog.h"

namespace {

int Fail(const std::string& why) {
  std::fprintf(stderr, "demo_render: %s\n", why.c_str());
  return 1;
}

bool ParseSize(const std::string& text, int* w, int* h) {
  const size_t x = text.find_first_of("xX");
  if (x == std::string::npos) return false;
  const auto a = platform::ParseInt32(text.substr(0, x)), b = platform::ParseInt32(text.substr(x + 1));
  if (!a || !b || *a < 1 || *b < 1 || *a > 16384 || *b > 16384) return false;
  *w = *a;
  *h = *b;
  return true;
}

bool ParseArea(const std::string& text, Rect* area) {
  double v[4];
  size_t pos = 0;
  for (int i = 0; i < 4; ++i) {
    const size_t end = i < 3 ? text.find(',', pos) : text.size();
    if (end == std::string::npos) return false;
    const auto d = platform::ParseDouble(text.substr(pos, end - pos));
    if (!d || *d < -1e6 || *d > 1e6) return false;
    v[i] = *d * 1000.0;  // micrometres to database units
    pos = end + 1;
  }
  *area = NormalizedRect({int32_t(RoundToInt(v[0])), int32_t(RoundToInt(v[1])), int32_t(RoundToInt(v[2])),
                          int32_t(RoundToInt(v[3]))});
  return true;
}

// "Key=Value" stored in "OptionPrint": texts for the scale and the custom rows, numbers otherwise.
bool StorePrintOption(const std::string& text) {
  const size_t eq = text.find('=');
  if (eq == std::string::npos || eq == 0) return false;
  const std::string key = text.substr(0, eq), value = text.substr(eq + 1);
  platform::CProfile profile(platform::ProfileRoot::kCurrentUser, platform::kEditorProfileKey);
  if (key == "Scale" || key.rfind("Name", 0) == 0 || key.rfind("Value", 0) == 0)
    return profile.WriteString(kPrintSection, key, value);
  const auto number = platform::ParseInt32(value);
  return number && profile.WriteInt(kPrintSection, key, *number);
}

// The print and capture words on the painted view; an empty answer when everything was written.
std::string RunOutputs(CMainFrame* frame, CCellView* view, const std::string& pdf, const std::string& bmp,
                       bool has_capture_area, const Rect& capture_area) {
  if (!pdf.empty()) {
    platform::ui::CurrentPrintDestinationPrompt() = [pdf](platform::ui::PrinterSetup&) {
      return std::optional<platform::ui::PrintDestination>(platform::ui::PrintDestination{std::string(), pdf});
    };
    if (!frame->RunWord("Print", {})) return "the cell could not be printed to '" + pdf + "'";
    std::printf("printed to %s\n", pdf.c_str());
  }
  if (bmp.empty()) return std::string();
  if (has_capture_area) {
    BitmapCaptureChoices choices;
    choices.destination = 1;
    choices.file = bmp;
    const std::string message = RunViewCapture(*view, choices, 1, capture_area);
    if (!message.empty()) return std::string(platform::TrimBlanks(message));
  } else {
    platform::ui::CDialog::ScopedModalHook hook([&bmp](platform::ui::CDialog& d) {
      d.PressButton(CCreateBitmapDlg::kBitmapFile);
      d.PressButton(CCreateBitmapDlg::kFullScreen);
      d.SetItemText(CCreateBitmapDlg::kFileName, bmp);
      d.PressButton(CCreateBitmapDlg::kCapture);
    });
    if (!frame->RunWord("CreateBitmap", {})) return "the view could not be captured to '" + bmp + "'";
  }
  std::printf("captured to %s\n", bmp.c_str());
  return std::string();
}

}  // namespace

int main(int argc, char** argv) {
  if (argc < 5)
    return Fail("usage: demo_render <project> <cell> <W>x<H> <out.png> [--area x1,y1,x2,y2] [--level n] [--hatch] "
                "[--print OUT.pdf [--print-option Key=Value]...] [--capture OUT.bmp [--capture-area x1,y1,x2,y2]] "
                "[--menus OUT.txt [--select x1,y1,x2,y2]]");
  const std::string project = argv[1], cell = argv[2], out = argv[4];
  int width = 0, height = 0;
  if (!ParseSize(argv[3], &width, &height)) return Fail(std::string("bad size '") + argv[3] + "' (WxH, 1 to 16384)");
  Rect area{};
  bool has_area = false;
  int level = -1;
  bool hatch = false;
  std::string pdf, bmp;
  std::vector<std::string> print_options;
  Rect capture_area{};
  bool has_capture_area = false;
  std::string menus;
  Rect select_area{};
  bool has_select = false;
  for (int i = 5; i < argc; ++i) {
    const std::string a = argv[i];
    if (a == "--menus" && i + 1 < argc) {
      menus = argv[++i];
      continue;
    }
    if (a == "--select" && i + 1 < argc) {
      if (!ParseArea(argv[++i], &select_area)) return Fail(std::string("bad selection '") + argv[i] + "'");
      has_select = true;
      continue;
    }
    if (a == "--area" && i + 1 < argc) {
      if (!ParseArea(argv[++i], &area)) return Fail(std::string("bad area '") + argv[i] + "'");
      has_area = true;
    } else if (a == "--print" && i + 1 < argc) {
      pdf = argv[++i];
    } else if (a == "--print-option" && i + 1 < argc) {
      print_options.emplace_back(argv[++i]);
    } else if (a == "--capture" && i + 1 < argc) {
      bmp = argv[++i];
    } else if (a == "--capture-area" && i + 1 < argc) {
      if (!ParseArea(argv[++i], &capture_area)) return Fail(std::string("bad capture area '") + argv[i] + "'");
      has_capture_area = true;
    } else if (a == "--hatch") {
      hatch = true;
    } else if (a == "--level" && i + 1 < argc) {
      const auto n = platform::ParseInt32(argv[++i]);
      if (!n || *n < 0 || *n > 32767) return Fail(std::string("bad level '") + argv[i] + "'");
      level = *n;
    } else {
      return Fail("unknown argument '" + a + "'");
    }
  }
  if (!platform::FileExists(project)) return Fail("no project file '" + project + "'");
  if (has_capture_area && bmp.empty()) return Fail("--capture-area needs --capture OUT.bmp");
  if (has_select && menus.empty()) return Fail("--select needs --menus OUT.txt");

  setenv("QT_QPA_PLATFORM", "offscreen", 1);
  // A picture leaves the user's settings alone unless a profile folder is given.
  std::string temp_profile;
  if (!std::getenv(platform::kProfileDirEnv)) {
    char pattern[] = "/tmp/demo_render_XXXXXX";
    if (const char* made = mkdtemp(pattern)) {
      temp_profile = made;
      setenv(platform::kProfileDirEnv, made, 1);
    }
  }
  // Qt's notes about the missing display are noise here.
  qInstallMessageHandler([](QtMsgType type, const QMessageLogContext&, const QString& text) {
    if (type == QtCriticalMsg || type == QtFatalMsg) std::fprintf(stderr, "%s\n", text.toLocal8Bit().constData());
  });
  int qt_argc = 1;
  auto app = platform::ui::StartApplication(qt_argc, argv, kApplicationName);
  int status = 0;
  {
    CKelvorApp kelvor;
    CMainFrame* frame = kelvor.Start({});
    InstallViewOutput(*frame);
    InstallCreateBitmapDialog(CommandDialogs(), frame);
    for (const std::string& option : print_options)
      if (!StorePrintOption(option)) std::fprintf(stderr, "demo_render: bad print option '%s'\n", option.c_str());
    const auto reason = [frame] {
      const auto messages = frame->LastMessages();
      for (auto it = messages.rbegin(); it != messages.rend(); ++it)
        if (it->first == platform::kLogError) return ": " + std::string(platform::TrimBlanks(it->second));
      return std::string();
    };
    const bool opened = frame->RunWord("OpenProject", {project});
    // The project's options are read as it opens; the level asked for wins over them.
    if (opened && level >= 0) {
      frame->EditorSettings().Level = level;
      frame->EditorSettings().DetailInstance = 1;
    }
    if (opened && hatch) {
      frame->EditorSettings().SetDisplayUseHatch(1);
      frame->LayerPane().UpdateFromSettings();
    }
    if (!opened) {
      status = Fail("the project '" + project + "' could not be opened" + reason());
    } else if (!frame->RunWord("OpenCell", {cell})) {
      status = Fail("the cell '" + cell + "' could not be opened" + reason());
    } else {
      QApplication::processEvents();
      CCellFrame* window = frame->ActiveCellFrame();
      CCellView* view = window->View();
      view->OnSize(0, width, height);
      if (!view->IsFirstPaint()) view->FitCellInitially();
      view->Paint({0, 0, width, height});
      if (has_area) {
        view->SetViewArea(area);
        view->Redraw(false);
        view->Paint({0, 0, width, height});
      }
      const QImage* image = window->ViewWidget()->BackBufferImage();
      QByteArray bytes;
      QBuffer buffer(&bytes);
      std::string error;
      if (!image || image->width() != width || image->height() != height) {
        status = Fail("the view could not be painted");
      } else if (!buffer.open(QIODevice::WriteOnly) || !image->save(&buffer, "PNG")) {
        status = Fail("the picture could not be encoded");
      } else if (!platform::AtomicWriteFile(out, std::string_view(bytes.constData(), size_t(bytes.size())), &error)) {
        status = Fail(error);
      } else {
        std::printf("%s: %dx%d picture written to %s\n", cell.c_str(), width, height, out.c_str());
        const std::string failed = RunOutputs(frame, view, pdf, bmp, has_capture_area, capture_area);
        if (!failed.empty()) status = Fail(failed + reason());
        if (status == 0 && !menus.empty()) {
          if (has_select && view->Document()) view->Document()->SelectWindow(select_area, 0, 1);
          if (!platform::AtomicWriteFile(menus, frame->ViewMenus().Listing(), &error))
            status = Fail(error);
          else
            std::printf("menus written to %s\n", menus.c_str());
        }
      }
    }
    // The close the editor runs: it writes the hierarchy cache back for the next opening.
    if (opened) frame->CloseProject();
    UninstallViewOutput();
    CommandDialogs().SetEntry("CreateBitmap", {});
    kelvor.Shutdown();
  }
  if (!temp_profile.empty()) platform::RemoveFolderTree("/tmp", temp_profile);
  return status;
}
