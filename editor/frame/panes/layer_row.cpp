/*
 * Paints one row of the layer list from back to front: the background, the swatch of a visible
 * layer, the name on its own box, and the frame of a highlighted row. DrawLayerRow saves the
 * painter's state on entry and restores it at the end, so it and DrawSwatch can set pens, brushes
 * and colours freely in between.
 */
#include "editor/frame/panes/layer_row.h"

#include "editor/technology/hatch_module.h"

namespace {

platform::Brush SolidBrush(platform::Color c) {
  platform::Brush b;
  b.style = platform::BrushStyle::kSolid;
  b.color = c;
  return b;
}

platform::Pen ThinPen(platform::Color c) {
  platform::Pen p;
  p.style = platform::PenStyle::kSolid;
  p.width = 1;
  p.color = c;
  return p;
}

platform::Brush NullBrush() {
  platform::Brush b;
  b.style = platform::BrushStyle::kNull;
  return b;
}

void DrawSwatch(platform::Painter& dc, const platform::PixRect& box, const LayDrawInfo& r,
                const LayerRowColors& colors, bool hatch_mode) {
  const bool hatches = hatch_mode && r.hatch && r.hatch->Draws();
  if (hatches) {
    dc.SaveState();
    dc.SetPen(ThinPen(r.fill_color));
    // The hatch keeps its origin between calls: it is set to the box's corner so the pattern
    // starts alike in each row, then put back.
    const HatchOrigin old = r.hatch->SetOrigin({box.left, box.top});
    r.hatch->Rectangle(dc, box.left, box.top, box.right, box.bottom);
    r.hatch->SetOrigin(old);
    dc.RestoreState();
  }
  // A two-colour stipple paints its ink in the layer colour on the background colour.
  dc.SetTextColor(r.fill_color);
  dc.SetBackgroundColor(colors.background);
  dc.SetBackgroundOpaque(true);
  dc.SetPen(r.line_pen);
  // The outline comes after the hatch, and a null brush leaves the hatch or the background showing
  // inside it.
  dc.SetBrush(r.filled && !hatches ? r.fill_brush : NullBrush());
  dc.Rectangle(box);
}

}  // namespace

platform::Color ContrastingColor(platform::Color c) {
  // The weights add up to 1000, so the limit is 128 * 1000. Pure green gives 587 * 255 = 149685
  // and gets black, pure red 299 * 255 = 76245 and gets white.
  const int luminance = 299 * platform::RedOf(c) + 587 * platform::GreenOf(c) + 114 * platform::BlueOf(c);
  return luminance >= 128 * 1000 ? platform::Rgb(0, 0, 0) : platform::Rgb(255, 255, 255);
}

platform::FontSpec LayerRowFont() {
  platform::FontSpec f;
  f.family = "Arial";
  f.height = 14;
  f.weight = 400;
  return f;
}

void DrawLayerRow(platform::Painter& dc, const platform::PixRect& rect, const LayDrawInfo* record,
                  const LayerRowColors& colors, bool hatch_mode, bool highlighted) {
  if (!record || rect.IsEmpty()) return;
  dc.SaveState();
  dc.FillRect(rect, SolidBrush(colors.background));
  platform::PixRect box = rect;
  if (record->visible) {
    box = {rect.left + 1, rect.top + 1, rect.right - 1, rect.bottom - 1};
    DrawSwatch(dc, box, *record, colors, hatch_mode);
  }
  const platform::Color name_back = record->selectable ? colors.foreground : colors.noselect;
  const platform::Color name_box = highlighted ? name_back : colors.background;
  platform::Color text = highlighted ? colors.background : record->selectable ? colors.text : colors.noselect;
  // A technology whose text colour is its background's would hide every name: the name then takes the
  // colour that stands out from its box.
  if (text == name_box) text = ContrastingColor(name_box);
  dc.SetFont(LayerRowFont());
  dc.SetTextColor(text);
  dc.SetBackgroundColor(name_box);
  dc.SetBackgroundOpaque(true);
  dc.DrawText(box, record->name, platform::kTextCenter | platform::kTextVCenter | platform::kTextSingleLine);
  if (highlighted) {
    dc.SetPen(ThinPen(colors.foreground));
    dc.SetBrush(NullBrush());
    dc.Rectangle(rect);
  }
  dc.RestoreState();
}
