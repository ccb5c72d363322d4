#pragma once
// The records of one technology layer: its drawing attributes (LayerStyle), the layer itself (LayerDef),
// the drawing record handed to painters (LayDrawInfo) and the technology's diagnostic list.

#include <cstdint>
#include <string>
#include <vector>

#include "platform/base/painter.h"

class CHatchBinding;

// Longest stored layer name and mapping names (characters; longer input is cut).
constexpr size_t kLayerNameMax = 64;
constexpr size_t kMappingNameMax = 20;
constexpr int kMaxLayers = 256;

// A colour as the RGB setters receive it; components are not range-checked here.
struct RGBValue {
  int red = 0;
  int green = 0;
  int blue = 0;
};

// 0x00BBGGRR colours; `Color`/`Rgb` come from the painter.
using platform::Color;
using platform::Rgb;

// Drawing attributes of a layer. Styles are pen styles 0 solid, 1 dash, 2 dot, 3 dash-dot,
// 4 dash-dot-dot, 5 none; fill styles are pattern slots of the technology; widths are pixels.
struct LayerStyle {
  virtual ~LayerStyle() = default;
  Color fill_color = Rgb(255, 255, 255);
  int fill_style = 0;
  Color line_color = Rgb(0, 0, 255);
  int line_style = 0;
  int line_width = 1;
  Color fill_color_sel = Rgb(255, 0, 0);
  int fill_style_sel = 0;
  Color line_color_sel = Rgb(255, 0, 0);
  int line_style_sel = 0;
  int line_width_sel = 1;
};

// Path types: 0 square end, 1 round end, 2 square end extended by half the width, 4 custom extensions.
inline bool IsValidPathType(int type) { return type == 0 || type == 1 || type == 2 || type == 4; }

// One layer. Lengths are database units (0.001 micrometre).
struct LayerDef {
  virtual ~LayerDef() = default;
  int position = 0;            // index in the layer table
  std::string name = "unknown";
  std::string cif_name = "CUK";
  std::string dxf_name = "DXF";
  int gds_number = -1;         // -1: none
  int path_width = 1000;
  int path_type = 0;
  int path_ext1 = 0;
  int path_ext2 = 0;
  uint8_t datatype = 0;
  double text_size = 1.0;
  int priority = 0;
  LayerStyle style;
};

// The drawing record of a layer, filled by CTechFile::GetLayDrawInfo for a caller who owns it. The
// pens and brushes are plain values; `hatch` is borrowed from the layer's fill pattern (may be null,
// never freed by the caller).
struct LayDrawInfo {
  std::string name;
  Color fill_color = 0;
  platform::Pen line_pen;
  platform::Pen line_pen_sel;
  platform::Pen fill_pen;      // one pixel of the fill colour
  platform::Brush fill_brush;
  int priority = 0;
  int layer_index = -1;
  int visible = 1;
  int selectable = 1;
  int filled = 1;
  int hatch_mode = 0;  // the layer list copies "SDisplayUseHatch" here at every lookup
  CHatchBinding* hatch = nullptr;
};

// The technology's own diagnostic list: what the layer operations refused and why. Nothing displays it;
// tests and the technology editor read it.
class TechErrorLog {
 public:
  struct Entry {
    int level;              // 0, 1 or 2
    std::string operation;  // "CTechFile::SetLayerGds"
    std::string text;
  };
  void Add(int level, std::string operation, std::string text);
  const std::vector<Entry>& Entries() const { return entries_; }
  int NormalCount() const { return normal_count_; }
  int ErrorCount() const { return error_count_; }
  bool HadWarning() const { return had_warning_; }
  // True when an entry's text equals `text`.
  bool Contains(const std::string& text) const;
  void Clear();

 private:
  std::vector<Entry> entries_;
  int normal_count_ = 0;
  int error_count_ = 0;
  bool had_warning_ = false;
};
