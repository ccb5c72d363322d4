#include <gtest/gtest.h>

#include <QAction>
#include <QFocusEvent>
#include <QImage>
#include <QKeyEvent>
#include <QCursor>
#include <QMenu>
#include <QPixmap>
#include <algorithm>
#include <vector>

#include "platform/base/testing/test_fixture.h"
#include "platform/ui/app_start.h"
#include "platform/ui/bmp_writer.h"
#include "platform/ui/clipboard.h"
#include "platform/ui/command_table.h"
#include "platform/ui/controls.h"
#include "platform/ui/cursors.h"
#include "platform/ui/input.h"
#include "platform/ui/qt_prompts.h"
#include "platform/ui/raster_painter.h"

namespace platform::ui {
namespace {

// The key flags' low byte tells the two Shift keys apart from the X11 keysym; a platform that reports no
// native key gives the left one.
TEST(KeyFlagsTest, ModifierKeysCarryTheirScanCodes) {
  const struct {
    int qt_key;
    unsigned native;
    int scan;
  } rows[] = {
      {Qt::Key_Shift, 0xffe1, 42}, {Qt::Key_Shift, 0xffe2, 54}, {Qt::Key_Control, 0xffe3, 29},
      {Qt::Key_Control, 0xffe4, 29}, {Qt::Key_Shift, 0, 42},    {Qt::Key_Control, 0, 29},
      {Qt::Key_A, 0x61, 0},
  };
  for (const auto& r : rows) EXPECT_EQ(ScanCodeOf(r.qt_key, r.native), r.scan) << r.native;
  const QKeyEvent right(QEvent::KeyPress, Qt::Key_Shift, Qt::NoModifier, 0, 0xffe2, 0);
  EXPECT_EQ(KeyFlagsOf(right) & 0xFF, 54);
  const QKeyEvent up(QEvent::KeyRelease, Qt::Key_Control, Qt::NoModifier);
  EXPECT_EQ(KeyFlagsOf(up), kKeyReleased | 29);
}

TEST(QtPromptsTest, FilterStringsBecomeQtNameFilters) {
  EXPECT_EQ(QtNameFilters("Stipple File(*.lst) | *.lst; ||"), QStringList{"Stipple File (*.lst)"});
  EXPECT_EQ(QtNameFilters("Stipple Files (*.lst)|*.lst|All Files (*.*; *)|*.*;*||"),
            (QStringList{"Stipple Files (*.lst)", "All Files (*.* *)"}));
  EXPECT_EQ(QtNameFilters("Technology|*.tec"), QStringList{"Technology (*.tec)"});
  EXPECT_EQ(QtNameFilters(""), QStringList{"All Files (*)"});
}

TEST(InPlaceComboTest, PopupFocusLossDoesNotEndTheEditARealOneEndsItOnce) {
  TestApplication();
  QWidget parent;
  std::vector<int> ends;
  auto* combo = new CInPlaceCombo(&parent, [&](std::optional<int> index) { ends.push_back(index.value_or(-9)); });
  combo->addItems({"flush", "half", "extended"});
  combo->setCurrentIndex(2);
  QFocusEvent popup(QEvent::FocusOut, Qt::PopupFocusReason);
  QCoreApplication::sendEvent(combo, &popup);
  EXPECT_TRUE(ends.empty());
  QFocusEvent away(QEvent::FocusOut, Qt::TabFocusReason);
  QCoreApplication::sendEvent(combo, &away);
  combo->EndEdit();
  EXPECT_EQ(ends, (std::vector<int>{2}));
}

TEST(CommandTableTest, PredicatesDriveActionsAndGuardExecution) {
  TestApplication();
  CCommandTable table;
  bool has_selection = false, grid = true;
  int deleted = 0;
  table.Add(100, [&] { ++deleted; }, [&] { return has_selection; });
  table.Add(101, [&] { grid = !grid; }, {}, [&] { return grid; });
  EXPECT_FALSE(table.Execute(100));
  EXPECT_FALSE(table.Execute(999));
  QAction del("Delete"), grid_action("Grid");
  table.Bind(100, &del);
  table.Bind(101, &grid_action);
  EXPECT_FALSE(del.isEnabled());
  EXPECT_TRUE(grid_action.isChecked());
  has_selection = true;
  EXPECT_FALSE(del.isEnabled());  // nobody looked yet
  table.UpdateActions();
  EXPECT_TRUE(del.isEnabled());
  del.trigger();
  EXPECT_EQ(deleted, 1);
  grid_action.trigger();
  EXPECT_FALSE(grid);
  EXPECT_FALSE(grid_action.isChecked());
  // A menu refreshes its actions when it is about to show.
  QMenu menu;
  menu.addAction(&del);
  table.AttachMenu(&menu);
  has_selection = false;
  emit menu.aboutToShow();
  EXPECT_FALSE(del.isEnabled());
}

TEST(ClipboardTest, PrivateBytesRoundTripAndPresenceFollowsChanges) {
  TestApplication();
  CClipboard clip("VEDUVAVUDA");
  const std::string bytes("\x00\x01layout\xff", 9);
  clip.SetData(bytes);
  EXPECT_TRUE(clip.HasData());
  EXPECT_EQ(clip.GetData(), bytes);
  Bitmap image(3, 2, Rgb(1, 2, 3));
  image.Set(2, 1, Rgb(255, 0, 0));
  clip.SetImage(image);
  EXPECT_FALSE(clip.HasData());
  EXPECT_FALSE(clip.GetData().has_value());
  EXPECT_EQ(clip.GetImage(), image);
}

class BmpTest : public testing::TempDirTest {};

TEST_F(BmpTest, Writes24BitRowsBottomUpPaddedToFourBytes) {
  Bitmap image(3, 2, Rgb(0x10, 0x20, 0x30));
  image.Set(0, 0, Rgb(0xff, 0, 0));  // top-left red
  const std::string bytes = EncodeBmp24(image);
  ASSERT_EQ(bytes.size(), 54u + 2 * 12);
  EXPECT_EQ(bytes.substr(0, 2), "BM");
  EXPECT_EQ(static_cast<uint8_t>(bytes[28]), 24);
  // The top row is stored last: its first pixel is blue 0, green 0, red ff.
  EXPECT_EQ(bytes.substr(54 + 12, 3), std::string("\x00\x00\xff", 3));
  EXPECT_EQ(bytes.substr(54, 3), std::string("\x30\x20\x10", 3));
  EXPECT_EQ(bytes.substr(54 + 9, 3), std::string(3, '\0'));  // padding
  const std::string path = TempPath("out.bmp");
  ASSERT_TRUE(WriteBmp24(path, image));
  QImage read(QString::fromStdString(path));
  ASSERT_FALSE(read.isNull());
  EXPECT_EQ(read.pixel(0, 0), qRgb(0xff, 0, 0));
  EXPECT_EQ(read.pixel(2, 1), qRgb(0x10, 0x20, 0x30));
  testing::LogCapture log;
  EXPECT_FALSE(WriteBmp24(TempPath("missing/dir/out.bmp"), image));
  EXPECT_TRUE(log.Contains("Failed to write bitmap"));
}

TEST_F(BmpTest, ACapturesFileHasNoResolutionAndMatchesTheClipboardPicture) {
  TestApplication();
  Bitmap image(101, 3, Rgb(1, 2, 3));
  image.Set(100, 2, Rgb(200, 100, 50));
  const std::string bytes = EncodeBmp24(image, 0);
  ASSERT_EQ(bytes.size(), 54u + 3 * 304);  // 101 pixels of 3 bytes padded to 304
  EXPECT_EQ(static_cast<uint8_t>(bytes[10]), 54);
  EXPECT_EQ(bytes.substr(38, 8), std::string(8, '\0'));
  const std::string path = TempPath("capture.bmp");
  ASSERT_TRUE(WriteBitmapFile(image, path));
  EXPECT_EQ(testing::TempDirTest::ReadFileBytes(path), bytes);
  CClipboard clip("TESTFMT");
  clip.SetImage(image);
  EXPECT_EQ(ToBitmap(QImage(QString::fromStdString(path))), clip.GetImage());
  // A file that cannot be written says so, leaves nothing behind and keeps an old one.
  std::string message;
  EXPECT_FALSE(WriteBitmapFile(image, TempPath("missing/dir/out.bmp"), &message));
  EXPECT_EQ(message, "ERROR>  Cannot write the bitmap file '" + TempPath("missing/dir/out.bmp") + "'.\r\n");
  EXPECT_FALSE(WriteBitmapFile(Bitmap(), path, &message));
  EXPECT_EQ(testing::TempDirTest::ReadFileBytes(path), bytes);
  // A picture of several of the writer's slices (about a megabyte each) gives the same bytes as one piece.
  Bitmap tall(1001, 1500, Rgb(9, 8, 7));
  for (int y = 0; y < tall.height; ++y) tall.Set(y % tall.width, y, Rgb(uint8_t(y), uint8_t(y >> 8), 77));
  ASSERT_TRUE(WriteBitmapFile(tall, path));
  EXPECT_TRUE(testing::TempDirTest::ReadFileBytes(path) == EncodeBmp24(tall, 0));
}

// A picture written straight from the painter's image gives the bytes of the same rectangle grabbed
// first, for a picture in large-block memory and a rectangle not at the origin; a rectangle reaching
// outside the picture is read through the grab (its outside pixels 0).
TEST_F(BmpTest, APaintersPictureIsWrittenAsItsGrabbedRectangle) {
  TestApplication();
  CRasterPainter picture(1203, 1001, Rgb(250, 240, 230));  // over 4 MB of pixels
  for (int y = 0; y < 1001; y += 7) picture.SetPixel((y * 13) % 1203, y, Rgb(uint8_t(y), 17, uint8_t(y >> 3)));
  picture.FillRect({600, 20, 700, 90}, Brush{BrushStyle::kSolid, Rgb(10, 200, 30), {}});
  for (const PixRect r : {PixRect{0, 0, 1203, 1001}, PixRect{101, 33, 1102, 950}, PixRect{1100, 900, 1300, 1100}}) {
    const std::string path = TempPath("picture.bmp");
    ASSERT_TRUE(WriteBitmapFile(picture, r, path));
    EXPECT_TRUE(ReadFileBytes(path) == EncodeBmp24(picture.GrabBitmap(r), 0)) << r.left << "," << r.top;
  }
  std::string message;
  EXPECT_FALSE(WriteBitmapFile(picture, {0, 0, 10, 10}, TempPath("missing/dir/out.bmp"), &message));
  EXPECT_EQ(message, "ERROR>  Cannot write the bitmap file '" + TempPath("missing/dir/out.bmp") + "'.\r\n");
}

TEST(OwnerDrawTest, IconsFromAStripDropTheMaskColourAndTreesInsertSorted) {
  TestApplication();
  QImage strip(32, 16, QImage::Format_RGB32);
  strip.fill(Qt::white);
  strip.setPixel(3, 3, qRgb(0, 0, 0));
  const std::vector<QIcon> icons = IconsFromStrip(strip, 16, Qt::white);
  ASSERT_EQ(icons.size(), 2u);
  const QImage first = icons[0].pixmap(16, 16).toImage();
  EXPECT_EQ(qAlpha(first.pixel(0, 0)), 0);
  EXPECT_EQ(qAlpha(first.pixel(3, 3)), 255);
  QTreeWidget tree;
  {
    RedrawSuspender hold(&tree);
    for (const char* name : {"nwell", "Active", "metal1", "contact"}) InsertSorted(&tree, nullptr, name);
  }
  std::vector<std::string> order;
  for (int i = 0; i < tree.topLevelItemCount(); ++i) order.push_back(tree.topLevelItem(i)->text(0).toStdString());
  EXPECT_EQ(order, (std::vector<std::string>{"Active", "contact", "metal1", "nwell"}));
}

}  // namespace
}  // namespace platform::ui

// The cursors with a sign of their own: each drawn, each different from the others and from the plain
// cross, the arrows with their hot spot at the tip and the crosses at the crossing.
TEST(CursorsTest, SignedCursorsAreDrawnApart) {
  platform::ui::TestApplication();
  const std::vector<int> arrows = {197, 199, 200};
  std::vector<QImage> images;
  for (int id : {197, 199, 200, 208, 218, 223, 232, 184}) {
    ASSERT_TRUE(platform::ui::IsKnownCursorId(id)) << id;
    const QCursor c = platform::ui::CursorForId(id);
    ASSERT_EQ(c.shape(), Qt::BitmapCursor) << id;
    const QImage image = c.pixmap().toImage();
    for (const QImage& other : images) EXPECT_NE(image, other) << id;
    images.push_back(image);
    const bool arrow = std::find(arrows.begin(), arrows.end(), id) != arrows.end();
    EXPECT_EQ(c.hotSpot(), arrow ? QPoint(1, 1) : id == 184 ? QPoint(16, 16) : QPoint(12, 12)) << id;
  }
  EXPECT_FALSE(platform::ui::IsKnownCursorId(12345));
  EXPECT_EQ(platform::ui::CursorForId(12345).shape(), Qt::ArrowCursor);
}
