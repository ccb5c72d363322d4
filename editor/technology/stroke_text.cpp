/*
 * Turns a text into CPath strokes by walking the glyphs of a vector font. Render sets the pen with
 * Justify, then DrawChar decodes a glyph's stroke words into AddPoint calls, which extend the open
 * path or begin another. The last entry of strokes_ is the one being drawn while head_open_ is
 * set; FinishStroke closes it. Strokes pile up over several Render calls until TakeStrokes hands
 * them over.
 */
#include "editor/technology/stroke_text.h"

#include <algorithm>

namespace {

// The low seven bits are a two's complement number and bit 7 is a flag, ignored here: 0x3F gives
// 63, 0x40 gives -64, 0x7F gives -1.
int SignExtend7(uint8_t v) { return (v & 0x40) ? static_cast<int>(v & 0x7F) - 128 : static_cast<int>(v & 0x7F); }

}  // namespace

CStrokeText::CStrokeText(int layer, int datatype, int group, const CVectorFont* font, const LayerDef* layer_def)
    : layer_(layer), datatype_(datatype), group_(group), font_(font), layer_def_(layer_def) {}

void CStrokeText::Render(int justification, const CTransform& placement, std::string_view text) {
  if (!font_ || !font_->GetFontData()) return;
  placement_ = &placement;
  Justify(justification, text);
  for (char c : text) {
    if (c == '\n') {
      NewLine();
    } else if (c != '\r') {
      DrawChar(c);
    }
  }
  FinishStroke();
  // The placement is only borrowed for the call; AddPoint drops points while this is null.
  placement_ = nullptr;
}

std::vector<std::unique_ptr<CPath>> CStrokeText::TakeStrokes() {
  FinishStroke();
  std::vector<std::unique_ptr<CPath>> out;
  out.reserve(strokes_.size());
  // The strokes come out newest first.
  for (auto it = strokes_.rbegin(); it != strokes_.rend(); ++it) out.push_back(std::move(*it));
  strokes_.clear();
  return out;
}

void CStrokeText::Justify(int justification, std::string_view text) {
  const StrokeFontData* data = font_ ? font_->GetFontData() : nullptr;
  if (!data) return;
  Point extent;
  font_->GetTextExtent(text, &extent);
  const int w = extent.x, h = extent.y, p = data->line_pitch;
  int x0 = 0;
  switch (justification & 3) {
    case 1: x0 = -(w / 2); break;
    case 2: x0 = -w; break;
    default: break;
  }
  int y0 = 0;
  // y grows upward and the pen starts one pitch below the first line's top. For h = 20 and p = 10,
  // case 0 starts at 10, case 4 at 0 and case 8 at -10; 12 leaves it at 0.
  switch (justification & 12) {
    case 0: y0 = h - p; break;
    case 4: y0 = h / 2 - p; break;
    case 8: y0 = -p; break;
    default: break;
  }
  line_start_x_ = pen_x_ = x0;
  pen_y_ = y0;
}

void CStrokeText::NewLine() {
  const StrokeFontData* data = font_ ? font_->GetFontData() : nullptr;
  // Lines share one start: the text is shifted as a block, and a shorter line is not centred or
  // right-aligned by itself.
  pen_x_ = line_start_x_;
  if (data) pen_y_ -= data->line_pitch;
}

void CStrokeText::DrawChar(char c) {
  const StrokeFontData* data = font_ ? font_->GetFontData() : nullptr;
  if (!data) return;
  const int index = data->GlyphIndexOf(c);
  // Fixed pitch advances by the widest glyph and centres the others: with max_width 10, a glyph 6
  // wide is drawn 2 to the right.
  const int width = data->fixed_pitch ? data->max_width : data->widths[static_cast<size_t>(index)];
  const int base_x =
      data->fixed_pitch ? pen_x_ + (data->max_width - data->widths[static_cast<size_t>(index)]) / 2 : pen_x_;
  // "o" and "O" start in the middle of their first edge, so a round letter has no corner at its start.
  const bool from_middle = c == 'o' || c == 'O';
  double mid_x = 0, mid_y = 0, first_x = 0, first_y = 0;
  int emitted = 0;
  const int words = data->StrokeWordCount();
  for (int w = data->offsets[static_cast<size_t>(index)]; w < words; ++w, ++emitted) {
    const uint8_t bx = data->strokes[2 * static_cast<size_t>(w)];
    const uint8_t by = data->strokes[2 * static_cast<size_t>(w) + 1];
    // A first byte without bit 7 ends the glyph.
    if (!(bx & 0x80)) break;
    const double x = SignExtend7(bx) + base_x;
    const double y = SignExtend7(by) + pen_y_ + 2;
    const bool pen = (by & 0x80) != 0;
    // The first point is only remembered. Points A, B, C, A are drawn as the middle of AB, then B,
    // C, A and that middle again, which closes the letter.
    if (from_middle && emitted == 0) {
      first_x = x;
      first_y = y;
      continue;
    }
    if (from_middle && emitted == 1) {
      mid_x = (first_x + x) / 2;
      mid_y = (first_y + y) / 2;
      AddPoint(false, mid_x, mid_y);
      AddPoint(true, x, y);
      continue;
    }
    AddPoint(pen, x, y);
  }
  if (from_middle && emitted >= 2) AddPoint(true, mid_x, mid_y);
  pen_x_ += width;
}

void CStrokeText::AddPoint(bool pen_down, double x, double y) {
  const StrokeFontData* data = font_ ? font_->GetFontData() : nullptr;
  if (!data || !placement_) return;
  // One line pitch becomes 1000 units before placement: with a pitch of 20, x = 3 maps from 150.
  const double scale = 1000.0 / data->line_pitch;
  Point p;
  placement_->MapDoubleXY(x * scale, y * scale, &p.x, &p.y);
  if (pen_down && head_open_ && !strokes_.empty()) {
    strokes_.back()->AppendCentrePoint(p);
    return;
  }
  if (!layer_def_) return;
  // Must run before the new path is pushed, since it closes whatever strokes_ ends with.
  FinishStroke();
  auto path = std::make_unique<CPath>();
  path->SetKind(kKindPath);
  path->SetId(-1);
  path->SetSelected(1);
  path->SetLayer(static_cast<uint8_t>(layer_));
  path->SetDatatype(static_cast<uint8_t>(datatype_));
  path->SetGroup(group_);
  path->SetWidth(layer_def_->path_width);
  path->SetPathType(layer_def_->path_type);
  path->SetExtensions(std::make_pair(static_cast<int32_t>(layer_def_->path_ext1), static_cast<int32_t>(layer_def_->path_ext2)));
  path->AppendCentrePoint(p);
  strokes_.push_back(std::move(path));
  head_open_ = true;
}

void CStrokeText::FinishStroke() {
  if (!head_open_ || strokes_.empty()) return;
  head_open_ = false;
  CPath* head = strokes_.back().get();
  head->Rebuild();
  // A pen-up move followed by another leaves a path of one point, which is no stroke and is
  // dropped.
  if (head->GetVertexCount() < 2) strokes_.pop_back();
}
