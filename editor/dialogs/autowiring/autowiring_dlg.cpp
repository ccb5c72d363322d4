/*
 * Two kinds of window collect the parameters of a wire bundle, preview it in the cell view and
 * issue it as an AutoWiring command. The base class holds the shared state, setup_ and labels_,
 * while the derived classes supply the controls, their ids and the picture. Values go from the
 * controls into setup_ through DoDataExchange, take positions from labels where asked, and then
 * reach the preview tool, the command line or a parameter file. A static list of windows lets Show
 * reuse the one already open for a document. Since a window can outlive its document, Alive() has
 * to be asked before doc_ or view_ is used.
 */
#include "editor/dialogs/autowiring/autowiring_dlg.h"

#include <QComboBox>
#include <QGuiApplication>
#include <QPainter>
#include <QScreen>
#include <algorithm>
#include <memory>

#include "editor/commands/command.h"
#include "editor/commands/command_dialogs.h"
#include "editor/commands/command_host.h"
#include "editor/commands/command_interpreter.h"
#include "editor/database/cell.h"
#include "editor/database/label.h"
#include "editor/database/obj.h"
#include "editor/dialogs/parameter/preview_dialog.h"
#include "editor/dialogs/preview/edit_preview_tool.h"
#include "editor/document/cell_doc.h"
#include "editor/document/doc_services.h"
#include "editor/frame/view/cell_view.h"
#include "editor/tools/mouse_tool.h"
#include "platform/base/install.h"
#include "platform/base/paths.h"
#include "platform/base/profile.h"
#include "platform/base/prompts.h"
#include "platform/base/text.h"
#include "platform/ui/controls.h"

namespace {

// Loading in OnInitDialog and saving in OnRun both go through this profile, so a new window starts
// from the setup of the last accepted run.
platform::CProfile EditorProfile() {
  return platform::CProfile(platform::ProfileRoot::kCurrentUser, platform::kEditorProfileKey);
}

// The pointers do not own the windows: the constructor adds itself and the destructor removes
// itself. Being a local static, the list exists from its first use.
std::vector<CAutoWiringBaseDlg*>& OpenWindows() {
  static std::vector<CAutoWiringBaseDlg*> windows;
  return windows;
}

// Left and top of a window of `size` centred on the main window as the Part's offsets say: an edge
// below 0 becomes 0, otherwise the window is pulled back to end at the screen's right or bottom edge.
QPoint CentredOn(QWidget* main, QSize size, QPoint offset, QWidget* window) {
  // Without a main window the centre is taken as half the window's own size, which puts the window
  // near the top left of the screen.
  QPoint centre(size.width() / 2, size.height() / 2);
  if (main) centre = main->mapToGlobal(QPoint(main->width() / 2, main->height() / 2));
  QPoint at = centre - offset;
  QScreen* screen = window->screen() ? window->screen() : QGuiApplication::primaryScreen();
  const QRect area = screen ? screen->geometry() : QRect(0, 0, 1 << 16, 1 << 16);
  // QRect::right() is the last pixel inside, hence the + 1. On a screen 1920 wide, starting at 0,
  // a window 954 wide can start at 966 at most, so 1500 is pulled back to 966. The inner maximum
  // keeps a window larger than the screen at 0.
  at.setX(at.x() < 0 ? 0 : std::min(at.x(), std::max(0, area.right() + 1 - size.width())));
  at.setY(at.y() < 0 ? 0 : std::min(at.y(), std::max(0, area.bottom() + 1 - size.height())));
  return at;
}

void Line(QPainter& p, double x1, double y1, double x2, double y2) { p.drawLine(QPointF(x1, y1), QPointF(x2, y2)); }

}  // namespace

CAutoWiringBaseDlg::CAutoWiringBaseDlg(CCellDoc* doc, CCellView* view, QWidget* parent, bool hv, int mode)
    : CDialog(parent, "AutoWiring"), doc_(doc), view_(view) {
  // Both values are set before the controls are created, because Build chooses its layout by mode
  // and the data exchange picks its id table by hv.
  setup_.hv = hv;
  setup_.mode = mode;
  OpenWindows().push_back(this);
}

CAutoWiringBaseDlg::~CAutoWiringBaseDlg() {
  auto& open = OpenWindows();
  open.erase(std::remove(open.begin(), open.end(), this), open.end());
}

CAutoWiringBaseDlg* CAutoWiringBaseDlg::Find(const CCellDoc* doc, bool hv) {
  // Runs over a copy of the list, so the loop stays valid even if closing a window changes the
  // list itself.
  for (CAutoWiringBaseDlg* d : std::vector<CAutoWiringBaseDlg*>(OpenWindows())) {
    // A closed window stays in the list until its deferred deletion runs. Being hidden is what
    // keeps it from being found again in the meantime.
    if (!d->isVisible()) continue;
    // A window whose document has closed goes with it.
    if (!d->Alive()) {
      d->OnClose();
      continue;
    }
    if (d->doc_ == doc && d->setup_.hv == hv) return d;
  }
  return nullptr;
}

// The stored pointer is first looked up among the open documents and dereferenced only if it is
// there; swapping the two tests would read a document that may be gone. A document that now has a
// different cell view also counts as not alive.
bool CAutoWiringBaseDlg::Alive() const {
  const auto& docs = CCellDoc::Documents();
  return std::find(docs.begin(), docs.end(), doc_) != docs.end() && doc_->GetCellView() == view_;
}

// Positions are relative to the group's corner, so one layout serves all ports. A port whose
// offset id is 0 gets no Offset field, and ExchangePorts makes the same test.
void CAutoWiringBaseDlg::AddPort(int port, const std::string& title, int x, int y) {
  const PortIds& id = Ids(port);
  AddGroupBox(id.group, title, {x, y, 200, 78});
  AddStatic(-1, "X, Y :", {x + 6, y + 14, 30, 10});
  AddEdit(id.x, {x + 40, y + 12, 60, 12});
  AddStatic(-1, ",", {x + 102, y + 14, 4, 10});
  AddEdit(id.y, {x + 108, y + 12, 60, 12});
  AddCheckBox(id.use, "label pos", {x + 6, y + 30, 47, 10});
  AddComboBox(id.list, {x + 55, y + 28, 113, 100}, false);
  AddStatic(-1, "Width", {x + 6, y + 46, 30, 10});
  AddEdit(id.width, {x + 40, y + 44, 50, 12});
  AddStatic(-1, "Init Length", {x + 96, y + 46, 40, 10});
  AddEdit(id.length, {x + 138, y + 44, 50, 12});
  AddStatic(-1, "Space", {x + 6, y + 62, 30, 10});
  AddEdit(id.space, {x + 40, y + 60, 50, 12});
  if (id.offset) {
    AddStatic(-1, "Offset", {x + 96, y + 62, 40, 10});
    AddEdit(id.offset, {x + 138, y + 60, 50, 12});
  }
  // The activated signal comes from a choice by the user, not from changes made in code, so
  // filling the list or writing values back does not start the label rule again.
  connect(ItemAs<QComboBox>(id.list), qOverload<int>(&QComboBox::activated), this, [this](int) { ApplyLabelRule(); });
}

// The free band between the Inclination and instance rows is where CAutoWiringDlg::Build places
// its Align row: with y = 6 the rows lie at 22 and 54, and Align at 38.
void CAutoWiringBaseDlg::AddCommon(int x, int y) {
  AddStatic(-1, "The num of wires", {x, y + 2, 60, 10});
  AddEdit(kWires, {x + 64, y, 40, 12});
  AddStatic(-1, "Inclination", {x, y + 18, 60, 10});
  auto* inclination = AddComboBox(kInclination, {x + 64, y + 16, 60, 60}, false);
  inclination->addItems({"Same", "Different"});
  AddCheckBox(MakeInstanceId(), "Make instance by count", {x, y + 50, 98, 10});
  AddEdit(CountId(), {x + 100, y + 48, 40, 12});
  AddCheckBox(kZoom, "Zoom Wires", {x, y + 64, 60, 10});
}

// The order matters. The labels come first because loading the setup works with them, and
// ShowSetup precedes ApplyLabelRule because the latter starts by reading the controls and would
// replace the loaded values with whatever they held.
bool CAutoWiringBaseDlg::OnInitDialog() {
  FillLabels();
  CCell* cell = Alive() ? doc_->GetEditCell() : nullptr;
  if (cell) LoadAutoWiringSetup(EditorProfile(), labels_, &setup_);
  ShowSetup();
  ApplyLabelRule();
  return true;
}

// Remembers the slot number of each text object of the edit cell, so RefreshLabels can find it
// again. Every port's list is filled in the order of labels_, which makes a list index usable as
// an index into labels_.
void CAutoWiringBaseDlg::FillLabels() {
  labels_.clear();
  CCell* cell = Alive() ? doc_->GetEditCell() : nullptr;
  if (cell)
    for (int id = 0; id < cell->GetObjectSlots(); ++id) {
      // Slots can be empty, so a null here is ordinary.
      const CObj* o = cell->GetObjectAt(id);
      if (!o || o->GetKind() != kKindText) continue;
      const auto* t = static_cast<const CText*>(o);
      labels_.push_back({id, t->GetText() ? t->GetText() : "", t->GetOrigin(), true});
    }
  for (int p = 0; p < setup_.PortCount(); ++p) {
    auto* list = ItemAs<QComboBox>(Ids(p).list);
    list->clear();
    for (const CWireLabel& l : labels_) list->addItem(QString::fromStdString(l.text));
  }
}

// A label the user deleted or changed since the list was filled is looked up again by its id.
void CAutoWiringBaseDlg::RefreshLabels() {
  // Without a live document cell is null and every label ends up marked as not present.
  CCell* cell = Alive() ? doc_->GetEditCell() : nullptr;
  for (CWireLabel& l : labels_) {
    const CObj* o = cell ? cell->GetObjectAt(l.id) : nullptr;
    // Missing labels are marked instead of removed, since removal would shift the indices the
    // combo boxes and the ports hold.
    l.present = o && o->GetKind() == kKindText;
    if (l.present) l.origin = static_cast<const CText*>(o)->GetOrigin();
  }
}

void CAutoWiringBaseDlg::ShowSetup() { UpdateData(false); }

bool CAutoWiringBaseDlg::ReadControls() { return UpdateData(true); }

// Reads the controls, enables them to suit the label choice and writes everything back. Reading
// first keeps what the user has typed from being overwritten by the final write.
void CAutoWiringBaseDlg::ApplyLabelRule() {
  UpdateData(true);
  RefreshLabels();
  for (int p = 0; p < setup_.PortCount(); ++p) {
    const PortIds& id = Ids(p);
    CWirePort& port = setup_.ports[p];
    // With no labels in the cell the choice itself is disabled and the port is left as it is.
    if (labels_.empty()) {
      EnableItem(id.use, false);
      EnableItem(id.list, false);
      continue;
    }
    EnableItem(id.use, true);
    // The typed position and the label list exclude each other: X and Y take input only while the
    // check box is off, the list only while it is on.
    EnableItem(id.x, !port.use_label_pos);
    EnableItem(id.y, !port.use_label_pos);
    EnableItem(id.list, port.use_label_pos != 0);
    ApplyLabelPosition(&port, labels_);
  }
  EnableItem(CountId(), setup_.make_instance != 0);
  UpdateData(false);
}

// Handles the buttons and check boxes that need work at once. Toggling a label or instance check
// box changes which fields are enabled, so those go through ApplyLabelRule.
void CAutoWiringBaseDlg::OnCommand(int id) {
  if (id == PreviewId()) {
    OnPreview();
    return;
  }
  if (id == kImport) return OnImport();
  if (id == kExport) return OnExport();
  if (id == MakeInstanceId()) return ApplyLabelRule();
  for (int p = 0; p < setup_.PortCount(); ++p)
    if (id == Ids(p).use) return ApplyLabelRule();
  CDialog::OnCommand(id);
}

// Run and Close carry the standard IDOK and IDCANCEL ids. The base handlers are not called, so the
// window stays open after a run and closing goes through OnClose, which also ends the preview.
void CAutoWiringBaseDlg::OnOK() { OnRun(); }
void CAutoWiringBaseDlg::OnCancel() { OnClose(); }

// Returns what the tool reports as built, or 0 when the controls cannot be read or the document or
// its edit cell is gone.
int CAutoWiringBaseDlg::OnPreview() {
  if (!ReadControls() || !Alive() || !doc_->GetEditCell()) return 0;
  // Labels may have moved since the list was filled, so their origins are fetched again before the
  // ports take them over.
  RefreshLabels();
  for (int p = 0; p < setup_.PortCount(); ++p) ApplyLabelPosition(&setup_.ports[p], labels_);
  auto* tool = dynamic_cast<CEditPreviewTool*>(PreviewTool());
  // If the user has started another tool meanwhile, the old preview tool is no longer the one in
  // the view, and a new one is made.
  if (tool && view_->Tool() != tool) tool = nullptr;
  if (!tool) {
    auto made = std::make_unique<CEditPreviewTool>(view_);
    tool = made.get();
    // The handle is taken before ownership passes to the view. It lets later calls reach the tool
    // without this window owning it.
    tool_ = tool->Handle();
    view_->SetMouseTool(std::move(made));
  }
  const int built = setup_.hv ? tool->AutoWiringPreviewHV(CornerParams(setup_), setup_.zoom)
                              : tool->AutoWiringPreviewOneSide(OneSideParams(setup_), setup_.zoom);
  if (built) tool->Refresh();
  return built;
}

// Reads, resolves labels, checks, saves and only then issues the command. Each early return gives
// 0 and leaves the window open.
int CAutoWiringBaseDlg::OnRun() {
  if (!ReadControls()) return 0;
  RefreshLabels();
  // A port whose label cannot be applied falls back to its X and Y values, so the command does not
  // refer to a label that is no longer there.
  for (int p = 0; p < setup_.PortCount(); ++p)
    if (!ApplyLabelPosition(&setup_.ports[p], labels_)) setup_.ports[p].use_label_pos = 0;
  const std::string refused = AutoWiringRunCheck(setup_);
  if (!refused.empty()) {
    platform::ShowMessageBox(refused, "", platform::MessageIcon::kStop);
    return 0;
  }
  // Saved after the check, so a refused setup is not stored, but before the interpreter is looked
  // up, so an accepted one is kept even if no command can be issued.
  platform::CProfile profile = EditorProfile();
  SaveAutoWiringSetup(profile, labels_, setup_);
  CCommandHost* host = CommandHost();
  CCommandInterpreter* interpreter = host ? host->GetInterpreter() : nullptr;
  if (!interpreter || !Alive()) return 0;
  // The line is for this window's document, whichever window is active.
  if (CDocFrame* frame = DocFrame()) frame->ActivateCellWindow(doc_);
  CCommand line;
  line.SetName("AutoWiring");
  for (const std::string& a : AutoWiringArgs(setup_)) line.AddArg(std::string_view(a));
  return CMouseTool::IssueCommand(line, CMouseTool::EchoLine(line));
}

namespace {

// The ".awp" file the user chooses (an empty answer: "autowiring.awp" in the data folder); nothing when
// the file dialog was cancelled.
std::optional<std::string> ChooseParameterFile(bool save) {
  // Import asks for an existing file and export for confirmation before overwriting; the one flag
  // save drives both.
  platform::FileDialogRequest request;
  request.save = save;
  request.filter = "AutoWiring Files (*.awp)|*.awp||";
  request.default_extension = "awp";
  request.must_exist = !save;
  request.overwrite_prompt = save;
  std::optional<std::string> chosen = platform::Prompts().ChooseFile(request);
  if (chosen && chosen->empty())
    chosen = platform::GetDataFilePath(platform::GetHomeDirectory(platform::kEditorProfileKey), "autowiring.awp");
  return chosen;
}

}  // namespace

void CAutoWiringBaseDlg::OnImport() {
  const std::optional<std::string> chosen = ChooseParameterFile(false);
  if (!chosen) return;
  const std::string& path = *chosen;
  RefreshLabels();
  // The file is read into a copy, so a failed import leaves setup_ unchanged, and a value the
  // import does not set keeps its present content.
  CAutoWiringSetup read = setup_;
  if (!ImportAutoWiringFile(path, labels_, &read)) return;
  setup_ = read;
  // The imported values must reach the controls first, because ApplyLabelRule begins by reading
  // them back into setup_.
  ShowSetup();
  ApplyLabelRule();
}

void CAutoWiringBaseDlg::OnExport() {
  const std::optional<std::string> chosen = ChooseParameterFile(true);
  // The controls are read only after a file was chosen, so cancelling has no effect on setup_; if
  // reading fails, no file is written.
  if (!chosen || !ReadControls()) return;
  ExportAutoWiringFile(*chosen, setup_, labels_);
}

void CAutoWiringBaseDlg::EndPreview() {
  // Fetched before the handle is cleared, because the comparison with the view's current tool
  // below still needs the pointer.
  CPreviewTool* tool = PreviewTool();
  tool_.reset();
  // Only this window's own preview ends, in its own view.
  if (tool && Alive() && view_->Tool() == tool) view_->SetMouseTool(nullptr);
}

// Deletion is left to the event loop, so the button handler that led here can finish on a live
// object. Hiding takes effect at once and makes Find pass over the window.
void CAutoWiringBaseDlg::OnClose() {
  EndPreview();
  hide();
  deleteLater();
}

// The picture is painted on the dialog itself after the base class has drawn, in pixels of the
// window; child controls appear on top of it.
void CAutoWiringBaseDlg::paintEvent(QPaintEvent* event) {
  CDialog::paintEvent(event);
  QPainter painter(this);
  painter.setRenderHint(QPainter::Antialiasing, true);
  DrawPicture(painter);
}

// --- the one-side window ---

namespace {

// One row of control ids for each port, in the order that Ids() and ExchangePorts index them. Both
// use the same tables, so a changed id reaches the layout and the data exchange together.
const CAutoWiringBaseDlg::PortIds kOneSidePorts[2] = {{1000, 1001, 1433, 1083, 1002, 1004, 1003, 1014, 1468},
                                                      {1005, 1006, 1434, 1084, 1007, 1009, 1008, 1015, 1464}};
const CAutoWiringBaseDlg::PortIds kCornerPorts[3] = {{1601, 1602, 1603, 1604, 1605, 1606, 1607, 1608, 1461},
                                                     {1609, 1610, 1611, 1612, 1613, 1614, 1615, 0, 1462},
                                                     {1012, 1016, 1437, 1085, 1017, 1018, 1019, 1025, 1463}};

// Every exchange of a window's values with its controls.
void ExchangePorts(platform::ui::CDialog& d, CAutoWiringSetup& s, const CAutoWiringBaseDlg::PortIds* ids, bool save) {
  for (int p = 0; p < s.PortCount(); ++p) {
    const auto& id = ids[p];
    CWirePort& port = s.ports[p];
    d.ExchangeDouble(id.x, port.x, save, -1e9, 1e9, "%.3f");
    d.ExchangeDouble(id.y, port.y, save, -1e9, 1e9, "%.3f");
    d.ExchangeCheck(id.use, port.use_label_pos, save);
    // The selected list index is stored as the port's label and refers to a position in labels_.
    d.ExchangeIndex(id.list, port.label, save);
    d.ExchangeDouble(id.width, port.width, save, -1e9, 1e9, "%.3f");
    d.ExchangeDouble(id.length, port.length, save, -1e9, 1e9, "%.3f");
    d.ExchangeDouble(id.space, port.space, save, -1e9, 1e9, "%.3f");
    if (id.offset) d.ExchangeDouble(id.offset, port.offset, save, -1e9, 1e9, "%.3f");
  }
}

}  // namespace

// With save true the values go from the controls to setup_, otherwise the other way.
void CAutoWiringBaseDlg::DoDataExchange(bool save) {
  ExchangeInt(kWires, setup_.wires, save, -1000000000, 1000000000);
  ExchangeIndex(kInclination, setup_.inclination, save);
  ExchangeCheck(MakeInstanceId(), setup_.make_instance, save);
  ExchangeInt(CountId(), setup_.instance_count, save, -1000000000, 1000000000);
  ExchangeCheck(kZoom, setup_.zoom, save);
  // Each window creates only one of the two lists, Type in the corner window and Align in the
  // one-side window, so only the existing one is exchanged.
  if (setup_.hv)
    ExchangeIndex(CAutoWiringHVDlg::kType, setup_.type, save);
  else
    ExchangeIndex(CAutoWiringDlg::kAlign, setup_.align, save);
  ExchangePorts(*this, setup_, setup_.hv ? kCornerPorts : kOneSidePorts, save);
}

CAutoWiringDlg::CAutoWiringDlg(CCellDoc* doc, CCellView* view, QWidget* parent, int mode)
    : CAutoWiringBaseDlg(doc, view, parent, false, mode) {}

// Any port other than 1 gets the first row, so the index cannot leave the table.
const CAutoWiringBaseDlg::PortIds& CAutoWiringDlg::Ids(int port) const { return kOneSidePorts[port == 1 ? 1 : 0]; }

bool CAutoWiringDlg::Build() {
  const bool vertical = setup_.mode == 1;
  if (vertical) {
    SetDialogSize(208, 380);
    AddCommon(6, 6);
    AddPort(0, "Port (Upper Side)", 4, 84);
    AddPort(1, "Port (Lower Side)", 4, 270);
  } else {
    SetDialogSize(545, 175);
    AddCommon(6, 6);
    AddPort(0, "Port (Right Side)", 340, 6);
    AddPort(1, "Port (Left Side)", 6, 92);
  }
  // Both modes store the same index with different wording: 0 is Left in the vertical window and
  // Top in the horizontal one.
  AddStatic(-1, "Align", {6, 40, 60, 10});
  auto* align = AddComboBox(kAlign, {70, 38, 60, 60}, false);
  if (vertical)
    align->addItems({"Left", "Center", "Right"});
  else
    align->addItems({"Top", "Center", "Bottom"});
  // Start of the button row. Five buttons 38 wide at steps of 41 end at bx + 202, which is 206 in
  // the vertical layout and fits its width of 208.
  const int by = vertical ? 354 : 150, bx = vertical ? 4 : 230;
  AddButton(kPreview, "Preview", {bx, by, 38, 14});
  AddButton(kImport, "Import", {bx + 41, by, 38, 14});
  AddButton(kExport, "Export", {bx + 82, by, 38, 14});
  AddButton(platform::IDOK, "Run", {bx + 123, by, 38, 14});
  AddButton(platform::IDCANCEL, "Close", {bx + 164, by, 38, 14});
  return true;
}

// Keeps one one-side window for each document. Asking for the same mode raises the open window
// with its contents; asking for the other mode closes it and builds a new one, since the layout is
// fixed in Build.
CAutoWiringDlg* CAutoWiringDlg::Show(CCellDoc* doc, CCellView* view, int mode, QWidget* parent) {
  if (!doc || !view || (mode != 0 && mode != 1)) return nullptr;
  if (auto* open = dynamic_cast<CAutoWiringDlg*>(Find(doc, false))) {
    if (open->setup_.mode == mode) {
      open->raise();
      open->activateWindow();
      return open;
    }
    open->OnClose();
  }
  auto* dialog = new CAutoWiringDlg(doc, view, parent, mode);
  // A window that could not be created is deleted directly, and its destructor takes it off the
  // list of open windows.
  if (!dialog->Create(parent)) {
    delete dialog;
    return nullptr;
  }
  // Roughly the SetDialogSize numbers times 1.75 across and 2 down: 208 by 380 becomes 364 by 760.
  // The offsets passed to CentredOn are about half of these sizes.
  const QSize size = mode == 0 ? QSize(954, 351) : QSize(364, 760);
  dialog->resize(size);
  dialog->move(CentredOn(parent, size, mode == 0 ? QPoint(477, 175) : QPoint(182, 375), dialog));
  return dialog;
}

// Two staggered rows of port marks joined by the bundle, as the mode runs.
void CAutoWiringDlg::DrawPicture(QPainter& p) {
  const bool vertical = setup_.mode == 1;
  // The origin lies in the space between the two port groups of the layout, so it has to move
  // along with the positions in Build.
  const QPointF at = vertical ? QPointF(34, 243) : QPointF(358, 11);
  p.save();
  p.translate(at);
  p.setPen(QPen(QColor(0, 0, 160), 3));
  const int n = 3;
  for (int i = 0; i < n; ++i) {
    // Each wire is shifted by 14 pixels. In the vertical picture the second one runs from (194, 0)
    // to (194, 40), slants to (74, 120) and ends at (74, 160).
    const double d = 14.0 * i;
    if (vertical) {
      // Upper ports at the top right, lower ports at the bottom left, leads and a slanted middle.
      Line(p, 180 + d, 0, 180 + d, 40);
      Line(p, 180 + d, 40, 60 + d, 120);
      Line(p, 60 + d, 120, 60 + d, 160);
    } else {
      Line(p, 240, 20 + d, 200, 20 + d);
      Line(p, 200, 20 + d, 80, 100 + d);
      Line(p, 80, 100 + d, 40, 100 + d);
    }
  }
  p.setPen(QPen(QColor(160, 0, 0), 1));
  p.setBrush(QColor(220, 60, 60));
  // A separate pass after the wires, so the marks lie over the line ends. Each 8 pixel square is
  // centred on one: 176 + 4 = 180.
  for (int i = 0; i < n; ++i) {
    const double d = 14.0 * i;
    if (vertical) {
      p.drawRect(QRectF(176 + d, -4, 8, 8));
      p.drawRect(QRectF(56 + d, 156, 8, 8));
    } else {
      p.drawRect(QRectF(236, 16 + d, 8, 8));
      p.drawRect(QRectF(36, 96 + d, 8, 8));
    }
  }
  p.restore();
}

// --- the corner window ---

CAutoWiringHVDlg::CAutoWiringHVDlg(CCellDoc* doc, CCellView* view, QWidget* parent)
    : CAutoWiringBaseDlg(doc, view, parent, true, 0) {}

// The index is clamped to the three rows, so an out-of-range port yields the nearest one.
const CAutoWiringBaseDlg::PortIds& CAutoWiringHVDlg::Ids(int port) const {
  return kCornerPorts[std::clamp(port, 0, 2)];
}

bool CAutoWiringHVDlg::Build() {
  SetDialogSize(510, 330);
  AddStatic(-1, "Type", {6, 8, 60, 10});
  auto* type = AddComboBox(kType, {70, 6, 80, 80}, false);
  // The position in this list is the stored type, and DrawPicture derives the mirroring from it,
  // so the order must not change on one side alone.
  type->addItems({"LeftBottom", "LeftTop", "RightBottom", "RightTop"});
  connect(type, qOverload<int>(&QComboBox::activated), this, [this](int) {
    // The new type has to be in setup_ before the repaint, because DrawPicture reads it from
    // there. The rectangle extends 250 pixels to each side of the picture's origin at (624, 285).
    UpdateData(true);
    update(QRect(374, 35, 501, 501));
  });
  AddCommon(6, 22);
  AddPort(0, "Port (Horizontal)", 4, 100);
  AddPort(1, "Port (Center)", 4, 182);
  AddPort(2, "Port (Vertical)", 4, 264);
  // An empty widget that holds the place of the picture. The drawing is done by the dialog, and
  // mouse events pass through to it.
  AddWidget(kPicture, new QWidget(), {215, 20, 290, 280});
  Item(kPicture)->setAttribute(Qt::WA_TransparentForMouseEvents);
  const int by = 310, bx = 300;
  AddButton(kPreview, "Preview", {bx, by, 38, 14});
  AddButton(kImport, "Import", {bx + 41, by, 38, 14});
  AddButton(kExport, "Export", {bx + 82, by, 38, 14});
  AddButton(platform::IDOK, "Run", {bx + 123, by, 38, 14});
  AddButton(platform::IDCANCEL, "Close", {bx + 164, by, 38, 14});
  return true;
}

CAutoWiringHVDlg* CAutoWiringHVDlg::Show(CCellDoc* doc, CCellView* view, QWidget* parent) {
  if (!doc || !view) return nullptr;
  // A second request for the same document brings the open window forward and keeps the values
  // typed in it.
  if (auto* open = dynamic_cast<CAutoWiringHVDlg*>(Find(doc, true))) {
    open->raise();
    open->activateWindow();
    return open;
  }
  auto* dialog = new CAutoWiringHVDlg(doc, view, parent);
  if (!dialog->Create(parent)) {
    delete dialog;
    return nullptr;
  }
  return dialog;
}

// The bundle from the horizontal group through the corner group to the vertical group, mirrored as the
// type says where each group lies.
void CAutoWiringHVDlg::DrawPicture(QPainter& p) {
  const bool right = setup_.type >= 2, top = setup_.type == 1 || setup_.type == 3;
  p.save();
  p.translate(374 + 250, 35 + 250);
  // The picture is drawn for a horizontal group at the right and a vertical one at the bottom,
  // then mirrored. Type 0, LeftBottom, flips only x; type 3, RightTop, flips only y, since y grows
  // downwards.
  p.scale(right ? 1 : -1, top ? -1 : 1);
  p.setPen(QPen(QColor(0, 0, 160), 6));
  for (int i = 0; i < 3; ++i) {
    const double d = 22.0 * i;
    // Horizontal group to the right of the corner, vertical group below it (mirrored by the type).
    Line(p, 200, -d, d, -d);
    Line(p, d, -d, d, 200);
  }
  p.setPen(QPen(QColor(160, 0, 0), 1));
  p.setBrush(QColor(220, 60, 60));
  for (int i = 0; i < 3; ++i) {
    const double d = 22.0 * i;
    p.drawRect(QRectF(196, -d - 5, 10, 10));
    p.drawRect(QRectF(d - 5, 196, 10, 10));
  }
  p.setBrush(Qt::NoBrush);
  p.setPen(QPen(QColor(0, 140, 0), 1, Qt::DashLine));
  // Frames the centre group: the wires turn at (0, 0), (22, -22) and (44, -44), and the square
  // leaves 8 pixels around them.
  p.drawRect(QRectF(-8, -52, 60, 60));
  p.restore();
}

// --- the seam ---

void InstallAutoWiringDialogs(CCommandDialogs& dialogs, QWidget* parent) {
  dialogs.SetEntry("AutoWiring", [parent](const std::string&, CDialogValues* values) {
    // Without arguments the word is empty, matches none of the names below and ends as cancelled.
    const std::string word = values && !values->args.empty() ? values->args[0] : std::string();
    CCellView* view = CPreviewDialog::ActiveCellView();
    CCellDoc* doc = view ? view->Document() : nullptr;
    if (!doc) return kDialogCancel;
    // The comparison ignores case, so HV and hv open the same window.
    const auto is = [&](std::initializer_list<const char*> words) {
      for (const char* w : words)
        if (platform::EqualsNoCase(word, w)) return true;
      return false;
    };
    bool shown = false;
    if (is({"h", "Horizontal"})) shown = CAutoWiringDlg::Show(doc, view, 0, parent) != nullptr;
    else if (is({"v", "Vertical"})) shown = CAutoWiringDlg::Show(doc, view, 1, parent) != nullptr;
    else if (is({"hv", "HorizontalVertical", "vh", "VerticalHorizontal"}))
      shown = CAutoWiringHVDlg::Show(doc, view, parent) != nullptr;
    // Done means that a window was opened or brought forward; the wiring itself is issued later,
    // from the window's Run button.
    return shown ? kDialogDone : kDialogCancel;
  });
}
