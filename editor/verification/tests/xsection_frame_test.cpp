// Cross-sections in the real main frame offscreen, on a copy of the demo project: "csv" opens the
// generator of the cell window, the definition it loads, the cut line it picks in the window, Display
// with the viewer's pages, and the Process Editor's table.

#include <gtest/gtest.h>

#include <QApplication>
#include <QImage>
#include <QKeyEvent>
#include <QAbstractButton>
#include <QAbstractSpinBox>
#include <QLineEdit>
#include <algorithm>
#include <cmath>
#include <filesystem>
#include <map>
#include <set>

#include "editor/database/cell.h"
#include "editor/frame/app/cell_view_widget.h"
#include "editor/frame/app/main_frame.h"
#include "editor/frame/dialogs/create_bitmap_dlg.h"
#include "editor/frame/settings/editor_settings.h"
#include "editor/frame/view/cell_view.h"
#include "editor/frame/view/tech_holder.h"
#include "editor/tools/testing/tool_harness.h"
#include "editor/verification/process_editor_dlg.h"
#include "editor/verification/xsection_dlg.h"
#include "editor/verification/xsection_view_dlg.h"
#include "geometry/geo_text.h"
#include "platform/base/files.h"
#include "platform/base/install.h"
#include "platform/base/profile.h"
#include "platform/base/scripted_prompts.h"
#include "platform/base/testing/test_fixture.h"
#include "platform/ui/chk_combo_box.h"
#include "platform/ui/clipboard.h"
#include "platform/ui/desktop.h"
#include "platform/ui/testing/dialog_layout_check.h"

namespace {

using platform::ui::CDialog;

const char* kThreeSteps =
    "*.csp\n1 substrate Deposit / 1 / /\n2 poly Etch Notpoly 0.2 90 0\n3 metal1 Deposit / 0.3 / /\n";

class XsectionFrame : public platform::testing::TempDirTest {
 protected:
  void SetUp() override {
    TempDirTest::SetUp();
    std::filesystem::copy(std::string(SUITE_BUILD_DIR) + "/demo", TempPath("demo"),
                          std::filesystem::copy_options::recursive);
    h_ = std::make_unique<CToolHarness>(TempPath("demo/demo.prj"), "top", 800, 500);
    ASSERT_TRUE(h_->IsOpen());
    h_->Run("ZoomFit");
    h_->Paint();
  }
  void TearDown() override {
    h_.reset();
    TempDirTest::TearDown();
  }
  CCrossSectionDlg* Open() {
    EXPECT_EQ(h_->Run("csv"), 1);
    return CCrossSectionDlg::Find(&h_->View());
  }
  std::unique_ptr<CToolHarness> h_;
};

TEST_F(XsectionFrame, TheGeneratorLoadsPicksAndKeepsItsStateAcrossClose) {
  // A remembered file that no longer exists: the path shows, no message, no steps.
  platform::CProfile(platform::ProfileRoot::kCurrentUser, platform::kEditorProfileKey)
      .WriteString("ProcessDefinitionFileList", "Last", TempPath("gone.csp"));
  CCrossSectionDlg* dlg = Open();
  ASSERT_NE(dlg, nullptr);
  EXPECT_TRUE(dlg->isVisible());
  EXPECT_EQ(dlg->ItemText(CCrossSectionDlg::kPath), TempPath("gone.csp"));
  EXPECT_TRUE(dlg->Definition().Steps().empty());
  h_->Prompts().AnswerMessageBox(platform::IDOK);
  dlg->PressButton(CCrossSectionDlg::kDisplay);
  EXPECT_EQ(h_->Prompts().Calls().back().text, "Please define the Process Definition File!!!");

  // Browse: a faulty third line keeps the two steps before it; a cancelled Browse keeps them too.
  const std::string faulty = WriteTempFile("faulty.csp",
                                           "1 substrate Deposit / 1 / /\n2 poly Deposit / 0.2 / /\n3 poly Grow / 1 / /\n");
  h_->Prompts().AnswerFile(faulty);
  h_->Prompts().AnswerMessageBox(platform::IDOK);
  h_->Prompts().AnswerMessageBox(platform::IDOK);
  dlg->PressButton(CCrossSectionDlg::kBrowse);
  EXPECT_EQ(dlg->Definition().Steps().size(), 2u);
  const auto& calls = h_->Prompts().Calls();
  EXPECT_EQ(calls[calls.size() - 2].text, "Line 3 is invalid format.\nPlease check the operation.");
  EXPECT_EQ(calls.back().text, "Can't read '" + faulty + "' file.");
  h_->Prompts().AnswerFile(std::nullopt);
  dlg->PressButton(CCrossSectionDlg::kBrowse);
  EXPECT_EQ(dlg->Definition().Steps().size(), 2u);

  // 12.5 typed, then a spin step up gives 13.
  auto* h_edit = dlg->ItemAs<QLineEdit>(CCrossSectionDlg::kHEdit);
  h_edit->setText("12.5");
  emit h_edit->textEdited("12.5");
  EXPECT_DOUBLE_EQ(dlg->GetH(), 12.5);
  dlg->ItemAs<QAbstractSpinBox>(CCrossSectionDlg::kHSpin)->stepBy(1);
  EXPECT_EQ(dlg->ItemText(CCrossSectionDlg::kHEdit), "13");
  EXPECT_DOUBLE_EQ(dlg->GetH(), 13);

  // The mouse over the greyed V edit turns the line vertical; Pick V and a click at x = 40.25 um.
  EXPECT_FALSE(dlg->Item(CCrossSectionDlg::kVEdit)->isEnabled());
  dlg->HoverAt(CCrossSectionDlg::kVEdit);
  EXPECT_EQ(dlg->Direction(), kCutVertical);
  EXPECT_FALSE(dlg->Item(CCrossSectionDlg::kHEdit)->isEnabled());
  dlg->PressButton(CCrossSectionDlg::kPickV);
  EXPECT_FALSE(dlg->isVisible());
  const Point world = h_->View().ScreenToWorld(300, 200);
  h_->Press(300, 200);
  h_->Release(300, 200);
  EXPECT_TRUE(dlg->isVisible());
  EXPECT_DOUBLE_EQ(dlg->GetV(), world.x / 1000.0);
  EXPECT_EQ(dlg->ItemText(CCrossSectionDlg::kVEdit), FormatMicrons(world.x / 1000.0));

  // Close, then the command again: the same dialog with its path, steps and cut line.
  dlg->PressButton(2);
  EXPECT_FALSE(dlg->isVisible());
  EXPECT_FALSE(dlg->InUse());
  EXPECT_EQ(Open(), dlg);
  EXPECT_EQ(dlg->Definition().Steps().size(), 2u);
  EXPECT_EQ(dlg->Direction(), kCutVertical);
  EXPECT_DOUBLE_EQ(dlg->GetV(), world.x / 1000.0);

  // Enter reloads the file named in the path edit instead of pressing Display.
  const std::string three = WriteTempFile("three.csp", kThreeSteps);
  dlg->SetItemText(CCrossSectionDlg::kPath, three);
  dlg->ReloadPath();
  EXPECT_EQ(dlg->Definition().Steps().size(), 3u);
}

// A remembered file with a faulty third line: the reader's message, then the generator's, and the two
// steps before the line are the definition. Reloading a faulty file later keeps the steps held.
TEST_F(XsectionFrame, AFaultyRememberedFileGivesTheStepsBeforeItsFault) {
  const std::string faulty = WriteTempFile("faulty.csp",
                                           "1 substrate Deposit / 1 / /\n2 poly Deposit / 0.2 / /\n3 poly Grow / 1 / /\n");
  platform::CProfile(platform::ProfileRoot::kCurrentUser, platform::kEditorProfileKey)
      .WriteString("ProcessDefinitionFileList", "Last", faulty);
  h_->Prompts().AnswerMessageBox(platform::IDOK);
  h_->Prompts().AnswerMessageBox(platform::IDOK);
  CCrossSectionDlg* dlg = Open();
  ASSERT_NE(dlg, nullptr);
  EXPECT_EQ(dlg->Definition().Steps().size(), 2u);
  EXPECT_EQ(dlg->ItemText(CCrossSectionDlg::kPath), faulty);
  auto calls = h_->Prompts().Calls();
  ASSERT_GE(calls.size(), 2u);
  EXPECT_EQ(calls[calls.size() - 2].text, "Line 3 is invalid format.\nPlease check the operation.");
  EXPECT_EQ(calls.back().text, "Can't read the 'faulty.csp' file.");

  dlg->SetItemText(CCrossSectionDlg::kPath, WriteTempFile("worse.csp", "1 substrate Grow / 1 / /\n"));
  h_->Prompts().AnswerMessageBox(platform::IDOK);
  h_->Prompts().AnswerMessageBox(platform::IDOK);
  dlg->ReloadPath();
  EXPECT_EQ(dlg->Definition().Steps().size(), 2u);
  EXPECT_EQ(h_->Prompts().Calls().back().text, "Can't read the 'worse.csp' file.");
}

TEST_F(XsectionFrame, DisplayOpensTheViewerOnTheLastPage) {
  CCrossSectionDlg* dlg = Open();
  ASSERT_NE(dlg, nullptr);
  dlg->SetItemText(CCrossSectionDlg::kPath, WriteTempFile("three.csp", kThreeSteps));
  dlg->ReloadPath();
  ASSERT_EQ(dlg->Definition().Steps().size(), 3u);
  dlg->SetH(0.5);
  platform::ui::testing::ExpectSoundLayout(dlg, "Cross Section Generator");
  std::vector<std::string> seen;
  QImage last, before;
  {
    CDialog::ScopedModalHook hook([&](CDialog& d) {
      auto* v = dynamic_cast<CCrossSectionViewDlg*>(&d);
      if (!v) return;
      platform::ui::testing::ExpectSoundLayout(v, "CSV");
      // The viewer shows its own small icon, not the application's.
      EXPECT_FALSE(v->windowIcon().isNull());
      EXPECT_NE(v->windowIcon().cacheKey(), QApplication::windowIcon().cacheKey());
      // A horizontal cut puts the viewer under the cell window's drawing area, 10 pixels to its left.
      int placed = 0;
      for (QWidget* w : QApplication::allWidgets())
        if (auto* cw = dynamic_cast<CCellViewWidget*>(w); cw && cw->View() == &h_->View()) {
          const QPoint corner = cw->Canvas()->mapToGlobal(QPoint(0, 0));
          EXPECT_EQ(v->pos(), corner + QPoint(-10, h_->View().ClientHeightPx()));
          ++placed;
        }
      EXPECT_EQ(placed, 1);
      seen.push_back(v->ItemText(CCrossSectionViewDlg::kPage));
      seen.push_back(v->Item(CCrossSectionViewDlg::kNext)->isEnabled() ? "next" : "no next");
      seen.push_back(v->Item(CCrossSectionViewDlg::kLast)->isEnabled() ? "last" : "no last");
      last = v->Picture(false, false);
      // The opening page is found beside the look-ahead for the two pages before, which runs on a thread
      // of its own; the flips take what it found. Each is what a search from nothing finds.
      std::map<int, std::vector<std::vector<std::vector<Point>>>> looked_ahead;
      looked_ahead[3] = v->PageLoops();
      v->grab();
      v->PressButton(CCrossSectionViewDlg::kPrevious);
      looked_ahead[2] = v->PageLoops();
      v->GoTo(1, 1);
      looked_ahead[1] = v->PageLoops();
      v->GoTo(2, 1);
      ProcessStepList& steps = dlg->Definition().Steps();
      for (const int page : {3, 2, 1}) {
        for (auto& s : steps) s->visible_memo = {}, s->visible_loops.clear();
        ComputeVisibleRegions(steps, size_t(page), nullptr);
        for (size_t i = 0; i < steps.size(); ++i)
          EXPECT_EQ(looked_ahead[page][i], steps[i]->visible_loops) << "page " << page << " step " << i;
      }
      seen.push_back(v->ItemText(CCrossSectionViewDlg::kPage));
      seen.push_back(v->ItemAs<QLineEdit>(CCrossSectionViewDlg::kPage)->selectedText().toStdString());
      before = v->Picture(false, false);
      v->PageTextChanged("7");
      seen.push_back(std::to_string(v->Page()));
      v->PageTextChanged("0");
      seen.push_back(std::to_string(v->Page()));
      // A drag up and to the left halves the zoom, showing its focus rectangle and the zoom cursor on
      // the way; F restores the scale.
      seen.push_back(std::to_string(v->CursorId()));
      v->Key(Qt::Key_Z, false);
      seen.push_back(std::to_string(v->CursorId()));
      const double scale = v->Section().Scale();
      v->Press(200, 150, false);
      v->Drag(100, 100);
      seen.push_back(v->FocusRect() == QRect(QPoint(100, 100), QPoint(200, 150)) ? "focus" : "no focus");
      v->Release(100, 100, false);
      seen.push_back(v->FocusRect().isNull() ? "no focus" : "focus");
      v->Press(300, 100, true);
      seen.push_back(std::to_string(v->CursorId()));
      v->Release(300, 100, true);
      v->Press(300, 100, false);
      v->Release(300, 100, false);  // a click zooms by two
      v->Key(Qt::Key_Z, false);
      v->Press(10, 10, false);
      seen.push_back(std::to_string(v->CursorId()));
      v->Drag(20, 20);
      v->Release(20, 20, false);
      seen.push_back(std::to_string(v->CursorId()));
      seen.push_back(v->Section().Scale() == scale * 2 ? "halved" : "not halved");
      v->Key(Qt::Key_F, false);
      seen.push_back(v->Section().Scale() == scale ? "restored" : "not restored");
      const std::string bmp = TempPath("page.bmp");
      seen.push_back(v->SavePicture(bmp, false) && platform::FileExists(bmp) ? "saved" : "not saved");
      last.save(QString::fromStdString(std::string(SUITE_BUILD_DIR) + "/Testing/xsection_page3.png"));
      v->EndDialog(platform::IDOK);
    });
    dlg->Display();
  }
  EXPECT_EQ(seen, (std::vector<std::string>{"3 / 3", "no next", "no last", "2 / 3", "2", "3", "1", "0", "271", "focus", "no focus", "391", "204", "0", "halved", "restored",
                                            "saved"}));
  EXPECT_FALSE(last.isNull());
  EXPECT_NE(last, before);
  EXPECT_FALSE(dlg->Gathered().empty());
  // Closing the viewer empties the working lists.
  EXPECT_TRUE(dlg->Definition().Steps()[0]->regions.empty());
}

// Every page against an independent raster of its visible loops, each pixel centre tested against the
// loops mapped through the page's own pixel mapping, with every technology layer filled solid in a
// colour of its own. A pixel more than a pixel away from every loop edge shows the paper when it lies
// in no loop or in the substrate's (drawn as an outline), and its step's layer colour inside any other
// loop. The pages go to Testing/xsection_raster_N.png.
TEST_F(XsectionFrame, EveryPageMatchesARasterOfItsVisibleLoops) {
  h_->Frame().EditorSettings().DisplayUseHatch = 0;
  std::map<std::string, QRgb> fills;
  for (int i = 0; i < 256; ++i)
    if (LayDrawInfo* r = h_->Frame().TechHolder().GetLayerDisplay(i)) {
      const platform::Color c = platform::Rgb(40 + (i * 70) % 200, 60 + (i * 130) % 190, 30 + (i * 50) % 220);
      r->fill_color = c;
      r->fill_brush = platform::Brush{platform::BrushStyle::kSolid, c, {}};
      r->fill_pen = r->line_pen = r->line_pen_sel = platform::Pen{platform::PenStyle::kSolid, 1, c, false};
      r->filled = 1;
      fills[r->name] = qRgb(platform::RedOf(c), platform::GreenOf(c), platform::BlueOf(c)) & 0xFFFFFF;
    }
  CCrossSectionDlg* dlg = Open();
  ASSERT_NE(dlg, nullptr);
  dlg->SetItemText(CCrossSectionDlg::kPath,
                   WriteTempFile("five.csp", "1 substrate Deposit / 1 / /\n2 poly Deposit / 0.8 / /\n"
                                             "3 poly Etch Notpoly 0.8 45 0\n4 diff Implant/Diffuse diff 0.5 90 0\n"
                                             "5 metal1 Deposit / 0.8 / /\n"));
  dlg->ReloadPath();
  ASSERT_EQ(dlg->Definition().Steps().size(), 5u);
  dlg->SetH(0.5);
  std::vector<std::string> faults;
  int checked_pages = 0;
  CDialog::ScopedModalHook hook([&](CDialog& d) {
    auto* v = dynamic_cast<CCrossSectionViewDlg*>(&d);
    if (!v) return;
    for (int page = 1; page <= v->Pages(); ++page) {
      v->GoTo(page, 1);
      const QImage picture = v->Picture(true, false);
      picture.save(QString::fromStdString(std::string(SUITE_BUILD_DIR) + "/Testing/xsection_raster_" +
                                          std::to_string(page) + ".png"));
      // The mapping as an affine map read off three points, so the raster does not share its rounding.
      const CSectionView& section = v->Section();
      const Point o = section.ToPixel(0, 0), a = section.ToPixel(1e6, 0), b = section.ToPixel(0, 1e6);
      auto pixel = [&](const Point& q) {
        return std::pair<double, double>{o.x + (a.x - o.x) * (q.x / 1e6) + (b.x - o.x) * (q.y / 1e6),
                                         o.y + (a.y - o.y) * (q.x / 1e6) + (b.y - o.y) * (q.y / 1e6)};
      };
      std::vector<std::pair<size_t, std::vector<std::pair<double, double>>>> loops;
      const auto& page_loops = v->PageLoops();
      for (size_t step = 0; step < page_loops.size(); ++step)
        for (const std::vector<Point>& loop : page_loops[step]) {
          std::vector<std::pair<double, double>> mapped;
          for (const Point& q : loop) mapped.push_back(pixel(q));
          loops.push_back({step, std::move(mapped)});
        }
      const QRgb paper = picture.pixel(0, 0) & 0xFFFFFF;
      std::map<size_t, size_t> inner;
      size_t outside = 0;
      for (int y = 0; y < picture.height(); ++y)
        for (int x = 0; x < picture.width(); ++x) {
          const double cx = x + 0.5, cy = y + 0.5;
          bool near = false;
          int in_step = -1;
          for (const auto& [step, loop] : loops) {
            bool in = false;
            for (size_t i = 0, j = loop.size() - 1; i < loop.size(); j = i++) {
              const auto [x1, y1] = loop[j];
              const auto [x2, y2] = loop[i];
              if ((y1 > cy) != (y2 > cy) && cx < x1 + (cy - y1) * (x2 - x1) / (y2 - y1)) in = !in;
              const double dx = x2 - x1, dy = y2 - y1, len = dx * dx + dy * dy;
              const double t = len > 0 ? std::clamp(((cx - x1) * dx + (cy - y1) * dy) / len, 0.0, 1.0) : 0.0;
              near = near || std::hypot(cx - (x1 + t * dx), cy - (y1 + t * dy)) <= 1.5;
            }
            if (in) in_step = int(step);
          }
          if (near) continue;
          const QRgb c = picture.pixel(x, y) & 0xFFFFFF;
          const std::string at = "page " + std::to_string(page) + ": " + std::to_string(x) + "," + std::to_string(y);
          if (in_step < 0) {
            ++outside;
            if (c != paper && faults.size() < 10) faults.push_back(at + " outside every loop is drawn");
            continue;
          }
          ++inner[size_t(in_step)];
          const std::string& layer = dlg->Definition().Steps()[size_t(in_step)]->layer;
          const auto fill = fills.find(layer);
          const QRgb expected = fill == fills.end() ? paper : fill->second;
          if (c != expected && faults.size() < 10)
            faults.push_back(at + " in step " + std::to_string(in_step + 1) + " (" + layer + ") is not its colour");
        }
      EXPECT_GT(outside, 0u) << "page " << page;
      for (size_t step = 0; step < page_loops.size(); ++step)
        if (!page_loops[step].empty()) {
          EXPECT_GT(inner[step], 0u) << "page " << page << " step " << step + 1;
        }
      ++checked_pages;
    }
    v->EndDialog(platform::IDOK);
  });
  dlg->Display();
  EXPECT_EQ(checked_pages, 5);
  EXPECT_TRUE(faults.empty()) << faults.front();
}

// The keys of the generator (Enter reloads, Esc closes) and the viewer's grid switch and clipboard save:
// with the grid off the page is drawn as a save draws it, and a save on the demo's black background puts
// white paper with black outlines on the clipboard.
TEST_F(XsectionFrame, KeysGridAndAClipboardSaveOnBlack) {
  CCrossSectionDlg* dlg = Open();
  ASSERT_NE(dlg, nullptr);
  dlg->SetItemText(CCrossSectionDlg::kPath, WriteTempFile("three.csp", kThreeSteps));
  QKeyEvent enter(QEvent::KeyPress, Qt::Key_Return, Qt::NoModifier);
  QApplication::sendEvent(dlg, &enter);
  ASSERT_EQ(dlg->Definition().Steps().size(), 3u);
  EXPECT_TRUE(dlg->isVisible());  // Enter did not press Display: no viewer, no hook needed
  dlg->SetH(0.5);
  std::vector<std::string> seen;
  {
    CDialog::ScopedModalHook hook([&](CDialog& d) {
      auto* v = dynamic_cast<CCrossSectionViewDlg*>(&d);
      if (!v) return;
      const QImage with_grid = v->Picture(false, false);
      v->PressButton(CCrossSectionViewDlg::kScaleButton);
      seen.push_back(v->GridShown() ? "grid" : "no grid");
      const QImage without = v->Picture(false, false);
      seen.push_back(without != with_grid && without == v->Picture(true, false) ? "no dots" : "dots");
      seen.push_back(v->SavePicture("", true) ? "copied" : "not copied");
      v->EndDialog(platform::IDOK);
    });
    dlg->Display();
  }
  EXPECT_EQ(seen, (std::vector<std::string>{"no grid", "no dots", "copied"}));
  const std::optional<platform::Bitmap> copied = platform::ui::CClipboard("VEDUVAVUDA").GetImage();
  ASSERT_TRUE(copied.has_value());
  ASSERT_GT(copied->width, 0);
  size_t black = 0;
  for (platform::Color c : copied->pixels) black += (c & 0xFFFFFF) == 0;
  EXPECT_EQ(copied->At(0, 0) & 0xFFFFFF, 0xFFFFFFu);
  EXPECT_GT(black, 0u);

  QKeyEvent escape(QEvent::KeyPress, Qt::Key_Escape, Qt::NoModifier);
  QApplication::sendEvent(dlg, &escape);
  EXPECT_FALSE(dlg->isVisible());
  EXPECT_FALSE(dlg->InUse());
}

// Save goes through the window's Create Bitmap dialog without its error and ruler choices; Cancel there
// writes nothing, Capture writes the chosen file.
TEST_F(XsectionFrame, SaveAsksTheCreateBitmapDialogInItsCrossSectionForm) {
  CCrossSectionDlg* dlg = Open();
  ASSERT_NE(dlg, nullptr);
  dlg->SetItemText(CCrossSectionDlg::kPath, WriteTempFile("three.csp", kThreeSteps));
  dlg->ReloadPath();
  dlg->SetH(0.5);
  const std::string bmp = TempPath("section.bmp");
  std::vector<std::string> seen;
  bool capture = false;
  {
    CDialog::ScopedModalHook hook([&](CDialog& d) {
      if (auto* b = dynamic_cast<CCreateBitmapDlg*>(&d)) {
        seen.push_back(b->Item(CCreateBitmapDlg::kErrors)->isHidden() && b->Item(CCreateBitmapDlg::kRulers)->isHidden()
                           ? "hidden"
                           : "shown");
        if (!capture) return b->PressButton(CCreateBitmapDlg::kCancel);
        b->ItemAs<QAbstractButton>(CCreateBitmapDlg::kBitmapFile)->click();
        b->ItemAs<QAbstractButton>(CCreateBitmapDlg::kBackground)->setChecked(false);
        b->SetItemText(CCreateBitmapDlg::kFileName, bmp);
        return b->PressButton(CCreateBitmapDlg::kCapture);
      }
      auto* v = dynamic_cast<CCrossSectionViewDlg*>(&d);
      if (!v) return;
      v->PressButton(CCrossSectionViewDlg::kSave);
      seen.push_back(platform::FileExists(bmp) ? "written" : "nothing");
      capture = true;
      v->PressButton(CCrossSectionViewDlg::kSave);
      seen.push_back(platform::FileExists(bmp) ? "written" : "nothing");
      v->EndDialog(platform::IDOK);
    });
    dlg->Display();
  }
  EXPECT_EQ(seen, (std::vector<std::string>{"hidden", "nothing", "hidden", "written"}));
  QImage saved(QString::fromStdString(bmp));
  ASSERT_FALSE(saved.isNull());
  EXPECT_EQ(saved.pixel(0, 0) & 0xFFFFFF, 0xFFFFFFu);  // no background colour: white paper
}

TEST_F(XsectionFrame, TheProcessEditorTable) {
  CProcessEditorDlg editor("", [](std::string_view n) { return n == "poly" || n == "metal1"; }, nullptr);
  std::vector<std::vector<std::string>> rows;
  std::vector<std::string> messages;
  CDialog::ScopedModalHook hook([&](CDialog& d) {
    auto& e = dynamic_cast<CProcessEditorDlg&>(d);
    platform::ui::testing::ExpectSoundLayout(&e, "Process Editor");
    e.Insert();  // into an empty table: a Deposit with "/" in mask, angle and undercut
    rows.push_back(e.Row(0));
    e.Insert();
    e.Insert();
    e.CommitCell(1, CProcessEditorDlg::kOperation, "Etch");
    e.CommitCell(1, CProcessEditorDlg::kOperation, "Deposit");
    rows.push_back(e.Row(1));
    e.CommitCell(1, CProcessEditorDlg::kOperation, "Etch");
    rows.push_back(e.Row(1));
    e.CommitCell(0, CProcessEditorDlg::kDepth, "abc");  // a text becomes 0.00, which the check refuses
    e.CommitCell(0, CProcessEditorDlg::kLayer, "substrate");
    h_->Prompts().AnswerMessageBox(platform::IDOK);
    e.CheckStepTable();
    messages.push_back(h_->Prompts().Calls().back().text);
    e.CommitCell(0, CProcessEditorDlg::kDepth, "1");
    for (auto [c, t] : std::vector<std::pair<int, std::string>>{{1, "poly"}, {3, "poly"}, {4, "0.2"}, {5, "0"}, {6, "0"}})
      e.CommitCell(1, c, t);
    h_->Prompts().AnswerMessageBox(platform::IDOK);
    e.CheckStepTable();  // angle 0 is refused by the table
    messages.push_back(h_->Prompts().Calls().back().text);
    e.SelectRows({0});
    h_->Prompts().AnswerMessageBox(platform::IDOK);
    e.Up();
    messages.push_back(h_->Prompts().Calls().back().text);
    e.SelectRows({0, 2});
    e.Delete();
    rows.push_back({std::to_string(e.Rows()), e.Cell(0, 0)});
    d.EndDialog(platform::IDCANCEL);
  });
  EXPECT_EQ(editor.DoModal(), platform::IDCANCEL);
  ASSERT_EQ(rows.size(), 4u);
  EXPECT_EQ(rows[0], (std::vector<std::string>{"  1", "", "Deposit", "/", "", "/", "/"}));
  EXPECT_EQ(rows[1], (std::vector<std::string>{"  2", "", "Deposit", "/", "", "/", "/"}));
  EXPECT_EQ(rows[2], (std::vector<std::string>{"  2", "", "Etch", "", "", "", ""}));
  EXPECT_EQ(messages[0], "The Value of Depth must be a positive number. \nPlease check the Depth/Thickness of step 1.");
  EXPECT_EQ(messages[1], "The Value of Angle must be bettwen 0 and 180. \nPlease check the Angle of step 2.");
  EXPECT_EQ(messages[2], "Can't up the first line!");
  EXPECT_EQ(rows[3], (std::vector<std::string>{"1", "  1"}));
}

// The mask cell's chooser ticks the cell's terms among the layers and their "Not" forms; Esc with it open
// leaves the cell and keeps the editor, Enter takes the ticked terms, and Esc with nothing open asks to
// save the changed table and closes.
TEST_F(XsectionFrame, TheMaskChooserAndEscape) {
  const std::string path = WriteTempFile("mask.csp", "1 substrate Deposit / 1 / /\n2 poly Etch Notpoly 0.2 90 0\n");
  CProcessEditorDlg editor(path, [](std::string_view n) { return n == "poly" || n == "metal1"; }, nullptr);
  std::vector<std::string> seen;
  int asked = 0;
  CDialog::ScopedModalHook hook([&](CDialog& d) {
    auto& e = dynamic_cast<CProcessEditorDlg&>(d);
    seen.push_back(e.EditCell(0, CProcessEditorDlg::kMask) ? "deposit mask editable" : "deposit mask fixed");
    auto* chooser = dynamic_cast<platform::ui::CChkComboBox*>(e.EditCell(1, CProcessEditorDlg::kMask));
    ASSERT_NE(chooser, nullptr);
    seen.push_back(chooser->CheckedText());
    const int metal1 = chooser->findText("metal1");
    ASSERT_GE(metal1, 0);
    EXPECT_GE(chooser->findText("Notmetal1"), 0);
    chooser->ToggleByUser(metal1);
    QKeyEvent escape(QEvent::KeyPress, Qt::Key_Escape, Qt::NoModifier);
    QApplication::sendEvent(chooser, &escape);
    QApplication::processEvents();
    seen.push_back(e.Cell(1, CProcessEditorDlg::kMask));
    seen.push_back(e.OpenEditor() ? "still open" : "chooser closed");
    chooser = dynamic_cast<platform::ui::CChkComboBox*>(e.EditCell(1, CProcessEditorDlg::kMask));
    ASSERT_NE(chooser, nullptr);
    chooser->ToggleByUser(chooser->findText("metal1"));
    QKeyEvent enter(QEvent::KeyPress, Qt::Key_Return, Qt::NoModifier);
    QApplication::sendEvent(chooser, &enter);
    QApplication::processEvents();
    seen.push_back(e.Cell(1, CProcessEditorDlg::kMask));
    h_->Prompts().AnswerMessageBox(platform::IDNO);
    asked = int(h_->Prompts().Calls().size());
    QApplication::sendEvent(&e, &escape);
  });
  EXPECT_EQ(editor.DoModal(), platform::IDCANCEL);
  EXPECT_EQ(seen, (std::vector<std::string>{"deposit mask fixed", "Notpoly", "Notpoly", "chooser closed",
                                            "metal1|Notpoly"}));
  EXPECT_EQ(int(h_->Prompts().Calls().size()), asked + 1);
  EXPECT_TRUE(editor.Definition().Steps().empty());
}

TEST_F(XsectionFrame, TheProcessEditorOpensSavesAndShowsAFile) {
  const std::string path = WriteTempFile("three.csp", kThreeSteps);
  const auto lookup = [](std::string_view n) { return n == "poly" || n == "metal1"; };
  std::vector<std::string> opened;
  const auto previous = platform::ui::SetOpenDocumentHook([&](const std::string& p) {
    opened.push_back(p);
    return true;
  });
  {
    // Ok on an unchanged file hands the steps over as read.
    CProcessEditorDlg editor(path, lookup, nullptr);
    CDialog::ScopedModalHook hook([&](CDialog& d) {
      auto& e = dynamic_cast<CProcessEditorDlg&>(d);
      EXPECT_EQ(e.windowTitle().toStdString(), "Process Editor - [three.csp]");
      e.AsText();
      e.PressButton(CProcessEditorDlg::kOk);
    });
    ASSERT_EQ(editor.DoModal(), platform::IDOK);
    ASSERT_EQ(editor.Definition().Steps().size(), 3u);
    EXPECT_EQ(editor.Definition().Steps()[1]->mask, "Notpoly");
    EXPECT_FLOAT_EQ(editor.Definition().TotalThickness(), 1.3f);
  }
  EXPECT_EQ(opened, std::vector<std::string>{path});
  platform::ui::SetOpenDocumentHook(previous);
  {
    // Save As over an existing file asks first.
    const std::string other = WriteTempFile("other.csp", "old");
    CProcessEditorDlg editor(path, lookup, nullptr);
    CDialog::ScopedModalHook hook([&](CDialog& d) {
      auto& e = dynamic_cast<CProcessEditorDlg&>(d);
      h_->Prompts().AnswerFile(other);
      e.SaveAs();
      EXPECT_TRUE(h_->Prompts().Calls().back().file.overwrite_prompt);
      d.EndDialog(platform::IDOK);
    });
    editor.DoModal();
    EXPECT_EQ(platform::testing::TempDirTest::ReadFileBytes(other).substr(0, 6), "*.csp\n");
  }
}

}  // namespace
