/*
 * Shows the attributes of the selected objects, lets the user edit them as text and hands the
 * texts back to the command that opened the dialog; the objects are not changed here. FillFields
 * gets the texts and the selected kinds from FillAttributeFields, enables the matching fields and
 * writes them out through DoDataExchange. OnOK reads them back, validates them and turns combo
 * positions into names. The cell and view must be set before the dialog runs. Vertex edits and
 * rectangle size changes are held as pending values and leave with the texts on OK.
 */
#include "editor/dialogs/attribute/attribute_dlg.h"

#include <QComboBox>
#include <QStringListModel>
#include <QKeyEvent>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QRadioButton>
#include <algorithm>
#include <unordered_set>

#include "editor/commands/command_dialogs.h"
#include "editor/commands/command_host.h"
#include "editor/commands/view_output.h"
#include "editor/database/cell.h"
#include "editor/database/instance.h"
#include "editor/database/obj.h"
#include "editor/database/project.h"
#include "editor/dialogs/parameter/preview_dialog.h"
#include "editor/dialogs/vertex_text_dlg.h"
#include "editor/document/cell_doc.h"
#include "editor/document/doc_services.h"
#include "editor/frame/view/cell_view.h"
#include "platform/base/install.h"
#include "platform/base/profile.h"
#include "platform/base/prompts.h"
#include "platform/ui/clipboard.h"
#include "platform/ui/controls.h"

namespace {

// The position in this list is what path_type holds, not the number in the text: "4:
// Square-end,ext(custom)" is position 3, the value PathTypeChanged tests for. Reordering the
// entries changes what a stored position means.
constexpr const char* kPathTypes[] = {"0: Square-end", "1: Round-end", "2: Square-end,ext(half)", "4: Square-end,ext(custom)"};
constexpr const char* kReflections[] = {"no reflection", "x-axis reflection", "y-axis reflection"};
constexpr const char* kJustifications[] = {"LB : Left-Bottom", "LM : Left-Middle", "LT : Left-Top",
                                           "CB : Center-Bottom", "CM : Center-Middle", "CT : Center-Top",
                                           "RB : Right-Bottom", "RM : Right-Middle", "RT : Right-Top"};

platform::CProfile EditorProfile() {
  return platform::CProfile(platform::ProfileRoot::kCurrentUser, platform::kEditorProfileKey);
}

// The edit control keeps LF line ends; the dialog's text uses CR LF as the edit of old did.
std::string ToEdit(const std::string& text) {
  std::string out;
  for (char ch : text)
    if (ch != '\r') out += ch;
  return out;
}
// Puts a CR before every LF, so "a\nb" becomes "a\r\nb". The input should hold LF alone, as ToEdit
// leaves it; a CR LF already there would gain a second CR.
std::string FromEdit(const std::string& text) {
  std::string out;
  for (char ch : text) {
    if (ch == '\n') out += '\r';
    out += ch;
  }
  return out;
}

// The ids of the fields each group enables.
constexpr int kPathIds[] = {CAttributeDlg::kWidth, CAttributeDlg::kPathType};
// Labels and instances share these fields, so FillFields enables them for either kind.
constexpr int kPlacementIds[] = {CAttributeDlg::kX, CAttributeDlg::kY, CAttributeDlg::kScale,
                                 CAttributeDlg::kRotation, CAttributeDlg::kReflection};
constexpr int kInstanceIds[] = {CAttributeDlg::kCell, CAttributeDlg::kViewLevel, CAttributeDlg::kColumns,
                                CAttributeDlg::kRows, CAttributeDlg::kXSpacing, CAttributeDlg::kYSpacing};
constexpr int kLabelIds[] = {CAttributeDlg::kJustification, CAttributeDlg::kLabelText};
constexpr int kCircleIds[] = {CAttributeDlg::kCircleX, CAttributeDlg::kCircleY, CAttributeDlg::kInner,
                              CAttributeDlg::kOuter, CAttributeDlg::kStartAngle, CAttributeDlg::kEndAngle,
                              CAttributeDlg::kCircleSize};
constexpr int kEllipseIds[] = {CAttributeDlg::kEllipseX, CAttributeDlg::kEllipseY, CAttributeDlg::kHalfX,
                               CAttributeDlg::kHalfY, CAttributeDlg::kEllipseRotation, CAttributeDlg::kEllipseSize};

}  // namespace

// --- the property list ---

CAttributeListCtrl::CAttributeListCtrl(QWidget* parent) : CReportList(parent, {{"Name", 70}, {"Value", 135}}) {
  SetGridLines(true);
  setRootIsDecorated(false);
  setSortingEnabled(false);
  setSelectionBehavior(QAbstractItemView::SelectRows);
  setSelectionMode(QAbstractItemView::SingleSelection);
}

void CAttributeListCtrl::Fill(const std::vector<CPropertyRow>& rows) {
  clear();
  for (const CPropertyRow& r : rows) AddRow({r.name, r.value});
}

// Gives the Value column of the selected row, or an empty string when there is none. A tree widget
// can have a current item that is not selected, hence the second test.
std::string CAttributeListCtrl::SelectedValue() const {
  const QTreeWidgetItem* item = currentItem();
  if (!item || !item->isSelected()) return {};
  return item->text(1).toStdString();
}

// Ctrl+C copies only the value of the selected row, not its name. With no row selected the key
// goes on to the base class like any other.
void CAttributeListCtrl::keyPressEvent(QKeyEvent* event) {
  if (event->key() == Qt::Key_C && (event->modifiers() & Qt::ControlModifier)) {
    const QTreeWidgetItem* item = currentItem();
    if (item && item->isSelected()) {
      platform::ui::SetClipboardText(item->text(1).toStdString());
      event->accept();
      return;
    }
  }
  CReportList::keyPressEvent(event);
}

// --- Rectangle Shape Change ---

CRectangleShapeChangeDlg::CRectangleShapeChangeDlg(QWidget* parent) : CDialog(parent, "Rectangle Shape Change") {}

bool CRectangleShapeChangeDlg::Build() {
  SetDialogSize(200, 110);
  AddGroupBox(-1, "Width", {7, 5, 186, 40});
  AddRadio(kWidthFix[0], "Left Fix", {14, 16, 50, 10});
  AddRadio(kWidthFix[1], "Center Fix", {70, 16, 55, 10});
  AddRadio(kWidthFix[2], "Right Fix", {130, 16, 55, 10});
  AddEdit(kWidth, {14, 28, 80, 12});
  AddStatic(-1, "um", {98, 30, 20, 10});
  auto* box = AddGroupBox(-1, "Height", {7, 48, 186, 40});
  (void)box;
  AddRadio(kHeightFix[0], "Top Fix", {14, 59, 50, 10});
  AddRadio(kHeightFix[1], "Center Fix", {70, 59, 55, 10});
  AddRadio(kHeightFix[2], "Bottom Fix", {130, 59, 55, 10});
  AddEdit(kHeight, {14, 71, 80, 12});
  AddStatic(-1, "um", {98, 73, 20, 10});
  AddButton(kChange, "Change", {86, 92, 50, 14}, true);
  AddButton(platform::IDCANCEL, "Cancel", {143, 92, 50, 14});
  return true;
}

bool CRectangleShapeChangeDlg::OnInitDialog() {
  const platform::CProfile profile = EditorProfile();
  // The stored choices are positions among three radio buttons, so they are forced into 0 to 2: a
  // stored 7 becomes 2 and a stored -1 becomes 0.
  width_fix = std::clamp(int(profile.GetInt("RectangleShapeChange", "LeftRight", 0)), 0, 2);
  height_fix = std::clamp(int(profile.GetInt("RectangleShapeChange", "TopBottom", 0)), 0, 2);
  // Also shows the width and height, which the caller sets on the dialog before running it.
  return UpdateData(false);
}

void CRectangleShapeChangeDlg::DoDataExchange(bool save) {
  ExchangeRadio({kWidthFix[0], kWidthFix[1], kWidthFix[2]}, width_fix, save);
  ExchangeRadio({kHeightFix[0], kHeightFix[1], kHeightFix[2]}, height_fix, save);
  ExchangeDouble(kWidth, width, save, -1e12, 1e12, "%.3f");
  ExchangeDouble(kHeight, height, save, -1e12, 1e12, "%.3f");
}

void CRectangleShapeChangeDlg::OnCommand(int id) {
  // The Change button and IDOK take the same path, so both go through the size checks below.
  if (id != kChange && id != platform::IDOK) return CDialog::OnCommand(id);
  if (!UpdateData(true)) return;
  // A rectangle of no or negative size would be degenerate or mirrored.
  if (!(width > 0)) {
    platform::ShowMessageBox("Width must be larger than 0.", "", platform::MessageIcon::kStop);
    return;
  }
  // The negated test also refuses NaN, which compares false with every number.
  if (!(height > 0)) {
    platform::ShowMessageBox("Height must be larger than 0.", "", platform::MessageIcon::kStop);
    return;
  }
  platform::CProfile profile = EditorProfile();
  // The fix choices are stored only after both sizes pass, so a refused or cancelled change leaves
  // the stored ones as they were.
  profile.WriteInt("RectangleShapeChange", "LeftRight", width_fix);
  profile.WriteInt("RectangleShapeChange", "TopBottom", height_fix);
  EndDialog(platform::IDOK);
}

// --- the Attribute dialog ---

ViewHierarchyMaker& CurrentViewHierarchyMaker() {
  static ViewHierarchyMaker maker;
  return maker;
}

CAttributeDlg::CAttributeDlg(QWidget* parent) : CDialog(parent, "Attribute") {}
CAttributeDlg::~CAttributeDlg() = default;

// Must be called before the dialog runs, because OnInitDialog already uses the cell to read the
// selection and to leave names out of the cell list. A null cell gives an empty selection, and
// without a view vertex and rectangle editing do nothing.
void CAttributeDlg::SetCellAndView(CCell* cell, CCellView* view) {
  cell_ = cell;
  view_ = view;
}

CAttributeListCtrl* CAttributeDlg::List() const { return ItemAs<CAttributeListCtrl>(kList); }

// Collects the selection anew on each call and skips null entries. The pointers belong to the
// cell, so use the list at once rather than keep it.
std::vector<const CObj*> CAttributeDlg::Selected() const {
  std::vector<const CObj*> objects;
  if (!cell_) return objects;
  const CSelection& selection = std::as_const(*cell_).Selection();
  objects.reserve(size_t(selection.GetSize()));
  for (CObj* o : selection)
    if (o) objects.push_back(o);
  return objects;
}

bool CAttributeDlg::Build() {
  SetDialogSize(430, 330);
  AddStatic(-1, "Layer:", {7, 8, 30, 10});
  AddComboBox(kLayer, {40, 6, 100, 120}, false);
  AddStatic(-1, "Data Type:", {150, 8, 40, 10});
  AddEdit(kDatatype, {192, 6, 45, 12});

  AddGroupBox(-1, "Path", {7, 22, 232, 46});
  AddStatic(-1, "Width:", {12, 34, 30, 10});
  AddEdit(kWidth, {45, 32, 50, 12});
  AddStatic(-1, "Type :", {100, 34, 25, 10});
  auto* type = AddComboBox(kPathType, {127, 32, 107, 80}, false);
  for (const char* t : kPathTypes) type->addItem(t);
  AddStatic(-1, "Beginning Ext :", {12, 51, 55, 10});
  AddEdit(kBeginExt, {68, 49, 45, 12});
  AddStatic(-1, "Ending Ext :", {120, 51, 45, 10});
  AddEdit(kEndExt, {168, 49, 45, 12});
  // Qt sends activated only for a choice made by the user, not when the index is set from code, so
  // the UpdateData(false) in PathTypeChanged does not call it again.
  connect(type, qOverload<int>(&QComboBox::activated), this, [this](int) { PathTypeChanged(); });

  AddGroupBox(-1, "Instance / Label", {7, 72, 232, 122});
  AddStatic(-1, "Cell Name:", {12, 84, 45, 10});
  AddComboBox(kCell, {60, 82, 116, 120}, false);
  AddButton(kViewHierarchy, "View Hierarchy", {179, 81, 57, 14});
  AddStatic(-1, "Position :", {12, 100, 45, 10});
  AddEdit(kX, {60, 98, 55, 12});
  AddStatic(-1, ",", {117, 100, 4, 10});
  AddEdit(kY, {123, 98, 55, 12});
  AddStatic(-1, "Columns :", {12, 116, 45, 10});
  AddEdit(kColumns, {60, 114, 40, 12});
  AddStatic(-1, "X spacing :", {110, 116, 45, 10});
  AddEdit(kXSpacing, {158, 114, 55, 12});
  AddStatic(-1, "Rows :", {12, 132, 45, 10});
  AddEdit(kRows, {60, 130, 40, 12});
  AddStatic(-1, "Y spacing :", {110, 132, 45, 10});
  AddEdit(kYSpacing, {158, 130, 55, 12});
  AddStatic(-1, "Scale :", {12, 148, 45, 10});
  AddEdit(kScale, {60, 146, 50, 12});
  AddStatic(-1, "Rotation :", {115, 148, 40, 10});
  AddEdit(kRotation, {158, 146, 55, 12});
  AddStatic(-1, "Reflection :", {12, 164, 45, 10});
  auto* reflection = AddComboBox(kReflection, {60, 162, 100, 60}, false);
  for (const char* r : kReflections) reflection->addItem(r);
  AddStatic(-1, "Instance View Level :", {12, 180, 75, 10});
  AddEdit(kViewLevel, {90, 178, 30, 12});

  AddStatic(-1, "Text Justification :", {247, 8, 70, 10});
  auto* justification = AddComboBox(kJustification, {318, 6, 105, 120}, false);
  for (const char* j : kJustifications) justification->addItem(j);
  AddStatic(-1, "Label Text :", {247, 22, 60, 10});
  AddMultiLineEdit(kLabelText, {247, 32, 176, 36});

  AddGroupBox(-1, "Circle / Arc / Donut", {245, 72, 180, 72});
  AddStatic(-1, "Center:", {250, 84, 30, 10});
  AddEdit(kCircleX, {290, 82, 60, 12});
  AddEdit(kCircleY, {355, 82, 60, 12});
  AddStatic(-1, "Inner Radius :", {250, 98, 50, 10});
  AddEdit(kInner, {305, 96, 33, 12});
  AddStatic(-1, "Outer Radius :", {339, 98, 51, 10});
  AddEdit(kOuter, {390, 96, 32, 12});
  AddStatic(-1, "Starting Angle :", {250, 112, 54, 10});
  AddEdit(kStartAngle, {305, 110, 33, 12});
  AddStatic(-1, "Ending Angle :", {339, 112, 51, 10});
  AddEdit(kEndAngle, {390, 110, 32, 12});
  AddStatic(-1, "Circle Size :", {250, 126, 50, 10});
  AddEdit(kCircleSize, {305, 124, 33, 12});

  AddGroupBox(-1, "Ellipse", {245, 148, 180, 60});
  AddStatic(-1, "Center:", {250, 160, 30, 10});
  AddEdit(kEllipseX, {290, 158, 60, 12});
  AddEdit(kEllipseY, {355, 158, 60, 12});
  AddStatic(-1, "Half X Axis :", {250, 174, 50, 10});
  AddEdit(kHalfX, {302, 172, 35, 12});
  AddStatic(-1, "Half Y-Axis :", {340, 174, 45, 10});
  AddEdit(kHalfY, {385, 172, 35, 12});
  AddStatic(-1, "Rotation :", {250, 188, 50, 10});
  AddEdit(kEllipseRotation, {302, 186, 35, 12});
  AddStatic(-1, "Ellipse Size :", {340, 188, 45, 10});
  AddEdit(kEllipseSize, {385, 186, 35, 12});

  auto* old = AddCheckBox(kOldStyle, "Object information view like old version", {7, 198, 200, 10});
  connect(old, &QAbstractButton::clicked, this, [this] {
    // Reads the check box into old_style_ first; the next line would otherwise act on the state
    // before the click.
    UpdateData(true);
    ShowOldStyle(old_style_ != 0);
  });
  // The list and the read-only text below take the same rectangle, and ShowOldStyle shows one and
  // hides the other. Keep the two rectangles equal when moving either.
  auto* list = new CAttributeListCtrl(ControlParent());
  AddWidget(kList, list, {7, 210, 232, 112});
  list->SetOnClick([this](int row, int) { OnPropertyListClick(row); });
  auto* text = AddMultiLineEdit(kOldText, {7, 210, 232, 112});
  text->setReadOnly(true);

  AddButton(kEditVertices, "Edit Vertices", {247, 306, 60, 14});
  AddButton(platform::IDOK, "OK", {313, 306, 52, 14}, true);
  AddButton(platform::IDCANCEL, "Cancel", {371, 306, 52, 14});
  return true;
}

bool CAttributeDlg::OnInitDialog() {
  // Only a stored 1 selects the text view; a missing entry or any other number gives the list.
  old_style_ = EditorProfile().GetInt("Attribute", "InformationViewAsOld", 0) == 1 ? 1 : 0;
  ShowOldStyle(old_style_ != 0);
  // The combos must be filled before FillFields, which finds the layer and cell by looking their
  // names up in them. EnableAll(false) must come before it too, since FillFields mostly just
  // switches on what the selection needs.
  FillLayerCombo();
  FillCellCombo();
  EnableAll(false);
  FillFields();
  // Asked for a second time only for the caption suffix, so no layer names are passed.
  const CAttributeFill fill = FillAttributeFields(Selected(), {});
  SetCaption("Attribute" + fill.caption_suffix);
  return true;
}

void CAttributeDlg::FillLayerCombo() {
  auto* combo = ItemAs<QComboBox>(kLayer);
  combo->clear();
  CCommandHost* host = CommandHost();
  CCommandLayerPane* pane = host ? host->GetLayerPane() : nullptr;
  if (!pane) return;
  // Slots without a name are skipped, so a combo position is not a slot number: with "A", "" and
  // "B" in slots 0 to 2, "B" is at position 1. That is why the layer is looked up, and handed
  // back, by name.
  for (int i = 0; i < std::min(pane->LayerSlots(), 256); ++i) {
    const std::string name = pane->LayerName(i);
    if (!name.empty()) combo->addItem(QString::fromStdString(name));
  }
}

void CAttributeDlg::FillCellCombo() {
  auto* combo = ItemAs<QComboBox>(kCell);
  combo->clear();
  CDocFrame* frame = DocFrame();
  // The project of the document frame is preferred; the current project serves when there is no
  // frame or the frame has none.
  CProject* project = frame && frame->GetProject() ? frame->GetProject() : CurrentProject();
  if (!project) return;
  // One upward walk from the edit cell names every cell the list must leave out.
  std::unordered_set<std::string> excluded;
  // An instance of the edit cell or of one of its parents would make the hierarchy contain itself,
  // so those names are not offered.
  if (cell_) CCellDoc::CollectCellAndParents(&excluded, cell_);
  QStringList names;
  auto add = [&](const CProject& p) {
    for (CCell* c : p.Cells()) {
      if (!c || !c->IsPlainCell()) continue;
      if (excluded.count(c->GetName())) continue;
      names.push_back(QString::fromStdString(c->GetName()));
    }
  };
  // The project's own cells go in ahead of the library cells, so when a name occurs in both,
  // findText meets the project's entry first.
  add(*project);
  for (CProject* library : project->Libraries())
    if (library) add(*library);
  // A list model of plain strings: the combo's default item model makes an item object per cell, which
  // dominates the opening of a project of many cells.
  if (auto* model = qobject_cast<QStringListModel*>(combo->model()))
    model->setStringList(names);
  else
    combo->setModel(new QStringListModel(names, combo));
}

void CAttributeDlg::EnableAll(bool enable) {
  for (int id : {int(kLayer), int(kDatatype), int(kBeginExt), int(kEndExt)}) EnableItem(id, enable);
  for (int id : kPathIds) EnableItem(id, enable);
  for (int id : kPlacementIds) EnableItem(id, enable);
  for (int id : kInstanceIds) EnableItem(id, enable);
  for (int id : kLabelIds) EnableItem(id, enable);
  for (int id : kCircleIds) EnableItem(id, enable);
  for (int id : kEllipseIds) EnableItem(id, enable);
  EnableItem(kEditVertices, enable);
  EnableItem(kViewHierarchy, enable);
  // FillPropertyList switches the list on again, so this lasts only until the first fill.
  EnableItem(kList, enable);
}

void CAttributeDlg::FillFields() {
  // Unlike the combo, this list keeps the empty names, so a position in it equals the slot number.
  std::vector<std::string> layer_names;
  if (CCommandHost* host = CommandHost())
    if (CCommandLayerPane* pane = host->GetLayerPane())
      for (int i = 0; i < std::min(pane->LayerSlots(), 256); ++i) layer_names.push_back(pane->LayerName(i));
  const std::vector<const CObj*> objects = Selected();
  const CAttributeFill fill = FillAttributeFields(objects, layer_names);
  texts_ = fill.texts;
  // The combos are exchanged by position. -1 stands for no choice, and results from an empty name
  // as well as from one the combo does not hold.
  layer_index_ = texts_.layer.empty() ? -1 : ItemAs<QComboBox>(kLayer)->findText(QString::fromStdString(texts_.layer));
  cell_index_ = texts_.cell.empty() ? -1 : ItemAs<QComboBox>(kCell)->findText(QString::fromStdString(texts_.cell));
  const CAttributeKinds& k = fill.kinds;
  // The vertex text dialog is always there; the hierarchy dialog only once its maker is installed.
  EnableItem(kEditVertices, fill.edit_vertices);
  // The tests from here on are independent and only add fields, so when several kinds are set
  // their groups are all enabled together.
  if (k.Layered()) {
    EnableItem(kLayer, true);
    EnableItem(kDatatype, true);
  }
  if (k.path) {
    for (int id : kPathIds) EnableItem(id, true);
    // The extension fields follow the fill's own flag instead of the path flag, as they apply only
    // to some paths.
    EnableItem(kBeginExt, fill.extensions_enabled);
    EnableItem(kEndExt, fill.extensions_enabled);
  }
  if (k.label || k.instance)
    for (int id : kPlacementIds) EnableItem(id, true);
  if (k.instance) {
    for (int id : kInstanceIds) EnableItem(id, true);
    // These are the two ways ViewHierarchy can open its window, so the button is enabled only if
    // one of them is there.
    hierarchy_enabled_ = bool(CurrentViewHierarchyMaker()) || CommandDialogs().HasEntry("ViewHierarchy");
    EnableItem(kViewHierarchy, hierarchy_enabled_);
  }
  if (k.label)
    for (int id : kLabelIds) EnableItem(id, true);
  if (k.circle)
    for (int id : kCircleIds) EnableItem(id, true);
  if (k.ellipse)
    for (int id : kEllipseIds) EnableItem(id, true);
  FillPropertyList();
  // Comes last, after texts and positions are set: it writes them to the controls and makes
  // DoDataExchange record them as the shown state.
  UpdateData(false);
}

void CAttributeDlg::FillPropertyList() {
  CAttributeListCtrl* list = List();
  list->setEnabled(true);
  // The pending size goes in with the selection, so a rectangle change accepted in its dialog is
  // listed before the object itself has changed.
  const std::vector<CPropertyRow> rows = PropertyRows(Selected(), pending_size_, pending_width_, pending_height_);
  list->Fill(rows);
  // The text view is built from the same rows as the list, so both show the same data whichever
  // one is visible.
  old_text_ = PropertyText(rows);
  SetItemText(kOldText, ToEdit(old_text_));
}

void CAttributeDlg::ShowOldStyle(bool old) {
  ShowItem(kOldText, old);
  ShowItem(kList, !old);
}

// Moves the state between members and controls, from the controls when save is true. FillFields
// must have set the texts and positions before the first write.
void CAttributeDlg::DoDataExchange(bool save) {
  ExchangeIndex(kLayer, layer_index_, save);
  ExchangeIndex(kPathType, texts_.path_type, save);
  ExchangeIndex(kCell, cell_index_, save);
  ExchangeIndex(kReflection, texts_.reflection, save);
  ExchangeIndex(kJustification, texts_.justification, save);
  if (save) {
    texts_.label_text = FromEdit(ItemText(kLabelText));
  } else {
    SetItemText(kLabelText, ToEdit(texts_.label_text));
  }
  // Pairs each plain edit field with its string, so one loop serves both directions. A new text
  // field needs an entry here or it is neither shown nor read.
  const std::pair<int, std::string*> fields[] = {
      {kBeginExt, &texts_.begin_extension}, {kColumns, &texts_.columns}, {kDatatype, &texts_.datatype},
      {kEndExt, &texts_.end_extension}, {kWidth, &texts_.path_width}, {kX, &texts_.x}, {kY, &texts_.y},
      {kRotation, &texts_.rotation}, {kRows, &texts_.rows}, {kScale, &texts_.scale},
      {kXSpacing, &texts_.x_spacing}, {kYSpacing, &texts_.y_spacing}, {kViewLevel, &texts_.view_level},
      {kCircleX, &texts_.circle_x}, {kCircleY, &texts_.circle_y}, {kInner, &texts_.inner_radius},
      {kOuter, &texts_.outer_radius}, {kStartAngle, &texts_.start_angle}, {kEndAngle, &texts_.end_angle},
      {kCircleSize, &texts_.circle_size}, {kEllipseX, &texts_.ellipse_x}, {kEllipseY, &texts_.ellipse_y},
      {kHalfX, &texts_.half_x}, {kHalfY, &texts_.half_y}, {kEllipseRotation, &texts_.ellipse_rotation},
      {kEllipseSize, &texts_.ellipse_size}};
  for (const auto& [id, text] : fields) ExchangeText(id, *text, save);
  ExchangeCheck(kOldStyle, old_style_, save);
  if (!save) {
    // Remembers what was last written to the controls. OnOK compares the edited texts with this
    // copy to find out what the user changed.
    shown_ = texts_;
    shown_cell_index_ = cell_index_;
  }
}

void CAttributeDlg::PathTypeChanged() {
  // Reads every field first, because the UpdateData(false) at the end rewrites them all and would
  // otherwise wipe out what the user has typed.
  UpdateData(true);
  const bool custom = texts_.path_type == 3;
  EnableItem(kBeginExt, custom);
  EnableItem(kEndExt, custom);
  if (custom) {
    // Only an empty extension becomes "0"; one already entered, such as "0.5", is kept.
    if (texts_.begin_extension.empty()) texts_.begin_extension = "0";
    if (texts_.end_extension.empty()) texts_.end_extension = "0";
  }
  UpdateData(false);
}

void CAttributeDlg::OnOK() {
  const CAttributeTexts kept = shown_;
  const int kept_cell = shown_cell_index_;
  if (!UpdateData(true)) return;
  // An empty answer means the texts are accepted. Otherwise the answer is the message to show, and
  // the dialog stays open with the user's input.
  const std::string refused = ValidateAttributeTexts(texts_);
  if (!refused.empty()) {
    platform::ShowMessageBox(refused);
    return;
  }
  // Positions mean nothing outside this dialog's combos, so the caller gets names; no choice
  // becomes an empty string.
  texts_.layer = layer_index_ >= 0 ? ItemAs<QComboBox>(kLayer)->itemText(layer_index_).toStdString() : std::string();
  texts_.cell = cell_index_ >= 0 ? ItemAs<QComboBox>(kCell)->itemText(cell_index_).toStdString() : std::string();
  const bool others_same = kept_cell == cell_index_ && kept.reflection == texts_.reflection && kept.x == texts_.x &&
                           kept.y == texts_.y && kept.columns == texts_.columns && kept.rows == texts_.rows &&
                           kept.x_spacing == texts_.x_spacing && kept.y_spacing == texts_.y_spacing &&
                           kept.scale == texts_.scale && kept.rotation == texts_.rotation;
  // Set to 1 only when the view level differs and the placement fields compared above do not.
  // Changing the level from "1" to "2" gives 1; changing x as well gives 0.
  texts_.view_level_only = others_same && kept.view_level != texts_.view_level ? 1 : 0;
  // The pending outline leaves the dialog only here, so cancelling drops it. It is empty when no
  // vertices or rectangle size were edited.
  texts_.vertices = pending_vertices_;
  platform::CProfile profile = EditorProfile();
  profile.WriteInt("Attribute", "InformationViewAsOld", old_style_ ? 1 : 0);
  EndDialog(platform::IDOK);
}

void CAttributeDlg::OnCommand(int id) {
  if (id == kEditVertices) return EditVertices();
  if (id == kViewHierarchy) return ViewHierarchy();
  CDialog::OnCommand(id);
}

void CAttributeDlg::EditVertices() {
  const std::vector<const CObj*> objects = Selected();
  // Vertices can be edited for a single object only, and the vertex dialog needs the view.
  if (objects.size() != 1 || !view_) return;
  pending_vertices_.clear();
  CVertexTextDialog dialog(this);
  dialog.SetView(view_);
  dialog.HideVisualButton(true);
  if (dialog.DoModal() != platform::IDOK) return;
  // Kept aside until OK; the object keeps its points meanwhile.
  pending_vertices_ = dialog.Points();
}

void CAttributeDlg::ViewHierarchy() {
  const std::vector<const CObj*> objects = Selected();
  int instances = 0;
  CInstance* single = nullptr;
  for (const CObj* o : objects)
    if (o->GetKind() == kKindInstance) {
      ++instances;
      single = const_cast<CInstance*>(static_cast<const CInstance*>(o));
    }
  CDocFrame* frame = DocFrame();
  CProject* project = frame && frame->GetProject() ? frame->GetProject() : CurrentProject();
  // Goes on only if every selected object is an instance: two instances and a label give a count
  // of 2 against 3 objects, and nothing opens.
  if (objects.empty() || instances != int(objects.size()) || !project) return;
  const bool one = instances == 1;
  // An installed maker takes precedence over the registered dialog. Both get the instance only
  // when exactly one is selected, and null otherwise.
  if (const ViewHierarchyMaker& maker = CurrentViewHierarchyMaker()) return maker(this, project, cell_, one ? single : nullptr, one);
  // The window's View Hierarchy dialog, seeking the one selected instance's cell at once.
  CDialogValues values;
  values.extra = ViewHierarchyDialogValues{project, cell_, one ? single : nullptr, one ? 1 : 0};
  CommandDialogs().Open("ViewHierarchy", &values);
}

void CAttributeDlg::OnPropertyListClick(int row) {
  const std::vector<const CObj*> objects = Selected();
  // Only a single selected box has a size to change here, and only rows 3 and 4 of the list open
  // the dialog.
  if (!view_ || objects.size() != 1 || objects[0]->GetKind() != kKindBox || (row != 3 && row != 4)) return;
  const Rect b = objects[0]->GetBox();
  // Scales database units to the um the dialog shows: a box from left 1000 to right 6000 is 5
  // wide. Converting to double before subtracting keeps far-apart coordinates from overflowing an
  // integer.
  const double current_w = (double(b.right) - b.left) * 0.001, current_h = (double(b.top) - b.bottom) * 0.001;
  CRectangleShapeChangeDlg dialog(this);
  // A size already pending is offered again, so opening the dialog a second time continues from
  // the last accepted values.
  dialog.width = pending_size_ ? pending_width_ : current_w;
  dialog.height = pending_size_ ? pending_height_ : current_h;
  if (dialog.DoModal() != platform::IDOK) return;
  if (dialog.width == current_w && dialog.height == current_h) {
    // The box already has the size asked for. Without a pending change nothing is left to do;
    // otherwise the earlier change is taken back, its outline included.
    if (!pending_size_) return;
    pending_width_ = current_w;
    pending_height_ = current_h;
    // Cleared before FillPropertyList, which passes this flag on and would otherwise still list a
    // pending size.
    pending_size_ = false;
    FillPropertyList();
    pending_vertices_.clear();
    return;
  }
  pending_width_ = dialog.width;
  pending_height_ = dialog.height;
  pending_size_ = true;
  FillPropertyList();
  // The outline is worked out from the box as it stands, not from an earlier pending one, so
  // repeated changes replace each other instead of adding up.
  pending_vertices_ = RectangleShapeOutline(b, dialog.width, dialog.height, dialog.width_fix, dialog.height_fix);
}

void InstallAttributeDialog(CCommandDialogs& dialogs, QWidget* parent) {
  // The entry keeps the parent pointer for as long as it is registered, so the parent widget must
  // outlive it.
  dialogs.SetEntry("Attributes", [parent](const std::string&, CDialogValues* values) {
    CCellView* view = CPreviewDialog::ActiveCellView();
    CCellDoc* doc = view ? view->Document() : nullptr;
    CAttributeDlg dialog(parent);
    dialog.SetCellAndView(doc ? doc->GetEditCell() : nullptr, view);
    if (dialog.DoModal() != platform::IDOK) return kDialogCancel;
    // The texts are copied out while the dialog still exists, as it is destroyed on return. A
    // caller that passes no values learns only that OK was pressed.
    if (values) values->extra = dialog.Texts();
    return kDialogOk;
  });
}
