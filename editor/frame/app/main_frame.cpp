/*
 * Builds the editor's main window and connects the command interpreter, the database, the document
 * code and the real-time check to it. Nested adapters hold a pointer back to the frame and answer
 * those parts; the constructor installs them as process-wide seams and the destructor takes them
 * out again. Menu items and toolbar buttons run ids through commands_, and many of those end in
 * RunWord, which executes a command word and refreshes the enabled states. Log lines travel the
 * other way: they are queued under a mutex and reach the Command pane through FlushMessages.
 */
#include "editor/frame/app/main_frame.h"
#include "editor/frame/app/project_menu.h"
#include "editor/frame/app/view_menus.h"

#include "editor/frame/app/stipple_command.h"
#include "editor/frame/app/technology_command.h"
#include "editor/technology/ui/hatch_setup_dialog.h"
#include "editor/frame/panes/layer_pane_widget.h"
#include "editor/frame/panes/project_pane.h"
#include "platform/ui/clipboard.h"
#include "platform/ui/paint_abort.h"

#include <unistd.h>

#include <QApplication>
#include <QGuiApplication>
#include <QScreen>
#include <QAbstractSpinBox>
#include <QCloseEvent>
#include <QComboBox>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QDockWidget>
#include <QLabel>
#include <QMdiArea>
#include <QMenuBar>
#include <QProgressBar>
#include <QStatusBar>
#include <QTextEdit>
#include <QThread>
#include <QTimerEvent>
#include <algorithm>
#include <QToolBar>
#include <QTreeWidget>
#include <utility>

#include "editor/commands/command.h"
#include "editor/commands/command_groups.h"
#include "editor/commands/command_dialogs.h"
#include "editor/commands/document_commands.h"
#include "editor/commands/shortcut_manager.h"
#include "editor/commands/headless/tech_layer_names.h"
#include "editor/database/cell.h"
#include "editor/database/label.h"
#include "editor/database/project.h"
#include "editor/document/cell_doc.h"
#include "editor/document/verification_errors.h"
#include "editor/frame/app/cell_frame.h"
#include "editor/frame/app/cell_view_widget.h"
#include "editor/frame/dialogs/convert_dlg.h"
#include "editor/frame/dialogs/frame_dialogs.h"
#include "editor/frame/dialogs/keyboard_dlg.h"
#include "editor/document/doc_rt_errors.h"
#include "editor/frame/app/rt_drc_jobs.h"
#include "editor/frame/dialogs/rt_drc_runner.h"
#include "editor/database/old_cells.h"
#include "editor/technology/tech_file.h"
#include "platform/base/files.h"
#include "platform/base/install.h"
#include "platform/base/log.h"
#include "platform/base/paths.h"
#include "platform/base/profile.h"
#include "platform/base/text.h"
#include "platform/ui/command_pane.h"
#include "platform/ui/keys.h"
#include "platform/ui/toolbar_customize_dlg.h"
#include "platform/ui/toolbar_set.h"

namespace {

// Set first thing in the constructor, so GetMainFrame already answers while the panes and menus
// are being built. The destructor clears it only if it still names that same frame, so a newer
// frame's entry is left alone.
CMainFrame* g_main_frame = nullptr;

constexpr char kSettingsSection[] = "Settings";
// The frame command without a menu item that moves the keyboard into the Command pane.
constexpr int kCmdCommandFocus = 1141;

platform::CProfile EditorProfile() {
  return platform::CProfile(platform::ProfileRoot::kCurrentUser, platform::kEditorProfileKey);
}

// What a toolbar button needs besides its command word's handler.
enum ButtonNeeds : int { kAlways = 0, kProjectOpen = 1, kWritableProject = 2, kCellWindow = 3 };

// One entry of a bar's table. BuildToolbars uses word and needs only for an id that has no command
// yet; a button whose id the menus have already given a command takes over that command with its
// own enabled test.
struct ToolButton {
  int id;  // 0: a separator
  const char* tip;
  const char* word;  // null: a command no part of the editor answers yet
  int needs;
};

// Main, Verification and Option, in their order on the bar.
const ToolButton kMainButtons[] = {
    {32829, "New Cell", "NewCell", kWritableProject}, {kCmdOpenCell, "Open Cell", "OpenCell", kProjectOpen},
    {32831, "Save Cell", "SaveCell", kCellWindow},    {0, nullptr, nullptr, 0},
    {57607, "Print", nullptr, kCellWindow},           {57609, "Print Preview", nullptr, kCellWindow},
    {0, nullptr, nullptr, 0},                         {57634, "Copy", "CopyClipboard", kCellWindow},
    {57635, "Cut", "CutClipboard", kCellWindow},      {57637, "Paste", "PasteClipboard", kCellWindow},
    {0, nullptr, nullptr, 0},                         {57643, "Undo", "Undo", kCellWindow},
    {57644, "Redo", "Redo", kCellWindow},             {0, nullptr, nullptr, 0},
    {32962, "Select", "Cancel", kCellWindow},         {32863, "Move", "Move", kCellWindow},
    {32890, "Rectangle", "Rectangle", kCellWindow},   {32891, "Polygon", "Polygon", kCellWindow},
    {32892, "Ellipse/Circle", "Ellipse", kCellWindow}, {32894, "Path", "Path", kCellWindow},
    {32895, "Label...", "Label", kCellWindow},        {32896, "Instance...", "Instance", kCellWindow},
};
// The tips are written like menu texts, where "&&" stands for one ampersand. BuildToolbars turns
// "Extract && ERC..." into "Extract & ERC..." before it is used as text and tooltip.
const ToolButton kVerificationButtons[] = {
    {32938, "DRC...", "Drc", kCellWindow},
    {32939, "Extract && ERC...", "Extract", kCellWindow},
    {32941, "LVS...", "Lvs", kCellWindow},
    {0, nullptr, nullptr, 0},
    {32942, "Load Result...", "LoadResult", kCellWindow},
};
const ToolButton kOptionButtons[] = {
    {32853, "Technology Editor...", "Stechnology", kAlways},
    {1142, "Project Options...", "ProjectOptions", kProjectOpen},
    {32856, "Preferences...", "SOptions", kAlways},
    {0, nullptr, nullptr, 0},
    {1209, "Keep Source Polygons", "SKeepSource", kAlways},
    {1207, "Instance Boundary", "VKind", kProjectOpen},
    {1208, "Instance Selectability", "SKind", kProjectOpen},
    {0, nullptr, nullptr, 0},
    {1212, "Hatch Pattern", "SDisplayUseHatch", kAlways},
    {1210, "All Layers Visibility", "vlayer", kProjectOpen},
    {1211, "All Layers Selectability", "slayer", kProjectOpen},
};

// Grid scale buttons offered in the customisation's Option category, after "Preferences...".
struct GridScaleButton {
  int id;
  const char* value;  // micrometres, as the command takes it
  // The same value as a whole number, so the checked state compares integers and not fractions: a
  // stored scale of 0.1 gives RoundToInt(0.1 * 1000.0) = 100, which matches the third entry.
  int thousandths;
  // The text shown in the customisation list, as these buttons have no menu item whose text could
  // be taken.
  const char* name;
};
const GridScaleButton kGridScaleButtons[] = {{1456, "0.001", 1, "SGridScale0.001"},
                                             {1300, "0.01", 10, "SGridScale0.01"},
                                             {1301, "0.1", 100, "SGridScale0.1"},
                                             {1302, "1", 1000, "SGridScale1"}};

// The characters go through unsigned char because std::tolower is undefined for negative values
// other than EOF, and a plain char above 127 can be negative. An empty prefix matches any text.
bool StartsWithNoCase(std::string_view text, std::string_view prefix) {
  if (text.size() < prefix.size()) return false;
  for (size_t i = 0; i < prefix.size(); ++i)
    if (std::tolower(static_cast<unsigned char>(text[i])) != std::tolower(static_cast<unsigned char>(prefix[i])))
      return false;
  return true;
}

}  // namespace

CMainFrame* GetMainFrame() { return g_main_frame; }

// What the database and the document ask of the two panes: the Project pane's trees follow the project
// operations (each edit passed to the pane), and the Layer pane answers for the layers' flags,
// definitions and the current layer.
class CMainFrame::PaneHooks : public CDbProjectPane, public CDbLayerPane, public CDocLayerPane {
 public:
  explicit PaneHooks(CMainFrame* frame) : frame_(frame) {}
  // The Project pane edits its trees itself (batched, its hierarchy listed lazily).
  void BeginBatch() override {
    // Like the other forwards to the Project pane below, this tests the pointer first, so a call
    // that comes while there is no pane is dropped.
    if (CProjectPaneDlg* p = frame_->project_pane_) p->BeginBatch();
  }
  void EndBatch() override {
    if (CProjectPaneDlg* p = frame_->project_pane_) p->EndBatch();
  }
  void AddCell(CCell* cell) override {
    if (CProjectPaneDlg* p = frame_->project_pane_) p->AddCell(cell);
  }
  void AddCellHierarchy(CCell* cell) override {
    if (CProjectPaneDlg* p = frame_->project_pane_) p->AddCellHierarchy(cell);
  }
  void AddChildCell(CCell* parent, CCell* child) override {
    if (CProjectPaneDlg* p = frame_->project_pane_) p->AddChildCell(parent, child);
  }
  void RemoveCell(CCell* cell) override {
    if (CProjectPaneDlg* p = frame_->project_pane_) p->RemoveCell(cell);
  }
  void RemoveCellChildren(CCell* cell) override {
    if (CProjectPaneDlg* p = frame_->project_pane_) p->RemoveCellChildren(cell);
  }
  // The child comes first here, the other way round from AddChildCell. Both are plain CCell
  // pointers, so the compiler does not notice a swap.
  void RemoveChildCell(CCell* child, CCell* parent) override {
    if (CProjectPaneDlg* p = frame_->project_pane_) p->RemoveChildCell(child, parent);
  }
  void UpdateCellItem(CCell* cell) override {
    if (CProjectPaneDlg* p = frame_->project_pane_) p->UpdateCellItem(cell);
  }
  void ResetCellTree() override {
    if (CProjectPaneDlg* p = frame_->project_pane_) p->ResetCellTree();
  }
  void LibraryRemoved(CProject* library) override {
    if (CProjectPaneDlg* p = frame_->project_pane_) p->LibraryRemoved(library);
  }

  bool IsLayerVisible(int layer) const override { return frame_->layer_pane_.IsLayerVisible(layer); }
  bool IsLayerSelectable(int layer) const override { return frame_->layer_pane_.IsLayerSelectable(layer); }
  // Null when no technology is loaded or the index is out of range, so callers have to test the
  // result. With five layers the indexes 0 to 4 are valid and 5 gives null.
  const LayerDef* GetLayerDef(int index) const override {
    CTechFile* tech = frame_->layer_pane_.Tech();
    return tech && index >= 0 && index < tech->GetLayerCount() ? tech->Layer(index) : nullptr;
  }
  int GetCurrentLayer() const override { return frame_->layer_pane_.GetCurrentLayerIndex(); }

 private:
  CMainFrame* frame_;
};

// What the real-time check's dialogs ask of the window.
class CMainFrame::RtDrcHost : public CRtDrcHost {
 public:
  explicit RtDrcHost(CMainFrame* frame) : frame_(frame) {}
  QWidget* HostWindow() override { return frame_; }
  CRtDrcRunner* RtDrcRunner() override { return frame_->rt_drc_runner_.get(); }
  void DeleteRtDrcRunner() override { frame_->rt_drc_runner_.reset(); }
  CDrcRuleEditorDlg* RuleEditor() override { return frame_->rule_editor_; }
  CRtDrcDlg* RtDrcDialog() override { return frame_->rt_drc_dialog_; }
  // Forgets the editor without deleting it. A pointer left behind would be raised by the next
  // OnRuleFileLoad and deleted once more by the frame's destructor.
  void RuleEditorClosed() override {
    frame_->rule_editor_ = nullptr;
    frame_->commands_.UpdateActions();
  }
  // The pointer is cleared before the update because the rule file item is enabled only while
  // rt_drc_dialog_ is null; the other way round the item would stay grey until some later update.
  void RtDrcDialogClosed() override {
    frame_->rt_drc_dialog_ = nullptr;
    frame_->commands_.UpdateActions();
  }
  void ShowRtDrcDialog() override { frame_->ShowRtDrcDialog(); }
  // The task captures the frame pointer and not this host, since the frame is what it needs when
  // it runs.
  void PostRuleFileLoad() override {
    platform::ui::PostTask(frame_, [frame = frame_] { frame->Commands().Execute(kCmdRuleFileLoad); });
  }
  // Null layer entries are passed over, so a position in the result is not a layer index. If layer
  // 1 of three is null, the name of layer 2 stands at position 1.
  std::vector<std::string> TechLayerNames() override {
    std::vector<std::string> names;
    if (const CTechFile* tech = frame_->Tech())
      for (int i = 0; i < tech->GetLayerCount(); ++i)
        if (const LayerDef* layer = tech->Layer(i)) names.push_back(layer->name);
    return names;
  }
  RtDrcOptions& RtDrcSettings() override { return frame_->rt_drc_; }
  bool HasActiveCellDoc() override {
    CCellFrame* f = frame_->ActiveCellFrame();
    return f && f->Document() && f->View();
  }
  // -1 says that there is no active document or that it has no error list; 0 says that a list is
  // there and is empty.
  int ActiveRtDrcErrorCount() override {
    CCellDoc* doc = ActiveDoc();
    const RtDrcErrorList* list = doc ? GetRealTimeDrcErrors(doc) : nullptr;
    return list ? int(list->size()) : -1;
  }
  // Clears the errors of all cell windows and not just the active one, then redraws, as the views
  // would go on showing marks that no longer exist.
  void ClearRtDrcErrors() override {
    for (CCellFrame* f : frame_->CellFrames())
      if (f->Document()) FreeRealTimeDrcErrors(f->Document());
    frame_->RedrawAllViews();
  }
  void ShowRtDrcErrors(bool shown) override {
    if (CCellDoc* doc = ActiveDoc()) shown ? ShowAllRealTimeDrcErrors(doc) : HideAllRealTimeDrcErrors(doc);
  }
  bool SelectRtDrcError(int index, bool scroll) override {
    CCellDoc* doc = ActiveDoc();
    return doc && SelectRealTimeDrcError(doc, index, scroll);
  }
  void RelabelRtDrcErrors(double size) override {
    if (CCellDoc* doc = ActiveDoc()) SetRealTimeDrcLabelSize(doc, size);
  }
  // Calls the fill even without an active document. The null list then goes on to FillRtDrcTree,
  // which has to accept one.
  void RefillRtDrcTree(CRtDrcDlg& dialog) override {
    CCellDoc* doc = ActiveDoc();
    FillRtDrcTree(dialog, doc ? GetRealTimeDrcErrors(doc) : nullptr, frame_->rt_drc_);
  }
  void RedrawActiveView() override {
    if (CCellView* view = frame_->ActiveCellView()) view->Redraw();
  }
  void RunViewCommand(const std::string& word) override { frame_->RunWord(word); }

 private:
  // Goes through ActiveCellFrame, so before any window has been activated this is the document of
  // the newest cell window, and null when there is none.
  CCellDoc* ActiveDoc() const {
    CCellFrame* f = frame_->ActiveCellFrame();
    return f ? f->Document() : nullptr;
  }
  CMainFrame* frame_;
};

// The key bindings as the frame uses them: a frame command fires as its menu item does; one the frame
// has no item for yet runs its command word, which is what the item would do.
class CMainFrame::KeyShortcuts : public CFrameShortcuts, public CShortcutFrame {
 public:
  explicit KeyShortcuts(CMainFrame* frame) : frame_(frame) {}
  // The constructor makes this object before the shortcut manager, which takes a pointer to it.
  // Until the manager exists a key counts as not handled, which is what 0 means to OfferKey.
  int HandleKey(int key, int modifiers) override {
    return frame_->shortcut_manager_ ? frame_->shortcut_manager_->HandleKey(key, modifiers) : 0;
  }
  std::string GetCommandName(int command_id) const override {
    return frame_->shortcut_manager_ ? frame_->shortcut_manager_->GetKeyTextForCommandId(command_id) : std::string();
  }
  int FireFrameCommand(int id) override {
    // An id known to commands_ is settled there: if Execute declines, the answer is 0 and the
    // command word is not tried as a second way in.
    if (frame_->commands_.Has(id)) return frame_->commands_.Execute(id) ? 1 : 0;
    // The table's name, or where it is no word of the entry's code the keyword table's full word of it
    // (F7's "LastestCommand" runs latestcommand).
    const int entry = CShortcutManager::CommandIdToCode(id);
    std::string word = CShortcutManager::CommandCodeToName(entry);
    if (entry >= 0 && frame_->interpreter_.Resolve(platform::ToLowerAscii(word)) != entry &&
        !frame_->interpreter_.FullWord(entry).empty())
      word = frame_->interpreter_.FullWord(entry);
    // Resolved again because the word may just have been replaced. An unknown entry, an empty word
    // or a word without a handler ends in 0 and runs nothing.
    const int code = word.empty() ? -1 : frame_->interpreter_.Resolve(platform::ToLowerAscii(word));
    if (code < 0 || !frame_->interpreter_.HasHandler(code)) return 0;
    frame_->RunWord(word);
    // The result of the word is not looked at: a command that ran and failed still counts as
    // fired.
    return 1;
  }
  CCommandInterpreter* ShortcutInterpreter() override { return &frame_->interpreter_; }

 private:
  CMainFrame* frame_;
};

// The editor's private clipboard format, registered once.
static platform::ui::CClipboard& PrivateClipboard() {
  static platform::ui::CClipboard clipboard("VEDUVAVUDA");
  return clipboard;
}

// The document's view of the frame (its names overlap the commands' seam).
class CMainFrame::DocFrame : public CDocFrame {
 public:
  explicit DocFrame(CMainFrame* frame) : frame_(frame) {}
  CProject* GetProject() const override { return frame_->project_; }
  // Refills the frame's single doc_settings_ object on each call and returns its address. A caller
  // that keeps the pointer sees the values change with the next call, so it must copy what has to
  // stay fixed.
  const CDocSettings* GetSettings() const override {
    frame_->settings_.FillDocSettings(&frame_->doc_settings_);
    return &frame_->doc_settings_;
  }
  const CDocLayerPane* GetLayerPane() const override { return frame_->pane_hooks_.get(); }
  CCellDoc* OpenCellWindow(CCell* cell) override { return frame_->OpenCellWindow(cell); }
  void ActivateCellWindow(CCellDoc* doc) override {
    for (CCellFrame* f : frame_->CellFrames())
      if (f->Document() == doc) {
        // A minimised window is restored first; otherwise it would become the active one while
        // still shown as a title bar.
        if (f->isMinimized()) f->showNormal();
        frame_->mdi_->setActiveSubWindow(f);
      }
  }
  // CellFrames returns a copy of the window list, so closing a window inside the loop does not
  // disturb the iteration.
  void CloseCellWindow(CCellDoc* doc) override {
    for (CCellFrame* f : frame_->CellFrames())
      if (f->Document() == doc) f->CloseWithoutPrompt();
  }
  CCloseFlags& CloseFlags() override { return close_flags_; }
  const CVectorFont* StrokeFont() const override { return &frame_->font_; }
  CPathOverrides& PathOverrides() override { return path_overrides_; }
  int GetSnapMode() const override { return frame_->snap_mode_; }
  void SetSnapMode(int mode) override { frame_->snap_mode_ = mode; }
  int GetIncludeAll() const override { return frame_->settings_.IncludeAll != 0 ? 1 : 0; }
  void SetIncludeAll(int on) override { frame_->settings_.SetIncludeAll(on ? 1 : 0); }
  void SetClipboardData(const std::string& bytes) override { PrivateClipboard().SetData(bytes); }
  std::optional<std::string> GetClipboardData() const override { return PrivateClipboard().GetData(); }
  // The "Gravity" command's mode, which the view's point snap reads.
  int GetGravity() const override { return frame_->gravity_mode_; }
  // A mode outside 0 to 4 turns the gravity off: -1 and 5 both store 0. The constructor applies
  // the same range to the value it reads from the profile.
  void SetGravity(int mode) override { frame_->gravity_mode_ = mode >= 0 && mode <= 4 ? mode : 0; }
  void SetStatusText(int pane, const std::string& text) override { frame_->SetStatusPane(pane, text); }
  void SetWindowTitle(CCellDoc* doc, const std::string& title) override {
    for (CCellFrame* f : frame_->CellFrames())
      if (f->Document() == doc) f->setWindowTitle(QString::fromStdString(title));
  }
  void QueueRtDrcArea(CCellDoc* doc, const Rect& area) override { jobs_.QueueArea(doc, area); }
  void QueueRtDrcObject(CCellDoc* doc, int32_t id) override { jobs_.QueueObject(doc, id); }
  void QueueRtDrcMove(CCellDoc* doc, const Rect& from, const Rect& to) override { jobs_.QueueMove(doc, from, to); }
  CRtDrcJobs& Jobs() { return jobs_; }

 private:
  CMainFrame* frame_;
  CCloseFlags close_flags_;
  CPathOverrides path_overrides_;
  // Initialised from frame_, so it has to stay declared after it: members are built in the order
  // of their declaration, and an earlier jobs_ would dereference a pointer that is not set yet.
  CRtDrcJobs jobs_{*frame_};
};

// The frame as memory management sees it (its names overlap the document's seam).
class CMainFrame::MemoryFrame : public CDbMemoryFrame {
 public:
  explicit MemoryFrame(CMainFrame* frame) : frame_(frame) {}
  // The flag itself belongs to the frame, where OpenProjectFile and ReleaseProject both switch it
  // off, so the mode does not carry over from one project to the next.
  bool IsUnloadAllMode() const override { return frame_->swap_mode_; }
  void SetUnloadAllMode(bool on) override { frame_->swap_mode_ = on; }
  CCell* ActiveTopCell() const override {
    CCellFrame* f = frame_->ActiveCellFrame();
    return f ? f->Document()->GetTopCell() : nullptr;
  }
  // The result says whether there is an active view, and a null out is allowed for a caller that
  // asks just that. With a view and an out, the structure is reset first, so nothing from an
  // earlier call remains in its lists.
  bool ActiveView(ViewInfo* out) const override {
    CCellView* view = frame_->ActiveCellView();
    if (!view || !out) return view != nullptr;
    *out = ViewInfo();
    out->edit_in_place = view->EditInPlace().IsActive() != 0;
    // When the stack gives no level names, the top cell's name is put in as the one cell being
    // edited. A view without a top cell leaves the list empty.
    if (!view->EditInPlace().GetLevelNames(&out->edit_names) && view->TopCell())
      out->edit_names.push_back(view->TopCell()->GetName());
    out->depth = view->ViewLevel();
    // The shown names come from all cell windows, not just the active one. Two windows on the same
    // top cell put its name in twice.
    for (CCellFrame* f : frame_->CellFrames())
      if (CCell* top = f->Document()->GetTopCell()) out->shown.push_back(top->GetName());
    return true;
  }
  // May be called repeatedly: a second show keeps the window that is up, and a hide without a
  // window does nothing. If the window cannot be created it is dropped at once, so
  // RedrawPrepareWindow finds a null pointer and not a half-made dialog.
  void ShowPrepareWindow(bool show) override {
    if (!show) {
      frame_->swap_wait_.reset();
      return;
    }
    if (frame_->swap_wait_) return;
    frame_->swap_wait_ = std::make_unique<CSwapWaitDlg>(frame_);
    if (!frame_->swap_wait_->CreateCentered(frame_)) frame_->swap_wait_.reset();
  }
  void RedrawPrepareWindow() override {
    // repaint() draws at once. update() would only queue the drawing until the event loop is
    // reached again.
    if (frame_->swap_wait_) frame_->swap_wait_->repaint();
  }
  int OpenCellWindow(CCell* cell) override { return cell && frame_->OpenCellWindow(cell) ? 1 : 0; }
  void RedrawAllViews() override { frame_->RedrawAllViews(); }
  // Searches all levels of each window's stack, so a cell that is edited in place in a window in
  // the background counts too.
  bool IsEditedInPlace(const CCell* cell) const override {
    if (!cell) return false;
    for (CCellFrame* f : frame_->CellFrames()) {
      const CEditInPlaceStack& stack = f->View()->EditInPlace();
      for (int i = 0; i < stack.GetLevelCount(); ++i)
        if (stack.GetLevelCell(i) == cell) return true;
    }
    return false;
  }

 private:
  CMainFrame* frame_;
};

// Works in stages that depend on each other. The panes, menus and bars come first, since the seams
// installed afterwards reach into them; the log receiver needs the command window that BuildPanes
// makes; the shortcut file is read after that, and the command handlers are installed near the
// end.
CMainFrame::CMainFrame()
    : doc_frame_(std::make_unique<DocFrame>(this)),
      memory_frame_(std::make_unique<MemoryFrame>(this)),
      pane_hooks_(std::make_unique<PaneHooks>(this)),
      convert_window_(std::make_unique<CConvertWindow>(this)),
      rt_drc_host_(std::make_unique<RtDrcHost>(this)) {
  g_main_frame = this;
  setWindowTitle("Kelvor Pro 2017");
  recent_ = std::make_unique<RecentProjectList>();
  settings_.PushDatabaseDefaults();
  {
    // Read once here; the commands that change them write them back.
    platform::CProfile rdrc(platform::ProfileRoot::kCurrentUser, platform::kEditorProfileKey);
    rt_drc_.check_max_errors = rdrc.GetInt("RDrcError", "CheckMaxErrors", 1);
    rt_drc_.max_errors = rdrc.GetInt("RDrcError", "NumberOfMaxErrors", 500);
    rt_drc_.show_messages = rdrc.GetInt("RDrcError", "ShowRDRCMsg", 1);
    gravity_mode_ = rdrc.GetInt("GravitySnapMode", "GravityMode", 0);
    // Values outside 1 to 4 all mean no gravity, so a profile entry of 7 starts the frame with
    // mode 0.
    if (gravity_mode_ < 1 || gravity_mode_ > 4) gravity_mode_ = 0;
    snap_mode_ = rdrc.GetInt("GravitySnapMode", "SnapMode", 0);
  }
  // Esc and Pause stop a long paint of any cell window.
  abort_watcher_ = std::make_unique<platform::ui::CPaintAbortWatcher>();
  layer_pane_.SetSettings(&settings_);
  layer_pane_.SetHolder(&tech_holder_);
  // The false argument leaves out the echo line, so words that the Layer pane runs do not appear
  // as "Command>" lines of this frame. The same holds for the command runner set next.
  layer_pane_.SetHooks([this](const std::string& word) { RunWord(word, {}, false); }, [this] { RedrawAllViews(); },
                       [this] { RefreshPanes(); });
  layer_pane_.SetCommandRunner(
      [this](const std::string& word, const std::vector<std::string>& args) { RunWord(word, args, false); });
  mdi_ = new QMdiArea(this);
  setCentralWidget(mdi_);
  // A window becoming active shows its real-time errors in the Real Time DRC dialog's tree.
  connect(mdi_, &QMdiArea::subWindowActivated, this, [this](QMdiSubWindow* w) {
    // Qt also emits the signal with a null window when none is active any more. The cast of null
    // gives null and the test below returns.
    auto* f = dynamic_cast<CCellFrame*>(w);
    CCellView* view = f ? f->View() : nullptr;
    // rt_drc_view_ remembers the view whose errors were put in the tree last, so going back to the
    // same window does not fill it again.
    if (!view || view == rt_drc_view_ || !f->Document()) return;
    // Nothing is remembered unless the check is running and its dialog is open. A window passed
    // over now is therefore filled in when it is next activated under those conditions.
    if (rt_drc_runner_ && rt_drc_runner_->State() == CRtDrcRunner::kRunning && rt_drc_dialog_) {
      FillErrorTree(f->Document(), GetRealTimeDrcErrors(f->Document()));
      rt_drc_view_ = view;
    }
  });
  // The saved mode is applied at creation, so the first toggle switches it.
  workbook_ = EditorProfile().GetInt(kSettingsSection, "WorkbookMode", 1) != 0;
  SetWorkbookMode(workbook_);
  // The order counts: BuildToolbars walks the finished menus to collect its customisation
  // categories, and RestoreBarState can place only panes and bars that already exist.
  BuildPanes();
  BuildStatusBar();
  BuildMenus();
  BuildToolbars();
  RestoreBarState();

  // Each of these calls returns the earlier value, which the destructor puts back. Frames whose
  // lifetimes overlap therefore have to be destroyed in the reverse order of their creation, or a
  // seam would be set back to a frame that is gone.
  previous_host_ = SetCommandHost(this);
  previous_db_frame_ = SetDbFrame(this);
  previous_doc_frame_ = SetDocFrame(doc_frame_.get());
  // The hooks read the dialog and runner pointers when they are called, so they follow the opening
  // and closing of the Real Time DRC dialog without being set again.
  CurrentRtDrcDocHooks().fill_tree = [this](CCellDoc*, const RtDrcErrorList* list) {
    if (rt_drc_dialog_) FillRtDrcTree(*rt_drc_dialog_, list, rt_drc_);
  };
  // -1.0 says that there is no runner to give a size.
  CurrentRtDrcDocHooks().label_size = [this] { return rt_drc_runner_ ? rt_drc_runner_->LabelSize() : -1.0; };
  previous_settings_host_ = SetSettingsHost(this);
  previous_options_ = SetOptionSettings(&option_settings_);
  previous_shell_ = SetDbShell(this);
  previous_progress_ = SetDbProgress(this);
  previous_commands_ = SetProjectCommands(&interpreter_);
  previous_factory_ = SetCellJournalFactory(&journal_factory_);
  previous_memory_frame_ = SetDbMemoryFrame(memory_frame_.get());
  previous_technology_ = SetDbTechnology(&tech_holder_);
  previous_old_cell_progress_ = SetOldCellProgress(convert_window_.get());
  inner_receiver_ = command_window_->Receiver();
  // From here on log lines pass through QueueMessage and are shown by command_window_, which
  // therefore has to exist already.
  previous_receiver_ = platform::SetLogReceiver(SinkReceiver());
  previous_cell_events_ = SetCellEvents(this);
  previous_project_pane_ = SetDbProjectPane(pane_hooks_.get());
  previous_layer_pane_ = SetDbLayerPane(pane_hooks_.get());
  font_.LoadDefault(platform::GetDataDirectory(platform::GetHomeDirectory(platform::kSuiteHomeKey)));
  previous_font_ = SetLabelFont(&font_);
  // The keys last: the file's message goes to the Command pane like every other.
  key_shortcuts_ = std::make_unique<KeyShortcuts>(this);
  shortcut_manager_ = std::make_unique<CShortcutManager>(key_shortcuts_.get());
  shortcut_manager_->LoadDefaultFile();
  // While this is null TranslateShortcut reports keys as unused and ApplyShortcutTexts leaves the
  // menu texts alone, so the bindings take effect only once they are loaded.
  shortcuts_ = key_shortcuts_.get();
  InstallHatchSliderDialog();
  // The project, cell and creation commands first: the frame's own words only fill what they leave.
  InstallDocumentCommands(interpreter_);
  InstallModifyCommands(interpreter_);
  InstallCommandGroups(interpreter_);
  InstallCommandHandlers();
  StartLinks();
}

// Takes the frame down while its seams still answer: links, the check's windows, cell windows,
// project, and only then the seams themselves. Moving a restore above the deletion of the project
// would send the calls made by that deletion to the earlier owner.
CMainFrame::~CMainFrame() {
  // No record or converter end reaches a frame that goes.
  StopLinks();
  // The real-time check's windows and its runner first: their closing asks nothing of a frame that goes.
  delete rule_editor_;
  delete rt_drc_dialog_;
  // Cleared at once because the document hooks and RtDrcHost stay in place for a while and test
  // these pointers before use.
  rule_editor_ = nullptr;
  rt_drc_dialog_ = nullptr;
  rt_drc_runner_.reset();
  // Windows and project go while every seam is still in place.
  for (CCellFrame* f : CellFrames()) delete f;
  CProject* project = project_;
  // project_ is null before the deletion starts, so a callback that comes back to the frame during
  // it finds no project instead of one half destroyed.
  project_ = nullptr;
  DeleteProject(project);
  RemoveHatchSliderDialog();
  // Shows the lines that closing the windows and the project has queued, while the command window
  // is still there to take them.
  FlushMessages();
  SetDbLayerPane(previous_layer_pane_);
  SetDbProjectPane(previous_project_pane_);
  SetLabelFont(previous_font_);
  SetCellEvents(previous_cell_events_);
  platform::SetLogReceiver(std::move(previous_receiver_));
  SetOldCellProgress(previous_old_cell_progress_);
  SetDbTechnology(previous_technology_);
  SetDbMemoryFrame(previous_memory_frame_);
  swap_wait_.reset();
  SetCellJournalFactory(previous_factory_);
  SetProjectCommands(previous_commands_);
  SetDbProgress(previous_progress_);
  SetDbShell(previous_shell_);
  SetOptionSettings(previous_options_);
  SetSettingsHost(previous_settings_host_);
  SetDocFrame(previous_doc_frame_);
  // These hooks capture the frame, so they must not outlive it. They are reset to empty ones;
  // unlike the seams around them, no earlier set was kept.
  CurrentRtDrcDocHooks() = RtDrcDocHooks();
  SetDbFrame(previous_db_frame_);
  SetCommandHost(previous_host_);
  recent_.reset();  // saves the list
  if (g_main_frame == this) g_main_frame = nullptr;
}

void CMainFrame::BuildPanes() {
  const char* titles[3] = {"Project", "Layer", "Command"};
  for (int i = 0; i < 3; ++i) {
    panes_[i] = new QDockWidget(titles[i], this);
    // saveState and restoreState recognise a dock by its object name. Changing one of these titles
    // loses that pane's place in a layout that was stored before.
    panes_[i]->setObjectName(titles[i]);
  }
  project_pane_ = new CProjectPaneDlg(panes_[0]);
  // The pane writes its own echo.
  project_pane_->SetCommandRunner(
      [this](const std::string& word, const std::vector<std::string>& args, const std::string&) {
        RunWord(word, args, false);
      });
  SetSelectedCellSource([this] { return project_pane_->GetSelectedCellName(); });
  panes_[0]->setWidget(project_pane_);
  layer_pane_widget_ = new CLayerPaneWidget(&layer_pane_, panes_[1]);
  // The first hook hands the keyboard to the active cell window's view, or does nothing if there
  // is none. The second takes a command id and posts it, instead of executing it directly from the
  // pane's code.
  layer_pane_widget_->SetFrameHooks(
      [this] {
        if (CCellFrame* frame = ActiveCellFrame(); frame && frame->ViewWidget()) frame->ViewWidget()->setFocus();
      },
      [this](int id) { platform::ui::PostTask(this, [this, id] { commands_.Execute(id); }); });
  panes_[1]->setWidget(layer_pane_widget_);
  command_pane_ = new platform::ui::CCommandPane(panes_[2]);
  panes_[2]->setWidget(command_pane_);
  history_store_ = std::make_unique<CProfileHistoryStore>();
  // Takes the pane, the history store and the interpreter, so the first two are made just before
  // it. SetEvents then closes the circle: the pane passes its input to the command window, which
  // writes its output to the pane.
  command_window_ = std::make_unique<CCommandWindow>(command_pane_, history_store_.get(), &interpreter_);
  command_pane_->SetEvents(command_window_.get());
  command_window_->Combo().LoadHistory("HistoryOfCommand", "HistoryOfItem", 1);
  addDockWidget(Qt::LeftDockWidgetArea, panes_[0]);
  addDockWidget(Qt::LeftDockWidgetArea, panes_[1]);
  addDockWidget(Qt::BottomDockWidgetArea, panes_[2]);
}

void CMainFrame::RefreshPanes() {
  // The Layer pane's refresh hook is set before BuildPanes makes the widget, so a refresh can come
  // while the pointer is still null.
  if (layer_pane_widget_) layer_pane_widget_->Refresh();
}

platform::LogReceiver CMainFrame::SinkReceiver() {
  return [this](int level, std::string_view text) { QueueMessage(level, text); };
}

// May be called from a worker thread, so the lists are touched only under the mutex. The newest 32
// messages are also kept in last_messages_. Only the call that finds flush_scheduled_ false posts
// a flush; a thousand lines logged in one go share that single event.
void CMainFrame::QueueMessage(int level, std::string_view text) {
  const bool ui_thread = QThread::currentThread() == thread();
  bool schedule = false;
  {
    std::lock_guard<std::mutex> lock(sink_mutex_);
    last_messages_.emplace_back(level, std::string(text));
    if (last_messages_.size() > 32) last_messages_.pop_front();
    sink_queue_.emplace_back(level, std::string(text));
    schedule = !flush_scheduled_;
    flush_scheduled_ = true;
  }
  // Errors show at once (their box belongs to the step that failed); other lines wait for the next turn
  // of the event loop, so a run that prints thousands of lines appends once.
  if (ui_thread && (level == platform::kLogError || sink_depth_ > 0)) {
    // The whole queue is flushed, not just this message, so lines logged before an error appear
    // before it. A flush that was posted earlier then finds an empty queue and does nothing. An
    // error from another thread does not come this way and waits for the posted flush.
    FlushMessages();
    return;
  }
  // A queued call runs on the frame's own thread even when a worker posts it, so the widgets are
  // used from that thread alone.
  if (schedule) QMetaObject::invokeMethod(this, [this] { FlushMessages(); }, Qt::QueuedConnection);
}

// The batch is swapped out under the lock and delivered without it. Delivering can log again,
// which enters QueueMessage and takes the same mutex; holding it here would lock the thread
// against itself.
void CMainFrame::FlushMessages() {
  std::vector<std::pair<int, std::string>> batch;
  {
    std::lock_guard<std::mutex> lock(sink_mutex_);
    batch.swap(sink_queue_);
    flush_scheduled_ = false;
  }
  // The pane keeps its newest lines only: older plain lines of the batch would be trimmed at once.
  size_t first = 0;
  int lines = 0;
  // Counts back from the newest message, taking each as its number of line ends but at least 1.
  // With a limit of 5 and messages of 2, 3 and 1 lines, the sum runs 1, 4, 6; the 6 is over the
  // limit, so first becomes 1 and the oldest message is left out.
  for (size_t i = batch.size(); i-- > 0;) {
    lines += std::max<int>(1, int(std::count(batch[i].second.begin(), batch[i].second.end(), '\n')));
    if (lines > CCommandWindow::kMaxOutputLines) {
      first = i + 1;
      break;
    }
  }
  // An error is delivered however old it is, because the trimming must not swallow the notice of a
  // failed step.
  for (size_t i = 0; i < batch.size(); ++i)
    if (i >= first || batch[i].first == platform::kLogError) DeliverMessage(batch[i].first, batch[i].second);
}

void CMainFrame::DeliverMessage(int level, std::string_view text) {
  // A message that arrives while the sink shows one (an error box that itself reports through the sink,
  // as the prompts without a window do) is only appended: no second box, no endless recursion.
  if (sink_depth_ > 0) {
    // Levels 0 to 2 pick black, blue and red. A nested message with another level is not appended.
    const platform::Color colors[3] = {platform::Rgb(0, 0, 0), platform::Rgb(0, 0, 255), platform::Rgb(255, 0, 0)};
    if (level >= 0 && level <= 2) command_window_->AppendOutput(text, colors[level]);
    return;
  }
  // While the depth is above 0, QueueMessage flushes at once on this thread, and that nested
  // delivery takes the append branch above. The count has to go down again after the message, or
  // later messages would be appended without their normal handling.
  ++sink_depth_;
  command_window_->ShowMessage(level, text);
  if (level == platform::kLogNormal) ShowSelectionReport(text);
  --sink_depth_;
}

// Copies a selection report from the log to the status bar: its text to pane 0 and the number of
// selected objects to pane 1. Other lines, and reports that come while no cell is being edited,
// leave both panes as they are.
void CMainFrame::ShowSelectionReport(std::string_view text) {
  CCellView* view = ActiveCellView();
  CCell* cell = view ? view->GetEditCell() : nullptr;
  if (!cell || StartsWithNoCase(text, "Command>  ") || !StartsWithNoCase(text, "Select> ")) return;
  // The report as it stands (a second space included), without its line ends; never a format.
  std::string shown;
  // 8 is the length of "Select> ". The line "Select> 3 objects\r\n" is shown as "3 objects".
  for (char ch : text.substr(8))
    if (ch != '\r' && ch != '\n') shown += ch;
  SetStatusPane(0, shown);
  // The count is taken from the edited cell and not from the report's text. as_const makes the
  // call use the const access to the selection, as this is just a reading.
  SetStatusPane(1, std::to_string(std::as_const(*cell).Selection().GetSize()));
}

// Pane 0 takes the free width as an ordinary widget, which Qt covers while a temporary status
// message is shown. Panes 1 to 3 are permanent widgets and stay visible at the right. The progress
// bar is hidden until Begin shows it.
void CMainFrame::BuildStatusBar() {
  progress_ = new QProgressBar(statusBar());
  progress_->hide();
  statusBar()->addWidget(progress_);
  for (int i = 0; i < 4; ++i) {
    status_[i] = new QLabel(statusBar());
    if (i == 0)
      statusBar()->addWidget(status_[i], 1);
    else
      statusBar()->addPermanentWidget(status_[i]);
  }
  status_[1]->setFixedWidth(70);
  status_[2]->setFixedWidth(350);
  status_[1]->setText("0");
  status_[2]->setText("0,0");
  status_[3]->setText("NUM");
}

// First makes the menus, whose items carry only an id, then adds commands for those ids. Some
// handlers come from elsewhere: AddProjectMenuCommands, the view menus, and BuildToolbars for ids
// that still have none. An item's id must therefore be the same in the menu and in the command.
void CMainFrame::BuildMenus() {
  const auto add = [this](QMenu* menu, int id, const char* text, bool checkable = false) {
    QAction* a = menu->addAction(text);
    a->setCheckable(checkable);
    // The id is stored in the action itself because ApplyShortcutTexts and the category walk in
    // BuildToolbars find an item's command through it. They pass over an item that has no data.
    a->setData(id);
    commands_.Bind(id, a);
    return a;
  };
  const auto attach = [this](QMenu* menu) {
    commands_.AttachMenu(menu);
    // Qt calls slots in the order in which they were connected. A slot that writes an item's whole
    // text has to be connected before this one, as UpdateOpenCellText is for the Cell menu, or it
    // would wipe out the key added here.
    connect(menu, &QMenu::aboutToShow, this, [this, menu] { ApplyShortcutTexts(menu); });
  };
  view_menus_ = std::make_unique<CViewMenus>(*this);
  QMenu* project = menuBar()->addMenu("&Project");
  attach(project);
  add(project, kCmdNewProject, "&New Project...");
  add(project, kCmdOpenProject, "&Open Project...");
  add(project, kCmdCloseProject, "&Close Project");
  add(project, kCmdBackupProject, "B&ackup Project");
  project->addSeparator();
  add(project, kCmdBindLibrary, "&Bind Library...");
  add(project, kCmdUnbindLibrary, "&Unbind Library");
  add(project, kCmdMergeLibrary, "Mer&ge Library");
  add(project, kCmdMergeLibraryCells, "Merge Library with Selected Cells...");
  add(project, kCmdMakeHierarchyFile, "&Make Hierarchy File...");
  project->addSeparator();
  add(project, kCmdImport, "&Import CIF/DXF/GDSII...");
  add(project, kCmdExport, "&Export CIF/DXF/GDSII...");
  project->addSeparator();
  // The library items name the library selected in the Project pane, the cell items its cell.
  connect(project, &QMenu::aboutToShow, this, [this, project] { UpdateMenuSelectionTexts(*this, project); });
  recent_menu_ = project->addMenu("Recent Project");
  connect(recent_menu_, &QMenu::aboutToShow, this, [this] { RebuildRecentMenu(); });
  project->addSeparator();
  add(project, kCmdExit, "E&xit");
  view_menus_->AddProjectItems(project);
  QMenu* cell = menuBar()->addMenu("&Cell");
  // The item names the Project pane's selected cell; set before the shortcut texts are added.
  connect(cell, &QMenu::aboutToShow, this, [this] { UpdateOpenCellText(); });
  attach(cell);
  add(cell, kCmdNewCell, "&New Cell");
  open_cell_action_ = add(cell, kCmdOpenCell, "&Open Cell");
  add(cell, kCmdDeleteCell, "&Delete Cell");
  add(cell, kCmdRenameCell, "Rena&me Cell");
  connect(cell, &QMenu::aboutToShow, this, [this, cell] { UpdateMenuSelectionTexts(*this, cell); });
  view_menus_->AddCellItems(cell);
  view_menus_->AddEditingMenus(menuBar());
  QMenu* view = menuBar()->addMenu("&View");
  attach(view);
  view_menus_->FillViewMenu(view);
  QMenu* verification = menuBar()->addMenu("&Verification");
  attach(verification);
  QMenu* real_time = verification->addMenu("RealTime DRC");
  attach(real_time);
  add(real_time, kCmdRuleFileLoad, "Rule File &Load...");
  real_time->addSeparator();
  add(real_time, 32934, "&Next Error");
  add(real_time, 32935, "&Previous Error");
  add(real_time, 32936, "Show &All Errors");
  add(real_time, 32937, "&Hide Errors");
  // The batch runs and the loaded errors; their handlers come with the verification front end.
  verification->addSeparator();
  add(verification, 32938, "&DRC...");
  add(verification, 32939, "&Extract && ERC...");
  add(verification, 32940, "Extract && ERC with &Shape...");
  add(verification, 32941, "L&VS...");
  verification->addSeparator();
  add(verification, 32942, "&Load Result...");
  verification->addSeparator();
  add(verification, 32943, "&Next Error");
  add(verification, 32944, "&Previous Error");
  add(verification, 32945, "Show &All Errors");
  add(verification, 32946, "&Hide Errors");
  add(verification, 1171, "Show Error &Message", true);
  QMenu* option = menuBar()->addMenu("&Option");
  attach(option);
  QMenu* toolbars = option->addMenu("&Toolbars");
  connect(toolbars, &QMenu::aboutToShow, this, [this, toolbars] { FillToolbarMenu(toolbars); });
  add(option, kCmdToggleProjectPane, "Project &Manager", true);
  add(option, kCmdToggleLayerPane, "&Layer Manager", true);
  add(option, kCmdToggleCommandPane, "&Command Manager", true);
  add(option, kCmdToggleStatusBar, "&Status Bar", true);
  add(option, kCmdToggleWorkbook, "WorkBook Mode", true);
  option->addSeparator();
  add(option, 32853, "T&echnology Editor...");
  add(option, 32854, "St&ipple Editor...");
  add(option, 1226, "Customize &Keyboard...");
  add(option, 1142, "Project &Options...");
  add(option, 32856, "&Preferences...");
  QMenu* window = menuBar()->addMenu("&Window");
  attach(window);
  add(window, kCmdWindowList, "&Windows...");
  view_menus_->AddHelpMenu(menuBar());

  const auto has_view = [this] { return ActiveCellView() != nullptr; };
  commands_.Add(kCmdOpenProject, [this] {
    platform::FileDialogRequest request;
    request.title = "Open Project";
    request.filter = "Kelvor Files (*.prj)|*.prj||";
    request.default_extension = "prj";
    request.must_exist = true;
    auto path = platform::Prompts().ChooseFile(request, nullptr);
    // An empty result means that no file was chosen, and then no command runs and no echo line
    // appears.
    if (path) RunWord("OpenProject", {*path});
  });
  commands_.Add(kCmdCloseProject, [this] { RunWord("CloseProject"); }, [this] { return project_ != nullptr; });
  AddProjectMenuCommands(*this);
  commands_.Add(kCmdExit, [this] { close(); });
  commands_.Add(kCmdZoomIn2, [this] { RunWord("ZoomIn2"); }, has_view);
  commands_.Add(kCmdZoomOut2, [this] { RunWord("ZoomOut2"); }, has_view);
  commands_.Add(kCmdZoomFit, [this] { RunWord("ZoomFit"); }, has_view);
  commands_.Add(kCmdZoomScale, [this] { RunWord("ZoomScale"); }, has_view);
  commands_.Add(kCmdViewPrevious, [this] { RunWord("ViewPrevious"); },
                [this] { return ActiveCellView() && ActiveCellView()->History().CanBack(); });
  commands_.Add(kCmdViewNext, [this] { RunWord("ViewNext"); },
                [this] { return ActiveCellView() && ActiveCellView()->History().CanForward(); });
  // The bar toggles run their command words without an echo line.
  const struct {
    int id;
    const char* word;
  } toggles[] = {{kCmdToggleProjectPane, "ProjectManager"}, {kCmdToggleLayerPane, "LayerManager"},
                 {kCmdToggleCommandPane, "CommandWindow"},  {kCmdToggleStatusBar, "StatusBar"},
                 {kCmdToggleWorkbook, "WorkbookMode"}};
  for (const auto& t : toggles) {
    // The lambdas take copies of the id and the word pointer, as t refers to a table that ends
    // with this method. The words themselves are string literals and stay valid.
    const int id = t.id;
    commands_.Add(id, [this, word = t.word] { RunWord(word, {}, false); }, {}, [this, id] {
      if (id == kCmdToggleStatusBar) return IsStatusBarShown();
      if (id == kCmdToggleWorkbook) return workbook_;
      return IsPaneShown(id);
    });
  }
  commands_.Add(kCmdWindowList, [this] { ShowWindowList(); });
  // "CommandFocus": the keyboard goes to the Command pane's input, shown first if it was hidden, so a
  // command word typed next is typed there and never fires the one-key bindings over the view.
  commands_.Add(kCmdCommandFocus, [this] {
    if (panes_[2]->isHidden()) {
      panes_[2]->show();
      commands_.UpdateActions();
    }
    panes_[2]->raise();
    command_pane_->setFocus(Qt::ShortcutFocusReason);
  });
  // The Option menu's own words (the rest come with the Option toolbar).
  for (const auto& [id, word] : {std::pair<int, const char*>{32854, "SStipple"}, {1226, "CustomizeKeyboard"}})
    commands_.Add(id, [this, w = word] { RunWord(w); }, [this, w = word] { return ButtonEnabledFor(w, kAlways) != 0; });
  // The grid scale buttons the customisation offers: checked while both scales are that value.
  for (const GridScaleButton& g : kGridScaleButtons) {
    // One value is passed for both directions, and the button is checked only while both agree:
    // scales of 0.1 and 0.1 check the 0.1 button, 0.1 and 1 check none. Without a cell window none
    // is checked either.
    commands_.Add(
        g.id, [this, v = g.value] { RunWord("SGScale", {v, v}); },
        [this] { return ButtonEnabledFor("SGScale", kProjectOpen) != 0; },
        [this, n = g.thousandths] {
          return ActiveCellView() && RoundToInt(settings_.GscaleX * 1000.0) == n && RoundToInt(settings_.GscaleY * 1000.0) == n;
        });
  }
  // Not offered while the check's dialog is open, so the rules cannot be opened for editing from
  // the menu during that time.
  commands_.Add(kCmdRuleFileLoad, [this] { OnRuleFileLoad(); },
                [this] { return project_ != nullptr && rt_drc_dialog_ == nullptr; });
  // The real-time errors of the active window, stepped and shown by the document itself.
  auto active_rt_doc = [this]() -> CCellDoc* {
    CCellFrame* f = ActiveCellFrame();
    CCellDoc* doc = f ? f->Document() : nullptr;
    // Gives a document only if its error list exists and is not empty. The four items use it
    // twice: to decide whether they are enabled, and again when triggered, since the errors may
    // have gone in between.
    return doc && GetRealTimeDrcErrors(doc) && !GetRealTimeDrcErrors(doc)->empty() ? doc : nullptr;
  };
  const std::pair<int, int (*)(CCellDoc*)> rt_items[] = {{32934, &NextRealTimeDrcError},
                                                         {32935, &PreviousRealTimeDrcError},
                                                         {32936, &ShowAllRealTimeDrcErrors},
                                                         {32937, &HideAllRealTimeDrcErrors}};
  // Writing step = step makes a copy of the structured binding, which C++17 does not let a lambda
  // capture by its plain name.
  for (const auto& [id, step] : rt_items)
    commands_.Add(
        id,
        [active_rt_doc, step = step] {
          if (CCellDoc* doc = active_rt_doc()) step(doc);
        },
        [active_rt_doc] { return active_rt_doc() != nullptr; });
  for (int id = RecentProjectList::kFirstCommand; id <= RecentProjectList::kLastCommand; ++id)
    commands_.Add(id, [this, id] {
      // The path is looked up when the command runs, so the id stands for a place in the present
      // list and not for a fixed project. A place without an entry does nothing.
      const std::string path = recent_->GetAt(id - RecentProjectList::kFirstCommand);
      if (!path.empty()) RunWord("OpenProject", {path});
    });
  // The cell windows' and the frame's own commands of the menus, over what is above.
  view_menus_->AddCommands();
  commands_.UpdateActions();
}

// Asks two things: whether the word resolves to a command with a handler, and whether the state
// the button needs is there. "Print" has no word in its table and so gives 0 whatever is open,
// while "SaveCell" needs a handler and an active cell view.
int CMainFrame::ButtonEnabledFor(const char* word, int needs) const {
  if (!word) return 0;
  const int code = interpreter_.Resolve(word);
  if (code < 0 || !interpreter_.HasHandler(code)) return 0;
  switch (needs) {
    case kProjectOpen:
      return project_ != nullptr;
    case kWritableProject:
      return project_ && !project_->IsReadOnly();
    case kCellWindow:
      return ActiveCellView() != nullptr;
    default:
      return 1;
  }
}

// Fills the three fixed bars from their tables and then describes the commands to the toolbar
// customisation. The menus must be complete by now, both because their commands take precedence
// over the tables and because their items become the categories.
void CMainFrame::BuildToolbars() {
  const struct {
    const char* title;
    int id;
    const ToolButton* buttons;
    size_t count;
  } bars[] = {{"Main", kCmdMainToolbar, kMainButtons, std::size(kMainButtons)},
              {"Verification", kCmdVerificationToolbar, kVerificationButtons, std::size(kVerificationButtons)},
              {"Option", kCmdOptionToolbar, kOptionButtons, std::size(kOptionButtons)}};
  for (int b = 0; b < 3; ++b) {
    QToolBar* bar = addToolBar(bars[b].title);
    // The saved layout finds the bar by this name, as it does the panes, so it has to stay the
    // same from run to run.
    bar->setObjectName(bars[b].title);
    toolbars_[b] = bar;
    for (size_t i = 0; i < bars[b].count; ++i) {
      const ToolButton& button = bars[b].buttons[i];
      if (!button.id) {
        bar->addSeparator();
        continue;
      }
      QAction* a = bar->addAction(QString(button.tip).replace("&&", "&"));
      a->setToolTip(a->text());
      a->setData(button.id);
      // The command is added only if the menus have not done so. The button is bound in either
      // case, so a menu item and a button with the same id share one handler and one enabled
      // state.
      if (!commands_.Has(button.id)) {
        const std::string word = button.word ? button.word : "";
        const int needs = button.needs;
        const int id = button.id;
        commands_.Add(id, [this, id, word] {
          if (id == kCmdOpenCell) {
            // The echo names the Project pane's selected cell; the command takes it from the pane.
            const std::string name = GetSelectedCellName();
            platform::LogMessage(platform::kLogNormal, "Command>  OpenCell %s\r\n", name.c_str());
            RunWord(word, {}, false);
            return;
          }
          RunWord(word);
        }, [this, id, word, needs] {
          // Open Cell needs a selected cell as well as an open project, because the command takes
          // its cell from the Project pane.
          if (id == kCmdOpenCell && (!selected_cell_ || selected_cell_().empty())) return false;
          return ButtonEnabledFor(word.empty() ? nullptr : word.c_str(), needs) != 0;
        });
      }
      commands_.Bind(button.id, a);
    }
    const int id = bars[b].id;
    // isHidden() speaks of the bar alone, whereas isVisible() would also be false when the main
    // window itself is not shown, and the toggle would then read the wrong state.
    commands_.Add(id, [bar] { bar->setVisible(bar->isHidden()); }, {}, [bar] { return !bar->isHidden(); });
  }
  // The bars the user may change: the commands come by menu and by standard bar.
  toolbar_set_ = std::make_unique<platform::ui::CToolbarSet>(this, &commands_, kCmdLastUserToolbar - kCmdFirstUserToolbar + 1);
  for (QToolBar* bar : toolbars_) toolbar_set_->AddStandard(bar);
  std::vector<platform::ui::CToolbarSet::Category> categories;
  // A std::function and not a plain lambda, since it has to call itself for submenus. It captures
  // by reference and is used only inside this method.
  const std::function<void(QMenu*, std::vector<platform::ui::CToolbarSet::Command>*)> walk =
      [&](QMenu* menu, std::vector<platform::ui::CToolbarSet::Command>* out) {
        for (QAction* a : menu->actions()) {
          if (a->menu()) {
            walk(a->menu(), out);
            continue;
          }
          const int id = a->isSeparator() || !a->data().isValid() ? 0 : a->data().toInt();
          // Separators and items without an id are left out, and so are the recent projects, whose
          // ids stand for changing places in a list and would make no lasting button.
          if (id <= 0 || (id >= RecentProjectList::kFirstCommand && id <= RecentProjectList::kLastCommand)) continue;
          // The quarter turns and mirrors follow Rotate... and Reflect... under their button names.
          if (id >= 1244 && id <= 1247) continue;
          out->push_back({id, QString(a->text()).remove('&').toStdString()});
          if (out->back().text == "Preferences...")
            for (const GridScaleButton& g : kGridScaleButtons) out->push_back({g.id, g.name});
          // The extra buttons hang on the item's text without its ampersands. Renaming
          // "Preferences...", "Reflect..." or "Rotate..." in its menu would silently drop the
          // buttons that follow it here.
          if (out->back().text == "Reflect...") {
            out->push_back({1244, "ReflectV"});
            out->push_back({1245, "ReflectH"});
          }
          if (out->back().text == "Rotate...") {
            out->push_back({1246, "RotateCW"});
            out->push_back({1247, "RotateCCW"});
          }
        }
      };
  for (QAction* top : menuBar()->actions()) {
    if (!top->menu()) continue;
    platform::ui::CToolbarSet::Category category{QString(top->text()).remove('&').toStdString(), {}};
    walk(top->menu(), &category.commands);
    categories.push_back(std::move(category));
  }
  // The fixed bars become categories too, which brings in buttons that have no menu item, such as
  // those found only in the Option table.
  for (QToolBar* bar : toolbars_) {
    platform::ui::CToolbarSet::Category category{bar->windowTitle().toStdString() + " toolbar", {}};
    for (QAction* a : bar->actions())
      if (!a->isSeparator()) category.commands.push_back({a->data().toInt(), a->text().toStdString()});
    categories.push_back(std::move(category));
  }
  toolbar_set_->SetCategories(std::move(categories));
  // Buttons move between bars with Alt held, without the dialog.
  toolbar_set_->EnableQuickCustomize(true);
  // A command is added for each slot now, whether or not a user toolbar exists in it. The enabled
  // test answers false for an empty slot, and the bar is looked up anew at each call because the
  // user may delete or create it meanwhile.
  for (int id = kCmdFirstUserToolbar; id <= kCmdLastUserToolbar; ++id) {
    const int n = id - kCmdFirstUserToolbar;
    commands_.Add(
        id,
        [this, n] {
          QToolBar* bar = toolbar_set_->UserToolbar(n);
          bar->setVisible(bar->isHidden());
        },
        [this, n] { return toolbar_set_->UserToolbar(n) != nullptr; },
        [this, n] { return toolbar_set_->UserToolbar(n) && !toolbar_set_->UserToolbar(n)->isHidden(); });
  }
  commands_.Add(kCmdCustomize, [this] {
    platform::ui::CToolbarCustomizeDlg dlg(toolbar_set_.get(), this);
    dlg.DoModal();
    // The dialog may have added or removed bars and buttons, so the enabled and checked states are
    // worked out again.
    commands_.UpdateActions();
  });
  commands_.UpdateActions();
}

// Opens the rule editor, or brings the open one to the front. The runner is made on first use and
// attached to the document jobs at that moment; it then stays until DeleteRtDrcRunner or the
// frame's destructor, so a second load uses the same one.
void CMainFrame::OnRuleFileLoad() {
  if (!rt_drc_runner_) {
    rt_drc_runner_ = std::make_unique<CRtDrcRunner>();
    doc_frame_->Jobs().Attach(*rt_drc_runner_);
  }
  if (rule_editor_) {
    rule_editor_->raise();
    rule_editor_->activateWindow();
    return;
  }
  auto* editor = new CDrcRuleEditorDlg(rt_drc_host_.get());
  // Recorded before Create, so code that runs inside it and asks RtDrcHost for the editor already
  // gets it. If Create fails, the pointer is cleared before the object is deleted.
  rule_editor_ = editor;
  if (!editor->Create(this)) {
    rule_editor_ = nullptr;
    delete editor;
  }
  commands_.UpdateActions();
}

// Follows the same pattern as OnRuleFileLoad: one dialog at a time, recorded before Create and
// forgotten again if that fails. The update at the end turns the rule file item off while the
// dialog is up.
void CMainFrame::ShowRtDrcDialog() {
  if (rt_drc_dialog_) {
    rt_drc_dialog_->raise();
    rt_drc_dialog_->activateWindow();
    return;
  }
  auto* dialog = new CRtDrcDlg(rt_drc_host_.get());
  rt_drc_dialog_ = dialog;
  if (!dialog->Create(this)) {
    rt_drc_dialog_ = nullptr;
    delete dialog;
  }
  commands_.UpdateActions();
}

// Writes the item's whole text anew: with the cell INV selected it reads Open Cell "INV", without
// a selection just Open Cell. This also removes the shortcut text, which ApplyShortcutTexts adds
// again right afterwards.
void CMainFrame::UpdateOpenCellText() {
  if (!open_cell_action_) return;
  const std::string name = project_ ? GetSelectedCellName() : std::string();
  open_cell_action_->setText(QString::fromStdString(name.empty() ? "&Open Cell" : "&Open Cell \"" + name + "\""));
}

QToolBar* CMainFrame::Toolbar(int command_id) const {
  // Relies on the three toolbar ids following each other in the order in which BuildToolbars fills
  // toolbars_. Other ids give null.
  const int i = command_id - kCmdMainToolbar;
  return i >= 0 && i < 3 ? toolbars_[i] : nullptr;
}

// Builds the list from nothing each time the menu opens, so user toolbars made, renamed or deleted
// since the last time are shown correctly. The new actions have to be bound again, and the update
// at the end sets their check marks.
void CMainFrame::FillToolbarMenu(QMenu* menu) {
  menu->clear();
  const struct {
    int id;
    const char* text;
  } items[] = {{kCmdMainToolbar, "&Main"}, {kCmdVerificationToolbar, "&Verification"}, {kCmdOptionToolbar, "&Option"}};
  for (const auto& item : items) {
    QAction* a = menu->addAction(item.text);
    a->setCheckable(true);
    a->setData(item.id);
    commands_.Bind(item.id, a);
  }
  // Only user toolbars that exist are listed, by their names.
  for (int n = 0; n < toolbar_set_->UserSlots(); ++n) {
    QToolBar* bar = toolbar_set_->UserToolbar(n);
    if (!bar) continue;
    QAction* a = menu->addAction(bar->windowTitle());
    a->setCheckable(true);
    a->setData(kCmdFirstUserToolbar + n);
    commands_.Bind(kCmdFirstUserToolbar + n, a);
  }
  menu->addSeparator();
  QAction* customize = menu->addAction("&Customize...");
  customize->setData(int(kCmdCustomize));
  commands_.Bind(kCmdCustomize, customize);
  commands_.UpdateActions();
}

// QMainWindow calls this for a right click on a bar or dock and takes over the menu that is
// returned. It shows the same list as the Option menu's Toolbars entry.
QMenu* CMainFrame::createPopupMenu() {
  auto* menu = new QMenu(this);
  toolbar_set_->ApplyLookTo(menu);
  FillToolbarMenu(menu);
  return menu;
}

// The key filter calls this before the focused widget has seen the key, so returning false is what
// lets the widget have it. True means that a binding took the key and the widget will not get it.
bool CMainFrame::OfferKey(int qt_key, Qt::KeyboardModifiers modifiers) {
  if (QApplication::activeModalWidget()) return false;
  // Typing in a field types; the keys are for the windows around it.
  if (QWidget* focus = QApplication::focusWidget()) {
    // A combo box counts as a text field only when it is editable. One that just offers a list
    // leaves its keys to the bindings, unless FocusClaimsKey keeps them.
    auto* combo = qobject_cast<QComboBox*>(focus);
    if (qobject_cast<QLineEdit*>(focus) || qobject_cast<QTextEdit*>(focus) || qobject_cast<QPlainTextEdit*>(focus) ||
        qobject_cast<QAbstractSpinBox*>(focus) || (combo && combo->isEditable()))
      return false;
    // A window that keeps some keys for itself (the layer list its navigation keys) is asked first.
    if (platform::ui::FocusClaimsKey(focus, qt_key, modifiers)) return false;
  }
  const int key = platform::ui::VirtualKeyOf(qt_key, modifiers);
  // A key without a virtual code is reported as 0 and is not looked up in the bindings.
  return key != 0 && TranslateShortcut(key, platform::ui::ModifierMaskOf(modifiers)) != 0;
}

int CMainFrame::TranslateShortcut(int key, int modifiers) {
  return shortcuts_ ? shortcuts_->HandleKey(key, modifiers) : 0;
}

void CMainFrame::ApplyShortcutTexts(QMenu* popup) {
  if (!shortcuts_ || !popup) return;
  for (QAction* a : popup->actions()) {
    if (a->isSeparator() || a->menu() || !a->data().isValid()) continue;
    const int id = a->data().toInt();
    if ((id >= RecentProjectList::kFirstCommand && id <= RecentProjectList::kLastCommand) ||
        (id >= 61451 && id <= 61461))
      continue;
    // The text as the menu was built, so a removed key loses its old text.
    QString text = a->text();
    // Cuts off what an earlier showing added. "&Fit\tF4" goes back to "&Fit" before the present
    // key is appended; without this the keys would pile up each time the menu opens.
    const int tab = int(text.indexOf('\t'));
    if (tab >= 0) text.truncate(tab);
    if (text.isEmpty()) continue;
    const std::string key = shortcuts_->GetCommandName(id);
    // Qt shows the part after a tab in the menu's shortcut column. It is text only: the key itself
    // arrives through OfferKey.
    if (!key.empty()) text += "\t" + QString::fromStdString(key);
    a->setText(text);
  }
}

void CMainFrame::ShowWindowList() {
  CWindowListDlg dlg(mdi_, this);
  dlg.DoModal();
  commands_.UpdateActions();
}

// Run each time the submenu opens, so the list is up to date. An empty list gives one disabled
// entry, as a submenu without entries could not be opened to say so.
void CMainFrame::RebuildRecentMenu() {
  recent_menu_->clear();
  const std::vector<std::string> texts = recent_->MenuTexts();
  if (texts.empty()) {
    QAction* a = recent_menu_->addAction("Recent Project");
    a->setEnabled(false);
    return;
  }
  for (size_t i = 0; i < texts.size(); ++i) {
    QAction* a = recent_menu_->addAction(QString::fromStdString(texts[i]));
    a->setStatusTip("Open this project");
    // The position in the list becomes the id: the third text gets kFirstCommand + 2, and that
    // command opens GetAt(2).
    const int id = RecentProjectList::kFirstCommand + int(i);
    connect(a, &QAction::triggered, this, [this, id] { commands_.Execute(id); });
  }
}

// The common way to run a command word from menus, panes, keys and timers. The joined line is just
// for the echo, which is logged before the command's own messages; the arguments go to the
// interpreter one by one, so a path with a space in it stays one argument. The result is the
// interpreter's.
int CMainFrame::RunWord(const std::string& word, const std::vector<std::string>& args, bool echo) {
  std::string line = word;
  for (const std::string& a : args) line += " " + a;
  if (echo) platform::LogMessage(platform::kLogNormal, "Command>  %s\r\n", line.c_str());
  CCommand command;
  command.SetName(word);
  for (const std::string& a : args) command.AddArg(a);
  const int result = interpreter_.Execute(command);
  // A command can open or close projects and windows, so the enabled states are refreshed after
  // each one, failed ones included.
  commands_.UpdateActions();
  return result;
}

// Fills a gap and nothing more: a word that already has a handler keeps it, and an unknown word is
// ignored. This is why the constructor installs the document, modify and group commands before the
// frame's own.
void CMainFrame::SetHandlerIfMissing(const char* word, CCommandInterpreter::Handler handler) {
  const int code = interpreter_.Resolve(word);
  if (code >= 0 && !interpreter_.HasHandler(code)) interpreter_.SetHandler(code, std::move(handler));
}

void CMainFrame::InstallCommandHandlers() {
  using I = CCommandInterpreter;
  // The layer pane says its current layer changed; the pane itself already shows it.
  SetHandlerIfMissing("layerchange", [](I&, int, CCommand&) { return 1; });
  // Wraps an action on a view into a command handler. The active view is looked up when the
  // command runs, not when it is installed. Without one an error is logged, worded by whether a
  // project is open, and the command returns 0.
  const auto on_view = [this](auto action) {
    return [this, action](I&, int, CCommand&) {
      CCellView* view = ActiveCellView();
      if (!view) {
        platform::LogText(platform::kLogError,
                          project_ ? "ERROR>  No cell is opened.\r\n" : "ERROR>  No project is opened.\r\n");
        return 0;
      }
      action(view);
      return 1;
    };
  };
  SetHandlerIfMissing("zoomin2", on_view([](CCellView* v) { v->ZoomByFactor(2.0); }));
  SetHandlerIfMissing("zoomout2", on_view([](CCellView* v) { v->ZoomByFactor(0.5); }));
  SetHandlerIfMissing("zoomfit", on_view([](CCellView* v) { v->ZoomFit(); }));
  SetHandlerIfMissing("viewprevious", on_view([](CCellView* v) { v->ViewPrevious(); }));
  SetHandlerIfMissing("viewnext", on_view([](CCellView* v) { v->ViewNext(); }));
  SetHandlerIfMissing("zoomscale", [this](I&, int, CCommand& c) {
    CCellView* view = ActiveCellView();
    if (!view) {
      platform::LogText(platform::kLogError,
                        project_ ? "ERROR>  No cell is opened.\r\n" : "ERROR>  No project is opened.\r\n");
      return 0;
    }
    int percent = 0;
    if (c.GetArgCount() > 0) {
      const std::optional<int32_t> v = platform::ParseInt32(c.GetArg(0));
      // Text that is no number, zero, negative values and values above 1000000 are refused before
      // the view is touched. "0" and "abc" end here, while "1" passes.
      if (!v || *v < 1 || *v > 1000000) {
        platform::LogText(platform::kLogError, "ERROR>  Scale must be an integer between 1 and 1000000.\r\n");
        return 0;
      }
      percent = *v;
    } else {
      // Without an argument the user is asked; closing the dialog without a choice returns 0 and
      // leaves the view alone.
      const std::optional<int> chosen = CZoomScaleDlg::Ask(this);
      if (!chosen) return 0;
      percent = *chosen;
    }
    // The percentage becomes a factor: 200 gives 2.0, the same factor that ZoomIn2 uses, and 50
    // gives 0.5 like ZoomOut2.
    view->ZoomByFactor(percent * 0.01);
    return 1;
  });
  InstallFrameDialogs(CommandDialogs());
  SetHandlerIfMissing("cancel", [this](I&, int, CCommand&) {
    // Succeeds even without a view, so Esc with no cell window open does not report an error.
    if (CCellView* v = ActiveCellView()) v->RestoreSuspendedTool();
    return 1;
  });
}

// The dialogs the option group opens by their words.
void CMainFrame::InstallFrameDialogs(CCommandDialogs& dialogs) {
  dialogs.SetEntry("CustomizeKeyboard", [this](const std::string&, CDialogValues*) {
    CCustomizeKeyboardDlg dlg(shortcut_manager_.get(),
                              [this](int id) { return toolbar_set_ ? toolbar_set_->CommandText(id) : std::string(); }, this);
    dlg.DoModal();
    return kDialogDone;
  });
  // The built-in Technology Editor on the Layer pane's technology (its path and the current layer).
  dialogs.SetEntry("STechnology", [this](const std::string&, CDialogValues* values) {
    // Both arguments are optional. A missing one is handed to the dialog as an empty string, and
    // further ones are ignored.
    const std::vector<std::string> args = values ? values->args : std::vector<std::string>();
    CTechnologyDlg dlg(*this, args.size() > 0 ? args[0] : std::string(), args.size() > 1 ? args[1] : std::string(), this);
    dlg.DoModal();
    return kDialogDone;
  });
  // The built-in Stipple Editor. Its notice of a saved list comes back in process, as record 10050.
  dialogs.SetEntry("SStipple", [this](const std::string&, CDialogValues*) {
    RunStippleEditorCommand(this, project_ ? Tech() : nullptr, [this](const formats::records::Bytes& record) {
      const auto notice = formats::records::DecodePathRecord(record);
      // False tells the sender that the record was not taken, which covers both an unreadable
      // record and one with another code.
      if (!notice || notice->code != formats::records::kStippleSaved) return false;
      // The project or its technology may have gone while the editor was open. The notice then
      // counts as handled, but there is nothing to apply it to.
      if (!project_ || !Tech()) return true;
      TakeSavedStippleList(*Tech(), notice->path);
      // The path is copied first because LoadTech replaces the technology it belongs to, and a
      // reference into the old one could not be relied on during the load.
      const std::string tech_path = Tech()->GetTechFile();
      LoadTech(tech_path, "");
      return true;
    });
    return kDialogDone;
  });
}

bool CMainFrame::ToggleFramePart(int part) {
  switch (part) {
    case kPartProjectPane: TogglePane(kCmdToggleProjectPane); break;
    case kPartLayerPane: TogglePane(kCmdToggleLayerPane); break;
    case kPartCommandWindow: TogglePane(kCmdToggleCommandPane); break;
    case kPartStatusBar: ToggleStatusBar(); break;
    case kPartWorkbookMode: SetWorkbookMode(!workbook_); break;
    default: return false;
  }
  commands_.UpdateActions();
  return true;
}

int CMainFrame::OpenProject(const std::string& path) { return RunWord("OpenProject", {path}, false); }

// Nothing to close counts as success, so closeEvent can go on when no project is open.
int CMainFrame::CloseProject() { return project_ ? RunWord("CloseProject", {}, false) : 1; }

// Creates the project object, reads it and brings the window into line with it. Any earlier
// project has to be released first, as project_ is simply overwritten here.
bool CMainFrame::OpenProjectFile(const std::string& path) {
  swap_mode_ = false;
  // A project whose own options fail to read starts from the defaults, not from the last project's.
  settings_.ReadPreferences("");
  auto* project = new CProject();
  project->SetFilePath(path);
  project->SetLibraryNumber(0);
  // The project is made known to the frame and the database before it is read, so that code called
  // by Open can already find it.
  project_ = project;
  SetCurrentProject(project);
  if (!project->Open()) {
    // The half-open project stays until "CloseProject" frees it.
    platform::LogMessage(platform::kLogError, "ERROR>  Failed to open project '%s'.\r\n", path.c_str());
    return false;
  }
  // Layer names exist at this point only if a technology has been loaded. When one is loaded
  // later, LoadTech hands the names over itself.
  if (layer_names_) project->SetLayerNames(layer_names_.get());
  // The error filter's choices last until the project is opened again.
  DeleteErrorFilterFile(project);
  // Reached only after a successful open, so a project that could not be read does not enter the
  // recent list here.
  recent_->AddProject(project->GetFullPath());
  if (project_pane_) project_pane_->LoadProject(project);
  settings_.ReadProjectOptionsForOpenedProject();
  setWindowTitle(QString::fromStdString("Kelvor Pro 2017 - " + project->GetBaseName()));
  commands_.UpdateActions();
  return true;
}

// Closes the windows without asking, so questions about unsaved cells have to be settled before
// the call. The windows go first, then the project, and then the layer data that both of them use.
void CMainFrame::ReleaseProject() {
  for (CCellFrame* f : CellFrames()) f->CloseWithoutPrompt();
  // Carries out pending deferred deletions now. Otherwise a cell window could still be alive, with
  // a document that refers to cells, when the project is deleted below.
  QApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
  CProject* project = project_;
  project_ = nullptr;
  DeleteProject(project);
  // The project holds a plain pointer to the names, so they go after it; they in turn are built on
  // the technology, so they go before that is unloaded.
  layer_names_.reset();
  layer_pane_.UnloadTechnology();
  if (project_pane_) project_pane_->ResetTrees();
  swap_mode_ = false;
  setWindowTitle("Kelvor Pro 2017");
  commands_.UpdateActions();
}

// Replaces the technology in three steps: take the old names away from the project, load, and hand
// over names made from the new technology. A project left with the old pointer would read freed
// memory during the load.
int CMainFrame::LoadTech(const std::string& path, const std::string& folder) {
  layer_names_.reset();
  if (project_) project_->SetLayerNames(nullptr);
  const bool read = layer_pane_.LoadTechnology(path, folder, project_);
  // No technology at all gives 0 straight away. If the read failed but the pane still holds a
  // technology, the names are set and the views redrawn all the same, and the 0 at the end reports
  // the failure.
  if (!layer_pane_.Tech()) return 0;
  layer_names_ = std::make_unique<CTechLayerNames>(layer_pane_.Tech());
  if (project_) project_->SetLayerNames(layer_names_.get());
  RedrawAllViews();
  return read ? 1 : 0;
}

// Returns a fresh list in order of creation, which is Qt's default, leaving out windows of other
// kinds. Callers can close windows while looping over it, and the last entry is the newest window.
std::vector<CCellFrame*> CMainFrame::CellFrames() const {
  std::vector<CCellFrame*> frames;
  for (QMdiSubWindow* w : mdi_->subWindowList())
    if (auto* f = dynamic_cast<CCellFrame*>(w)) frames.push_back(f);
  return frames;
}

CCellFrame* CMainFrame::ActiveCellFrame() const {
  auto* f = dynamic_cast<CCellFrame*>(mdi_->activeSubWindow());
  if (f) return f;
  // Offscreen and before activation the newest window counts as the active one.
  const std::vector<CCellFrame*> frames = CellFrames();
  return frames.empty() ? nullptr : frames.back();
}

CCellView* CMainFrame::ActiveCellView() const {
  CCellFrame* f = ActiveCellFrame();
  return f ? f->View() : nullptr;
}

CCommandView* CMainFrame::GetActiveView() const { return ActiveCellView(); }

CCommandSettings* CMainFrame::GetSettings() const {
  // Like the document settings, this refills one shared object and returns its address, so the
  // values behind an older pointer change with each call.
  settings_.FillCommandSettings(&command_settings_);
  return &command_settings_;
}

// Reads the cell into a new document before any window is made, so a failure leaves no empty
// window behind. The cell must not be null; MemoryFrame::OpenCellWindow tests that before it
// calls.
CCellDoc* CMainFrame::OpenCellWindow(CCell* cell) {
  auto doc = std::make_unique<CCellDoc>();
  if (!doc->OpenCell(cell)) {
    platform::LogMessage(platform::kLogError, "ERROR>  Cell '%s' cannot be read.\r\n", cell->GetName().c_str());
    return nullptr;
  }
  // The frame takes over the document in the next step. The plain pointer is what the caller gets,
  // and it is good only as long as that window lives.
  CCellDoc* raw = doc.get();
  auto* frame = new CCellFrame(std::move(doc), &settings_);
  frame->setWindowTitle(QString::fromStdString(raw->GetTitle().empty() ? cell->GetName() : raw->GetTitle()));
  frame->View()->SetLayerServices(&layer_pane_);
  mdi_->addSubWindow(frame);
  frame->show();
  mdi_->setActiveSubWindow(frame);
  frame->View()->LoadRulers();
  // Comes after addSubWindow because StartAutoSave starts no timer while the list of cell windows
  // is empty.
  StartAutoSave();
  commands_.UpdateActions();
  return raw;
}

// Asks and closes one window after the other. A refusal stops the loop and returns false, but the
// windows closed before it stay closed.
bool CMainFrame::CloseAllCellWindows() {
  for (CCellFrame* f : CellFrames()) {
    if (!f->ConfirmClose()) return false;
    f->CloseWithoutPrompt();
  }
  QApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
  return true;
}

void CMainFrame::SetCellModifiedMark(CCell* cell, bool modified) {
  for (CCellFrame* f : CellFrames()) {
    if (f->Document()->GetEditCell() != cell) continue;
    QString title = f->windowTitle();
    // An existing mark is taken off first, so marking a cell twice does not give two stars: "INV
    // *" becomes "INV" and then "INV *" again.
    if (title.endsWith(" *")) title.chop(2);
    f->setWindowTitle(modified ? title + " *" : title);
  }
}

void CMainFrame::RedrawAllViews() {
  for (CCellFrame* f : CellFrames()) f->View()->Redraw(true);
}

bool CMainFrame::MeasureStrokeText(std::string_view text, double* width, double* height) const {
  // Without a loaded font the answer is false and both outputs are left as they were, so the
  // caller must not read them then.
  if (font_.GetLinePitch() <= 0) return false;
  const Point size = font_.MeasureText(text);
  *width = size.x;
  *height = size.y;
  return true;
}

void CMainFrame::CellModifiedChanged(CCell* cell) { CCellDoc::RefreshCellTitles(cell); }

// Touches only the windows whose top cell is shown, and redraws just those where the view reports
// that it really dropped an image of cell.
void CMainFrame::DropCellPictures(CCell* shown, CCell* cell) {
  for (CCellFrame* f : CellFrames())
    if (f->View()->TopCell() == shown && f->View()->InvalidateInstanceImages(cell)) f->View()->Redraw(false);
}

bool CMainFrame::StartConverter(const std::vector<std::string>& args, const std::string& import_project) {
  std::string line = "Converter>  tolvanepro";
  for (const std::string& a : args) line += " " + a;
  platform::LogMessage(platform::kLogNormal, "%s\r\n", line.c_str());
  // A starter set on the frame comes before everything else and gets imports and exports alike.
  if (converter_starter_) return converter_starter_(args, import_project);
  // An import reopens the project when its converter ends; an export runs on by itself.
  if (!import_project.empty()) return StartImportConverter(args, import_project);
  return CCommandHost::StartConverter(args, import_project);
}

int32_t CMainFrame::GetSelectedLibrary() const {
  return project_pane_ ? project_pane_->GetSelectedLibraryNumber() : 0;
}

bool CMainFrame::ShowFindCellWindow() { return project_pane_ && project_pane_->ShowFindCell(); }

bool CMainFrame::IsTechnologyModified() const {
  const CTechFile* tech = layer_pane_.Tech();
  return tech && tech->IsModified();
}

// Written to the pane's own file in the form it was read in; a refusal (the temporary colour change)
// or a failed write keeps the flag, so the caller stops.
bool CMainFrame::SaveTechnology() {
  CTechFile* tech = layer_pane_.Tech();
  // Success needs all three: a technology, a result of exactly 1 from the write, and a modified
  // flag that is clear afterwards.
  return tech && tech->WriteOwnForm() == 1 && !tech->IsModified();
}

void CMainFrame::CellFlagsChanged(CCell* cell) {
  if (project_pane_) project_pane_->UpdateCellItem(cell);
}

// Called when a cell window opens. It returns 0 only for a period that is not above zero; having
// no project, no window or auto save switched off is no error and gives 1.
int CMainFrame::StartAutoSave() {
  if (!project_) return 1;
  if (settings_.AutoSaveTime <= 0) {
    platform::LogText(platform::kLogError, "ERROR>  The Auto Save Cell Time Sec must be more than 0 Sec.\r\n");
    return 0;
  }
  // A running timer is kept, so a changed period takes effect only after the timer has been
  // stopped. The period is computed in 64 bits and cut to INT32_MAX because startTimer takes an
  // int here; a plain cast of a larger value could turn negative.
  if (settings_.AutoSave && !auto_save_timer_ && !CellFrames().empty())
    auto_save_timer_ = startTimer(int(std::min<int64_t>(settings_.AutoSavePeriodMs(), INT32_MAX)));
  return 1;
}

// Meant to be called while the closing window is still in the list, which is why the last window
// is recognised by a size of 1. The timer goes on if auto save is on and other windows remain;
// with a null argument it stops only when auto save is off.
void CMainFrame::StopAutoSaveFor(const CCellFrame* closing) {
  if (!project_ || !auto_save_timer_) return;
  const std::vector<CCellFrame*> frames = CellFrames();
  const bool last = closing && frames.size() == 1 && frames[0] == closing;
  if (settings_.AutoSave && !last) return;
  killTimer(auto_save_timer_);
  auto_save_timer_ = 0;
}

int CMainFrame::CanAutoSave() {
  if (!project_) return 0;
  // Ends auto save in full: the setting is cleared along with the timer, so opening the next cell
  // window does not start it again. Returning 0 lets the callers below log their reason and leave
  // in one statement.
  const auto stop = [this](const std::string& why) {
    if (auto_save_timer_) killTimer(auto_save_timer_);
    auto_save_timer_ = 0;
    settings_.AutoSave = 0;
    platform::LogText(platform::kLogError, why);
    return 0;
  };
  if (project_->IsReadOnly()) return stop("The Project is read-only. Stop Auto Save\r\n");
  // One read-only plain cell at the top of any window stops the saving for the whole project,
  // since the timer saves with one "SaveAll" and not window by window.
  for (CCellFrame* f : CellFrames()) {
    CCell* cell = f->Document()->GetTopCell();
    if (cell && cell->IsPlainCell() && cell->IsReadOnly())
      return stop(platform::StrFormat("ERROR> Cell '%s' is read-only. Stop Auto Save\r\n", cell->GetName().c_str()));
  }
  return 1;
}

void CMainFrame::timerEvent(QTimerEvent* event) {
  // Other timers of the window are passed on to Qt. The second test keeps an id of 0, which stands
  // for no timer, from being taken as ours.
  if (event->timerId() != auto_save_timer_ || !auto_save_timer_) {
    QMainWindow::timerEvent(event);
    return;
  }
  if (!CanAutoSave()) return;
  RunWord("SaveAll", {"ignore"});
}

void CMainFrame::PumpMessages() {
  // An event handled below may itself ask for pumping. The inner call returns at once, so the
  // event loops do not nest ever deeper.
  if (pumping_) return;
  pumping_ = true;
  // User input waits: a click must not start a command inside the running one; nor does a worker's or
  // another program's report (an import's end closes the project the command is working on).
  platform::ui::CTaskHold hold;
  QApplication::processEvents(QEventLoop::ExcludeUserInputEvents);
  pumping_ = false;
}

void CMainFrame::Begin(int steps) {
  // At least one step, because QProgressBar shows a busy indicator when its range is 0 to 0.
  progress_steps_ = std::max(steps, 1);
  progress_->setRange(0, progress_steps_);
  progress_->setValue(0);
  progress_->show();
}

// Held at the announced number of steps, so an operation that reports more of them leaves the bar
// full.
void CMainFrame::Step() { progress_->setValue(std::min(progress_->value() + 1, progress_steps_)); }

void CMainFrame::End() { progress_->hide(); }

namespace {
// The pane a toggle command shows: 0 Project, 1 Layer, 2 Command; -1 for any other id.
int PaneOfCommand(int id) {
  return id == kCmdToggleProjectPane ? 0 : id == kCmdToggleLayerPane ? 1 : id == kCmdToggleCommandPane ? 2 : -1;
}
}  // namespace

bool CMainFrame::IsPaneShown(int id) const {
  const int i = PaneOfCommand(id);
  return i >= 0 && panes_[i] && !panes_[i]->isHidden();
}

void CMainFrame::TogglePane(int id) {
  const int i = PaneOfCommand(id);
  if (i < 0) return;
  // Hiding and showing turn on the pane's own hidden flag, not on what is visible at the moment,
  // so the toggle also works while the main window is not on screen.
  panes_[i]->setVisible(panes_[i]->isHidden());
  commands_.UpdateActions();
}

bool CMainFrame::IsStatusBarShown() const { return !statusBar()->isHidden(); }

void CMainFrame::ToggleStatusBar() {
  statusBar()->setVisible(statusBar()->isHidden());
  commands_.UpdateActions();
}

// Also called by the constructor, before the menus exist, to apply the stored mode. It changes the
// member and the view only; the profile is written by SaveBarState.
void CMainFrame::SetWorkbookMode(bool on) {
  workbook_ = on;
  mdi_->setViewMode(on ? QMdiArea::TabbedView : QMdiArea::SubWindowView);
  if (on) {
    mdi_->setTabsClosable(true);
    mdi_->setTabsMovable(true);
  }
  commands_.UpdateActions();
}

void CMainFrame::SetStatusPane(int pane, const std::string& text) {
  // A pane number outside 0 to 3 is ignored, and so is a call that comes before the labels have
  // been made.
  if (pane >= 0 && pane < 4 && status_[pane]) status_[pane]->setText(QString::fromStdString(text));
}

std::string CMainFrame::StatusPane(int pane) const {
  return pane >= 0 && pane < 4 && status_[pane] ? status_[pane]->text().toStdString() : std::string();
}

// Called when a close has been accepted, so a close that the user cancels stores nothing.
// RestoreBarState reads the same value names, and the two have to be changed together.
void CMainFrame::SaveBarState() {
  platform::CProfile profile = EditorProfile();
  toolbar_set_->Save(profile, kSettingsSection);
  const QByteArray state = saveState();
  profile.WriteBinary(kSettingsSection, "BarState", state.constData(), size_t(state.size()));
  // The window's size, place and state, so the next start comes back as this one was left.
  const QByteArray placement = saveGeometry();
  profile.WriteBinary(kSettingsSection, "WindowPlacement", placement.constData(), size_t(placement.size()));
  profile.WriteInt(kSettingsSection, "WorkbookMode", workbook_ ? 1 : 0);
}

void CMainFrame::RestoreBarState() {
  // The user toolbars and the bars' buttons first: the saved layout places bars that exist.
  toolbar_set_->Restore(EditorProfile(), kSettingsSection);
  std::vector<uint8_t> bytes;
  const auto read = [&bytes](const char* value) {
    bytes.clear();
    // An empty value and one of 1048576 bytes or more are treated as missing, so Qt is not asked
    // to read them. The shared buffer is cleared first, so a failed read cannot leave the previous
    // value behind.
    return EditorProfile().GetBinary(kSettingsSection, value, &bytes) && !bytes.empty() && bytes.size() < (1u << 20);
  };
  // This QByteArray constructor copies the bytes, so the buffer can be used again for the next
  // value.
  const auto as_array = [&bytes] { return QByteArray(reinterpret_cast<const char*>(bytes.data()), int(bytes.size())); };
  // A damaged or foreign state is refused by Qt and the default layout stays.
  if (!read("WindowPlacement") || !restoreGeometry(as_array())) {
    const QRect screen = QGuiApplication::primaryScreen() ? QGuiApplication::primaryScreen()->availableGeometry()
                                                          : QRect(0, 0, 1280, 800);
    // The first size is nine tenths of the screen, with the screen counted as at most 1280 by 900.
    // On 1920 by 1080 that gives 1152 by 810.
    resize(std::min(screen.width(), 1280) * 9 / 10, std::min(screen.height(), 900) * 9 / 10);
  }
  // Set when no stored layout could be applied. The sizes themselves wait for showEvent, because
  // they are worked out from the height of the shown window.
  first_pane_sizes_pending_ = !read("BarState") || !restoreState(as_array());
}

void CMainFrame::GiveThePanesTheirFirstSizes() {
  // The Project and Layer panes share the left column; the Command pane shows its input and lines.
  const int column = std::max(height() - menuBar()->height() - statusBar()->height() - 120, 200);
  resizeDocks({panes_[0], panes_[1]}, {column * 2 / 5, column * 3 / 5}, Qt::Vertical);
  // At least 220 wide, or wider if the Layer pane's content asks for it. One dock is enough here,
  // as both share the column.
  resizeDocks({panes_[0]}, {std::max(220, panes_[1]->widget()->sizeHint().width())}, Qt::Horizontal);
  resizeDocks({panes_[2]}, {panes_[2]->widget()->sizeHint().height()}, Qt::Vertical);
}

void CMainFrame::showEvent(QShowEvent* event) {
  QMainWindow::showEvent(event);
  if (!first_pane_sizes_pending_) return;
  // Cleared before the sizes are given, so a later hide and show keeps the sizes that the user has
  // set since.
  first_pane_sizes_pending_ = false;
  GiveThePanesTheirFirstSizes();
}

void CMainFrame::closeEvent(QCloseEvent* event) {
  // A close during printing ends the print, not the program.
  if (print_in_progress_) {
    print_in_progress_ = false;
    event->ignore();
    return;
  }
  // Noted before closing, because CloseProject leaves project_ null on success and the flag
  // written below would then always be 0. DecideStartup opens the most recent project only if that
  // flag is not 0.
  const bool had_project = project_ != nullptr;
  // A result of 0 means that the project stayed open, so the window stays too and nothing has been
  // written to the profile yet.
  if (!CloseProject()) {
    event->ignore();
    return;
  }
  EditorProfile().WriteInt("AutoLoadingProject", "Flag", had_project ? 1 : 0);
  SaveBarState();
  command_window_->Combo().SaveHistory(0);
  recent_->Save();
  QMainWindow::closeEvent(event);
}
