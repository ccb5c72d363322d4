/*
 * Runs a dialog whose three tab pages each describe one way to copy the selection, and passes the
 * numbers of the page shown to the repeat preview tool. The page index and the base point go into
 * values_ as the user clicks; the other page inputs are read by ReadPage, which both OK and
 * Preview go through. OnInitDialog works the other way and fills the controls from values_, so
 * what was accepted before shows again. Signals are blocked there where a change made by code
 * would look like one made by the user. RunEngine relies on a ReadPage that passed, since it takes
 * its arguments from values_ alone.
 */
#include "editor/dialogs/parameter/repeat_dlg.h"

#include <QComboBox>
#include <QGroupBox>
#include <QLineEdit>
#include <QPushButton>
#include <QRadioButton>
#include <QSpinBox>
#include <QTabWidget>
#include <cmath>
#include <functional>
#include <utility>

#include "editor/database/cell.h"
#include "editor/database/obj.h"
#include "editor/dialogs/parameter/corner_dlgs.h"
#include "editor/dialogs/preview/repeat_preview_tool.h"
#include "editor/document/repeat_build.h"
#include "editor/frame/view/cell_view.h"
#include "geometry/geo_text.h"
#include "platform/base/log.h"
#include "platform/base/text.h"
#include "platform/ui/controls.h"

// A tab page: a child dialog without caption, its controls in its own id space.
class CRepeatPage : public platform::ui::CDialog {
 public:
  using Maker = std::function<void(CRepeatPage&)>;
  // The maker is only stored here; Build runs it, so a page has no controls until it is created.
  explicit CRepeatPage(Maker make) : CDialog(nullptr, ""), make_(std::move(make)) {}
  // Reads a number field; false when it does not read as one.
  bool Number(int id, double* v) const { return ReadNumberText(ItemText(id), v); }
  // Takes "3" and "3.0" but not "2.5", and bounds the size before the cast, because converting a
  // double outside the int range is undefined. On failure the target keeps its value.
  bool Integer(int id, int* v) const {
    double d = 0;
    if (!Number(id, &d) || d != std::trunc(d) || std::fabs(d) > 2147483647.0) return false;
    *v = int(d);
    return true;
  }
  void SetNumber(int id, double v) { SetItemText(id, FormatMicrons(v)); }
  void SetInteger(int id, int v) { SetItemText(id, platform::StrFormat("%d", v)); }
  bool Checked(int id) const { return ItemAs<QAbstractButton>(id)->isChecked(); }
  // Empty until the dialog's Build has created the page and set it, which is why callers test it
  // first.
  std::function<void()> on_change;
  void SetSize(int width, int height) { SetDialogSize(width, height); }

 protected:
  bool Build() override {
    make_(*this);
    return true;
  }

 private:
  Maker make_;
};

namespace {

using D = CRepeatDlg;
void Level2(const char* text) { platform::LogText(platform::kLogError, text); }

// Makes a label, an edit field and, unless spin_id is 0, a spin box directly to the right of the
// field. With the default x of 60 the label runs from 6 to 58 and the spin box starts at 100.
QLineEdit* Field(CRepeatPage& p, const char* label, int id, int spin_id, int y, int first, int last, int x = 60) {
  p.AddStatic(-1, label, {6, y + 2, x - 8, 10});
  QLineEdit* e = p.AddEdit(id, {x, y, 40, 13});
  if (spin_id) AddSpinBuddy(p, spin_id, e, {x + 40, y, 10, 13}, first, last, 1);
  // Qt emits textEdited for typing and not for setText, so filling a field by setText starts no
  // preview run.
  QObject::connect(e, &QLineEdit::textEdited, &p, [&p] {
    if (p.on_change) p.on_change();
  });
  return e;
}

// The spin box ids here reappear on the circular page for other controls: 1145 is the Dx spin box
// on this page and kEnd on that one. An id therefore has to be looked up through its own page.
void Array(CRepeatPage& p) {
  p.SetSize(170, 100);
  Field(p, "Columns:", D::kColumns, 1141, 4, 1, 10000);
  Field(p, "Rows:", D::kRows, 1140, 20, 1, 10000);
  p.AddStatic(-1, "Dist Type:", {6, 38, 50, 10});
  QComboBox* type = p.AddComboBox(D::kDistType, {60, 36, 60, 60}, false);
  type->addItem("spacing");
  type->addItem("interval");
  Field(p, "Dx:", D::kDx, 1145, 52, -10000, 10000);
  Field(p, "Dy:", D::kDy, 1146, 68, -10000, 10000);
  Field(p, "Angle:", D::kArrayAngle, 1147, 84, -360, 360);
  p.AddCheckBox(D::kSeparate, "Separate", {116, 86, 50, 10});
}

void Circular(CRepeatPage& p) {
  p.SetSize(170, 100);
  p.AddStatic(-1, "Center pt:", {6, 6, 50, 10});
  p.AddEdit(D::kCentreX, {60, 4, 44, 13});
  p.AddEdit(D::kCentreY, {108, 4, 44, 13});
  Field(p, "Radius:", D::kRadius, 1425, 20, 0, 10000);
  Field(p, "Start angle:", D::kStart, 1142, 36, 0, 360);
  Field(p, "End angle:", D::kEnd, 1146, 52, 0, 360);
  p.AddRadio(D::kCircularTotalMode, "Total number to fill", {6, 70, 84, 10});
  p.AddRadio(D::kBetweenMode, "Angle between objects", {6, 84, 90, 10});
  // The total and the angle are made without Field and have no change handler of their own; the
  // loops over the child controls in CRepeatDlg::Build connect them.
  p.AddEdit(D::kTotal, {100, 68, 34, 13});
  AddSpinBuddy(p, 1147, p.ItemAs<QLineEdit>(D::kTotal), {134, 68, 10, 13}, 1, 10000, 1);
  p.AddEdit(D::kBetween, {100, 82, 34, 13});
  AddSpinBuddy(p, 1149, p.ItemAs<QLineEdit>(D::kBetween), {134, 82, 10, 13}, 0, 360, 1);
  p.AddCheckBox(D::kRotate, "Rotate objects", {60, 98, 80, 10});
  // Replaces the height of 100 set at the start: the check box above ends at 98 + 10 = 108 and
  // would not fit.
  p.SetSize(170, 112);
}

// Shares the ids of the total, its radio button and the rotate box with the circular page, yet the
// values go to separate object_ members, so the two pages do not overwrite each other.
void Object(CRepeatPage& p) {
  p.SetSize(170, 70);
  p.AddRadio(D::kCircularTotalMode, "Total number to fill", {6, 8, 90, 10});
  p.AddRadio(D::kDistanceMode, "Distance between objects", {6, 26, 96, 10});
  p.AddEdit(D::kTotal, {104, 6, 34, 13});
  AddSpinBuddy(p, 1147, p.ItemAs<QLineEdit>(D::kTotal), {138, 6, 10, 13}, 1, 10000, 1);
  p.AddEdit(D::kDistance, {104, 24, 34, 13});
  AddSpinBuddy(p, 1429, p.ItemAs<QLineEdit>(D::kDistance), {138, 24, 10, 13}, 1, 10000, 1);
  p.AddCheckBox(D::kRotate, "Rotate objects", {6, 46, 80, 10});
}

const CCell* ActiveCell() {
  CCellView* view = CPreviewDialog::ActiveCellView();
  return view ? view->GetEditCell() : nullptr;
}

// Keeps the selection's order, which matters because OnInitDialog judges the last object. A null
// cell gives an empty list, and null entries are dropped.
std::vector<CObj*> Selected(const CCell* cell) {
  std::vector<CObj*> out;
  if (cell)
    for (CObj* o : cell->Selection())
      if (o) out.push_back(o);
  return out;
}

}  // namespace

CRepeatDlg::CRepeatDlg(QWidget* parent) : CPreviewDialog(parent, "Repeat", kModeRepeatPreview) {}
// Defined here because the header only declares CRepeatPage, and deleting the pages needs the
// complete type.
CRepeatDlg::~CRepeatDlg() = default;

platform::ui::CDialog* CRepeatDlg::Page(int index) const { return index >= 0 && index < 3 ? pages_[index].get() : nullptr; }
int CRepeatDlg::TabCount() const { return tab_count_; }

// Turns database units into um, so 2500 becomes 2.5. The fields are written from these values in
// OnInitDialog, so a call made while the dialog is open does not change what it shows.
void CRepeatDlg::SetArrayDistances(int32_t width, int32_t height) {
  values_.dx = width * 0.001;
  values_.dy = height * 0.001;
}

void CRepeatDlg::SetCircularCenter(int32_t x, int32_t y) {
  values_.centre_x = x * 0.001;
  values_.centre_y = y * 0.001;
}

// The pages come first, then the tab handler, then the controls beside the tabs. A page that
// cannot be created fails the whole build.
bool CRepeatDlg::Build() {
  SetDialogSize(276, 160);
  QTabWidget* tabs = AddTabs(kTabs, {7, 7, 186, 128});
  pages_[0] = std::make_unique<CRepeatPage>(Array);
  pages_[1] = std::make_unique<CRepeatPage>(Circular);
  pages_[2] = std::make_unique<CRepeatPage>(Object);
  const char* titles[3] = {" Array", " Circular", " Object"};
  for (int i = 0; i < 3; ++i) {
    if (!pages_[i]->CreateChild(tabs, {0, 0})) return false;
    pages_[i]->on_change = [this] { FieldChanged(); };
    // Every field of a page re-runs a live preview (the runs are coalesced, so a field also connected
    // where it was made runs once).
    for (auto* e : pages_[i]->findChildren<QLineEdit*>())
      connect(e, &QLineEdit::textEdited, this, [this] { FieldChanged(); });
    for (auto* b : pages_[i]->findChildren<QAbstractButton*>())
      connect(b, &QAbstractButton::clicked, this, [this] { FieldChanged(); });
    // Unlike textEdited and clicked, currentIndexChanged also fires when code changes the index,
    // so OnInitDialog has to block it.
    for (auto* c : pages_[i]->findChildren<QComboBox*>())
      connect(c, &QComboBox::currentIndexChanged, this, [this] { FieldChanged(); });
    tabs->addTab(pages_[i].get(), titles[i]);
  }
  // Connected only after the pages were added: adding the first tab makes it current and emits
  // currentChanged, which would overwrite the remembered page and reach base point radios that do
  // not exist yet. Inside the handler the page is stored first because BasePointClicked reads it.
  connect(tabs, &QTabWidget::currentChanged, this, [this](int index) {
    values_.page = index;
    FocusTab(index);
    EnableItem(kSetToCenter, index == 1);
    BasePointClicked();
    FieldChanged();
  });
  connect(pages_[0]->ItemAs<QComboBox>(kDistType), &QComboBox::currentIndexChanged, this,
          [this](int index) { DistTypeChanged(index); });
  AddGroupBox(-1, "Base point", {197, 7, 72, 108});
  const char* names[9] = {"Center", "Left Bottom", "Bottom", "Right Bottom", "Right", "Right Top", "Top", "Left Top", "Left"};
  // The loop index is the base point number, so names and kBaseIds must stay in the same order.
  // The last radio spans 105 to 115, just reaching the bottom of the group box.
  for (int i = 0; i < 9; ++i) {
    QRadioButton* r = AddRadio(kBaseIds[i], names[i], {201, 17 + 11 * i, 66, 10});
    connect(r, &QRadioButton::clicked, this, [this] {
      BasePointClicked();
      FieldChanged();
    });
  }
  AddButton(kSetToCenter, "Set to Center", {197, 118, 72, 14});
  connect(ItemAs<QPushButton>(kSetToCenter), &QPushButton::clicked, this, [this] { OnSetToCenter(); });
  AddButton(platform::IDOK, "Repeat", {197, 139, 34, 14}, true);
  AddButton(platform::IDCANCEL, "Cancel", {235, 139, 34, 14});
  QPushButton* preview = AddButton(kPreview, "Preview", {141, 139, 50, 14});
  connect(preview, &QPushButton::clicked, this, [this] { Preview(); });
  return true;
}

// On the object page the focus goes to whichever mode radio is checked, and only an edit field
// gets its text selected. An index outside 0 to 2 does nothing.
void CRepeatDlg::FocusTab(int index) {
  QWidget* target = nullptr;
  if (index == 0) target = pages_[0]->Item(kColumns);
  if (index == 1) target = pages_[1]->Item(kCentreX);
  if (index == 2) target = pages_[2]->Item(pages_[2]->Checked(kDistanceMode) ? kDistanceMode : kCircularTotalMode);
  if (!target) return;
  target->setFocus();
  if (auto* edit = qobject_cast<QLineEdit*>(target)) edit->selectAll();
}

// Killing the timer first makes it fire once per opening. OnInitDialog starts it, so the focus is
// set after that method has returned.
void CRepeatDlg::OnTimer(int id) {
  if (id != kFocusTimer) return;
  KillTimer(kFocusTimer);
  if (values_.page == 0) {
    ItemAs<QRadioButton>(kBaseIds[0])->setChecked(true);
    BasePointClicked();
  }
  FocusTab(values_.page);
}

// Each distance type keeps the Dx and Dy last shown for it ("interval" starts at 0 and 0).
void CRepeatDlg::DistTypeChanged(int index) {
  // Any index other than 1, including -1 for no choice, counts as "spacing".
  const int type = index == 1 ? 1 : 0;
  if (type == shown_type_) return;
  CRepeatPage& a = *pages_[0];
  double dx = 0, dy = 0;
  // The pair is saved under the old type before shown_type_ changes, and only when both fields
  // read as numbers. For example, 5 and 3 shown for "spacing" give way to 0 and 0 for "interval";
  // typing 2 and 2 there and switching back shows 5 and 3 again, with 2 and 2 kept for "interval".
  if (a.Number(kDx, &dx) && a.Number(kDy, &dy)) pair_dx_[shown_type_] = dx, pair_dy_[shown_type_] = dy;
  shown_type_ = type;
  a.SetNumber(kDx, pair_dx_[type]);
  a.SetNumber(kDy, pair_dy_[type]);
  for (const auto& [spin, v] : {std::pair{1145, pair_dx_[type]}, std::pair{1146, pair_dy_[type]}})
    if (auto* box = a.ItemAs<QSpinBox>(spin)) {
      // The spin box holds whole numbers, so 2.75 becomes 2 in it. Blocking its signals keeps the
      // truncated number from being passed on as a change, while the field keeps 2.75.
      const QSignalBlocker block(box);
      box->setValue(int(std::trunc(v)));
    }
  FieldChanged();
}

// Goes through the tab's currentChanged handler, so page, focus and base point follow as with a
// click. Showing the current tab again emits nothing.
void CRepeatDlg::ShowTab(int index) { ItemAs<QTabWidget>(kTabs)->setCurrentIndex(index); }

// Takes the base point from the radios, with the centre as the result when none is checked.
// Passing through the array page resets the choice: with "Top" (6) chosen on the circular page, a
// visit to the array tab checks "Center", and the base point is still 0 on return. The setChecked
// call does not emit clicked, so this does not call itself.
void CRepeatDlg::BasePointClicked() {
  int chosen = 0;
  for (int i = 0; i < 9; ++i)
    if (ItemAs<QRadioButton>(kBaseIds[i])->isChecked()) chosen = i;
  // An array turns about its own rules: its base point is always the centre.
  const bool array = values_.page == 0;
  if (array) chosen = 0;
  for (int i = 1; i < 9; ++i) EnableItem(kBaseIds[i], !array);
  ItemAs<QRadioButton>(kBaseIds[chosen])->setChecked(true);
  values_.base_point = chosen;
}

// An absent cell or selection is only logged; the dialog opens all the same.
bool CRepeatDlg::OnInitDialog() {
  const CCell* cell = ActiveCell();
  const std::vector<CObj*> selected = Selected(cell);
  if (!cell) {
    Level2("ERROR>  No cell is opened.\r\n");
  } else if (selected.empty()) {
    Level2("ERROR>  No object is selected.\r\n");
  }
  const int last_kind = selected.empty() ? 0 : selected.back()->GetKind();
  // Copies along an object need a path and something to copy, hence at least two objects, and the
  // last one must be neither an instance nor a text.
  const bool object_tab = selected.size() > 1 && last_kind != kKindInstance && last_kind != kKindText;
  auto* tabs = ItemAs<QTabWidget>(kTabs);
  // The tab is hidden and not removed, so the page indexes 0 to 2 keep their meaning.
  tabs->setTabVisible(2, object_tab);
  tab_count_ = object_tab ? 3 : 2;
  // Array page: Dx and Dy show the selection's size for "spacing", 0 for "interval".
  CRepeatPage& a = *pages_[0];
  a.SetInteger(kColumns, values_.columns);
  a.SetInteger(kRows, values_.rows);
  const bool interval = values_.distance_type == "interval";
  shown_type_ = interval ? 1 : 0;
  {
    // Blocked so that filling the combo box reaches neither DistTypeChanged nor FieldChanged.
    const QSignalBlocker block(a.Item(kDistType));
    a.ItemAs<QComboBox>(kDistType)->setCurrentIndex(interval ? 1 : 0);
  }
  spacing_dx_ = values_.dx, spacing_dy_ = values_.dy;
  pair_dx_[0] = values_.dx, pair_dy_[0] = values_.dy;
  pair_dx_[1] = pair_dy_[1] = 0;
  a.SetNumber(kDx, interval ? 0 : values_.dx);
  a.SetNumber(kDy, interval ? 0 : values_.dy);
  a.SetNumber(kArrayAngle, values_.angle);
  a.ItemAs<QAbstractButton>(kSeparate)->setChecked(values_.separate != 0);
  CRepeatPage& c = *pages_[1];
  c.SetNumber(kCentreX, values_.centre_x);
  c.SetNumber(kCentreY, values_.centre_y);
  c.SetNumber(kRadius, values_.radius);
  c.SetNumber(kStart, values_.start_angle);
  c.SetNumber(kEnd, values_.end_angle);
  c.SetInteger(kTotal, values_.circular_total);
  c.SetNumber(kBetween, values_.angle_between);
  c.ItemAs<QAbstractButton>(kRotate)->setChecked(values_.circular_rotate != 0);
  c.ItemAs<QAbstractButton>(values_.circular_mode ? kBetweenMode : kCircularTotalMode)->setChecked(true);
  CRepeatPage& o = *pages_[2];
  o.SetInteger(kTotal, values_.object_total);
  o.SetNumber(kDistance, values_.distance);
  o.ItemAs<QAbstractButton>(kRotate)->setChecked(values_.object_rotate != 0);
  o.ItemAs<QAbstractButton>(values_.object_mode ? kDistanceMode : kCircularTotalMode)->setChecked(true);
  int tab = values_.page;
  // The remembered page may be the object page from an earlier opening; when that tab is hidden
  // now, the array page is shown.
  if (tab < 0 || tab >= 3 || (tab == 2 && !object_tab)) tab = 0;
  {
    // With the signal blocked the tab handler does not run, so the lines below store the page, set
    // the button's state and call BasePointClicked themselves. The focus is left to the timer.
    const QSignalBlocker block(tabs);
    tabs->setCurrentIndex(tab);
  }
  values_.page = tab;
  EnableItem(kSetToCenter, tab == 1);
  ItemAs<QRadioButton>(kBaseIds[std::clamp(values_.base_point, 0, 8)])->setChecked(true);
  SetTimer(kFocusTimer, 100);
  BasePointClicked();
  return true;
}

// The centre is zeroed first, so without a view or objects the fields show 0 and 0. Otherwise the
// chosen base point of the objects is turned from database units into um.
void CRepeatDlg::OnSetToCenter() {
  values_.centre_x = values_.centre_y = 0;
  CCellView* view = ActiveCellView();
  std::vector<CObj*> objects = Selected(view ? view->GetEditCell() : nullptr);
  // The selection may be held by the preview: the tool's list stands in for it.
  if (CPreviewTool* tool = Tool(); objects.empty() && tool) objects = tool->Held();
  if (!view) {
    Level2("ERROR>  No cell is opened.\r\n");
  } else if (objects.empty()) {
    Level2("ERROR>  No object is selected.\r\n");
  } else {
    const Point p = RepeatBasePoint(objects, values_.base_point, RepeatContextOf(view), true);
    values_.centre_x = p.x * 0.001, values_.centre_y = p.y * 0.001;
  }
  pages_[1]->SetNumber(kCentreX, values_.centre_x);
  pages_[1]->SetNumber(kCentreY, values_.centre_y);
  FieldChanged();
}

// Works on a copy and stores it only after the last check, so a failure leaves values_ as it was.
// Only the page shown is read; the other pages keep their earlier values. A field that does not
// read as a number ends the call without a message, even when quiet is false.
bool CRepeatDlg::ReadPage(bool quiet) {
  RepeatDialogValues v = values_;
  const auto report = [&](const char* text) {
    if (!quiet) Level2(text);
    return false;
  };
  if (v.page == 0) {
    CRepeatPage& a = *pages_[0];
    if (!a.Integer(kColumns, &v.columns) || !a.Integer(kRows, &v.rows) || !a.Number(kDx, &v.dx) ||
        !a.Number(kDy, &v.dy) || !a.Number(kArrayAngle, &v.angle))
      return false;
    v.distance_type = a.ItemAs<QComboBox>(kDistType)->currentIndex() == 1 ? "interval" : "spacing";
    v.separate = a.Checked(kSeparate) ? 1 : 0;
    // One row and one column would be the original alone, with nothing to copy.
    if (v.rows == 1 && v.columns == 1) {
      if (!quiet) platform::ShowMessageBox("The number of rows/columns must be greater than 1");
      return false;
    }
  } else if (v.page == 1) {
    CRepeatPage& c = *pages_[1];
    if (!c.Number(kCentreX, &v.centre_x) || !c.Number(kCentreY, &v.centre_y) || !c.Number(kRadius, &v.radius) ||
        !c.Number(kStart, &v.start_angle) || !c.Number(kEnd, &v.end_angle) || !c.Integer(kTotal, &v.circular_total) ||
        !c.Number(kBetween, &v.angle_between))
      return false;
    v.circular_mode = c.Checked(kBetweenMode) ? 1 : 0;
    v.circular_rotate = c.Checked(kRotate) ? 1 : 0;
    if (v.start_angle > 360 || v.start_angle < 0)
      return report("ERROR>  The starting angle must be a value between 0 and 360.\r\n");
    if (v.end_angle > 360 || v.end_angle < 0) return report("ERROR>  The ending angle must be a value between 0 and 360.\r\n");
    if (v.circular_mode == 1) {
      if (v.angle_between <= 1e-7) return report("ERROR>  The angle between objects must be bigger than 0.\r\n");
      if (v.angle_between > 180) return report("ERROR>  The angle between objects must be smaller than 180.\r\n");
      // A sweep past 360 is unrolled before it is compared: from 300 to 60 the end becomes 420 and
      // the sweep 120, so 90 degrees between objects passes and 130 fails. Equal start and end
      // angles give a sweep of 0, so in this mode a full circle has to be entered as 0 to 360.
      const double end = v.start_angle > v.end_angle ? v.end_angle + 360 : v.end_angle;
      if (std::fabs(v.angle_between) > std::fabs(end - v.start_angle))
        return report("ERROR>  The angle between objects must be smaller than the difference between starting and "
                      "ending angle.\r\n");
    } else if (v.circular_total < 1) {
      return report("ERROR>  The total number must be greater than 1\r\n");
    }
  } else {
    CRepeatPage& o = *pages_[2];
    if (!o.Integer(kTotal, &v.object_total) || !o.Number(kDistance, &v.distance)) return false;
    v.object_mode = o.Checked(kDistanceMode) ? 1 : 0;
    v.object_rotate = o.Checked(kRotate) ? 1 : 0;
    if (v.object_mode == 1 && std::llround(v.distance * 1000) < 0)
      return report("ERROR>  The distance between objects must be bigger than 0.001.\r\n");
    if (v.object_mode == 0 && v.object_total < 1) return report("ERROR>  The total number must be greater than 1\r\n");
  }
  values_ = v;
  return true;
}

void CRepeatDlg::OnOK() {
  if (!ReadPage(false)) return;
  Close(platform::IDOK);
}

std::unique_ptr<CPreviewTool> CRepeatDlg::MakeTool(CCellView* view) { return std::make_unique<CRepeatPreviewTool>(view); }

bool CRepeatDlg::CheckForPreview(bool quiet) {
  // The array's 1 x 1 message box belongs to OK alone.
  if (values_.page == 0) {
    RepeatDialogValues keep = values_;
    const bool ok = ReadPage(true);
    if (!ok && keep.page == 0) {
      values_ = keep;
      return false;
    }
    return ok;
  }
  // On these pages the Preview button logs the same errors as OK, while live runs pass quiet as
  // true and stay silent.
  return ReadPage(quiet);
}

// The cast holds because MakeTool creates exactly this type of tool. PreviewArray takes rows
// before columns, the reverse of their order on the page; both are integers, so the compiler would
// not notice a swap. The array call gets no base point.
int CRepeatDlg::RunEngine(CPreviewTool& tool) {
  auto& t = static_cast<CRepeatPreviewTool&>(tool);
  const RepeatDialogValues& v = values_;
  if (v.page == 0) return t.PreviewArray(v.rows, v.columns, v.distance_type, v.dx, v.dy, v.angle, v.separate);
  if (v.page == 1)
    return t.PreviewCircular(v.centre_x, v.centre_y, v.radius, v.start_angle, v.end_angle, v.circular_mode,
                             v.angle_between, v.circular_total, v.circular_rotate, v.base_point);
  return t.PreviewAlongObject(v.object_mode, v.object_total, v.distance, v.object_rotate, v.base_point);
}
