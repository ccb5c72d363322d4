/*
 * Builds the small modal dialogs of the technology editor and keeps what the user enters in their
 * members, along with the owner-drawn combo and the colour arithmetic they share. Build creates
 * the controls, then OnInitDialog or DoDataExchange fills them from the start values. In the
 * colour dialogs a scroll step, a colour panel or a reset first changes the stored colour, and one
 * show method then copies it to bars, numbers and swatch, so the controls are never the source of
 * a colour. Owner-drawn rows and swatches read the dialog's members when they paint, so a change
 * to those members must be followed by a repaint.
 */
#include "editor/technology/ui/tech_layer_dialogs.h"

#include <QHeaderView>
#include <QLabel>
#include <QLineEdit>
#include <QPaintEvent>
#include <QPainter>
#include <QStyleOptionComboBox>
#include <QStylePainter>
#include <algorithm>

#include "editor/technology/ui/tech_layer_rows.h"
#include "platform/base/clock.h"
#include "platform/base/prompts.h"
#include "platform/base/text.h"
#include "platform/ui/raster_painter.h"

using platform::ui::CDialog;
using platform::ui::CScrollBarControl;
using platform::ui::CSpinControl;

namespace {

// Row heights handed to COwnerDrawCombo; its sizeHint adds the combo's own frame to them.
constexpr int kRowHeightStyle = 16;
constexpr int kRowHeightStipple = 25;

// Controls shared by the colour dialogs.
enum : int {
  // Ids need to be unique only inside one dialog, and some numbers are used again elsewhere: 1048
  // is the line Link box here but the swatch of Set System Colors, and 1026 is also the style list
  // of Selected Layer.
  kSwatchLine = 1018,
  kSwatchFill = 1019,
  kLineRed = 1022,
  kLineGreen = 1023,
  kLineBlue = 1024,
  kPanelLine = 1025,
  kFillRed = 1026,
  kLineRedText = 1027,
  kLineGreenText = 1028,
  kLineBlueText = 1029,
  kStippleList = 1031,
  kFillRedText = 1033,
  kFillGreenText = 1034,
  kSpin = 1035,
  kFillGreen = 1036,
  kLineStyleList = 1037,
  kFillBlueText = 1038,
  kFillBlue = 1039,
  kPanelFill = 1040,
  kSynchronize = 1047,
  kLineLink = 1048,
  kFillLink = 1049,
};

// Keeps a component in one byte. ColorOf casts to uint8_t, so an unclamped 260 would wrap to 4 and
// turn a bright component nearly black.
int ClampComponent(int v) { return std::clamp(v, 0, 255); }

// Creates one 0..255 bar. on_step receives a scroll step and not a position: the owning dialog
// adds the step to its stored component and then sets the bar's position itself through
// ShowComponents.
CScrollBarControl* AddColorBar(CDialog& dlg, int id, const platform::ui::DlgRect& r, int value,
                               std::function<void(int)> on_step) {
  auto* bar = new CScrollBarControl(Qt::Horizontal);
  // The range comes before the value, because a Qt slider cuts a new value to its current range
  // and the default range ends at 99.
  bar->setRange(0, 255);
  bar->setPageStep(10);
  bar->setValue(value);
  bar->SetOnScroll(std::move(on_step));
  dlg.AddWidget(id, bar, r);
  return bar;
}

// Writes three components to their bars and number labels. The arrays run red, green, blue, and a
// bar that is not in the dialog is skipped.
void ShowComponents(CDialog& dlg, const int bars[3], const int texts[3], const std::array<int, 3>& rgb) {
  for (int i = 0; i < 3; ++i) {
    if (auto* bar = dlg.ItemAs<CScrollBarControl>(bars[i])) {
      // setValue emits valueChanged; with signals blocked, a position set by the dialog is not
      // reported as if the user had scrolled.
      const QSignalBlocker block(bar);
      bar->setValue(rgb[size_t(i)]);
    }
    dlg.SetItemText(texts[i], platform::StrFormat("%d", rgb[size_t(i)]));
  }
}

void Repaint(CDialog& dlg, int id) {
  if (QWidget* w = dlg.Item(id)) w->update();
}

// An empty result means no colour was chosen, and the callers then leave colours and changed marks
// as they are.
std::optional<platform::Color> ColorPanel(platform::Color initial) { return platform::Prompts().ChooseColor(initial); }

// Adds rows 0 to 5, so that a row's index is the line style value itself. The dialogs store the
// index directly in values.line_style.
void FillStyleCombo(QComboBox* combo) {
  for (int s = 0; s < 6; ++s) combo->addItem(QString::number(s));
}

// A control that is missing or is not a button counts as unticked.
bool Checked(CDialog& dlg, int id) {
  auto* box = dlg.ItemAs<QAbstractButton>(id);
  return box && box->isChecked();
}

// Turns a control id into a component index: 0 red, 1 green, 2 blue, or -1 for an id outside the
// group. Callers use the -1 to tell the line bars from the fill bars and to ignore unknown ids.
int IndexOf(const int ids[3], int id) {
  for (int i = 0; i < 3; ++i)
    if (ids[i] == id) return i;
  return -1;
}

}  // namespace

// --- owner-drawn combo

COwnerDrawCombo::COwnerDrawCombo(QWidget* parent, int row_height, platform::ui::OwnerDraw draw)
    : QComboBox(parent), row_height_(row_height), draw_(std::move(draw)) {
  // The delegate draws the rows of the open list with the same callback that paintEvent uses for
  // the closed face.
  setItemDelegate(new platform::ui::COwnerDrawDelegate(this, row_height_, draw_));
}

// The natural height less the font height is what the frame needs, and the row height is added to
// that. With a natural height of 22, a font height of 14 and a row height of 25, the result is 25
// + 22 - 14 = 33. The max keeps low rows from shrinking the combo below its natural height.
QSize COwnerDrawCombo::sizeHint() const {
  QSize s = QComboBox::sizeHint();
  s.setHeight(std::max(s.height(), row_height_ + s.height() - fontMetrics().height()));
  return s;
}

// Needed when something the rows depend on changes outside the combo, such as the line width. Qt
// sees no change of item or index then, so both the closed face and the open list have to be told
// to repaint.
void COwnerDrawCombo::Redraw() {
  update();
  if (view()) view()->viewport()->update();
}

// Lets the style draw the frame and arrow, then draws the current row into an off-screen image and
// copies it into the edit field area. The callback can therefore draw from 0,0 wherever the face
// lies.
void COwnerDrawCombo::paintEvent(QPaintEvent*) {
  QStylePainter painter(this);
  QStyleOptionComboBox option;
  initStyleOption(&option);
  option.currentText.clear();
  painter.drawComplexControl(QStyle::CC_ComboBox, option);
  const QRect face = style()->subControlRect(QStyle::CC_ComboBox, &option, QStyle::SC_ComboBoxEditField, this);
  // The index is -1 when nothing is selected, for instance when the start stipple is not in the
  // list; the face then stays without a row.
  if (currentIndex() < 0 || face.isEmpty() || !draw_) return;
  platform::ui::CRasterPainter rows(face.width(), face.height(), 0xFFFFFF);
  platform::ui::OwnerDrawRow row;
  row.row = currentIndex();
  row.row_box = {0, 0, face.width(), face.height()};
  draw_(rows, row);
  rows.End();
  painter.drawImage(face.topLeft(), rows.Image());
}

// --- colour rule

bool StepColorComponents(std::array<int, 3>& rgb, int component, int step, bool link) {
  // An unknown component or a zero step changes nothing. With {250, 100, 0}, component 0, step 10
  // and link on, the result is {255, 110, 10}. A step of -10 then gives {245, 100, 0}, so a
  // component that met a limit does not come back to its old value.
  if (component < 0 || component > 2 || step == 0) return false;
  const std::array<int, 3> before = rgb;
  for (int i = 0; i < 3; ++i)
    if (i == component || link) rgb[size_t(i)] = ClampComponent(rgb[size_t(i)] + step);
  // False when each moved component already stood at its limit, for example red at 255 with a
  // positive step and no link.
  return rgb != before;
}

// The components must already lie in 0..255, since the casts keep only the low byte.
platform::Color ColorOf(const std::array<int, 3>& rgb) { return platform::Rgb(uint8_t(rgb[0]), uint8_t(rgb[1]), uint8_t(rgb[2])); }

// Red is the low byte: 0xFF0000 gives {0, 0, 255}, which is blue.
std::array<int, 3> ComponentsOf(platform::Color c) { return {int(c & 0xFF), int((c >> 8) & 0xFF), int((c >> 16) & 0xFF)}; }

// --- Generate Layer

CGenerateLayerDlg::CGenerateLayerDlg(QWidget* parent, int present_layers)
    : CDialog(parent, "Generate Layer"), available(kMaxLayers - present_layers) {}

// The available count is shown in a disabled field, so only the layer count can be typed or
// stepped.
bool CGenerateLayerDlg::Build() {
  SetDialogSize(150, 70);
  AddStatic(-1, "Available Layer :", {7, 9, 60, 8});
  AddEdit(1056, {70, 7, 40, 12})->setEnabled(false);
  AddStatic(-1, "Layer Count:", {7, 27, 60, 8});
  AddEdit(1057, {70, 25, 40, 12});
  auto* spin = new CSpinControl;
  // The upper end is at least 1, so the range stays valid when no layer is left.
  spin->SetRangeAndStep(1, std::max(1, available), 1);
  spin->SetOnStep([this](int, int delta) {
    // Reads the field first, so the step starts from what the user typed: a typed 5 and a delta of
    // 1 give 6. The second UpdateData writes the result back. The clamp uses kMaxLayers; the
    // comparison with available waits until OnOK.
    UpdateData(true);
    count = std::clamp(count + delta, 1, kMaxLayers);
    UpdateData(false);
    return count;
  });
  AddWidget(1035, spin, {112, 25, 12, 12});
  AddButton(platform::IDOK, "Make", {20, 48, 50, 14}, true);
  AddButton(platform::IDCANCEL, "Cancel", {80, 48, 50, 14});
  return true;
}

void CGenerateLayerDlg::DoDataExchange(bool save) {
  ExchangeInt(1056, available, save, 0, kMaxLayers);
  ExchangeInt(1057, count, save, 0, kMaxLayers);
}

// If the exchange fails the dialog stays open. With 6 layers available, a count of 6 closes it,
// while 7 shows the message and puts the focus back in the count field for another try.
void CGenerateLayerDlg::OnOK() {
  if (!UpdateData(true)) return;
  if (available >= count) {
    EndDialog(platform::IDOK);
    return;
  }
  platform::ShowMessageBox("New layer count exceeds available layer count", "", platform::MessageIcon::kStop);
  if (QWidget* w = Item(1057)) w->setFocus();
}

// --- Normal Layer

namespace {
// Position in these arrays is the component index, red, green, blue. Bars and texts must keep the
// same order, as IndexOf and ShowComponents pair them by position.
const int kLineBars[3] = {kLineRed, kLineGreen, kLineBlue};
const int kLineTexts[3] = {kLineRedText, kLineGreenText, kLineBlueText};
const int kFillBars[3] = {kFillRed, kFillGreen, kFillBlue};
const int kFillTexts[3] = {kFillRedText, kFillGreenText, kFillBlueText};
}  // namespace

CNormalLayerDlg::CNormalLayerDlg(QWidget* parent, CTechFile* tech, const Values& start, int selected,
                                 const std::string& title, int thickness_id)
    : CDialog(parent, title), values(start), tech_(tech), selected_(selected), title_(title), thickness_id_(thickness_id) {
  // The spin and OnWidthStep keep the width in 1..3, so a start value from outside is brought into
  // that range here.
  values.line_width = std::clamp(values.line_width, 1, 3);
  // line_ and fill_ are the working colours from here on. The colours in values are derived from
  // them again each time ShowColors runs.
  line_ = ComponentsOf(values.line_color);
  fill_ = ComponentsOf(values.fill_color);
}

// Lays out two columns, line on the left and fill on the right. The combos stay empty here and get
// their rows in OnInitDialog.
bool CNormalLayerDlg::Build() {
  SetDialogSize(300, 196);
  AddGroupBox(-1, "Line Color", {7, 4, 140, 82});
  AddGroupBox(-1, "Fill Color", {153, 4, 140, 82});
  const char* names[3] = {"R", "G", "B"};
  for (int i = 0; i < 3; ++i) {
    AddStatic(-1, names[i], {12, 16 + 14 * i, 8, 8});
    AddColorBar(*this, kLineBars[i], {22, 15 + 14 * i, 90, 10}, line_[size_t(i)],
                [this, i](int step) { OnColorScroll(kLineBars[i], step); });
    AddStatic(kLineTexts[i], "", {116, 16 + 14 * i, 24, 8});
    AddStatic(-1, names[i], {158, 16 + 14 * i, 8, 8});
    AddColorBar(*this, kFillBars[i], {168, 15 + 14 * i, 90, 10}, fill_[size_t(i)],
                [this, i](int step) { OnColorScroll(kFillBars[i], step); });
    AddStatic(kFillTexts[i], "", {262, 16 + 14 * i, 24, 8});
  }
  auto* line_swatch = new platform::ui::CDrawnControl;
  // The colour is read from line_ at paint time, so an update of the control is enough to show a
  // new one.
  line_swatch->SetOnPaint([this, line_swatch](platform::Painter& dc) {
    platform::Brush b;
    b.style = platform::BrushStyle::kSolid;
    b.color = ColorOf(line_);
    dc.FillRect({0, 0, line_swatch->width(), line_swatch->height()}, b);
  });
  AddWidget(kSwatchLine, line_swatch, {12, 58, 40, 22});
  auto* fill_swatch = new platform::ui::CDrawnControl;
  fill_swatch->SetOnPaint([this, fill_swatch](platform::Painter& dc) {
    platform::Brush b;
    b.style = platform::BrushStyle::kSolid;
    b.color = ColorOf(fill_);
    dc.FillRect({0, 0, fill_swatch->width(), fill_swatch->height()}, b);
  });
  AddWidget(kSwatchFill, fill_swatch, {158, 58, 40, 22});
  AddCheckBox(kLineLink, "Link", {56, 60, 30, 10});
  AddButton(kPanelLine, "Color &Panel", {90, 58, 52, 14});
  AddCheckBox(kFillLink, "Link", {202, 60, 30, 10});
  AddButton(kPanelFill, "Color &Panel", {236, 58, 52, 14});
  AddCheckBox(kSynchronize, "Synchronize Line-Fill Color", {7, 90, 140, 10});

  AddStatic(-1, "&Stipples", {7, 106, 60, 8});
  // The row number is the stipple's index in the technology file. Without a file or a stipple at
  // that index nothing is drawn. The row is at least half as wide as the combo, even if the row
  // box is narrower.
  stipples_ = new COwnerDrawCombo(nullptr, kRowHeightStipple, [this](platform::Painter& dc, const platform::ui::OwnerDrawRow& row) {
    if (!tech_) return;
    const CStipple* s = tech_->Stipple(row.row);
    if (!s) return;
    const int width = std::max(1, stipples_->width() / 2);
    DrawStippleRow(dc, {0, 0, std::max(width, row.row_box.Width()), row.row_box.Height()}, *s, tech_->Stipple(0),
                   row.selected);
  });
  AddWidget(kStippleList, stipples_, {7, 116, 140, 18});
  AddStatic(-1, "Line &Style", {153, 106, 60, 8});
  styles_ = new COwnerDrawCombo(nullptr, kRowHeightStyle, [this](platform::Painter& dc, const platform::ui::OwnerDrawRow& row) {
    // Each style is drawn at the chosen width, which is why OnWidthStep has to redraw this combo.
    DrawLineStyleRow(dc, {0, 0, row.row_box.Width(), row.row_box.Height()}, row.row, values.line_width, row.selected);
  });
  AddWidget(kLineStyleList, styles_, {153, 116, 140, 14});
  AddStatic(-1, "Line &Thickness", {153, 138, 82, 8});
  // Read-only, so the width changes through the spin alone and this dialog needs no data exchange
  // for it.
  AddEdit(thickness_id_, {153, 148, 30, 12})->setReadOnly(true);
  auto* spin = new CSpinControl;
  spin->SetRangeAndStep(1, 3, 1);
  // The returned value is the width after clamping, so the spin gets the number the dialog really
  // holds.
  spin->SetOnStep([this](int, int delta) {
    OnWidthStep(delta);
    return values.line_width;
  });
  AddWidget(kSpin, spin, {185, 148, 12, 12});
  AddButton(platform::IDOK, "OK", {180, 176, 50, 14}, true);
  AddButton(platform::IDCANCEL, "Cancel", {240, 176, 50, 14});
  return true;
}

bool CNormalLayerDlg::OnInitDialog() {
  // The marks start clear, so that afterwards they stand only for what was changed while the
  // dialog was open.
  line_color_changed = fill_color_changed = stipple_changed = style_changed = width_changed = false;
  // Adding the first item to an empty combo selects it and emits a signal. The blockers keep
  // filling and preselecting silent until this method returns.
  const QSignalBlocker block_stipples(stipples_), block_styles(styles_);
  FillStyleCombo(styles_);
  styles_->setCurrentIndex(std::clamp(values.line_style, 0, 5));
  if (tech_) {
    for (int i = 0; i < tech_->GetStippleCount(); ++i) {
      const CStipple* s = tech_->Stipple(i);
      // A missing stipple still gets a row with an empty name; skipping it would shift the later
      // rows away from their stipple indices.
      stipples_->addItem(QString::fromStdString(s ? s->name : std::string()));
    }
  }
  // A stipple beyond the list selects nothing: with 8 rows, 12 gives -1 and an empty face, while
  // values.stipple keeps its 12 until the user picks a row.
  stipples_->setCurrentIndex(values.stipple < stipples_->count() ? values.stipple : -1);
  // The activated signal is sent for a user's choice and not for setCurrentIndex, so ChooseStipple
  // can set the index without being called again.
  QObject::connect(stipples_, &QComboBox::activated, this, [this](int i) { ChooseStipple(i); });
  QObject::connect(styles_, &QComboBox::activated, this, [this](int i) { ChooseLineStyle(i); });
  QObject::connect(ItemAs<QAbstractButton>(kSynchronize), &QAbstractButton::toggled, this,
                   [this](bool on) { OnSynchronize(on); });
  SetCaption(title_);
  ShowColors();
  return true;
}

// The one way from line_ and fill_ to the controls and to values. Code that changes either array
// must call this, or values would keep the old colour.
void CNormalLayerDlg::ShowColors() {
  ShowComponents(*this, kLineBars, kLineTexts, line_);
  ShowComponents(*this, kFillBars, kFillTexts, fill_);
  values.line_color = ColorOf(line_);
  values.fill_color = ColorOf(fill_);
  SetItemText(thickness_id_, platform::StrFormat("%d", values.line_width));
  Repaint(*this, kSwatchLine);
  Repaint(*this, kSwatchFill);
}

// Moves one component of the line or fill colour, or all three with that side's Link ticked. The
// changed mark is set even when the component already stood at its limit.
void CNormalLayerDlg::OnColorScroll(int scrollbar_id, int step) {
  const bool is_line = IndexOf(kLineBars, scrollbar_id) >= 0;
  const int component = is_line ? IndexOf(kLineBars, scrollbar_id) : IndexOf(kFillBars, scrollbar_id);
  if (component < 0) return;
  std::array<int, 3>& own = is_line ? line_ : fill_;
  std::array<int, 3>& other = is_line ? fill_ : line_;
  // Kept to find out which components the step moved. With Synchronize on, Link off and green
  // stepped from 20 to 30, only green is copied and the other colour keeps its red and blue. The
  // stepped component is copied even if the clamp held it at 255.
  const std::array<int, 3> before = own;
  StepColorComponents(own, component, step, Checked(*this, is_line ? kLineLink : kFillLink));
  (is_line ? line_color_changed : fill_color_changed) = true;
  if (Checked(*this, kSynchronize)) {
    // Every component the step set goes to the other colour too.
    for (size_t i = 0; i < 3; ++i)
      if (own[i] != before[i] || int(i) == component) other[i] = own[i];
    (is_line ? fill_color_changed : line_color_changed) = true;
  }
  ShowColors();
}

// The mark is set on a step at either end too, where the width itself stays at 1 or 3.
void CNormalLayerDlg::OnWidthStep(int delta) {
  values.line_width = std::clamp(values.line_width + delta, 1, 3);
  width_changed = true;
  SetItemText(thickness_id_, platform::StrFormat("%d", values.line_width));
  if (styles_) styles_->Redraw();
}

void CNormalLayerDlg::OnColorPanel(int button_id) {
  const bool is_line = button_id == kPanelLine;
  auto chosen = ColorPanel(is_line ? ColorOf(line_) : ColorOf(fill_));
  // Cancelling leaves before any mark is set, so the colour still counts as unchanged.
  if (!chosen) return;
  (is_line ? line_ : fill_) = ComponentsOf(*chosen);
  (is_line ? line_color_changed : fill_color_changed) = true;
  // Unlike a scroll step, a panel choice replaces the whole colour, so all three components go to
  // the other side.
  if (Checked(*this, kSynchronize)) {
    (is_line ? fill_ : line_) = ComponentsOf(*chosen);
    (is_line ? fill_color_changed : line_color_changed) = true;
  }
  ShowColors();
}

// Ticking the box copies the fill colour over the line colour, not the other way round. The line
// mark is set only if the two differed, and this test must come before the copy. Unticking leaves
// both colours as they are.
void CNormalLayerDlg::OnSynchronize(bool on) {
  if (!on) return;
  if (line_ != fill_) line_color_changed = true;
  line_ = fill_;
  ShowColors();
}

// Serves both the combo's signal and direct calls. The index test skips setCurrentIndex when the
// combo already shows the row, as it does after a user's choice. Picking the same row again still
// sets the mark.
void CNormalLayerDlg::ChooseStipple(int index) {
  values.stipple = index;
  stipple_changed = true;
  if (stipples_ && stipples_->currentIndex() != index) stipples_->setCurrentIndex(index);
}

void CNormalLayerDlg::ChooseLineStyle(int style) {
  values.line_style = style;
  style_changed = true;
  if (styles_ && styles_->currentIndex() != style) styles_->setCurrentIndex(style);
}

// Only the two panel buttons are handled here; other ids, OK and Cancel among them, go to the base
// class.
void CNormalLayerDlg::OnCommand(int id) {
  if (id == kPanelLine || id == kPanelFill) OnColorPanel(id);
  else CDialog::OnCommand(id);
}

// --- Selected Layer

CSelectedLayerDlg::CSelectedLayerDlg(QWidget* parent, const Values& start, int selected, const std::string& title,
                                     int thickness_id)
    : CDialog(parent, title), values(start), selected_(selected), title_(title), thickness_id_(thickness_id) {
  rgb_ = ComponentsOf(values.color);
}

// Uses the line half of the shared colour ids; there is no fill colour here and so no Synchronize
// box.
bool CSelectedLayerDlg::Build() {
  SetDialogSize(160, 150);
  AddGroupBox(-1, "Line Color", {7, 4, 146, 82});
  const char* names[3] = {"R", "G", "B"};
  for (int i = 0; i < 3; ++i) {
    AddStatic(-1, names[i], {12, 16 + 14 * i, 8, 8});
    AddColorBar(*this, kLineBars[i], {22, 15 + 14 * i, 96, 10}, rgb_[size_t(i)],
                [this, i](int step) { OnColorScroll(kLineBars[i], step); });
    AddStatic(kLineTexts[i], "", {122, 16 + 14 * i, 24, 8});
  }
  auto* swatch = new platform::ui::CDrawnControl;
  swatch->SetOnPaint([this, swatch](platform::Painter& dc) {
    platform::Brush b;
    b.style = platform::BrushStyle::kSolid;
    b.color = ColorOf(rgb_);
    const platform::PixRect r{0, 0, swatch->width(), swatch->height()};
    dc.FillRect(r, b);
    platform::Pen p;
    p.color = 0xFFFFFF;
    dc.SetPen(p);
    // With a null brush the rectangle is only an outline: a white frame one pixel inside the edge,
    // with the colour filled before still showing within it.
    dc.SetBrush(platform::Brush{platform::BrushStyle::kNull, 0, {}});
    dc.Rectangle({1, 1, r.right - 1, r.bottom - 1});
  });
  AddWidget(kSwatchLine, swatch, {12, 58, 40, 22});
  AddCheckBox(kLineLink, "Link", {56, 60, 30, 10});
  AddButton(kPanelLine, "Color &Panel", {92, 58, 54, 14});
  AddStatic(-1, "Line &Style", {7, 92, 60, 8});
  styles_ = new COwnerDrawCombo(nullptr, kRowHeightStyle, [this](platform::Painter& dc, const platform::ui::OwnerDrawRow& row) {
    DrawLineStyleRow(dc, {0, 0, row.row_box.Width(), row.row_box.Height()}, row.row, values.line_width, row.selected);
  });
  AddWidget(1026, styles_, {7, 102, 90, 14});
  AddStatic(-1, "Line &Thickness", {103, 92, 52, 8});
  // This width can be typed as well as stepped, so DoDataExchange reads it back.
  AddEdit(thickness_id_, {103, 102, 30, 12});
  auto* spin = new CSpinControl;
  spin->SetRangeAndStep(1, 3, 1);
  spin->SetOnStep([this](int, int delta) {
    OnWidthStep(delta);
    return values.line_width;
  });
  AddWidget(kSpin, spin, {135, 102, 12, 12});
  AddButton(platform::IDOK, "OK", {45, 130, 50, 14}, true);
  AddButton(platform::IDCANCEL, "Cancel", {103, 130, 50, 14});
  return true;
}

bool CSelectedLayerDlg::OnInitDialog() {
  color_changed = style_changed = width_changed = false;
  const QSignalBlocker block(styles_);
  FillStyleCombo(styles_);
  styles_->setCurrentIndex(std::clamp(values.line_style, 0, 5));
  QObject::connect(styles_, &QComboBox::activated, this, [this](int i) { ChooseLineStyle(i); });
  SetCaption(title_);
  ShowColor();
  // Writes the start width to its field. This is a load and not a save, so it cannot set
  // width_changed.
  return UpdateData(false);
}

void CSelectedLayerDlg::DoDataExchange(bool save) {
  // The old width is kept because a typed number reaches the dialog only through this exchange.
  // Typing 3 over 1 sets the mark on save. A spin step has already set it and stored the width, so
  // nothing differs here.
  const int before = values.line_width;
  ExchangeInt(thickness_id_, values.line_width, save, 1, 3);
  if (save && values.line_width != before) width_changed = true;
}

// Copies rgb_ to the controls and to values.color; it has to follow each change of rgb_.
void CSelectedLayerDlg::ShowColor() {
  ShowComponents(*this, kLineBars, kLineTexts, rgb_);
  values.color = ColorOf(rgb_);
  Repaint(*this, kSwatchLine);
}

// Ids that are not one of the three bars are ignored. As in Normal Layer, the mark is set even if
// the clamp let nothing move.
void CSelectedLayerDlg::OnColorScroll(int scrollbar_id, int step) {
  const int component = IndexOf(kLineBars, scrollbar_id);
  if (component < 0) return;
  StepColorComponents(rgb_, component, step, Checked(*this, kLineLink));
  color_changed = true;
  ShowColor();
}

void CSelectedLayerDlg::OnWidthStep(int delta) {
  values.line_width = std::clamp(values.line_width + delta, 1, 3);
  width_changed = true;
  SetItemText(thickness_id_, platform::StrFormat("%d", values.line_width));
  // The style rows are drawn at the current width, so they are repainted after it changes.
  if (styles_) styles_->Redraw();
}

void CSelectedLayerDlg::OnColorPanel() {
  auto chosen = ColorPanel(ColorOf(rgb_));
  if (!chosen) return;
  rgb_ = ComponentsOf(*chosen);
  color_changed = true;
  ShowColor();
}

void CSelectedLayerDlg::ChooseLineStyle(int style) {
  values.line_style = style;
  style_changed = true;
  if (styles_ && styles_->currentIndex() != style) styles_->setCurrentIndex(style);
}

void CSelectedLayerDlg::OnCommand(int id) {
  if (id == kPanelLine) OnColorPanel();
  else CDialog::OnCommand(id);
}

// --- Rename Layer

CRenameLayerDlg::CRenameLayerDlg(QWidget* parent, CTechFile* tech, const std::string& old_name)
    : CDialog(parent, "Rename Layer"), tech_(tech), old_name_(old_name) {}

bool CRenameLayerDlg::Build() {
  SetDialogSize(190, 62);
  AddStatic(-1, "Old Layer Name :", {7, 9, 64, 8});
  AddStatic(1059, old_name_, {73, 9, 109, 8});
  AddStatic(-1, "New Layer Name :", {7, 25, 64, 8});
  AddEdit(1058, {73, 23, 109, 12});
  AddButton(platform::IDOK, "OK", {72, 42, 50, 14}, true);
  AddButton(platform::IDCANCEL, "Cancel", {132, 42, 50, 14});
  return true;
}

bool CRenameLayerDlg::OnInitDialog() {
  UpdateData(false);
  if (QWidget* w = Item(1058)) w->setFocus();
  return true;
}

void CRenameLayerDlg::DoDataExchange(bool save) { ExchangeText(1058, new_name, save); }

// Refuses at the first check that fails: reserved names, then characters, then a name already in
// use. An empty name matches no reserved word, has no bad character and skips the last check, so
// it passes.
bool CRenameLayerDlg::CheckNewName(const std::string& name, CTechFile* tech) {
  static const char* const kReserved[] = {"CON",  "PRN",  "AUX",  "NUL",  "COM1", "COM2", "COM3", "COM4",
                                          "COM5", "COM6", "COM7", "COM8", "COM9", "LPT1", "LPT2", "LPT3",
                                          "LPT4", "LPT5", "LPT6", "LPT7", "LPT8", "LPT9", "CLOCK$"};
  for (const char* r : kReserved) {
    // The whole name is compared without regard to case: "con" is refused, "CON_1" is not. Windows
    // keeps these names for devices, so no file can bear them.
    if (platform::EqualsNoCase(name, r)) {
      platform::ShowMessageBox(platform::StrFormat("'%s' is Windows O/S reserved file name.\n So you can't use it\n\n"
                                                   "Windows O/S reserved file name: CON, PRN, AUX, NUL, COM1 ~ COM9, "
                                                   "LPT1 ~ LPT9, CLOCK$   \n",
                                                   name.c_str()),
                               "", platform::MessageIcon::kStop);
      return false;
    }
  }
  for (char c : name) {
    // Plain ASCII ranges, independent of the locale. Spaces, dots and each byte of a multi-byte
    // character are refused.
    const bool legal = (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z') || (c >= '0' && c <= '9') || c == '_' ||
                       c == '+' || c == '-';
    if (!legal) {
      platform::ShowMessageBox(platform::StrFormat("'%s' is illegal layer name.\n\nLegal layer name characters are:   \n"
                                                   "  - A through Z\n  - a through z\n  - 0 through 9\n"
                                                   "  - Underscore (_)\n  - plus, minus sign (+,-)",
                                                   name.c_str()),
                               "", platform::MessageIcon::kStop);
      return false;
    }
  }
  // The old name gets no exception, so a name that tech still holds is refused even if it is this
  // layer's own. Without a technology file this check is skipped.
  if (!name.empty() && tech && tech->SearchLayer(name) >= 0) {
    platform::ShowMessageBox("Layer " + name + " allready exists.");
    return false;
  }
  return true;
}

// new_name is read from the field before it is checked. After a refusal the dialog stays open with
// the typed text.
void CRenameLayerDlg::OnOK() {
  if (!UpdateData(true)) return;
  if (CheckNewName(new_name, tech_)) EndDialog(platform::IDOK);
}

// --- Rule Files Path

CRuleFilesPathDlg::CRuleFilesPathDlg(QWidget* parent, std::string drc_path, std::string erc_path)
    : CDialog(parent, "Rule Files Path"), drc(std::move(drc_path)), erc(std::move(erc_path)) {}

bool CRuleFilesPathDlg::Build() {
  SetDialogSize(260, 82);
  AddStatic(-1, "Default &DRC Rule File :", {7, 7, 100, 8});
  AddEdit(1043, {7, 17, 190, 12});
  AddButton(1044, "Browse..", {203, 16, 50, 14});
  AddStatic(-1, "Default &ERC Rule File :", {7, 35, 100, 8});
  AddEdit(1002, {7, 45, 190, 12});
  AddButton(1003, "Browse..", {203, 44, 50, 14});
  AddButton(platform::IDOK, "OK", {143, 64, 50, 14}, true);
  AddButton(platform::IDCANCEL, "Cancel", {203, 64, 50, 14});
  return true;
}

void CRuleFilesPathDlg::DoDataExchange(bool save) {
  ExchangeText(1043, drc, save);
  ExchangeText(1002, erc, save);
}

// Each Browse button fills the field beside it: 1044 writes to 1043, 1003 to 1002. The path goes
// into the field only; drc and erc take it over when DoDataExchange runs with save set. A
// cancelled file prompt leaves the field as it was.
void CRuleFilesPathDlg::OnCommand(int id) {
  if (id != 1044 && id != 1003) {
    CDialog::OnCommand(id);
    return;
  }
  platform::FileDialogRequest request;
  request.save = true;
  request.filter = "Rule File(*.rul) | *.rul; ||";
  request.default_extension = "rul";
  if (auto path = platform::Prompts().ChooseFile(request)) SetItemText(id == 1044 ? 1043 : 1002, *path);
}

// --- Set System Colors

namespace {
const int kSysBars[3] = {kLineRed, kLineGreen, kLineBlue};
const int kSysTexts[3] = {kLineRedText, kLineGreenText, kLineBlueText};
// This dialog has its own Link id, because 1048, the line Link id of the other dialogs, is its
// swatch.
constexpr int kSysLink = 1050, kSysSwatch = 1048, kSysReset = 1054, kSysName = 1053;
}  // namespace

CSystemColorsDlg::CSystemColorsDlg(QWidget* parent, const std::array<platform::Color, kSysColorCount>& start, int list_id)
    : CDialog(parent, "Set System Colors"), colors(start), list_id_(list_id) {}

// An index outside the rows gives an empty text, so callers need no check of their own.
const char* CSystemColorsDlg::RowText(int index) {
  static const char* const kRows[kSysColorCount] = {
      "Back-Ground Color", "Fore-Ground Color", "Layer Name Color", "Non-Selection Color",
      "Cell Bound Color",  "Grid Color",        "Drag Color",       "Error Color",
      "Ruler Color",       "Instance-Selection Color", "Edge/Vertex Move Color"};
  return index >= 0 && index < kSysColorCount ? kRows[index] : "";
}

// Only row 10 has a heading that differs from its text in the list.
const char* CSystemColorsDlg::NameText(int index) { return index == 10 ? "Move Edge,Vertex Color" : RowText(index); }

bool CSystemColorsDlg::Build() {
  SetDialogSize(260, 170);
  list_ = new platform::ui::CReportList(nullptr, {{"TYPE", 120}, {"COLOR", 80}});
  AddWidget(list_id_, list_, {7, 7, 140, 156});
  AddStatic(kSysName, "", {155, 7, 100, 8});
  const char* names[3] = {"R", "G", "B"};
  for (int i = 0; i < 3; ++i) {
    AddStatic(-1, names[i], {155, 22 + 14 * i, 8, 8});
    // The bars start at 0 and get their real positions when OnInitDialog selects the first row.
    AddColorBar(*this, kSysBars[i], {165, 21 + 14 * i, 64, 10}, 0, [this, i](int step) { OnColorScroll(kSysBars[i], step); });
    AddStatic(kSysTexts[i], "", {232, 22 + 14 * i, 24, 8});
  }
  auto* swatch = new platform::ui::CDrawnControl;
  swatch->SetOnPaint([this, swatch](platform::Painter& dc) {
    platform::Brush b;
    b.style = platform::BrushStyle::kSolid;
    b.color = colors[size_t(current_)];
    dc.FillRect({0, 0, swatch->width(), swatch->height()}, b);
  });
  AddWidget(kSysSwatch, swatch, {155, 66, 40, 22});
  AddCheckBox(kSysLink, "Link", {200, 68, 30, 10});
  AddButton(kPanelLine, "Color &Panel", {155, 94, 60, 14});
  AddButton(kSysReset, "Reset", {155, 112, 60, 14});
  AddButton(platform::IDOK, "OK", {155, 149, 45, 14}, true);
  AddButton(platform::IDCANCEL, "Cancel", {205, 149, 45, 14});
  return true;
}

bool CSystemColorsDlg::OnInitDialog() {
  list_->setRootIsDecorated(false);
  for (int i = 0; i < kSysColorCount; ++i) {
    list_->AddRow({RowText(i), ""});
    if (QTreeWidgetItem* it = list_->topLevelItem(i)) it->setSizeHint(0, QSize(0, 22));
  }
  // Sized to the texts now: the list is not laid out before it is shown.
  int widest = 0;
  for (int i = 0; i < kSysColorCount; ++i) widest = std::max(widest, list_->fontMetrics().horizontalAdvance(RowText(i)));
  list_->setColumnWidth(0, widest + 16);
  list_->setColumnWidth(1, list_->fontMetrics().horizontalAdvance("COLOR") + 40);
  PaintRows();
  // Connected after the rows are in, so filling the list does not select anything. The signal can
  // also come with no item, which is ignored.
  QObject::connect(list_, &QTreeWidget::currentItemChanged, this, [this](QTreeWidgetItem* item, QTreeWidgetItem*) {
    if (item) SelectRow(list_->indexOfTopLevelItem(item));
  });
  list_->setFocus();
  // Fills the name, bars and swatch for the first row; until then they show no colour of the list.
  SelectRow(0);
  return true;
}

// The second column has no text and shows its colour as the cell background. It must run again
// after each change of colors, since the cells hold brushes of their own.
void CSystemColorsDlg::PaintRows() {
  for (int i = 0; i < kSysColorCount; ++i) {
    QTreeWidgetItem* it = list_->topLevelItem(i);
    if (!it) continue;
    it->setBackground(0, QBrush(Qt::white));
    it->setForeground(0, QBrush(Qt::black));
    it->setBackground(1, QBrush(platform::ui::ToQColor(colors[size_t(i)])));
  }
}

// The only place that sets current_. The range test here is what lets the other methods index
// colors with it unchecked.
void CSystemColorsDlg::SelectRow(int index) {
  if (index < 0 || index >= kSysColorCount) return;
  current_ = index;
  if (QTreeWidgetItem* it = list_ ? list_->topLevelItem(index) : nullptr) {
    // setCurrentItem would emit currentItemChanged, whose handler calls this method again.
    const QSignalBlocker block(list_);
    list_->setCurrentItem(it);
  }
  ShowCurrent();
}

void CSystemColorsDlg::ShowCurrent() {
  SetItemText(kSysName, NameText(current_));
  ShowComponents(*this, kSysBars, kSysTexts, ComponentsOf(colors[size_t(current_)]));
  Repaint(*this, kSysSwatch);
}

void CSystemColorsDlg::OnColorScroll(int scrollbar_id, int step) {
  const int component = IndexOf(kSysBars, scrollbar_id);
  if (component < 0) return;
  // The components are taken from the stored colour at each step, so no second copy has to be kept
  // in step with the selected row.
  std::array<int, 3> rgb = ComponentsOf(colors[size_t(current_)]);
  StepColorComponents(rgb, component, step, Checked(*this, kSysLink));
  colors[size_t(current_)] = ColorOf(rgb);
  PaintRows();
  SelectRow(current_);
}

void CSystemColorsDlg::OnColorPanel() {
  if (auto chosen = ColorPanel(colors[size_t(current_)])) {
    colors[size_t(current_)] = *chosen;
    PaintRows();
    ShowCurrent();
  }
}

// Resets all the colours, not just the selected row's, and unticks Link. The selection stays where
// it is. The values have red in the low byte, so 0x0000FF is red and the last row's 0xFF0000 is
// blue.
void CSystemColorsDlg::OnReset() {
  const platform::Color defaults[kSysColorCount] = {0xFFFFFF, 0, 0, platform::Rgb(0, 128, 0), 0, 0,
                                                    0x0000FF, 0x0000FF, platform::Rgb(128, 0, 128), 0x0000FF, 0xFF0000};
  for (int i = 0; i < kSysColorCount; ++i) colors[size_t(i)] = defaults[i];
  if (auto* link = ItemAs<QAbstractButton>(kSysLink)) link->setChecked(false);
  PaintRows();
  ShowCurrent();
}

void CSystemColorsDlg::OnCommand(int id) {
  if (id == kPanelLine) OnColorPanel();
  else if (id == kSysReset) OnReset();
  else CDialog::OnCommand(id);
}

// --- waits

CReplyWaitDlg::CReplyWaitDlg(QWidget* parent, const std::string& caption, const std::string& text, int ok_id,
                             int timer_id, int period_ms, std::function<bool()> done)
    : CDialog(parent, caption), text_(text), ok_id_(ok_id), timer_id_(timer_id), period_ms_(period_ms), done_(std::move(done)) {}

bool CReplyWaitDlg::Build() {
  SetDialogSize(200, 60);
  AddStatic(-1, text_, {7, 7, 186, 24})->setWordWrap(true);
  AddButton(ok_id_, "OK", {75, 40, 50, 14}, true);
  return true;
}

bool CReplyWaitDlg::OnInitDialog() {
  may_close_ = false;
  finished_ = false;
  // Counts the poll that is now due, so it starts at 1 and reaches 10 when the tenth timer message
  // arrives. With a period of 500 ms the wait ends after about 5 seconds.
  polls_ = 1;
  SetTimer(timer_id_, period_ms_);
  return true;
}

void CReplyWaitDlg::OnTimer(int id) {
  if (id != timer_id_) return;
  // Stopped before done_ is called and started again only if the wait goes on, so a slow done_ is
  // not overtaken by the next tick.
  KillTimer(timer_id_);
  // An empty done_ counts as not yet answered and the wait runs to the tenth poll. An answer and a
  // timeout both end with IDOK, so the dialog's result does not tell them apart.
  if ((done_ && done_()) || polls_ >= 10) {
    // Set before EndDialog, because CanClose answers from may_close_ and Poll stops on finished_.
    may_close_ = finished_ = true;
    EndDialog(platform::IDOK);
    return;
  }
  SetTimer(timer_id_, period_ms_);
  ++polls_;
}

void CReplyWaitDlg::OnCommand(int id) {
  // The OK button may have an id other than IDOK, so both are caught. Until may_close_ is set the
  // command is swallowed and does not reach the base class.
  if (id == ok_id_ || id == platform::IDOK) {
    if (may_close_) EndDialog(platform::IDOK);
    return;
  }
  if (id == platform::IDCANCEL) {
    // Cancelling stops the timer and marks the wait as finished, so that neither a late tick nor
    // Poll calls done_ again.
    KillTimer(timer_id_);
    finished_ = true;
  }
  CDialog::OnCommand(id);
}

// Does the same clean-up for a cancel that arrives here without passing through OnCommand. Running
// it twice does no harm, as it only stops the timer and sets a flag.
void CReplyWaitDlg::OnCancel() {
  KillTimer(timer_id_);
  finished_ = true;
  CDialog::OnCancel();
}

// --- About

CTechAboutDlg::CTechAboutDlg(QWidget* parent, const std::string& program)
    : CDialog(parent, "About " + program), program_(program) {}

bool CTechAboutDlg::Build() {
  SetDialogSize(200, 56);
  AddStatic(1000, program_ + " technology editor", {40, 10, 150, 10});
  // __DATE__ is the day this source file was compiled, so the shown date moves on only when this
  // file is built again.
  AddStatic(1061, platform::BuildDateDigits(__DATE__, "00000000"), {40, 24, 150, 10});
  AddButton(platform::IDOK, "OK", {145, 38, 45, 14}, true);
  return true;
}
