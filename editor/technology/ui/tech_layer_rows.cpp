/*
 * Turns mouse clicks on a layer list into a set of selected rows, and paints the rows of the
 * layer, stipple and line style lists. The selection is one flag per row plus an anchor and a
 * current row; Reset sizes the flags, and the click methods then update all three. The drawing
 * functions know nothing of that class and take what they need as arguments. Each of them returns
 * at once for an empty rectangle, fills the background first, paints over it in order, and keeps
 * its tool changes between SaveState and RestoreState.
 */
#include "editor/technology/ui/tech_layer_rows.h"

#include <algorithm>

#include "editor/technology/hatch_module.h"
#include "editor/technology/stipple.h"
#include "platform/base/text.h"

// --- selection

void CTechLayerSelection::Reset(int count) {
  selected_.assign(size_t(count < 0 ? 0 : count), false);
  anchor_ = current_ = -1;
}

// The anchor and the current row stay as they are, which the Shift branch of LeftClick needs: it
// clears the flags and then still measures from the anchor.
void CTechLayerSelection::ClearSelection() { selected_.assign(selected_.size(), false); }

void CTechLayerSelection::SetSelected(int row, bool on) {
  if (Valid(row)) selected_[size_t(row)] = on;
}

void CTechLayerSelection::SelectOnly(int row) {
  // Clearing comes before the range check, so an invalid row leaves nothing selected while the
  // anchor and current row keep their values.
  ClearSelection();
  if (!Valid(row)) return;
  selected_[size_t(row)] = true;
  current_ = anchor_ = row;
}

// Rows come out in ascending order, so LeftClick can take the front one as the topmost remaining
// row.
std::vector<int> CTechLayerSelection::SelectedRows() const {
  std::vector<int> rows;
  for (int i = 0; i < Count(); ++i)
    if (selected_[size_t(i)]) rows.push_back(i);
  return rows;
}

int CTechLayerSelection::SelectedCount() const {
  int n = 0;
  for (bool s : selected_) n += s ? 1 : 0;
  return n;
}

bool CTechLayerSelection::LeftClick(int row, bool ctrl, bool shift) {
  if (!Valid(row)) return false;
  if (ctrl) {
    const int count = SelectedCount();
    // The only selected row ignores Ctrl, so toggling cannot empty the selection. With no row
    // selected, the count is 0 and the last branch below adds the row.
    if (count == 1) {
      if (IsSelected(row)) return true;
      selected_[size_t(row)] = true;
      current_ = anchor_ = row;
    } else if (IsSelected(row)) {
      selected_[size_t(row)] = false;
      if (row == current_) {
        // The flag is already off here, so the list holds just the other rows. With 1, 3 and 5
        // selected and 3 current, Ctrl on 3 leaves 1 and 5, and row 1 becomes current and anchor.
        const std::vector<int> rest = SelectedRows();
        if (!rest.empty()) current_ = anchor_ = rest.front();
      } else {
        current_ = anchor_;
      }
    } else {
      selected_[size_t(row)] = true;
      current_ = anchor_ = row;
    }
    return true;
  }
  // Without a valid anchor, as after Reset, a Shift click falls through to the plain click, which
  // sets one.
  if (shift && Valid(anchor_)) {
    if (row == anchor_) return true;
    ClearSelection();
    // The range runs either way: anchor 5 and row 2 select 2 to 5. The anchor stays at 5, so a
    // further Shift click on 7 selects 5 to 7 instead of growing the old range.
    for (int r = std::min(anchor_, row); r <= std::max(anchor_, row); ++r) selected_[size_t(r)] = true;
    current_ = row;
    return true;
  }
  SelectOnly(row);
  return true;
}

bool CTechLayerSelection::RightClick(int row) {
  if (!Valid(row)) return false;
  if (!IsSelected(row)) SelectOnly(row);
  return true;
}

bool CTechLayerSelection::DoubleClick(int row, bool ctrl, bool shift) {
  if (!Valid(row)) return false;
  if (!ctrl && !shift) {
    // SelectOnly is not used here because it would move the anchor too; a double click changes
    // just the current row.
    ClearSelection();
    selected_[size_t(row)] = true;
  } else if (!IsSelected(row)) {
    selected_[size_t(row)] = true;
  }
  current_ = row;
  return true;
}

// --- drawing

namespace {

platform::Pen ThinPen(platform::Color c) {
  platform::Pen p;
  p.width = 1;
  p.color = c;
  return p;
}

platform::Brush Solid(platform::Color c) {
  platform::Brush b;
  b.style = platform::BrushStyle::kSolid;
  b.color = c;
  return b;
}

// A rectangle drawn with this brush keeps what is already inside it, so an outline can go over a
// finished hatch.
platform::Brush Hollow() {
  platform::Brush b;
  b.style = platform::BrushStyle::kNull;
  return b;
}

// A colour list shorter than expected, even an empty one, still gives a drawable row.
platform::Color ColorAt(const TechListColors& colors, size_t i, platform::Color fallback) {
  return i < colors.size() ? colors[i] : fallback;
}

platform::FontSpec RowFont() {
  platform::FontSpec f;
  f.family = "Arial";
  f.height = 14;
  f.weight = 400;
  return f;
}

// The one-pixel inset keeps the samples clear of the selection frame, which is drawn on the full
// rectangle.
platform::PixRect Shrunk(const platform::PixRect& r) { return {r.left + 1, r.top + 1, r.right - 1, r.bottom - 1}; }

void SampleA(platform::Painter& dc, const platform::PixRect& r, const LayDrawInfo& rec, platform::Color back) {
  dc.SetTextColor(rec.fill_color);
  dc.SetBackgroundColor(back);
  dc.SetBackgroundOpaque(true);
  dc.SetPen(rec.line_pen);
  dc.SetBrush(rec.fill_brush);
  dc.Rectangle(Shrunk(r));
}

void SampleB(platform::Painter& dc, const platform::PixRect& r, const LayDrawInfo& rec, bool hatch) {
  const platform::PixRect box = Shrunk(r);
  if (hatch && rec.hatch && rec.hatch->Draws()) {
    dc.SaveState();
    dc.SetPen(ThinPen(rec.fill_color));
    // The origin belongs to the hatch object and not to the painter, so RestoreState cannot bring
    // it back; the old value is kept and set again by hand. Starting at the box's corner makes the
    // pattern independent of where the row lies.
    const HatchOrigin old = rec.hatch->SetOrigin({box.left, box.top});
    rec.hatch->Rectangle(dc, box.left, box.top, box.right, box.bottom);
    rec.hatch->SetOrigin(old);
    dc.RestoreState();
  }
  // The outline follows the hatch so that hatch lines cannot cover it.
  dc.SetPen(rec.line_pen);
  dc.SetBrush(Hollow());
  dc.Rectangle(box);
}

void Text(platform::Painter& dc, const platform::PixRect& box, const std::string& text) {
  dc.DrawText(box, text, platform::kTextCenter | platform::kTextVCenter | platform::kTextSingleLine);
}

}  // namespace

void DrawTechLayerRow(platform::Painter& dc, const platform::PixRect& rect, const LayDrawInfo& record,
                      const LayerDef& def, const TechListColors& colors, const TechRowLook& look) {
  if (rect.IsEmpty()) return;
  const platform::Color back = ColorAt(colors, 0, 0xFFFFFF);
  const platform::Color fore = ColorAt(colors, 1, 0);
  const platform::Color text = ColorAt(colors, 2, 0);
  dc.SaveState();
  dc.FillRect(rect, Solid(back));
  const int w = rect.Width();
  // Neighbouring columns compute their common edge with the same expression, so rounding leaves no
  // gap. A width of 101 gives edges at 25, 50 and 75, and the last column takes the extra pixel.
  const platform::PixRect half{rect.left, rect.top, rect.left + w / 2, rect.bottom};
  if (!look.selected_look) {
    if (look.detail_view) {
      SampleA(dc, {rect.left, rect.top, rect.left + w / 4, rect.bottom}, record, back);
      SampleB(dc, {rect.left + w / 4, rect.top, rect.left + w / 2, rect.bottom}, record, look.hatch);
    } else {
      SampleA(dc, half, record, back);
      SampleB(dc, {rect.left + w / 2, rect.top, rect.right, rect.bottom}, record, look.hatch);
    }
  } else {
    dc.SetPen(record.line_pen_sel);
    dc.SetBrush(Hollow());
    dc.Rectangle(Shrunk(look.detail_view ? half : rect));
  }
  dc.SetFont(RowFont());
  // Every layer of a technology shows its selected text inverted.
  const bool inverted = look.selected;
  // This must come after the samples, since SampleA leaves the layer's fill colour set as the text
  // colour.
  dc.SetTextColor(inverted ? back : text);
  dc.SetBackgroundColor(inverted ? fore : back);
  dc.SetBackgroundOpaque(true);
  if (look.detail_view) {
    Text(dc, half, record.name);
    Text(dc, {rect.left + w / 2, rect.top, rect.left + 3 * w / 4, rect.bottom}, def.cif_name);
    Text(dc, {rect.left + 3 * w / 4, rect.top, rect.right, rect.bottom}, platform::StrFormat("%d", def.gds_number));
  } else {
    Text(dc, rect, record.name);
  }
  if (look.selected) {
    dc.SetPen(ThinPen(fore));
    dc.SetBrush(Hollow());
    dc.Rectangle(rect);
  }
  dc.RestoreState();
}

void DrawStippleRow(platform::Painter& dc, const platform::PixRect& rect, const CStipple& stipple,
                    const CStipple* fallback, bool highlighted) {
  if (rect.IsEmpty()) return;
  const platform::Color back = highlighted ? 0xD77800 : 0xFFFFFF;  // the highlight, else the window
  dc.SaveState();
  dc.FillRect(rect, Solid(back));
  const int side = rect.Height() - 4;
  // A row 24 high at the origin gives a side of 20: the first square spans 2 to 22, the second 26
  // to 46, and the name starts at 52.
  const platform::PixRect a{rect.left + 2, rect.top + 2, rect.left + 2 + side, rect.top + 2 + side};
  const platform::PixRect b{a.right + 4, a.top, a.right + 4 + side, a.bottom};
  platform::Brush brush = stipple.has_bitmap ? stipple.MakeBrush() : fallback ? fallback->MakeBrush() : Hollow();
  // A null brush would let the highlight show through the square, so a stipple without any pattern
  // gets plain white.
  if (brush.style == platform::BrushStyle::kNull) brush = Solid(0xFFFFFF);
  dc.SetTextColor(0);
  dc.SetBackgroundColor(0xFFFFFF);
  dc.SetBackgroundOpaque(true);
  dc.SetPen(ThinPen(0));
  dc.SetBrush(brush);
  dc.Rectangle(a);
  dc.FillRect(b, Solid(0xFFFFFF));
  if (stipple.hatch && stipple.hatch->Draws()) {
    dc.SaveState();
    dc.SetPen(ThinPen(0));
    const HatchOrigin old = stipple.hatch->SetOrigin({b.left, b.top});
    stipple.hatch->Rectangle(dc, b.left, b.top, b.right, b.bottom);
    stipple.hatch->SetOrigin(old);
    dc.RestoreState();
  }
  dc.SetPen(ThinPen(0));
  dc.SetBrush(Hollow());
  dc.Rectangle(b);
  dc.SetFont(RowFont());
  dc.SetTextColor(highlighted ? 0xFFFFFF : 0);
  dc.SetBackgroundColor(back);
  dc.DrawText({b.right + 6, rect.top, rect.right, rect.bottom}, stipple.name,
              platform::kTextLeft | platform::kTextVCenter | platform::kTextSingleLine);
  dc.RestoreState();
}

void DrawLineStyleRow(platform::Painter& dc, const platform::PixRect& rect, int style, int width, bool highlighted) {
  if (rect.IsEmpty()) return;
  dc.SaveState();
  dc.FillRect(rect, Solid(highlighted ? 0xD77800 : 0xFFFFFF));
  platform::Pen pen;
  // The range is checked before the cast, so a style outside 0 to 5 draws solid instead of
  // becoming an undefined pen style.
  pen.style = style >= 0 && style <= 5 ? platform::PenStyle(style) : platform::PenStyle::kSolid;
  // Zero and negative widths draw as one pixel, so the sample stays visible.
  pen.width = width < 1 ? 1 : width;
  pen.color = highlighted ? 0xFFFFFF : 0;
  pen.geometric = true;
  dc.SetPen(pen);
  const int y = (rect.top + rect.bottom) / 2;
  dc.MoveTo(rect.left + 4, y);
  dc.LineTo(rect.right - 4, y);
  dc.RestoreState();
}
