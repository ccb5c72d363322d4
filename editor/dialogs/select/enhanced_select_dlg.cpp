/*
 * Lets the user pick object kinds, properties, layer and datatype, and runs the choice as an
 * EnhancedSelect command on the document's current view. The controls and values_ are two copies
 * of one state: UpdateData moves it between them, and the rules on what may be ticked or enabled
 * work on values_ alone. A handler therefore reads the controls, changes values_, writes them back
 * and then sets the enabling. The window is modeless and is hidden on closing, so CreateModeless
 * must bind it to its view, document and cell and refill the lists at each opening.
 */
#include "editor/dialogs/select/enhanced_select_dlg.h"

#include <QComboBox>
#include <QLineEdit>
#include <QPushButton>
#include <QStringList>

#include <algorithm>
#include <unordered_set>

#include "editor/commands/command.h"
#include "editor/commands/command_dialogs.h"
#include "editor/commands/command_host.h"
#include "editor/commands/command_interpreter.h"
#include "editor/database/cell.h"
#include "editor/database/instance.h"
#include "editor/database/label.h"
#include "editor/dialogs/document_dialog.h"
#include "editor/document/cell_doc.h"
#include "editor/frame/app/main_frame.h"
#include "editor/frame/panes/layer_pane.h"
#include "editor/frame/view/cell_view.h"
#include "editor/technology/layer_def.h"
#include "platform/base/install.h"
#include "platform/base/log.h"
#include "platform/base/profile.h"
#include "platform/base/quoted_words.h"
#include "platform/base/text.h"
#include "platform/ui/controls.h"
#include "platform/ui/dialog_position.h"

namespace {

constexpr char kSection[] = "EnhancedSelectDialog";
using SelectDialogs = CDocumentDialogs<CEnhancedSelectDlg>;

platform::CProfile EditorProfile() {
  return platform::CProfile(platform::ProfileRoot::kCurrentUser, platform::kEditorProfileKey);
}

// A key of the set that folds case, so that "VDD" and "vdd" are one entry.
struct NoCaseHash {
  // Keys that NoCaseEqual takes for equal must hash alike, or the set would keep both; hence each
  // character is lowered before it is mixed in. The unsigned cast stops a negative char from being
  // sign-extended over the upper bits.
  size_t operator()(std::string_view s) const {
    size_t h = 1469598103934665603ull;
    for (char c : s) h = (h ^ static_cast<unsigned char>(platform::AsciiLower(c))) * 1099511628211ull;
    return h;
  }
};
struct NoCaseEqual {
  bool operator()(std::string_view a, std::string_view b) const { return platform::EqualsNoCase(a, b); }
};

QStringList ToStringList(const std::vector<std::string>& names) {
  QStringList list;
  list.reserve(qsizetype(names.size()));
  for (const std::string& n : names) list.push_back(QString::fromStdString(n));
  return list;
}

// A missing combo box gives an empty list, so the name getters need no check of their own.
std::vector<std::string> ComboEntries(const QComboBox* combo) {
  std::vector<std::string> out;
  for (int i = 0; combo && i < combo->count(); ++i) out.push_back(combo->itemText(i).toStdString());
  return out;
}

}  // namespace

// The first spelling met is the one kept: "VDD", "gnd", "vdd" gives "gnd", "VDD". Null pointers
// are skipped. The set holds views of the caller's strings, which must stay alive during the call,
// while the result has copies.
std::vector<std::string> FoldedSortedNames(const std::vector<const char*>& names) {
  std::unordered_set<std::string_view, NoCaseHash, NoCaseEqual> seen;
  seen.reserve(names.size());
  std::vector<std::string> out;
  for (const char* n : names)
    if (n && seen.insert(n).second) out.emplace_back(n);
  std::sort(out.begin(), out.end(), [](const std::string& a, const std::string& b) {
    const int c = platform::CompareNoCase(a, b);
    return c != 0 ? c < 0 : a < b;
  });
  return out;
}

CEnhancedSelectDlg* CEnhancedSelectDlg::ForDocument(CCellDoc* doc) {
  return SelectDialogs::For(doc, [](CCellDoc* d, QWidget* parent) { return new CEnhancedSelectDlg(d, parent); });
}

CEnhancedSelectDlg* CEnhancedSelectDlg::Existing(const CCellDoc* doc) { return SelectDialogs::Find(doc); }

CEnhancedSelectDlg::CEnhancedSelectDlg(CCellDoc* doc, QWidget* parent)
    : CDialog(parent, "Enhanced Select Dialog"), doc_(doc) {}

// The registry holds a pointer to this dialog for its document, so it has to be dropped when the
// dialog goes.
CEnhancedSelectDlg::~CEnhancedSelectDlg() { SelectDialogs::Forget(doc_, this); }

// The document may be closed while this modeless window is still there, so whether it is open is
// tested before doc_ is dereferenced. view_ is only compared here, not dereferenced.
bool CEnhancedSelectDlg::Alive() const { return view_ && DocumentIsOpen(doc_) && doc_->GetCellView() == view_; }

bool CEnhancedSelectDlg::Build() {
  SetDialogSize(345, 228);
  const auto kind = [this](int k, const char* text, int x, int y) { AddCheckBox(kKindIds[k], text, {x, y, 90, 10}); };
  // Positions are relative to the property's row: "Width:" at 7, 17 puts the check box at 15, 17
  // and its field at 89, 16. Rows added to a column need only the common x and their own y.
  const auto property = [this](int p, const char* text, int x, int y, bool combo = false) {
    AddCheckBox(kCheckIds[p], text, {x + 8, y, 72, 10});
    if (combo)
      AddComboBox(kValueIds[p], {x + 82, y - 1, 82, 120}, false);
    else
      AddEdit(kValueIds[p], {x + 82, y - 1, 60, 12});
  };
  kind(kEsRectangle, "Rectangle", 7, 5);
  property(kEsRectWidth, "Width:", 7, 17);
  property(kEsRectHeight, "Height:", 7, 30);
  kind(kEsPolygon, "Polygon", 7, 45);
  property(kEsPolyWidth, "Width:", 7, 57);
  property(kEsPolyHeight, "Height:", 7, 70);
  kind(kEsEllipse, "Ellipse", 7, 85);
  property(kEsHalfX, "Half X-Axis:", 7, 97);
  property(kEsHalfY, "Half Y-Axis:", 7, 110);
  property(kEsRotation, "Rotation:", 7, 123);
  kind(kEsCircle, "Circle/Arc/Donut", 7, 138);
  property(kEsInnerRadius, "Inner Radius:", 7, 150);
  property(kEsOuterRadius, "Outer Radius:", 7, 163);
  property(kEsStartAngle, "Starting Angle:", 7, 176);
  property(kEsEndAngle, "Ending Angle:", 7, 189);
  kind(kEsPath, "Path", 165, 5);
  property(kEsPathWidth, "Width:", 165, 17);
  property(kEsPathType, "Type:", 165, 30, true);
  property(kEsBeginExt, "Beginning Ext:", 165, 43);
  property(kEsEndExt, "Ending Ext:", 165, 56);
  kind(kEsLabel, "Label", 165, 72);
  property(kEsLabelName, "Name:", 165, 84, true);
  kind(kEsInstance, "Instance", 165, 100);
  property(kEsInstanceName, "Name:", 165, 112, true);
  AddCheckBox(kLayerCheck, "Layer", {165, 132, 60, 10});
  AddComboBox(kLayerCombo, {247, 131, 82, 120}, false);
  AddCheckBox(kDatatypeCheck, "Datatype", {165, 146, 60, 10});
  AddEdit(kDatatypeEdit, {247, 145, 40, 12});
  auto* spin = new platform::ui::CSpinControl;
  AddWidget(kDatatypeSpin, spin, {288, 145, 10, 12});
  spin->SetRangeAndStep(0, 255, 1);
  // The step starts from the text in the edit field, so a typed number counts. Text that is no
  // number is taken as 0, and the result is held in 0 to 255: a step up from 255 stays there, and
  // a step down from 300 gives 255. The new value is returned to the spinner as well.
  spin->SetOnStep([this](int, int delta) {
    const int now = platform::ParseInt32(ItemText(kDatatypeEdit)).value_or(0);
    const int next = std::clamp(now + delta, 0, 255);
    SetItemText(kDatatypeEdit, std::to_string(next));
    return next;
  });
  AddRadio(kReselect, "Reselect", {165, 166, 50, 10});
  AddRadio(kAdd, "Add", {220, 166, 40, 10});
  AddButton(kAllSelect, "All Objects Select", {7, 208, 75, 14});
  AddButton(kAllClear, "All Objects Clear", {86, 208, 75, 14});
  AddButton(platform::IDOK, "Select", {229, 208, 50, 14}, true);
  AddButton(platform::IDCANCEL, "Close", {285, 208, 50, 14});
  auto* types = ItemAs<QComboBox>(kValueIds[kEsPathType]);
  // The entries are added once, in table order, because values_.path_type is exchanged as an index
  // into this list.
  for (const char* t : kEsPathTypes) types->addItem(t);
  // Unlike currentIndexChanged, activated comes only from the user's choice, so the index set in
  // FillLists does not call UpdateControls.
  connect(types, qOverload<int>(&QComboBox::activated), this, [this] { UpdateControls(); });
  return true;
}

void CEnhancedSelectDlg::DoDataExchange(bool save) {
  ExchangeRadio({kReselect, kAdd}, values_.mode, save);
  // A negative mode means that neither radio button was set; it is taken as the first, Reselect.
  if (values_.mode < 0) values_.mode = 0;
  for (int k = 0; k < kEsKinds; ++k) ExchangeCheck(kKindIds[k], values_.kind[k], save);
  for (int p = 0; p < kEsProperties; ++p) {
    ExchangeCheck(kCheckIds[p], values_.check[p], save);
    // These three properties have combo boxes instead of number fields: the path type is exchanged
    // by index below, and the two names as text.
    if (p != kEsPathType && p != kEsLabelName && p != kEsInstanceName)
      ExchangeDouble(kValueIds[p], values_.value[p], save, -1e12, 1e12, "%g");
  }
  ExchangeIndex(kValueIds[kEsPathType], values_.path_type, save);
  if (values_.path_type < 0) values_.path_type = 0;
  ExchangeCheck(kLayerCheck, values_.layer_check, save);
  ExchangeCheck(kDatatypeCheck, values_.datatype_check, save);
  ExchangeInt(kDatatypeEdit, values_.datatype, save, INT32_MIN, INT32_MAX);
  // The names and the layer travel only from the controls to values_. In the other direction
  // FillLists chooses the entries, so writing values_ back does not disturb them.
  if (save) {
    values_.label_name = ItemText(kValueIds[kEsLabelName]);
    values_.instance_name = ItemText(kValueIds[kEsInstanceName]);
    values_.layer = ItemText(kLayerCombo);
  }
}

// Opens the dialog for the first time or again after it was hidden; the controls are created just
// once. Returns false without a document or view, or when the window cannot be created or the
// lists cannot be filled.
bool CEnhancedSelectDlg::CreateModeless(CCellDoc* doc, CCellView* view) {
  if (!doc || !view) return false;
  if (!IsCreated() && !Create(nullptr)) return false;
  const QPoint fallback = parentWidget() ? parentWidget()->mapToGlobal(QPoint(0, 0)) : QPoint(0, 0);
  platform::ui::RestorePosition(*this, EditorProfile(), kSection, fallback);
  show();
  raise();
  // These three must be set before FillLists, which reads them. They are replaced at each opening,
  // as the document may have another view or edit cell by then.
  view_ = view;
  doc_ = doc;
  cell_ = doc->GetEditCell();
  if (!FillLists()) {
    hide();
    return false;
  }
  // values_ outlives the hidden window, so the earlier ticks and numbers come back. UpdateControls
  // then reads them again and adapts them to the lists just filled.
  UpdateData(false);
  UpdateControls();
  return true;
}

bool CEnhancedSelectDlg::FillLists() {
  CMainFrame* frame = GetMainFrame();
  if (!view_ || !doc_ || !cell_ || !frame) return false;
  // A swapped cell has to be loaded before its objects are gone through; if that fails, the dialog
  // is not opened.
  if (cell_->HasFlags(kCellSwapped) && !cell_->Load()) return false;
  CLayerPane& pane = frame->LayerPane();
  std::vector<std::string> layers;
  for (int i = 0; i < 256; ++i) {
    const LayDrawInfo* layer = pane.GetLayerDisplay(i);
    // The first index without a layer ends the list, so at most 256 names are taken, in the pane's
    // order.
    if (!layer) break;
    layers.push_back(layer->name);
  }
  auto* layer_combo = ItemAs<QComboBox>(kLayerCombo);
  {
    platform::ui::RedrawSuspender quiet(layer_combo);
    layer_combo->clear();
    layer_combo->addItems(ToStringList(layers));
  }
  const std::string current = pane.GetCurrentLayerName();
  if (!current.empty()) layer_combo->setCurrentText(QString::fromStdString(current));
  // Only pointers to the names are gathered here. They must stay valid until FoldedSortedNames
  // copies them further down, so the cell may not change in between.
  std::vector<const char*> labels, instances;
  const CCell& cell = *cell_;
  for (int i = 0, n = cell.GetObjectSlots(); i < n; ++i) {
    const CObj* o = cell.GetObjectAt(i);
    // A slot can be empty, so the number of slots is not the number of objects.
    if (!o) continue;
    if (o->GetKind() == kKindText) labels.push_back(static_cast<const CText*>(o)->GetText());
    else if (o->GetKind() == kKindInstance) instances.push_back(static_cast<const CInstance*>(o)->GetCellName().c_str());
  }
  for (const auto& [id, names] : {std::pair{kValueIds[kEsLabelName], &labels}, std::pair{kValueIds[kEsInstanceName], &instances}}) {
    auto* combo = ItemAs<QComboBox>(id);
    platform::ui::RedrawSuspender quiet(combo);
    combo->clear();
    combo->addItems(ToStringList(FoldedSortedNames(*names)));
    // The first name is selected, or nothing when the cell has no such objects. UpdateControls
    // uses the same count to tell whether labels or instances can be chosen at all.
    combo->setCurrentIndex(combo->count() > 0 ? 0 : -1);
  }
  ItemAs<QComboBox>(kValueIds[kEsPathType])->setCurrentIndex(0);
  values_.path_type = 0;
  return true;
}

// Reads the combo box, so the names are those gathered at the last opening and not necessarily the
// cell's present ones.
std::vector<std::string> CEnhancedSelectDlg::LabelNames() const {
  return ComboEntries(ItemAs<QComboBox>(kValueIds[kEsLabelName]));
}

std::vector<std::string> CEnhancedSelectDlg::InstanceNames() const {
  return ComboEntries(ItemAs<QComboBox>(kValueIds[kEsInstanceName]));
}

void CEnhancedSelectDlg::Apply(const EsEnabling& e) {
  for (int k = 0; k < kEsKinds; ++k) EnableItem(kKindIds[k], e.kind[k]);
  for (int p = 0; p < kEsProperties; ++p) {
    EnableItem(kCheckIds[p], e.check[p]);
    EnableItem(kValueIds[p], e.value[p]);
  }
  EnableItem(kLayerCheck, e.layer_check);
  EnableItem(kLayerCombo, e.layer_combo);
  EnableItem(kDatatypeCheck, e.datatype_check);
  EnableItem(kDatatypeEdit, e.datatype_edit);
  // The spinner has no flag of its own: it changes the datatype field and must be enabled exactly
  // when that is.
  EnableItem(kDatatypeSpin, e.datatype_edit);
}

// Called after each change of a check box or the path type. If the controls cannot be read, for
// instance because of an invalid number, the enabling stays as it was.
void CEnhancedSelectDlg::UpdateControls() {
  if (!UpdateData(true)) return;
  const bool labels = ItemAs<QComboBox>(kValueIds[kEsLabelName])->count() > 0;
  const bool instances = ItemAs<QComboBox>(kValueIds[kEsInstanceName])->count() > 0;
  // The function gets a pointer because it may correct the values as well as judge them, so they
  // are written back to the controls before the enabling is applied.
  const EsEnabling e = EnhancedSelectEnabling(&values_, labels, instances);
  UpdateData(false);
  Apply(e);
}

void CEnhancedSelectDlg::OnAllObjects(bool select) {
  if (!UpdateData(true)) return;
  const bool labels = ItemAs<QComboBox>(kValueIds[kEsLabelName])->count() > 0;
  const bool instances = ItemAs<QComboBox>(kValueIds[kEsInstanceName])->count() > 0;
  EnhancedSelectAllKinds(&values_, labels, instances, select);
  // This write is needed before UpdateControls, which begins by reading the controls: without it
  // the old ticks would be read back over the new ones.
  UpdateData(false);
  UpdateControls();
}

// Returns what the interpreter returns, or 0 when nothing was run: the controls could not be read,
// the values make no valid command, or the interpreter or the view is gone.
int CEnhancedSelectDlg::OnSelect() {
  if (!UpdateData(true)) return 0;
  std::vector<std::string> args;
  std::string warning;
  if (!ComposeEnhancedSelect(values_, &args, &warning)) {
    platform::LogText(platform::kLogError, warning);
    return 0;
  }
  CCommandHost* host = CommandHost();
  CCommandInterpreter* interpreter = host ? host->GetInterpreter() : nullptr;
  if (!interpreter || !Alive()) return 0;
  CCommand command;
  command.SetName("EnhancedSelect");
  std::string line = "EnhancedSelect";
  // The command takes each argument as it is. The quoting is for the echoed line alone, where a
  // name with a blank in it would otherwise read as two words.
  for (const std::string& a : args) {
    command.AddArg(a);
    line += ' ';
    platform::AppendQuotedWord(&line, a);
  }
  platform::LogMessage(platform::kLogNormal, "Command>  %s\r\n", line.c_str());
  return interpreter->Execute(command);
}

// The position must be saved while the window still has one to show. Hiding instead of deleting
// keeps values_ for the next opening.
void CEnhancedSelectDlg::OnClose() {
  platform::CProfile profile = EditorProfile();
  platform::ui::SavePosition(*this, profile, kSection);
  hide();
}

void CEnhancedSelectDlg::OnCommand(int id) {
  if (id == kAllSelect || id == kAllClear) {
    OnAllObjects(id == kAllSelect);
    return;
  }
  // Any of these check boxes can change what else may be used, so they all lead to the same full
  // update. Other ids, Select and Close among them, go to the base class.
  const bool is_check = id == kLayerCheck || id == kDatatypeCheck ||
                        std::find(std::begin(kKindIds), std::end(kKindIds), id) != std::end(kKindIds) ||
                        std::find(std::begin(kCheckIds), std::end(kCheckIds), id) != std::end(kCheckIds);
  if (is_check) {
    UpdateControls();
    return;
  }
  CDialog::OnCommand(id);
}

// The entry keeps the frame pointer and looks up the active view at each call, so the command acts
// on the window in front at that moment. With no dialog for the document it answers cancel.
void InstallEnhancedSelectDialog(CCommandDialogs& dialogs, CMainFrame* frame) {
  dialogs.SetEntry("enhancedselect", [frame](const std::string&, CDialogValues*) -> DialogAnswer {
    CCellView* view = frame ? frame->ActiveCellView() : nullptr;
    CCellDoc* doc = view ? view->Document() : nullptr;
    CEnhancedSelectDlg* dialog = CEnhancedSelectDlg::ForDocument(doc);
    if (!dialog) return kDialogCancel;
    // An open window comes to the front with its lists as they are.
    if (dialog->IsWindowOpen()) {
      dialog->raise();
      dialog->activateWindow();
      return kDialogDone;
    }
    return dialog->CreateModeless(doc, view) ? kDialogDone : kDialogCancel;
  });
}
