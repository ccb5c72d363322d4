#pragma once
// What the plug-in tests share: the four plug-ins loaded through the host from the build's hatch folder,
// a drawing table that records what a plug-in does with it, and a painter that keeps the pixels the
// host's own table plots.

#include <gtest/gtest.h>

#include <algorithm>
#include <cstddef>
#include <memory>
#include <set>
#include <string>
#include <utility>
#include <vector>

#include "editor/technology/hatch_manager.h"
#include "platform/base/hatch_draw.h"
#include "platform/base/recording_painter.h"
#include "platform/base/testing/test_fixture.h"

namespace hatch_test {

using Pixels = std::set<std::pair<int, int>>;

// A drawing table that records segments ("x0,y0-x1,y1"), clip polygons and the push depth. Its clip box
// is `base` narrowed to the bounding box of every clip polygon, which is exact for rectangles.
class RecordingTable {
 public:
  explicit RecordingTable(HatchRect base = {0, 0, 64, 64}) : base_(base), box_(base) {
    table_.size = sizeof(HatchDraw);
    table_.host = this;
    table_.MoveTo = [](HatchDraw* t, int32_t x, int32_t y) { Self(t).position_ = {x, y}; };
    table_.LineTo = [](HatchDraw* t, int32_t x, int32_t y) {
      RecordingTable& r = Self(t);
      r.segments.push_back(std::to_string(r.position_.x) + "," + std::to_string(r.position_.y) + "-" +
                           std::to_string(x) + "," + std::to_string(y));
      r.position_ = {x, y};
    };
    table_.GetCurrentPosition = [](HatchDraw* t) { return Self(t).position_; };
    table_.Polyline = [](HatchDraw* t, const HatchPoint*, int32_t) { ++Self(t).polylines; };
    table_.SaveState = [](HatchDraw* t) {
      RecordingTable& r = Self(t);
      r.saved_.push_back({r.box_, r.position_});
      r.max_depth = std::max(r.max_depth, static_cast<int>(r.saved_.size()));
      return static_cast<int32_t>(r.saved_.size());
    };
    table_.RestoreState = [](HatchDraw* t, int32_t depth) -> int32_t {
      RecordingTable& r = Self(t);
      if (r.saved_.empty()) return 0;
      const size_t keep = depth > 0 ? static_cast<size_t>(depth) - 1 : r.saved_.size() - 1;
      if (keep >= r.saved_.size()) return 0;
      r.box_ = r.saved_[keep].first;
      r.position_ = r.saved_[keep].second;
      r.saved_.resize(keep);
      return 1;
    };
    table_.ClipPolygon = [](HatchDraw* t, const HatchPoint* points, int32_t count, int32_t mode) -> int32_t {
      RecordingTable& r = Self(t);
      r.clips.emplace_back(points, points + count);
      r.clip_modes.push_back(mode);
      HatchRect b = {INT32_MAX, INT32_MAX, INT32_MIN, INT32_MIN};
      for (int32_t i = 0; i < count; ++i) {
        b.left = std::min(b.left, points[i].x);
        b.top = std::min(b.top, points[i].y);
        b.right = std::max(b.right, points[i].x);
        b.bottom = std::max(b.bottom, points[i].y);
      }
      const HatchRect& from = mode == HATCH_CLIP_REPLACE ? r.base_ : r.box_;
      r.box_ = {std::max(from.left, b.left), std::max(from.top, b.top), std::min(from.right, b.right),
                std::min(from.bottom, b.bottom)};
      return count >= 3 && r.box_.left < r.box_.right && r.box_.top < r.box_.bottom;
    };
    table_.GetClipBox = [](HatchDraw* t, HatchRect* box) -> int32_t {
      RecordingTable& r = Self(t);
      const bool visible = r.box_.left < r.box_.right && r.box_.top < r.box_.bottom;
      *box = visible ? r.box_ : HatchRect{0, 0, 0, 0};
      return visible;
    };
  }
  RecordingTable(const RecordingTable&) = delete;
  RecordingTable& operator=(const RecordingTable&) = delete;

  HatchDraw* Table() { return &table_; }
  HatchPoint Position() const { return position_; }
  int Depth() const { return static_cast<int>(saved_.size()); }
  HatchRect ClipBox() const { return box_; }
  void MoveTo(int32_t x, int32_t y) { position_ = {x, y}; }
  void Clear() {
    segments.clear();
    clips.clear();
    clip_modes.clear();
  }

  std::vector<std::string> segments;
  std::vector<std::vector<HatchPoint>> clips;
  std::vector<int32_t> clip_modes;
  int max_depth = 0;
  int polylines = 0;

 private:
  static RecordingTable& Self(HatchDraw* t) { return *static_cast<RecordingTable*>(t->host); }
  HatchDraw table_{};
  HatchRect base_;
  HatchRect box_;
  HatchPoint position_ = {0, 0};
  std::vector<std::pair<HatchRect, HatchPoint>> saved_;
};

// Keeps the pixels the host's drawing table plots.
class PixelPainter : public platform::RecordingPainter {
 public:
  explicit PixelPainter(platform::PixRect bounds = {0, 0, 64, 64}) : RecordingPainter(bounds) {}
  void PlotPixels(const std::vector<platform::PixPoint>& pts) override {
    RecordingPainter::PlotPixels(pts);
    for (const auto& p : pts) pixels.insert({p.x, p.y});
  }
  Pixels pixels;
};

// The four plug-ins of the build, loaded through the host as every program loads them.
class HatchPluginTest : public platform::testing::TempDirTest {
 protected:
  void SetUp() override {
    TempDirTest::SetUp();
    manager_ = std::make_unique<CHatchManager>(SUITE_HATCH_DIR);
  }
  void TearDown() override {
    bindings_.clear();
    manager_.reset();
    TempDirTest::TearDown();
  }
  CHatchModule* Module(const std::string& identifier) const {
    const int index = manager_->FindByIdentifier(identifier);
    return index >= 0 ? manager_->PluginModule(index) : nullptr;
  }
  // A fresh state of the pattern's defaults, melted from `text` when one is given.
  CHatchBinding& Bind(const std::string& identifier, const std::string& text = "") {
    CHatchModule* module = Module(identifier);
    EXPECT_NE(module, nullptr) << identifier;
    bindings_.push_back(std::make_unique<CHatchBinding>());
    bindings_.back()->Create(module);
    if (!text.empty()) {
      EXPECT_EQ(bindings_.back()->Melt(text), 1) << text;
    }
    return *bindings_.back();
  }
  // The pixels `binding` fills into the rectangle through the host's table on a 64 x 64 image.
  static Pixels FillPixels(CHatchBinding& binding, int32_t x1, int32_t y1, int32_t x2, int32_t y2) {
    PixelPainter painter;
    binding.Rectangle(painter, x1, y1, x2, y2);
    return painter.pixels;
  }

  std::unique_ptr<CHatchManager> manager_;
  std::vector<std::unique_ptr<CHatchBinding>> bindings_;
};

}  // namespace hatch_test
