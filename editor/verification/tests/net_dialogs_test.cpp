// The net dialogs in the real main frame offscreen, on a copy of the demo project: Mark Net through its
// words (rules from "demo.con", the trace through the row and via arrays, refusals, the file at
// closing), the Net Navigator and the Netlist Viewer over shape files written here, and a traced net of
// the demo against the extractor's net of the same shapes.

#include <gtest/gtest.h>

#include <QAbstractButton>
#include <QImage>
#include <filesystem>

#include "editor/database/cell.h"
#include "editor/database/edit_in_place.h"
#include "editor/database/instance.h"
#include "editor/database/pin.h"
#include "editor/database/project.h"
#include "editor/document/cell_doc.h"
#include "editor/frame/app/main_frame.h"
#include "editor/frame/drawing/layer_services.h"
#include "editor/frame/view/cell_view.h"
#include "editor/tools/testing/tool_harness.h"
#include "editor/verification/mark_net_dlg.h"
#include "editor/verification/net_navigator_dlg.h"
#include "editor/verification/netlist_viewer_dlg.h"
#include "editor/verification/nets/shape_file_reader.h"
#include "editor/verification/nets/tests/polygon_difference.h"
#include "extractor/batch_extract.h"
#include "formats/shape_files.h"
#include "geometry/planar.h"
#include "platform/base/files.h"
#include "platform/base/paths.h"
#include "platform/base/scripted_prompts.h"
#include "platform/base/testing/test_fixture.h"
#include "platform/ui/striped_list.h"
#include "platform/ui/controls.h"
#include "platform/ui/testing/dialog_layout_check.h"

namespace {

namespace sf = formats::shape_files;

class NetDialogs : public platform::testing::TempDirTest {
 protected:
  void SetUp() override {
    TempDirTest::SetUp();
    std::filesystem::copy(std::string(SUITE_BUILD_DIR) + "/demo", TempPath("demo"),
                          std::filesystem::copy_options::recursive);
    h_ = std::make_unique<CToolHarness>(TempPath("demo/demo.prj"), "top", 800, 500);
    ASSERT_TRUE(h_->IsOpen());
    h_->Run("ZoomFit");
  }
  void TearDown() override {
    h_.reset();
    TempDirTest::TearDown();
  }
  CCellDoc* Doc() const { return h_->View().Document(); }
  CCell* Top() const { return h_->View().TopCell(); }
  std::string Folder() const { return Top()->GetFolderPath(); }
  // Pixels of the error colour in the back buffer.
  int ErrorPixels() {
    h_->Paint();
    const QImage image = h_->BackBuffer();
    const platform::Color error = h_->Frame().LayerPane().GetSystemColor(kSysError);
    const QRgb want = qRgb(platform::RedOf(error), platform::GreenOf(error), platform::BlueOf(error)) & 0xffffff;
    int n = 0;
    for (int y = 0; y < image.height(); ++y)
      for (int x = 0; x < image.width(); ++x) n += (image.pixel(x, y) & 0xffffff) == want;
    return n;
  }
  void Save(const std::string& name) {
    h_->BackBuffer().save(QString::fromStdString(std::string(SUITE_BUILD_DIR) + "/Testing/nets_" + name + ".png"));
  }
  std::vector<std::string> Messages() const {
    std::vector<std::string> texts;
    for (const auto& c : h_->Prompts().Calls()) texts.push_back(c.text);
    return texts;
  }
  // A metal1 box over the start of the first row's path, selected alone.
  void SelectStartBox() {
    h_->DeselectAll();
    ASSERT_EQ(h_->Run("Rectangle", {"metal1", "-1,0.3", "0,0.7"}), 1);
    ASSERT_TRUE(h_->Select({Top()->GetObjectSlots() - 1}));
  }
  std::unique_ptr<CToolHarness> h_;
};

TEST_F(NetDialogs, MarkNetTracesThroughTheArraysAndDrawsTheNet) {
  const int before = ErrorPixels();
  SelectStartBox();
  ASSERT_EQ(h_->Run("mnf"), 1);
  CMarkNetDlg* dialog = CMarkNetDlg::OpenFor(Doc());
  ASSERT_NE(dialog, nullptr);
  platform::ui::testing::ExpectSoundLayout(dialog, "Mark Net");
  EXPECT_EQ(dialog->RowTexts(), std::vector<std::string>{"metal1 poly contact"});
  ASSERT_NE(dialog->MarkedNet(), nullptr);
  // The box, the row's path and its pin at the path's end, and the metal1 box and contact of each of the
  // four vias of that row.
  EXPECT_EQ(dialog->MarkedNet()->polygons.size(), 11u);
  EXPECT_GT(ErrorPixels(), before + 100);
  Save("marknet");
  // Edit in place drops the mark.
  static_cast<CEditInPlaceHost&>(h_->View()).ClearToolDialogMarks();
  EXPECT_EQ(dialog->MarkedNet(), nullptr);
  // Close writes the rules back.
  dialog->CloseDialog();
  EXPECT_EQ(CMarkNetDlg::OpenFor(Doc()), nullptr);
  EXPECT_EQ(TempDirTest::ReadFileBytes(TempPath("demo/demo.con")), "metal1\tpoly\tcontact\n");
}

// The demo extracted with shapes: a click on a shape selects it, Mark Net traces it with the demo's own
// "demo.con", and the traced shapes cover exactly the polygons of the extractor's net that holds the
// click point; the Navigator's View of that net draws the same outline. Two starts: a metal1 box added
// on the second row's path (the net of four vias and the path, which meets no diffusion), and the demo's
// poly bar. The row's pin is taken out first: the extractor reads pins as names only, while a trace takes
// a pin's outline as a polygon of its layer.
TEST_F(NetDialogs, MarkNetTracesTheExtractorsNetOfTheDemo) {
  CCell* row = CurrentProject()->FindCell("row", kFindPlain);
  ASSERT_NE(row, nullptr);
  ASSERT_TRUE((row->GetFlags() & kCellLoaded) || row->Load());
  int pins = 0;
  for (int i = 0; i < row->GetObjectSlots(); ++i)
    if (dynamic_cast<CPin*>(row->GetObjectAt(i))) {
      delete row->DetachObject(i);
      ++pins;
    }
  ASSERT_EQ(pins, 1);
  ASSERT_EQ(row->Save(), kSaveOk);
  ASSERT_EQ(h_->Run("Rectangle", {"metal1", "-2,8.3", "-0.8,8.7"}), 1);
  const int added = Top()->GetObjectSlots() - 1;
  ASSERT_EQ(Top()->Save(), kSaveOk);
  std::FILE* out = std::tmpfile();
  std::FILE* err = std::tmpfile();
  const int status = extractor::RunExtractorWithoutWindow(
      {"-ok", "-p", TempPath("demo/demo.prj"), "-s", "top", "-r", TempPath("demo/demo_extract.rul"), "-shape"},
      TempDir(), out, err);
  std::fclose(out);
  std::fclose(err);
  ASSERT_EQ(status, 0) << TempDirTest::ReadFileBytes(TempPath("demo/brenmo.log"));
  ShapeFileReader reader;
  const auto nets = reader.ReadNets(Folder());
  ASSERT_NE(nets, nullptr);

  const int poly = h_->Frame().LayerPane().SearchLayer("poly");
  int bar = -1;
  for (int i = 0; i < Top()->GetObjectSlots(); ++i)
    if (CObj* o = Top()->GetObjectAt(i))
      if (o->GetLayer() == poly && o->GetKind() != kKindCircle && o->GetKind() != kKindText) bar = i;
  ASSERT_GE(bar, 0);
  const struct {
    const char* name;
    Point click;
    int object;
    size_t shapes;
  } cases[] = {{"row", {-1500, 8500}, added, 10}, {"poly", {5000, -2750}, bar, 1}};
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    h_->DeselectAll();
    const platform::PixPoint at = h_->View().WorldToClient(c.click);
    h_->Press(at.x, at.y);
    h_->Release(at.x, at.y);
    for (int i = 0; i < Top()->GetObjectSlots(); ++i)
      if (CObj* o = Top()->GetObjectAt(i)) {
        EXPECT_EQ(o->GetSelected() != 0, i == c.object) << i;
      }
    const int before = ErrorPixels();
    ASSERT_EQ(h_->Run("MarkNetFind"), 1);
    CMarkNetDlg* dialog = CMarkNetDlg::OpenFor(Doc());
    ASSERT_NE(dialog, nullptr);
    EXPECT_EQ(dialog->RowTexts(), std::vector<std::string>{"metal1 poly contact"});
    ASSERT_NE(dialog->MarkedNet(), nullptr);
    const NetRecord traced_net = *dialog->MarkedNet();  // the dialog goes at its closing
    const NetRecord* traced = &traced_net;
    EXPECT_EQ(traced->polygons.size(), c.shapes);
    EXPECT_GT(ErrorPixels(), before + 20);
    Save(std::string("extracted_marknet_") + c.name);

    const NetRecord* extracted = nullptr;
    for (const NetRecord& n : *nets)
      for (const ShapePolygon& p : n.polygons)
        if (PointInPolygon(p.data(), int(p.size()), c.click.x, c.click.y)) extracted = &n;
    ASSERT_NE(extracted, nullptr);
    const auto [traced_only, extracted_only] = net_testing::Differences(traced->polygons, extracted->polygons);
    EXPECT_EQ(traced_only, 0.0);
    EXPECT_EQ(extracted_only, 0.0);
    EXPECT_EQ(traced->box, extracted->box);
    dialog->CloseDialog();

    ASSERT_EQ(h_->Run("nn"), 1);
    CNetNavigatorDlg* navigator = CNetNavigatorDlg::OpenFor(Doc());
    ASSERT_NE(navigator, nullptr);
    navigator->SetSearchText("*");
    navigator->Find();
    const auto& rows = navigator->Model().Rows();
    size_t row = rows.size();
    for (size_t i = 0; i < rows.size(); ++i)
      if (rows[i].id == std::to_string(extracted->number)) row = i;
    ASSERT_LT(row, rows.size());
    const int unmarked = ErrorPixels();
    navigator->CheckRow(int(row), true);
    navigator->View();
    ASSERT_EQ(navigator->Drawn().size(), 1u);
    EXPECT_GT(ErrorPixels(), unmarked + 20);
    const auto [drawn_only, traced_only_too] = net_testing::Differences(navigator->Drawn()[0].shapes, traced->polygons);
    EXPECT_EQ(drawn_only, 0.0);
    EXPECT_EQ(traced_only_too, 0.0);
    Save(std::string("extracted_navigator_") + c.name);
    navigator->CloseDialog();
  }
}

// Inside a cell edited in place the traced shapes are the edit cell's, in its own coordinates, and
// drawn where the top cell places it.
TEST_F(NetDialogs, MarkNetInACellEditedInPlaceDrawsAtThePlacedPosition) {
  // A "row" placed turned and far from its own place.
  auto* placement = new CInstance();
  placement->SetKind(kKindInstance);
  placement->SetId(-1);
  placement->SetCellName("row");
  auto* turn = new CTransform();
  turn->Set(90, 1, 1, 40000, 30000);
  placement->SetTransform(turn);
  placement->RecalcBox();
  ASSERT_TRUE(Top()->AddObject(placement, 1));
  const int row_id = placement->GetId();
  h_->Run("ZoomFit");
  h_->DeselectAll();
  ASSERT_TRUE(h_->Select({row_id}));
  ASSERT_EQ(h_->Run("EditPlaceDown"), 1);
  CCell* row = Doc()->GetEditCell();
  ASSERT_EQ(row->GetName(), "row");
  const int before = ErrorPixels();
  const int metal1 = h_->Frame().LayerPane().SearchLayer("metal1");
  int start = -1;
  for (CObj* o : row->Objects())
    if (o && o->GetLayer() == metal1 && o->GetKind() != kKindText && o->GetKind() != kKindInstance && start < 0)
      start = o->GetId();
  ASSERT_GE(start, 0);
  h_->DeselectAll();
  ASSERT_TRUE(h_->Select({start}));
  ASSERT_EQ(h_->Run("mnf"), 1);
  CMarkNetDlg* dialog = CMarkNetDlg::OpenFor(Doc());
  ASSERT_NE(dialog, nullptr);
  ASSERT_NE(dialog->MarkedNet(), nullptr);
  const Rect box = row->GetBox();
  const Rect net = dialog->MarkedNet()->box;
  EXPECT_TRUE(net.left >= box.left && net.right <= box.right && net.bottom >= box.bottom && net.top <= box.top);
  // The window's pixels of the net's box at the placed position, and where it would be unplaced.
  const auto pixel_box = [](platform::PixPoint a, platform::PixPoint b) {
    return QRect(QPoint(std::min(a.x, b.x) - 2, std::min(a.y, b.y) - 2), QPoint(std::max(a.x, b.x) + 2, std::max(a.y, b.y) + 2));
  };
  const CCellView& view = h_->View();
  const QRect placed = pixel_box(view.EditToClient({net.left, net.bottom}), view.EditToClient({net.right, net.top}));
  const QRect unplaced = pixel_box(view.WorldToClient({net.left, net.bottom}), view.WorldToClient({net.right, net.top}));
  ASSERT_FALSE(placed.intersects(unplaced)) << "the fixture's row must be placed away from its own origin";
  EXPECT_GT(ErrorPixels(), before + 20);
  Save("marknet_in_place");
  const QImage image = h_->BackBuffer();
  const platform::Color error = h_->Frame().LayerPane().GetSystemColor(kSysError);
  const QRgb want = qRgb(platform::RedOf(error), platform::GreenOf(error), platform::BlueOf(error)) & 0xffffff;
  int in_placed = 0, in_unplaced = 0;
  for (int y = 0; y < image.height(); ++y)
    for (int x = 0; x < image.width(); ++x)
      if ((image.pixel(x, y) & 0xffffff) == want) {
        in_placed += placed.contains(x, y);
        in_unplaced += unplaced.contains(x, y);
      }
  EXPECT_GT(in_placed, 20);
  EXPECT_EQ(in_unplaced, 0);
  dialog->CloseDialog();
}

TEST_F(NetDialogs, MarkNetWordsAndTheirRefusals) {
  h_->Prompts().AnswerMessageBox(platform::IDOK);
  ASSERT_EQ(h_->Run("MarkNetAdd", {"metal1", "metal2", "via"}), 1);  // no layer "via" in the demo
  h_->Prompts().AnswerMessageBox(platform::IDOK);
  ASSERT_EQ(h_->Run("MarkNetAdd", {"metal1", "metal1", "contact"}), 1);
  ASSERT_EQ(h_->Run("MarkNetAdd", {"metal2", "metal1", "diff"}), 1);
  h_->Prompts().AnswerMessageBox(platform::IDOK);
  ASSERT_EQ(h_->Run("MarkNetDel", {"metal1", "metal2", "diff"}), 1);  // listed as metal2, metal1
  EXPECT_EQ(h_->Run("MarkNetAdd", {"metal1"}), 0);                     // the usage line
  EXPECT_EQ(Messages(), (std::vector<std::string>{
                            "The connection includes the layer not defined.\r\n", "The connection is wrong.\r\n",
                            "The connection is not exist.\r\n",
                            "ERROR>  Invalid Command\nUsage>  MarkNetAdd name:conn1 name:conn2 name:contact\r\n"}));
  CMarkNetDlg* dialog = CMarkNetDlg::OpenFor(Doc());
  ASSERT_NE(dialog, nullptr);
  EXPECT_EQ(dialog->RowTexts(), (std::vector<std::string>{"metal1 poly contact", "metal2 metal1 diff"}));
  // Only the first selected object counts: a label first refuses.
  h_->DeselectAll();
  int label = -1, circle = -1;
  for (int i = 0; i < Top()->GetObjectSlots(); ++i)
    if (CObj* o = Top()->GetObjectAt(i)) {
      if (o->GetKind() == kKindText) label = i;
      if (o->GetKind() == kKindCircle) circle = i;
    }
  ASSERT_TRUE(h_->Select({label, circle}));
  h_->Prompts().AnswerMessageBox(platform::IDOK);
  h_->Run("MarkNetFind");
  EXPECT_EQ(Messages().back(), "The selected object is a label.");
  // A circle on a rule's layer traces nothing and says nothing.
  h_->DeselectAll();
  ASSERT_TRUE(h_->Select({circle}));
  const size_t messages = Messages().size();
  h_->Run("MarkNetFind");
  EXPECT_EQ(Messages().size(), messages);
  EXPECT_EQ(dialog->MarkedNet(), nullptr);
  // Deleting every rule; the empty list is written at closing.
  ASSERT_EQ(h_->Run("MarkNetDel", {"metal1", "poly", "contact"}), 1);
  ASSERT_EQ(h_->Run("MarkNetDel", {"metal2", "metal1", "diff"}), 1);
  h_->Prompts().AnswerMessageBox(platform::IDOK);
  h_->Run("MarkNetFind");
  EXPECT_EQ(Messages().back(), "No connection exist.\r\n");
  dialog->CloseDialog();
  EXPECT_EQ(TempDirTest::ReadFileBytes(TempPath("demo/demo.con")), "");
}

TEST_F(NetDialogs, AnUnreadableConnectionFileIsNotReplaced) {
  platform::RemoveFile(TempPath("demo/demo.con"));
  platform::CreateFolder(TempPath("demo/demo.con"));
  ASSERT_EQ(h_->Run("MarkNet"), 1);
  CMarkNetDlg* dialog = CMarkNetDlg::OpenFor(Doc());
  ASSERT_NE(dialog, nullptr);
  EXPECT_TRUE(dialog->RowTexts().empty());
  dialog->CloseDialog();  // no message: nothing is written over it
  EXPECT_TRUE(platform::FolderExists(TempPath("demo/demo.con")));
  EXPECT_TRUE(Messages().empty());
}

TEST_F(NetDialogs, TheNavigatorDrawsTheCheckedNets) {
  std::string bytes;
  sf::PutFileHeader(&bytes);
  int node = 1;
  for (const char* name : {"VDD", "OUT:inv1", "vdd2"}) {
    sf::NetShapeRecord r;
    r.number = std::to_string(node);
    r.name = name;
    r.node = node;
    const int32_t x = node * 5000;
    r.shapes = {{{x, 0}, {x + 3000, 0}, {x + 3000, 3000}, {x, 3000}, {x, 0}}};
    sf::PutNetRecord(&bytes, r);
    ++node;
  }
  sf::PutFileEnd(&bytes);
  platform::WriteWholeFile(platform::JoinPath(Folder(), "netshape.1"), bytes);
  const int before = ErrorPixels();
  ASSERT_EQ(h_->Run("nn"), 1);
  CNetNavigatorDlg* dialog = CNetNavigatorDlg::OpenFor(Doc());
  ASSERT_NE(dialog, nullptr);
  platform::ui::testing::ExpectSoundLayout(dialog, "Net Navigator");
  dialog->SetSearchText("vdd*");
  dialog->Find();
  ASSERT_EQ(dialog->Model().Rows().size(), 2u);
  dialog->View();  // nothing checked: nothing happens
  EXPECT_TRUE(dialog->Drawn().empty());
  dialog->CheckRow(0, true);
  dialog->View();
  EXPECT_EQ(dialog->Drawn().size(), 1u);
  EXPECT_GT(ErrorPixels(), before + 50);
  Save("navigator");
  dialog->Clear();
  EXPECT_EQ(ErrorPixels(), before);
  dialog->CloseDialog();
}

// View with "Minimize dialog" on shrinks the window to its restore button only when it draws something;
// the restore button gives back the full size.
TEST_F(NetDialogs, TheNavigatorShrinksWhenItDrawsAndRestores) {
  std::string bytes;
  sf::PutFileHeader(&bytes);
  for (int node = 1; node <= 2; ++node) {
    sf::NetShapeRecord r;
    r.number = std::to_string(node);
    r.name = "n" + std::to_string(node);
    r.node = node;
    r.shapes = {{{node * 5000, 0}, {node * 5000 + 3000, 0}, {node * 5000 + 3000, 3000}, {node * 5000, 3000}}};
    sf::PutNetRecord(&bytes, r);
  }
  sf::PutFileEnd(&bytes);
  platform::WriteWholeFile(platform::JoinPath(Folder(), "netshape.1"), bytes);
  ASSERT_EQ(h_->Run("nn"), 1);
  CNetNavigatorDlg* dialog = CNetNavigatorDlg::OpenFor(Doc());
  ASSERT_NE(dialog, nullptr);
  dialog->ItemAs<QAbstractButton>(CNetNavigatorDlg::kIdMinimize)->setChecked(true);
  dialog->SetSearchText("*");
  dialog->Find();
  ASSERT_EQ(dialog->Model().Rows().size(), 2u);
  const QSize full = dialog->size();
  QWidget* restore = dialog->Item(CNetNavigatorDlg::kIdRestore);
  dialog->View();  // nothing checked: the window keeps its size
  EXPECT_FALSE(dialog->Minimized());
  EXPECT_EQ(dialog->size(), full);
  EXPECT_FALSE(restore->isVisibleTo(dialog));
  dialog->CheckRow(1, true);
  dialog->View();
  EXPECT_TRUE(dialog->Minimized());
  EXPECT_EQ(dialog->size(), QSize(29, 25));
  EXPECT_TRUE(restore->isVisibleTo(dialog));
  EXPECT_EQ(dialog->Drawn().size(), 1u);  // drawn while small
  static_cast<platform::ui::CDialog*>(dialog)->PressButton(CNetNavigatorDlg::kIdRestore);
  EXPECT_FALSE(dialog->Minimized());
  EXPECT_EQ(dialog->size(), full);
  EXPECT_FALSE(restore->isVisibleTo(dialog));
  EXPECT_EQ(dialog->Drawn().size(), 1u);
  dialog->CloseDialog();
}

TEST_F(NetDialogs, TheViewerListsDevicesAndHighlightsOne) {
  std::string nets, devices;
  sf::PutFileHeader(&nets);
  sf::PutFileHeader(&devices);
  for (int node = 1; node <= 2; ++node) {
    sf::NetShapeRecord r;
    r.number = std::to_string(node);
    r.name = node == 1 ? "VDD" : "OUT";
    r.node = node;
    r.shapes = {{{0, node * 4000}, {8000, node * 4000}, {8000, node * 4000 + 1000}, {0, node * 4000 + 1000}, {0, node * 4000}}};
    sf::PutNetRecord(&nets, r);
  }
  sf::DeviceShapeRecord d;
  d.number = "1";
  d.name = "M1";
  d.model = "NMOS";
  d.terminals = {1, 2, 1};
  d.shapes = {{{2000, 2000}, {6000, 2000}, {6000, 7000}, {2000, 7000}, {2000, 2000}}};
  sf::PutDeviceRecord(&devices, d);
  sf::PutFileEnd(&nets);
  sf::PutFileEnd(&devices);
  platform::WriteWholeFile(platform::JoinPath(Folder(), "netshape.1"), nets);
  platform::WriteWholeFile(platform::JoinPath(Folder(), "devshape.1"), devices);
  platform::WriteWholeFile(platform::JoinPath(Folder(), "EXTRACT.1"), "M1 OUT VDD VDD NMOS W=2U L=0.5U\n");
  ASSERT_EQ(h_->Run("nv"), 1);
  CNetlistViewerDlg* dialog = CNetlistViewerDlg::OpenFor(Doc());
  ASSERT_NE(dialog, nullptr);
  platform::ui::testing::ExpectSoundLayout(dialog, "Netlist Viewer");
  dialog->Options().display_all = true;
  static_cast<platform::ui::CDialog*>(dialog)->PressButton(CNetlistViewerDlg::kIdDisplayAll);
  dialog->Find();
  EXPECT_EQ(dialog->Status(), "Total found: 1 ");
  ASSERT_EQ(dialog->List()->RowCount(), 1);
  EXPECT_EQ(dialog->List()->Text(0, 7), "2U");
  const int before = ErrorPixels();
  dialog->OnDoubleClick(0, 5);  // Model: nothing
  EXPECT_EQ(dialog->GetHighlighted(), nullptr);
  dialog->OnDoubleClick(0, 0);
  ASSERT_NE(dialog->GetHighlighted(), nullptr);
  EXPECT_GT(ErrorPixels(), before + 50);
  Save("netlist");
  dialog->CloseDialog();
  // A netlist older than the cell closes the dialog as it opens.
  platform::SetFileTime(platform::JoinPath(Folder(), "EXTRACT.1"), 1000000000);
  h_->Prompts().AnswerMessageBox(platform::IDOK);
  h_->Run("nv");
  EXPECT_EQ(CNetlistViewerDlg::OpenFor(Doc()), nullptr);
  EXPECT_EQ(Messages().back(), "Cannot read extract file.");
}

}  // namespace
