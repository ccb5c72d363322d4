/*
 * Holds the label being placed as a text object and, for types 1 and 2, also as a list of letter
 * objects. Values arrive from the profile or the dialog, Build turns them into these objects,
 * MoveTo shifts both by the same amount, and CommandLine reads the text object back to form the
 * line that Place runs. Without a reference point the pointer steers the preview; with one,
 * pointer moves are ignored and the label belongs at that point. While drag_ is set the preview is
 * on screen and must be erased before it is moved or rebuilt, because the restored area is
 * computed from the objects themselves.
 */
#include "editor/tools/label_tool.h"

#include <algorithm>

#include "editor/commands/command_host.h"
#include "editor/database/db_services.h"
#include "editor/document/doc_services.h"
#include "editor/document/label_letters.h"
#include "editor/frame/view/cell_view.h"
#include "platform/base/install.h"
#include "platform/base/profile.h"
#include "platform/base/text.h"

namespace {

constexpr int kLabelCursor = 223;
// Inverted on both axes: left above right marks an area to which nothing was added, which
// DrawPreview tests before mapping it.
const Rect kEmptyArea{INT32_MAX, INT32_MAX, INT32_MIN, INT32_MIN};

CCommandLayerPane* LayerPane() {
  CCommandHost* host = CommandHost();
  return host ? host->GetLayerPane() : nullptr;
}

bool IsTrimmed(char c) { return c == ' ' || c == '\t' || c == '\n' || c == '\r'; }

// The text as the label takes it: blanks and line breaks off both ends, carriage returns removed (a
// CR LF line break becomes one line feed).
std::string LabelText(const std::string& text) {
  // The kept part is the half-open range from a to b. Text made only of blanks ends with a equal
  // to b and gives an empty string. Blank, A, CR, LF, B, blank gives A, LF, B.
  size_t a = 0, b = text.size();
  while (a < b && IsTrimmed(text[a])) ++a;
  while (b > a && IsTrimmed(text[b - 1])) --b;
  std::string out;
  out.reserve(b - a);
  for (size_t i = a; i < b; ++i)
    if (text[i] != '\r') out += text[i];
  return out;
}

// The justification code of the text's first two letters, -1 when they are not one.
int JustificationOf(const std::string& text) {
  // The column gives 0 to 2 and the row adds 0, 4 or 8, so each pair has its own code: "CM" is 1 +
  // 4 = 5 and "RT" is 2 + 8 = 10. Case does not matter, and anything after the second letter is
  // ignored.
  if (text.size() < 2) return -1;
  const char h = platform::AsciiUpper(text[0]), v = platform::AsciiUpper(text[1]);
  const int hc = h == 'L' ? 0 : h == 'C' ? 1 : h == 'R' ? 2 : -1;
  const int vc = v == 'B' ? 0 : v == 'M' ? 4 : v == 'T' ? 8 : -1;
  return hc < 0 || vc < 0 ? -1 : hc + vc;
}

// Missing, unreadable, zero and negative values all give the fallback. So does a NaN, since its
// comparison with zero is false.
double PositiveOr(const std::string& text, double fallback) {
  const std::optional<double> v = platform::ParseDouble(text);
  return v && *v > 0 ? *v : fallback;
}

// Only x carries the "no point" mark; a null view counts as having no reference point.
bool HasReference(const CCellView* view) { return view && view->GetReferencePoint().x != kNoReferencePoint; }

}  // namespace

// Each entry falls back by itself, so one bad value does not discard the others. Rotation accepts
// any number that parses, while a type outside 0 to 2 becomes 0.
CLabelValues LabelProfileValues() {
  CLabelValues v;
  platform::CProfile profile(platform::ProfileRoot::kCurrentUser, platform::kEditorProfileKey);
  const int64_t type = profile.GetInt("LabelDialog", "LabelType", 0);
  v.type = type >= 0 && type <= 2 ? int(type) : 0;
  if (std::optional<double> r = platform::ParseDouble(profile.GetString("LabelDialog", "Rotation", ""))) v.rotation = *r;
  const std::string just = profile.GetString("LabelDialog", "Justification", "");
  if (!just.empty()) v.justification = just;
  v.scale = PositiveOr(profile.GetString("LabelDialog", "Scale", ""), 1);
  v.weight = PositiveOr(profile.GetString("LabelDialog", "Weight", ""), 1);
  // Without a pane the layer name stays empty and Build makes no preview.
  if (CCommandLayerPane* pane = LayerPane()) v.layer = pane->GetCurrentLayerName();
  return v;
}

// The factory is empty until one is assigned through this reference; the tool's constructor tests
// for that.
LabelPanelFactory& CurrentLabelPanelFactory() {
  static LabelPanelFactory factory;
  return factory;
}

CLabelTool::CLabelTool(CCellView* view) : CDrawingTool(view) {
  mode_ = kModeLabel;
  SetCursor(kLabelCursor);
  // Values and preview are set up before the panel is made, because the factory receives this tool
  // and may read them.
  values_ = LabelProfileValues();
  Build();
  if (const LabelPanelFactory& make = CurrentLabelPanelFactory()) panel_ = make(*this);
  // Without a dialog there is nothing to confirm: the right button ends the tool at once.
  dialog_open_ = panel_ != nullptr;
}

// Members go in reverse order of declaration, so panel_ is destroyed first, while the values and
// the preview it may refer to still exist.
CLabelTool::~CLabelTool() = default;

int CLabelTool::SetParameters(const CLabelValues& values) {
  const double scale = values_.scale, weight = values_.weight;
  values_ = values;
  // Written as a negated comparison so that a NaN is rejected along with zero and negative
  // numbers.
  if (!(values_.scale > 0)) values_.scale = scale;
  if (!(values_.weight > 0)) values_.weight = weight;
  // The old preview has to be erased before Build replaces the objects that tell where it was
  // drawn.
  const bool shown = drag_ != 0;
  if (shown) EraseFeedback();
  Build();
  if (shown) DrawPreview();
  return 1;
}

void CLabelTool::Build() {
  CCommandLayerPane* pane = LayerPane();
  const int index = pane ? pane->SearchLayer(values_.layer) : -1;
  const int justification = JustificationOf(values_.justification);
  // Returns before any member changes, so the last good preview, letters and layer index remain in
  // use.
  if (index < 0 || justification < 0) return;
  layer_ = index;
  // A reference point wins; otherwise the new label takes over the old one's origin, so changing a
  // value does not make it jump. The first label without a reference point starts at 0,0.
  Point origin{0, 0};
  if (HasReference(view_))
    origin = view_->GetReferencePoint();
  else if (preview_)
    origin = preview_->GetOrigin();
  auto label = std::make_unique<CText>();
  label->SetKind(kKindText);
  label->SetLayer(uint8_t(index));
  label->SetOrigin(origin);
  label->SetJustification(justification);
  label->SetText(LabelText(values_.text).c_str());
  CTransform placement;
  placement.Set(values_.rotation, values_.scale, 1, origin.x, origin.y);
  label->SetPlacement(&placement);
  label->RecalcBox();
  const CDbSettings* settings = view_ ? view_->Settings() : nullptr;
  show_origin_ = settings && settings->IsKindVisible(kKindFlagTO);
  // Cleared for plain labels too, or letters of a former type would still be drawn into the area
  // and moved along.
  letters_.clear();
  if (values_.type == 1 || values_.type == 2) {
    // The letters get the same placement and justification as the text object, so both agree at
    // this origin. A weight of 0.5 micrometres is passed as 500.
    CDocFrame* frame = DocFrame();
    letters_ = BuildLabelLetters(values_.type, index, 0, 0, frame ? frame->StrokeFont() : nullptr, GestureLayerDef(),
                                 placement, justification, label->GetText() ? label->GetText() : "",
                                 RoundToInt32(values_.weight * 1000));
  }
  preview_ = std::move(label);
}

// Needs a preview. From origin 1000,2000 to 1500,1800 the shift is 500,-200. The text object, its
// placement and the letters must all take it, since the command reads the first two and the screen
// shows the letters.
void CLabelTool::MoveTo(const Point& p) {
  const Point o = preview_->GetOrigin();
  const int32_t dx = SaturateToInt32(int64_t(p.x) - o.x), dy = SaturateToInt32(int64_t(p.y) - o.y);
  if (!dx && !dy) return;
  preview_->Move(dx, dy);
  if (CTransform* t = preview_->GetPlacement()) {
    t->SetOffset(p.x, p.y);
    t->UpdateMatrix();
  }
  for (std::unique_ptr<CObj>& o : letters_) o->Move(dx, dy);
}

Rect CLabelTool::PreviewArea() const {
  if (!preview_) return kEmptyArea;
  // Plain text is measured by its text box; for the other types that box is left out and only the
  // letters count.
  Rect area = values_.type == 0 ? preview_->GetTextBox() : kEmptyArea;
  if (values_.type == 0 && show_origin_ && view_) {
    // The origin mark has a fixed size of 3 pixels each way, so its corners are mapped back from
    // pixels to cell coordinates at the current zoom.
    const platform::PixPoint o = ToClient(preview_->GetOrigin());
    const CTransform& back = view_->InverseEditTransform();
    for (const auto& [px, py] : {std::pair{o.x - 3, o.y + 3}, {o.x + 3, o.y - 3}}) {
      const Point e = back.Map(view_->ScreenToWorld(px, py));
      area = UnionBox(area, Rect{e.x, e.y, e.x, e.y});
    }
  }
  for (const std::unique_ptr<CObj>& o : letters_) area = UnionBox(area, o->GetBox());
  return area;
}

bool CLabelTool::DrawPreview() {
  platform::Painter* painter = view_ ? view_->ClientPainter() : nullptr;
  const LayDrawInfo* layer = GestureLayer();
  // False tells the caller that nothing was painted; RefreshLayer and DrawFeedback set drag_ only
  // after a true result.
  if (!painter || !preview_ || !layer) return false;
  painter->SaveState();
  painter->SetRasterOp(platform::RasterOp::kCopy);
  painter->SetPen(layer->line_pen);
  if (values_.type == 0) {
    if (show_origin_) {
      const platform::PixPoint o = ToClient(preview_->GetOrigin());
      // The first line runs round the square and on along one diagonal; the second adds the other
      // diagonal, giving a crossed box.
      painter->Polyline({{o.x - 3, o.y - 3}, {o.x - 3, o.y + 3}, {o.x + 3, o.y + 3}, {o.x + 3, o.y - 3}, {o.x - 3, o.y - 3},
                         {o.x + 3, o.y + 3}});
      painter->Polyline({{o.x - 3, o.y + 3}, {o.x + 3, o.y - 3}});
    }
    const CTransform placed = CTransform::Compose(view_->EditTransform(), preview_->PlacementAtOrigin());
    DrawStrokeText(painter, view_, 0, 0, &placed, preview_->GetJustification(),
                   preview_->GetText() ? preview_->GetText() : "");
  } else {
    for (const std::unique_ptr<CObj>& o : letters_) o->Draw(painter, view_, 0, 0, view_->ViewLevel(), &view_->EditTransform());
  }
  painter->RestoreState();
  const Rect area = PreviewArea();
  // Types 1 and 2 can have no letters at all. The area is then still inverted and has no rectangle
  // to show.
  if (area.left <= area.right) {
    const Rect r = NormalizedRect(view_->EditTransform().MapRect(area));
    const platform::PixPoint a = view_->WorldToClient({r.left, r.top}), b = view_->WorldToClient({r.right, r.bottom});
    view_->ShowClientRect(platform::PixRect{std::min(a.x, b.x) - 5, std::min(a.y, b.y) - 5, std::max(a.x, b.x) + 6,
                                            std::max(a.y, b.y) + 6}
                              .Intersected({0, 0, view_->ClientWidthPx(), view_->ClientHeightPx()}));
  }
  return true;
}

void CLabelTool::OnMouseMove(int flags, int x, int y) {
  // With a reference point the move is dropped completely, the base class's read-out included.
  if (!preview_ || !view_ || HasReference(view_)) return;
  if (!GestureLayer()) {
    // Without a display record for the layer there is nothing to draw, so only the cross-hair
    // follows the pointer.
    FollowCrossHair(SnappedPosition(x, y));
    return CMouseTool::OnMouseMove(flags, x, y);
  }
  const Point p = CursorPoint(x, y, true);
  if (drag_ && p == current_) return;
  EraseFeedback();
  MoveTo(p);
  DrawPreview();
  drag_ = 1;
  DrawCrossHair(p);
  current_ = p;
  CMouseTool::OnMouseMove(flags, x, y);
}

CCommand CLabelTool::CommandLine() const {
  CCommand c;
  CCommandLayerPane* pane = LayerPane();
  // An empty command name is the signal for "nothing to place"; Place tests it before running
  // anything.
  if (!preview_ || !pane || !GestureLayer() || !preview_->GetText()) return c;
  // The name is looked up from the index found by Build, so the line names the layer as the pane
  // knows it now.
  const std::string layer = pane->LayerName(layer_);
  if (layer.empty()) return c;
  const CTransform* t = preview_->GetPlacement();
  c.SetName("Label");
  c.AddArg(preview_->GetText());
  c.AddArg(layer);
  c.AddArg(PointText(preview_->GetOrigin()));
  c.AddArg(platform::StrFormat("%.6f", t ? t->GetAngle() : 0.0));
  c.AddArg(values_.justification.substr(0, 2));
  c.AddArg(platform::StrFormat("%.6f", t ? t->GetMagnification() : 1.0));
  // A plain label's line has six arguments; letters add the form and the weight, making eight.
  if (values_.type == 1 || values_.type == 2) {
    c.AddArg(values_.type == 1 ? "PATH" : "POLYGON");
    c.AddArg(platform::StrFormat("%.6f", values_.weight));
  }
  return c;
}

void CLabelTool::Place() {
  CCommand line = CommandLine();
  if (line.GetName().empty()) return;
  IssueCommand(line, EchoLine(line));
  // Cancel acts on the view's current tool, so it runs only if the command left this one in place.
  if (IsCurrent()) RunCancel();
}

void CLabelTool::OnLButtonDown(int flags, int x, int y) {
  if (!view_ || !preview_ || !GestureLayer()) return CMouseTool::OnLButtonDown(flags, x, y);
  // Erase at the old position and clear drag_ before moving; otherwise a later erase would restore
  // the new area instead.
  EraseFeedback();
  drag_ = 0;
  // The label goes where the click is (or to the reference point), moved there or not before.
  MoveTo(HasReference(view_) ? view_->GetReferencePoint() : CursorPoint(x, y, true));
  CMouseTool::OnLButtonDown(flags, x, y);
  Place();
}

void CLabelTool::ConfirmParameters(bool open) {
  dialog_open_ = open;
  // Closing the dialog without a reference point places nothing: the label goes on following the
  // pointer until a click.
  if (open || !HasReference(view_) || !preview_) return;
  EraseFeedback();
  drag_ = 0;
  MoveTo(view_->GetReferencePoint());
  Place();
}

void CLabelTool::OnRButtonUp(int flags, int x, int y) {
  CMouseTool::OnRButtonUp(flags, x, y);
  // While the dialog is open a right click only releases the capture, so the tool survives it.
  if (!dialog_open_) RunCancel();
}

int CLabelTool::RefreshLayer() {
  CCommandLayerPane* pane = LayerPane();
  if (!pane || !preview_) return 0;
  const std::string name = pane->GetCurrentLayerName();
  if (name.empty()) return 0;
  // With a reference point the preview counts as shown even if no pointer move has drawn it yet.
  const bool shown = drag_ != 0 || HasReference(view_);
  if (shown) EraseFeedback();
  values_.layer = name;
  Build();
  if (shown && DrawPreview()) drag_ = 1;
  return 1;
}

void CLabelTool::EraseFeedback() {
  if (drag_)
    InvalidatePoint(PreviewArea());
  else
    EraseCrossHair();
}

void CLabelTool::DrawFeedback() {
  // The reference point may have been set or changed since the last drawing, so the label is moved
  // there first.
  if (preview_ && HasReference(view_)) MoveTo(view_->GetReferencePoint());
  if (preview_ && (drag_ || HasReference(view_)) && DrawPreview()) drag_ = 1;
  DrawCrossHair(cross_hair_);
}

void CLabelTool::RestoreViewImage() {
  // Only pixels are restored; drag_ and the remembered cross-hair position keep their values.
  if (view_) view_->BlitBackBuffer({0, 0, view_->ClientWidthPx(), view_->ClientHeightPx()});
}

void CLabelTool::Retire() {
  // Erased first, while drag_ and the cross-hair position still tell what is on screen.
  EraseFeedback();
  drag_ = 0;
  CDrawingTool::Retire();
}
