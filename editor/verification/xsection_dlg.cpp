/*
 * Runs the generator dialog that picks a cut line on a cell view, loads a process definition and
 * shows the simulated section. Each view has at most one dialog, held in Generators(), and closing
 * it only hides it so that its values survive until the next Open. The mark source made for a view
 * asks that dialog for the line to draw and deletes it when the view's marks go. Display gathers
 * the shapes under the line, simulates the steps over the visible range and opens a modal viewer.
 * Positions are in micrometres here, with 1000 world units to each.
 */
#include "editor/verification/xsection_dlg.h"

#include <QApplication>
#include <QKeyEvent>
#include <QLineEdit>
#include <QMouseEvent>
#include <QPushButton>
#include <map>

#include "editor/commands/command.h"
#include "editor/commands/command_dialogs.h"
#include "editor/commands/command_host.h"
#include "editor/commands/command_interpreter.h"
#include "editor/frame/app/cell_view_widget.h"
#include "editor/frame/drawing/layer_services.h"
#include "editor/frame/drawing/view_marks.h"
#include "editor/frame/view/cell_view.h"
#include "editor/verification/process_editor_dlg.h"
#include "editor/verification/xsection/process_simulation.h"
#include "editor/verification/xsection_view_dlg.h"
#include "geometry/file_dialog.h"
#include "geometry/geo_text.h"
#include "platform/base/files.h"
#include "platform/base/install.h"
#include "platform/base/log.h"
#include "platform/base/profile.h"
#include "platform/base/prompts.h"
#include "platform/base/text.h"
#include "platform/ui/controls.h"

namespace {

constexpr const char* kFilter = "Process Definition Files (*.csp)|*.csp|All files (*.*)|*.*||";

// The QPointer turns null if a dialog is destroyed by another owner such as its parent widget, so
// a lookup cannot hand out a dangling pointer.
std::map<const CCellView*, QPointer<CCrossSectionDlg>>& Generators() {
  static std::map<const CCellView*, QPointer<CCrossSectionDlg>> generators;
  return generators;
}

QWidget*& GeneratorParent() {
  static QWidget* parent = nullptr;
  return parent;
}

platform::CProfile Profile() { return platform::CProfile(platform::ProfileRoot::kCurrentUser, platform::kEditorProfileKey); }

// Text without a number at its start counts as 0, so an empty position box means a cut at the
// origin.
double LeadingNumber(const std::string& text) {
  size_t used = 0;
  return platform::ParseDoublePrefix(text, &used).value_or(0.0);
}

// The view's cut line while its generator is in use or shown; its generator goes with the view.
class CCrossSectionMarks : public CViewMarkSource {
 public:
  explicit CCrossSectionMarks(CCellView* view) : view_(view) {}
  ~CCrossSectionMarks() override {
    auto it = Generators().find(view_);
    if (it == Generators().end()) return;
    CCrossSectionDlg* dlg = it->second.data();
    // The entry goes before the dialog does, because the dialog's destructor searches the same map
    // and erases its own entry. Deleting first would leave this iterator invalid.
    Generators().erase(it);
    delete dlg;
  }
  bool CutLine(CrossSectionCut* cut) const override {
    CCrossSectionDlg* dlg = CCrossSectionDlg::Find(view_);
    // During a pick the dialog is hidden but still in use, so the line stays on screen. After
    // Close both conditions are false and it disappears.
    if (!dlg || !(dlg->InUse() || dlg->isVisible())) return false;
    cut->horizontal = dlg->Direction() == kCutHorizontal;
    cut->dialog_visible = dlg->isVisible();
    cut->position_um = cut->horizontal ? dlg->GetH() : dlg->GetV();
    return true;
  }

 private:
  CCellView* view_;
};

}  // namespace

CCrossSectionDlg::CCrossSectionDlg(CCellView* view, QWidget* parent)
    : CDialog(parent, "Cross Section Generator"), view_(view) {}

CCrossSectionDlg::~CCrossSectionDlg() {
  // Hiding during destruction ends the edits: their signals must not reach the members already gone.
  for (QObject* child : findChildren<QObject*>()) QObject::disconnect(child, nullptr, this, nullptr);
  if (canvas_) canvas_->removeEventFilter(this);
  auto it = Generators().find(view_);
  if (it != Generators().end() && it->second.data() == this) Generators().erase(it);
}

CCrossSectionDlg* CCrossSectionDlg::Find(const CCellView* view) {
  auto it = Generators().find(view);
  return it == Generators().end() ? nullptr : it->second.data();
}

// Returns 1 once the dialog is shown and 0 without a view or when creation fails. A second call
// for the same view reuses its dialog, with the cut positions and steps it already had.
int CCrossSectionDlg::Open(CCellView* view, QWidget* parent) {
  if (!view) return 0;
  CCrossSectionDlg* dlg = Find(view);
  if (!dlg) {
    dlg = new CCrossSectionDlg(view, parent);
    Generators()[view] = dlg;
    if (!dlg->Create(parent)) return 0;
  }
  dlg->in_use_ = true;
  dlg->show();
  dlg->raise();
  dlg->activateWindow();
  // The canvas is searched for only while none is known. Its event filter is what delivers pick
  // clicks, so picking depends on this search having found the widget that shows the view.
  if (!dlg->canvas_) {
    for (QWidget* w : QApplication::allWidgets())
      if (auto* cw = dynamic_cast<CCellViewWidget*>(w); cw && cw->View() == view) dlg->canvas_ = cw->Canvas();
    if (dlg->canvas_) dlg->canvas_->installEventFilter(dlg);
  }
  dlg->RedrawView();
  return 1;
}

bool CCrossSectionDlg::Build() {
  SetDialogSize(230, 126);
  AddGroupBox(-1, "Process Definition:", {7, 4, 216, 42});
  AddEdit(kPath, {14, 15, 202, 12});
  AddButton(kProcessEd, "&Process ED", {14, 30, 60, 13});
  AddButton(kBrowse, "&Browse..", {156, 30, 60, 13});
  AddGroupBox(-1, "Cut Line", {7, 50, 216, 50});
  AddStatic(-1, "H", {14, 63, 10, 10});
  AddEdit(kHEdit, {26, 61, 70, 12})->setAlignment(Qt::AlignRight);
  AddWidget(kHSpin, new platform::ui::CSpinControl(), {96, 61, 12, 12});
  AddStatic(-1, "or", {120, 63, 12, 10});
  AddButton(kPickH, "Pick &H..", {156, 60, 60, 13});
  AddStatic(-1, "V", {14, 82, 10, 10});
  AddEdit(kVEdit, {26, 80, 70, 12})->setAlignment(Qt::AlignRight);
  AddWidget(kVSpin, new platform::ui::CSpinControl(), {96, 80, 12, 12});
  AddStatic(-1, "or", {120, 82, 12, 10});
  AddButton(kPickV, "Pick &V..", {156, 79, 60, 13});
  AddButton(kDisplay, "&Display", {100, 106, 58, 14}, true);
  AddButton(2, "Close", {165, 106, 58, 14});
  for (int id : {kHEdit, kVEdit}) {
    auto* edit = ItemAs<QLineEdit>(id);
    // textEdited fires for typing only, not for text set by the program, so SetH and SetV can
    // write the boxes without coming back through here.
    QObject::connect(edit, &QLineEdit::textEdited, this, [this, id](const QString& t) {
      (id == kHEdit ? h_ : v_) = LeadingNumber(t.toStdString());
      RedrawView();
    });
  }
  QObject::connect(ItemAs<QLineEdit>(kPath), &QLineEdit::editingFinished, this,
                   [this] { def_.SetPath(ItemText(kPath)); });
  for (int id : {kHSpin, kVSpin}) {
    auto* spin = ItemAs<platform::ui::CSpinControl>(id);
    spin->SetRangeAndStep(-100000, 100000, 1);
    // A step works on whole micrometres: with 12.4 in the box, one step up writes 13 and the
    // fraction is lost. The member is updated along with the text before the redraw, and the
    // result is returned to the spin control.
    spin->SetOnStep([this, id](int, int delta) {
      const bool h = id == kHSpin;
      const int next = TruncToInt32(h ? GetH() : GetV()) + delta;
      SetItemText(h ? kHEdit : kVEdit, platform::StrFormat("%d", next));
      (h ? h_ : v_) = next;
      RedrawView();
      return next;
    });
  }
  for (int id : {kHEdit, kHSpin, kPickH, kVEdit, kVSpin, kPickV}) Item(id)->installEventFilter(this);
  setMouseTracking(true);
  return true;
}

bool CCrossSectionDlg::OnInitDialog() {
  const std::string last = Profile().GetString("ProcessDefinitionFileList", "Last", "");
  def_.SetPath(last);
  if (!last.empty() && platform::FileExists(last)) {
    if (!def_.ReadProcessDefinitionFile(last, TechnologyLookup()))
      platform::ShowMessageBox("Can't read the '" + ProcessFileName(last) + "' file.");
    // The path is set again after the read, whether or not it succeeded, so that the box shows the
    // remembered file.
    def_.SetPath(last);
  }
  ShowPath();
  SetH(h_);
  SetV(v_);
  SetDirection(kCutHorizontal);
  return true;
}

// Without a layer pane or technology the result is an empty lookup, not one that rejects each
// name. The returned function holds the pane pointer, so it is built afresh for each use and must
// not outlive the pane.
LayerLookup CCrossSectionDlg::TechnologyLookup() const {
  CCommandHost* host = CommandHost();
  CCommandLayerPane* pane = host ? host->GetLayerPane() : nullptr;
  if (!pane || !pane->GetTechnology()) return LayerLookup();
  return [pane](std::string_view name) { return !name.empty() && pane->SearchLayer(name) >= 0; };
}

void CCrossSectionDlg::ShowPath() { SetItemText(kPath, def_.Path()); }

// Once the controls exist the edit box is the source of truth, and reading it also refreshes h_.
// Before that the stored value is returned.
double CCrossSectionDlg::GetH() {
  if (IsCreated()) h_ = LeadingNumber(ItemText(kHEdit));
  return h_;
}

double CCrossSectionDlg::GetV() {
  if (IsCreated()) v_ = LeadingNumber(ItemText(kVEdit));
  return v_;
}

// Storing the value first lets it be set before the controls exist; OnInitDialog then writes it
// out. The spin control takes only an integer, so its signals are blocked and the text is written
// last, which keeps the fraction in the box.
void CCrossSectionDlg::SetH(double um) {
  h_ = um;
  if (!IsCreated()) return;
  const QSignalBlocker block(Item(kHSpin));
  ItemAs<platform::ui::CSpinControl>(kHSpin)->setValue(TruncToInt32(um));
  SetItemText(kHEdit, FormatMicrons(um));
}

void CCrossSectionDlg::SetV(double um) {
  v_ = um;
  if (!IsCreated()) return;
  const QSignalBlocker block(Item(kVSpin));
  ItemAs<platform::ui::CSpinControl>(kVSpin)->setValue(TruncToInt32(um));
  SetItemText(kVEdit, FormatMicrons(um));
}

void CCrossSectionDlg::SetDirection(int direction) {
  direction_ = direction;
  const bool h = direction == kCutHorizontal;
  for (int id : {kHEdit, kHSpin, kPickH}) EnableItem(id, h);
  for (int id : {kVEdit, kVSpin, kPickV}) EnableItem(id, !h);
  RedrawView();
}

// Acts only when the row belongs to the other direction, so moving the mouse within the active row
// does not redraw the view each time.
void CCrossSectionDlg::HoverAt(int id) {
  if ((id == kHEdit || id == kHSpin || id == kPickH) && direction_ == kCutVertical) SetDirection(kCutHorizontal);
  if ((id == kVEdit || id == kVSpin || id == kPickV) && direction_ == kCutHorizontal) SetDirection(kCutVertical);
}

bool CCrossSectionDlg::eventFilter(QObject* watched, QEvent* event) {
  if (canvas_ && watched == canvas_.data()) {
    // The release that follows a consumed press is consumed too; otherwise the canvas would see a
    // button release with no press before it.
    if (event->type() == QEvent::MouseButtonRelease && swallow_release_) {
      swallow_release_ = false;
      return true;
    }
    if (event->type() != QEvent::MouseButtonPress) return false;
    auto* me = static_cast<QMouseEvent*>(event);
    if (me->button() != Qt::LeftButton || !(picking_ || isVisible())) return false;
    swallow_release_ = true;
    if (picking_)
      TakePick(view_->ScreenToWorld(int32_t(me->position().x()), int32_t(me->position().y())));
    else
      activateWindow();
    return true;
  }
  // The row under the mouse decides the direction, also over a greyed control.
  if (event->type() == QEvent::Enter || event->type() == QEvent::HoverEnter || event->type() == QEvent::MouseMove)
    for (int id : {kHEdit, kHSpin, kPickH, kVEdit, kVSpin, kPickV})
      if (watched == Item(id)) HoverAt(id);
  return false;
}

// A horizontal cut lies at a fixed y and a vertical one at a fixed x, so only that coordinate is
// used. A click at world y 12500 sets H to 12.5.
bool CCrossSectionDlg::TakePick(const Point& world) {
  if (!picking_) return false;
  picking_ = false;
  show();
  if (direction_ == kCutHorizontal)
    SetH(world.y / 1000.0);
  else
    SetV(world.x / 1000.0);
  RedrawView();
  return true;
}

// Hiding the dialog uncovers the drawing, and in_use_ keeps the cut line visible meanwhile. The
// pick ends in TakePick, or is dropped by Close.
void CCrossSectionDlg::StartPick() {
  in_use_ = true;
  picking_ = true;
  hide();
}

void CCrossSectionDlg::RedrawView() {
  if (!view_) return;
  view_->SetNeedsRedraw(true);
  view_->Redraw(false);
}

// Replaces the steps but keeps the old path when the incoming definition has none, so the path box
// and the saved setting do not become blank.
void CCrossSectionDlg::TakeSteps(CProcessDefinition& from) {
  const std::string path = def_.Path();
  def_.ClearSteps();
  def_.TakeFrom(from);
  if (def_.Path().empty()) def_.SetPath(path);
}

void CCrossSectionDlg::Browse() {
  const std::string chosen = RunFileDialog("Select Process Definition File", kFilter, "csp", def_.Path());
  // Cancelling keeps the definition as it was.
  if (chosen.empty()) return;
  CProcessDefinition read;
  if (!read.ReadProcessDefinitionFile(chosen, TechnologyLookup()))
    platform::ShowMessageBox("Can't read '" + chosen + "' file.");
  read.SetPath(chosen);
  def_.ClearSteps();
  def_.TakeFrom(read);
  def_.SetPath(chosen);
  // OnInitDialog reads this entry to preload the same file in the next dialog that is created.
  Profile().WriteString("ProcessDefinitionFileList", "Last", chosen);
  ShowPath();
}

// A missing file empties the steps, so Display then refuses to run. An unreadable one leaves the
// earlier steps in place, because reading goes into a separate definition first.
void CCrossSectionDlg::ReloadPath() {
  def_.SetPath(ItemText(kPath));
  const std::string path = def_.Path();
  const std::string name = ProcessFileName(path);
  if (!platform::FileExists(path)) {
    def_.ClearSteps();
    platform::ShowMessageBox("Can't find the '" + name + "' file.\nPlease check it.");
    return;
  }
  CProcessDefinition read;
  if (!read.ReadProcessDefinitionFile(path, TechnologyLookup())) {
    platform::ShowMessageBox("Can't read the '" + name + "' file.");
    return;
  }
  TakeSteps(read);
}

void CCrossSectionDlg::ProcessEditor() {
  CProcessEditorDlg editor(def_.Path(), TechnologyLookup(), this);
  if (editor.DoModal() != platform::IDOK) return;
  TakeSteps(editor.Definition());
  Profile().WriteString("ProcessDefinitionFileList", "Last", def_.Path());
  ShowPath();
}

void CCrossSectionDlg::Display() {
  if (def_.Steps().empty()) {
    platform::ShowMessageBox("Please define the Process Definition File!!!");
    return;
  }
  // Called for their side effect: they bring h_ and v_ up to date with the boxes before the cut
  // line is built from those members.
  GetH();
  GetV();
  if (!view_ || !view_->TopCell()) return;
  RedrawView();
  gathered_.clear();
  for (auto& s : def_.Steps()) s->ClearWorkingLists();
  const CutLine line{direction_, direction_ == kCutHorizontal ? h_ : v_};
  CCommandHost* host = CommandHost();
  CCommandLayerPane* pane = host ? host->GetLayerPane() : nullptr;
  const CLayerServices* layers = view_->LayerServices();
  bool gathered[256];
  // A layer takes part only if it is both visible and selectable in the layer pane. With no pane,
  // all 256 are included.
  for (int i = 0; i < 256; ++i) gathered[i] = !pane || (pane->IsLayerVisible(i) && pane->IsLayerSelectable(i));
  CutLayers cut_layers;
  cut_layers.gathered = gathered;
  cut_layers.name = [layers](int i) {
    const LayDrawInfo* r = layers ? layers->GetLayerDisplay(i) : nullptr;
    return r ? r->name : std::string();
  };
  cut_layers.missing_cell = [](const std::string& cell) {
    platform::LogMessage(platform::kLogWarning, "WARNING>  Cell '%s' is not found; its objects are not in the cross-section.\r\n",
                         cell.c_str());
  };
  {
    platform::WaitCursor wait;
    gathered_ = GatherCutShapes(*view_->TopCell(), line, cut_layers);
  }
  const Rect area = view_->ViewArea();
  // The section covers just the part of the cut inside the current view: left to right for a
  // horizontal cut, bottom to top for a vertical one. Zooming the view before Display therefore
  // changes its extent.
  const int32_t s0 = direction_ == kCutHorizontal ? area.left : area.bottom;
  const int32_t s1 = direction_ == kCutHorizontal ? area.right : area.top;
  const LayerLookup lookup = TechnologyLookup();
  const SectionPlane plane = MakeSectionPlane(def_.Steps(), def_.TotalThickness(), line, s0, s1);
  Simulate(def_.Steps(), plane, line, gathered_, lookup);
  CCrossSectionViewDlg viewer(def_.Steps(), direction_, plane.T, view_, layers, lookup, this);
  viewer.SetAnchor(canvas_);
  viewer.DoModal();
  // The pictures are gone with the viewer; the steps stay.
  for (auto& s : def_.Steps()) s->ClearWorkingLists();
}

// The flags are cleared and the dialog hidden before the redraw, since CutLine tests both and
// would otherwise still draw the line.
void CCrossSectionDlg::Close() {
  in_use_ = false;
  picking_ = false;
  gathered_.clear();
  hide();
  RedrawView();
}

void CCrossSectionDlg::OnCancel() { Close(); }

void CCrossSectionDlg::OnCommand(int id) {
  switch (id) {
    case kProcessEd: return ProcessEditor();
    case kBrowse: return Browse();
    case kPickH:
    // Both buttons share one handler because the direction is already settled: SetDirection
    // enables only the pick button of the active row.
    case kPickV: return StartPick();
    case kDisplay: return Display();
    case 2: return Close();
    default: return CDialog::OnCommand(id);
  }
}

void CCrossSectionDlg::keyPressEvent(QKeyEvent* event) {
  if (event->key() == Qt::Key_Return || event->key() == Qt::Key_Enter) {
    // Enter reloads the definition instead of pressing Display.
    Item(kProcessEd)->setFocus();
    ReloadPath();
    return;
  }
  if (event->key() == Qt::Key_Escape) {
    Close();
    return;
  }
  CDialog::keyPressEvent(event);
}

int OpenCrossSectionGenerator(CCellView* view) { return CCrossSectionDlg::Open(view, GeneratorParent()); }

void InstallCrossSectionDialog(CCommandDialogs& dialogs, QWidget* parent) {
  GeneratorParent() = parent;
  dialogs.SetEntry("CrossSectionViewer", [](const std::string&, CDialogValues*) {
    auto* view = dynamic_cast<CCellView*>(GetActiveCellView());
    if (!view) return kDialogCancel;
    return OpenCrossSectionGenerator(view) ? kDialogDone : kDialogCancel;
  });
}

// The command opens the dialog through the entry registered by InstallCrossSectionDialog, so the
// name "CrossSectionViewer" must match in both places. The handler is set only if the interpreter
// knows the command, but the mark source is registered either way, as it draws the line and ties
// each dialog's life to its view.
void InstallCrossSectionCommand(CCommandInterpreter& interpreter) {
  const int code = interpreter.Resolve("crosssectionviewer");
  if (code >= 0)
    interpreter.SetHandler(code, [](CCommandInterpreter&, int, CCommand&) {
      const DialogAnswer answer = OpenCommandDialog("CrossSectionViewer", "Cross Section Generator", nullptr);
      return answer == kDialogDone || answer == kDialogOk ? 1 : 0;
    });
  AddViewMarkSourceFactory("crosssection", [](CCellView* view) -> std::unique_ptr<CViewMarkSource> {
    return std::make_unique<CCrossSectionMarks>(view);
  });
}
