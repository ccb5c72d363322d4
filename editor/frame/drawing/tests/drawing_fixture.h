#pragma once
// A cell drawn without a window: a project of cells built through the database, a view mapping, a small
// layer table and the drawer, painting on a 32 x 32 raster (or a larger one) or a recording painter.

#include <gtest/gtest.h>

#include <array>
#include <memory>
#include <string>

#include "editor/database/box.h"
#include "editor/database/cell.h"
#include "editor/database/instance.h"
#include "editor/database/project.h"
#include "editor/frame/drawing/cell_drawer.h"
#include "editor/database/label.h"
#include "editor/frame/settings/editor_settings.h"
#include "editor/technology/vector_font.h"
#include "geometry/clip_rect.h"
#include "platform/base/files.h"
#include "platform/base/testing/test_fixture.h"
#include "platform/ui/raster_painter.h"

namespace drawing_test {

using platform::Color;
using platform::Rgb;

// Layers 0..3 with colours; the priority table lists them in the order given (top-most first).
class TestLayers : public CLayerServices {
 public:
  TestLayers() {
    // Unused places of the priority table hold -1, which is no layer index; 0 would name layer 0.
    table_.fill(-1);
    for (int i = 0; i < 4; ++i) {
      LayDrawInfo& r = records_[size_t(i)];
      r.layer_index = i;
      r.name = "l" + std::to_string(i);
      r.fill_color = kColours[i];
      r.line_pen = {platform::PenStyle::kSolid, 1, kColours[i], true};
      r.line_pen_sel = {platform::PenStyle::kSolid, 1, Rgb(255, 0, 0), true};
      r.fill_pen = {platform::PenStyle::kSolid, 1, kColours[i], false};
      r.fill_brush = {platform::BrushStyle::kSolid, kColours[i], {}};
      table_[size_t(i)] = i;
    }
    // The pens take their colours from SystemColor, so a test can compare pixels with that
    // function whether the drawer used the pen or the colour.
    for (int k = 0; k < kSysColorKinds; ++k) pens_[size_t(k)] = {platform::PenStyle::kSolid, 1, SystemColor(k), false};
  }
  static constexpr Color kColours[4] = {Rgb(0, 0, 255), Rgb(0, 255, 0), Rgb(255, 255, 0), Rgb(255, 0, 255)};
  // Kinds without a case of their own are white, so a pixel test cannot tell two of them apart by
  // colour.
  static Color SystemColor(int kind) {
    switch (kind) {
      case kSysBackground: return Rgb(0, 0, 0);
      case kSysGrid: return Rgb(128, 128, 128);
      case kSysCellbound: return Rgb(0, 255, 255);
      case kSysInstanceSelect: return Rgb(255, 128, 0);
      default: return Rgb(255, 255, 255);
    }
  }
  LayDrawInfo& Record(int i) { return records_[size_t(i)]; }
  // Replaces the whole order: a layer left out of the list drops from the table but keeps its
  // record. The list is not checked for duplicates or for more entries than the table holds.
  void SetOrder(std::initializer_list<int> top_first) {
    table_.fill(-1);
    size_t k = 0;
    for (int i : top_first) table_[k++] = i;
  }
  bool HasTechnology() const override { return true; }
  const LayDrawInfo* GetLayerDisplay(int index) const override {
    if (index < 0 || index > 3) return nullptr;
    // The shared hatch_mode is copied into the record on each request, so a test sets one member
    // for all four layers. Setting hatch_mode on a Record directly does not last, as the next
    // request overwrites it.
    auto* r = const_cast<LayDrawInfo*>(&records_[size_t(index)]);
    r->hatch_mode = hatch_mode;
    return r;
  }
  const int* GetLayerPriorityTable() const override { return table_.data(); }
  Color GetSystemColor(int kind) const override { return SystemColor(kind); }
  const platform::Pen* GetSystemPen(int kind) const override {
    return kind >= 0 && kind < kSysColorKinds ? &pens_[size_t(kind)] : nullptr;
  }
  int hatch_mode = 0;

 private:
  std::array<LayDrawInfo, 4> records_{};
  std::array<int, 256> table_{};
  std::array<platform::Pen, kSysColorKinds> pens_{};
};

// The view: a world area shown in a client of w x h pixels at `ppu` pixels per unit.
class TestHost : public CDrawHost, public CDbCellView {
 public:
  const CDbCellView& MappingView() const override { return *this; }
  const CEditorSettings* EditorSettings() const override { return &settings; }
  const CLayerServices* Layers() const override { return &layers; }
  CProject* Project() const override { return project; }
  CCell* TopCell() const override { return top; }
  Rect ViewArea() const override { return area; }
  int32_t ClientWidth() const override { return width; }
  int32_t ClientHeight() const override { return height; }
  int ViewLevel() const override { return view_level; }
  const CTransform& EditTransform() const override { return edit; }
  Point ReferencePoint() const override { return reference; }
  platform::PixPoint BrushOrigin() const override { return {0, 0}; }
  bool ToolDragsSelection() const override { return dragging; }
  int EditLevelCount() const override { return edit_levels; }

  const CDbSettings* Settings() const override { return settings.Db(); }
  double PixelsPerUnit() const override { return ppu; }
  int64_t ScrollX() const override { return RoundToInt(double(area.left) * ppu); }
  // Uses the top of the area because pixel rows grow downwards while world y grows upwards. The
  // result needs 64 bits: 900,000,000 units at 16 pixels each are 14,400,000,000, beyond a 32-bit
  // integer.
  int64_t ScrollY() const override { return RoundToInt(double(area.top) * ppu); }
  Rect DeviceClipRect() const override { return {0, 0, width, height}; }
  CClipContext& ClipContext() const override { return clip; }
  double DisplayAngle() const override { return 0; }
  int DisplayLevel() const override { return view_level; }

  // Shows `world` at `pixels_per_unit` from its top-left corner.
  void Show(const Rect& world, double pixels_per_unit, int32_t w, int32_t h) {
    area = world;
    ppu = pixels_per_unit;
    width = w;
    height = h;
  }

  // Mutable because ClipContext is a const method that hands out a reference the drawer may
  // change.
  mutable CClipContext clip;
  CEditorSettings settings;
  TestLayers layers;
  CProject* project = nullptr;
  CCell* top = nullptr;
  Rect area{0, 0, 32, 32};
  double ppu = 1;
  int32_t width = 32, height = 32;
  int view_level = 0;
  CTransform edit;
  Point reference{int32_t(0x80000000), int32_t(0x80000000)};
  bool dragging = false;
  int edit_levels = 0;
};

class DrawingTest : public platform::testing::TempDirTest {
 protected:
  // The base class comes first since TempPath needs its folder, and the project gets its path and
  // becomes current before the first cell is made. The drawer starts on a host that already has
  // its project and top cell.
  void SetUp() override {
    TempDirTest::SetUp();
    project_.SetFilePath(TempPath("t.prj"));
    SetCurrentProject(&project_);
    host_.project = &project_;
    host_.top = NewCell("top");
    drawer_ = std::make_unique<CCellDrawer>(&host_);
    // The built-in stroke font: no file of that name in the test's folder.
    font_.LoadDefault(TempDir());
    // The font in force before is kept, so that TearDown can put it back before font_ is
    // destroyed.
    previous_font_ = SetLabelFont(&font_);
  }
  // Undoes SetUp roughly in reverse: the drawer goes while the cells it was given still exist, and
  // the project stops being current before its cells are freed. The temporary folder goes last.
  void TearDown() override {
    SetLabelFont(previous_font_);
    drawer_.reset();
    SetCurrentProject(nullptr);
    project_.FreeCells();
    TempDirTest::TearDown();
  }
  // The cell is left to project_, whose FreeCells runs in TearDown. A test that calls FreeCells
  // itself must set host_.top to a new cell before painting, since the old pointer is dead.
  CCell* NewCell(const std::string& name) {
    auto* cell = new CCell();
    cell->SetName(name);
    cell->SetProject(&project_);
    project_.AddCell(cell);
    cell->SetFolder(cell->MakeFolderName());
    platform::CreateFolders(cell->GetFolderPath());
    cell->SetFlags(kCellLoaded);
    return cell;
  }
  // The layer is cut to 8 bits, and only 0 to 3 have a display record in TestLayers. A refused
  // object fails the test but does not stop it.
  CObj* AddBox(CCell* cell, int layer, const Rect& r, bool selected = false) {
    auto* b = new CBox(r);
    b->SetLayer(uint8_t(layer));
    if (selected) b->SetSelected(1);
    EXPECT_TRUE(cell->AddObject(b, 1));
    return b;
  }
  // Refers to the placed cell by name, with the angle in degrees. With 3 columns and dx = -10 at x
  // = 24 the elements stand at 24, 14 and 4.
  CInstance* Place(CCell* in, const std::string& cell, int32_t x, int32_t y, double angle = 0, int columns = 1,
                   int rows = 1, int32_t dx = 0, int32_t dy = 0) {
    auto* i = new CInstance();
    i->SetKind(kKindInstance);
    i->SetCellName(cell);
    auto* t = new CTransform();
    t->Set(angle, 1, 1, x, y);
    i->SetTransform(t);
    i->SetColumns(columns);
    i->SetRows(rows);
    i->SetColumnSpacing(dx);
    i->SetRowSpacing(dy);
    // Comes after the transform, counts and spacings, so the box is worked out from their final
    // values before the cell takes the instance.
    i->RecalcBox();
    EXPECT_TRUE(in->AddObject(i, 1));
    return i;
  }
  // The top cell painted on a fresh raster of the client's size.
  platform::ui::CRasterPainter& Paint() {
    // The start colour matches none of the colours in TestLayers, so a pixel the drawer never
    // touched stands out. Replacing the raster ends the life of the one an earlier Paint returned.
    raster_ = std::make_unique<platform::ui::CRasterPainter>(host_.width, host_.height, 0x123456);
    drawer_->RenderToBackBuffer(raster_.get(), {0, 0, host_.width, host_.height});
    raster_->End();
    return *raster_;
  }
  // Needs a Paint first, as raster_ is null until then.
  Color Pixel(int x, int y) const { return raster_->GetPixel(x, y); }

  CVectorFont font_;
  const CLabelFont* previous_font_ = nullptr;
  CProject project_;
  TestHost host_;
  std::unique_ptr<CCellDrawer> drawer_;
  std::unique_ptr<platform::ui::CRasterPainter> raster_;
};

}  // namespace drawing_test
