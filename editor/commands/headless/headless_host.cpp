/*
 * Lets the editor's commands run without a window, by standing in for the frame, layer pane,
 * dialogs and prompts that they talk to. The host's constructor registers it and its members in
 * the program's global hooks and keeps what was there, and the destructor puts that back. Commands
 * reach the open document through one shared view record, which opening, closing and activating
 * documents keep pointed at the active one. Settings are stored in the host first and copied to
 * the document frame when a command asks for the view or a cell is opened. Technology, layer names
 * and project refer to each other, so they are replaced and released in a fixed order.
 */
#include "editor/commands/headless/headless_host.h"

#include <unistd.h>

#include <memory>

#include "editor/commands/command_groups.h"
#include "editor/commands/document_commands.h"
#include "editor/database/cell.h"
#include "editor/database/cell_journal.h"
#include "editor/database/label.h"
#include "editor/database/path.h"
#include "editor/database/project.h"
#include "editor/technology/tech_file.h"
#include "editor/verification/results/console_verification.h"
#include "editor/verification/results/error_filter.h"
#include "platform/base/log.h"
#include "platform/base/paths.h"
#include "platform/base/text.h"

// ---------------------------------------------------------------- layer pane

void CHeadlessLayerPane::SetTech(CTechFile* tech) {
  // The pointer is borrowed: the host owns the technology and calls this with null before it frees
  // one. With layers the first becomes current, with none or no technology the current index is
  // -1, for which GetCurrentLayerName gives an empty string. All layer flags go back to true, so
  // choices made for the old technology don't carry over to layers that happen to have the same
  // index.
  tech_ = tech;
  current_ = tech && tech->GetLayerCount() > 0 ? 0 : -1;
  visible_.fill(true);
  selectable_.fill(true);
  filled_.fill(true);
}

std::string CHeadlessLayerPane::GetCurrentLayerName() const { return LayerName(current_); }

bool CHeadlessLayerPane::SetCurrentLayer(std::string_view name) {
  int index = SearchLayer(name);
  // An unknown name, or no technology, leaves the current layer as it was.
  if (index < 0) return false;
  current_ = index;
  return true;
}

int CHeadlessLayerPane::SearchLayer(std::string_view name) const {
  return tech_ ? tech_->SearchLayer(std::string(name)) : -1;
}

int CHeadlessLayerPane::GetOrCreateLayer(std::string_view name) {
  // Without a technology there is nowhere to add a layer, so this gives -1; otherwise a name that
  // isn't found is added to the technology itself, not just to the pane.
  if (!tech_) return -1;
  int index = SearchLayer(name);
  return index >= 0 ? index : tech_->InsertLayerDef(std::string(name));
}

int CHeadlessLayerPane::LayerSlots() const { return tech_ ? tech_->GetLayerCount() : 0; }

std::string CHeadlessLayerPane::LayerName(int index) const {
  const LayerDef* layer = tech_ && index >= 0 ? tech_->Layer(index) : nullptr;
  return layer ? layer->name : std::string();
}

// The getters answer false for an index without a layer, while the setters below store a flag for
// any index from 0 to 255. With 10 layers, setting slot 12 is kept but reads as false until the
// technology has grown to at least 13 layers.
bool CHeadlessLayerPane::IsLayerVisible(int index) const { return index >= 0 && index < LayerSlots() && visible_[size_t(index)]; }
bool CHeadlessLayerPane::IsLayerSelectable(int index) const {
  return index >= 0 && index < LayerSlots() && selectable_[size_t(index)];
}
void CHeadlessLayerPane::SetLayerVisible(int index, bool visible) {
  if (index >= 0 && index < 256) visible_[size_t(index)] = visible;
}
void CHeadlessLayerPane::SetLayerSelectable(int index, bool selectable) {
  if (index >= 0 && index < 256) selectable_[size_t(index)] = selectable;
}
bool CHeadlessLayerPane::IsLayerFilled(int index) const {
  return index >= 0 && index < LayerSlots() && filled_[size_t(index)];
}
void CHeadlessLayerPane::SetLayerFilled(int index, bool filled) {
  if (index >= 0 && index < 256) filled_[size_t(index)] = filled;
}

// ---------------------------------------------------------------- document frame

const CVectorFont* CHeadlessDocFrame::StrokeFont() const {
  // The load is tried once, and a failure is remembered too: later calls give null at once instead
  // of trying and logging again. The host's constructor already asks for the font, so this
  // normally happens there.
  if (!font_tried_) {
    font_tried_ = true;
    // Scripts compare their output: where the font came from is no part of it, a failure is.
    auto previous = std::make_shared<platform::LogReceiver>();
    *previous = platform::SetLogReceiver([previous](int level, std::string_view text) {
      // The old receiver is known only when SetLogReceiver returns, after this lambda was made, so
      // the two share a slot that is filled by the assignment. Levels above kLogNormal go on to
      // the old receiver, the rest is dropped.
      if (level > platform::kLogNormal && *previous) (*previous)(level, text);
    });
    font_.LoadDefault();
    platform::SetLogReceiver(*previous);
  }
  return font_.GetFontData() ? &font_ : nullptr;
}

CCellDoc* CHeadlessDocFrame::OpenCellWindow(CCell* cell) {
  CCellDoc* doc = CRecordingDocFrame::OpenCellWindow(cell);
  // A newly opened window becomes the active document, so commands that follow act on it.
  if (doc) host_->Activate(doc);
  return doc;
}

void CHeadlessDocFrame::CloseCellWindow(CCellDoc* doc) {
  // This must be asked before the close, after which the document may no longer be used. The
  // levels go first as well, because they were made from the document and its view.
  const bool active = host_->Document() == doc;
  host_->ForgetLevels(doc);
  CRecordingDocFrame::CloseCellWindow(doc);
  // Only closing the active document moves the activity, to the last one still open or to none.
  // With A, B and C open and C active, closing C activates B, while closing A leaves C active.
  if (active) host_->Activate(Open().empty() ? nullptr : Open().back());
}

const LayerDef* CHeadlessDocFrame::Layers::GetLayerDef(int index) const {
  // The technology is asked from the host on each call and not kept, since LoadTech can replace it
  // while documents are open.
  CTechFile* tech = host->Tech();
  return tech && index >= 0 && index < tech->GetLayerCount() ? tech->Layer(index) : nullptr;
}

bool CHeadlessDocFrame::Layers::IsLayerSelectable(int index) const {
  return host->GetLayerPane()->IsLayerSelectable(index);
}

int CHeadlessDocFrame::Layers::GetCurrentLayer() const { return host->GetLayerPane()->GetCurrentLayerIndex(); }

// ---------------------------------------------------------------- view levels

CHeadlessLevels* CHeadlessHost::LevelsOf(CCellDoc* doc) {
  if (!doc) return nullptr;
  // The levels are made on first use and kept by the document's address. CloseCellWindow has to
  // forget the entry, or a later document at the same address would be given the levels of the
  // closed one.
  std::unique_ptr<CHeadlessLevels>& levels = levels_[doc];
  if (!levels) levels = std::make_unique<CHeadlessLevels>(doc, doc_frame_.ViewOf(doc));
  return levels.get();
}

CHeadlessLevels* CHeadlessHost::View::Levels() const { return host->LevelsOf(doc); }
// Without a document LevelsOf gives null, so each of these tests doc first and answers with a
// default transform, 0 or false.
CTransform CHeadlessHost::View::EditPlacement() const { return doc ? Levels()->Placement() : CTransform(); }
int CHeadlessHost::View::GetViewLevel() const { return doc ? Levels()->ViewLevel() : 0; }
bool CHeadlessHost::View::IsAllDetail() const { return doc && Levels()->AllDetailShown(); }
int CHeadlessHost::View::GetEditInPlaceDepth() const { return doc ? Levels()->Depth() : 0; }
int CHeadlessHost::View::MoreDetail() { return doc ? Levels()->MoreDetail() : 0; }
int CHeadlessHost::View::LessDetail() { return doc ? Levels()->LessDetail() : 0; }
int CHeadlessHost::View::TopLevel() { return doc ? Levels()->TopLevel() : 0; }
int CHeadlessHost::View::AllDetail() { return doc ? Levels()->AllDetail() : 0; }
int CHeadlessHost::View::EditPlaceDown() { return doc ? Levels()->EditPlaceDown() : 0; }
int CHeadlessHost::View::EditPlaceUp() { return doc ? Levels()->EditPlaceUp() : 0; }
int CHeadlessHost::View::EditPlaceTop() { return doc ? Levels()->EditPlaceTop() : 0; }
int CHeadlessHost::View::SetEditLevel(int level) { return doc ? Levels()->SetEditLevel(level) : 0; }

// ---------------------------------------------------------------- host

CHeadlessHost::CHeadlessHost() {
  // Scripts and tests read errors in the output, never in boxes.
  settings_.show_error_message = 0;
  // The option commands write the real option files, from the console's own defaults.
  option_settings_.TakeCommandSettings(settings_);
  // Each Set call from here on returns what was installed before, and the destructor restores it.
  // Hosts that overlap must therefore end in the reverse order of their making, or a hook would be
  // set back to a host that is gone.
  previous_options_ = SetOptionSettings(&option_settings_);
  previous_settings_host_ = SetSettingsHost(this);
  prompts_.SetFailureCallback([](const std::string& what) {
    platform::LogMessage(platform::kLogWarning, "WARNING>  Unanswered prompt: %s\r\n", what.c_str());
  });
  previous_host_ = SetCommandHost(this);
  previous_commands_ = SetProjectCommands(&interpreter_);
  previous_factory_ = SetCellJournalFactory(&journal_factory_);
  InstallDocumentCommands(interpreter_);
  InstallModifyCommands(interpreter_);
  // The three installs have to come before the loop below, which gives its refusal only to codes
  // from 0x400 to 0x4FF that have an entry but no handler yet.
  InstallCommandGroups(interpreter_);
  // The view group draws in the window: without one its words say so.
  for (int code = 0x400; code <= 0x4FF; ++code)
    if (interpreter_.HasEntry(code) && !interpreter_.HasHandler(code))
      interpreter_.SetHandler(code, [](CCommandInterpreter&, int, CCommand& c) {
        platform::LogMessage(platform::kLogError, "ERROR>  '%s' works in the editor's window only.\r\n",
                             c.GetName().c_str());
        return 0;
      });
  previous_dialogs_ = SetCommandDialogs(&dialogs_);
  verification_ = std::make_unique<CConsoleVerification>(interpreter_);
  // Label boxes are measured with the stroke font, as in the editor.
  previous_label_font_ = SetLabelFont(doc_frame_.StrokeFont());
  previous_memory_frame_ = SetDbMemoryFrame(&memory_frame_);
  previous_project_pane_ = SetDbProjectPane(&project_pane_);
  previous_db_layers_ = SetDbLayerPane(&db_layers_);
}

CHeadlessHost::~CHeadlessHost() {
  // The project is closed while the hooks still lead to this host, since closing documents and
  // deleting the project may call through them. They are restored before the members they point
  // to, such as the dialogs and the label font, are destroyed.
  CloseProject();
  SetCommandDialogs(previous_dialogs_);
  SetDbLayerPane(previous_db_layers_);
  SetDbProjectPane(previous_project_pane_);
  SetDbMemoryFrame(previous_memory_frame_);
  SetLabelFont(previous_label_font_);
  SetCellJournalFactory(previous_factory_);
  SetProjectCommands(previous_commands_);
  SetCommandHost(previous_host_);
  SetSettingsHost(previous_settings_host_);
  SetOptionSettings(previous_options_);
}

bool CHeadlessHost::ToggleFramePart(int part) {
  // A part outside the array changes nothing and gives false; true means toggled, not that the
  // part is now on.
  if (part < 0 || part >= int(frame_parts_.size())) return false;
  frame_parts_[size_t(part)] = !frame_parts_[size_t(part)];
  return true;
}

CCommandView* CHeadlessHost::GetActiveView() const {
  // Asking for the view is what brings changed settings to the documents, so a command sees values
  // set since the last one. The result is the host's own view record, the same object each time,
  // or null when it has neither a cell nor a document.
  SyncDocSettings();
  return view_.cell || view_.doc ? &view_ : nullptr;
}

void CHeadlessHost::SyncDocSettings() const {
  // The frame's settings can be written from this const method, so callers that only read the view
  // still refresh them.
  CDocSettings& d = doc_frame_.settings;
  d.allow_invalid_polygon = settings_.allow_invalid_polygon;
  d.circle_size = settings_.circle_size;
  d.undo_selection = settings_.undo_selection;
  d.auto_deselect = settings_.auto_deselect;
  d.include_all = settings_.include_all;
  d.smart_selection = settings_.smart_selection;
  doc_frame_.db_settings.include_all = settings_.include_all != 0;
  d.grid_x = settings_.grid_scale_x;
  d.grid_y = settings_.grid_scale_y;
  doc_frame_.project = project_;
  // Every command asks for the view: one walk over the open documents sets their grids, the active
  // one's reference point, and tells whether a replay runs.
  const int32_t grid = int32_t(RoundToInt(settings_.grid_scale_x * 1000));
  // The reference point goes to the active document's view only; `referenced` stays false when
  // that document wasn't met in the list of open ones, and it is then set after the walk. One
  // replaying document is enough to hold back the undo limits for all of them.
  bool referenced = false, replaying = false;
  for (CCellDoc* doc : doc_frame_.Open()) {
    if (CRecordingDocView* v = doc_frame_.ViewOf(doc)) {
      v->grid = grid;
      // The turns and mirrors read the reference point through the document's view.
      if (doc == view_.doc) {
        v->reference = view_.reference;
        referenced = true;
      }
    }
    if (CCell* cell = doc->GetEditCell(); cell && cell->GetJournal() && cell->GetJournal()->IsReplaying()) replaying = true;
  }
  d.allow_hole = settings_.allow_hole;
  d.auto_group = settings_.auto_group;
  d.keep_source = settings_.keep;
  d.ignore_layer = settings_.ignore_layer;
  d.skip_large_check = settings_.skip_large_check;
  d.undo_history = settings_.undo_history;
  // Round path ends take their steps from the circle size, as in the editor's window: a typed path and
  // its replay (whose snapshot sets the circle size again) get the same outline.
  if (PathArcSteps() != settings_.circle_size) SetPathArcSteps(settings_.circle_size);
  if (view_.doc && !referenced)
    if (CRecordingDocView* v = doc_frame_.ViewOf(view_.doc)) v->reference = view_.reference;
  // A replay's snapshot changes the settings for the replay only: no chain is cut to its depth.
  if (replaying) return;
  // The default covers chains made later, the loop those of the documents open now. SetLimit is
  // called only where the limit differs, as this runs for each request for the view.
  CUndoChain::SetDefaultLimit(settings_.undo_history);
  // As the settings code does for the chains that exist already.
  for (CCellDoc* doc : doc_frame_.Open())
    if (CUndoChain* chain = doc->GetEditCell() ? doc->GetEditCell()->GetUndoChain() : nullptr)
      if (chain->GetLimit() != settings_.undo_history) chain->SetLimit(settings_.undo_history);
}

void CHeadlessHost::CloseDocument() {
  // The view isn't cleared here: the frame's CloseCellWindow sees that the active document is
  // closing and activates another one or none.
  if (view_.doc) doc_frame_.CloseCellWindow(view_.doc);
}

void CHeadlessHost::Activate(CCellDoc* doc) {
  view_.doc = doc;
  // The view's cell is the window's top cell, even while another cell is edited in place. The
  // reference point is left alone, so it carries over from one document to the next.
  view_.cell = doc ? doc->GetTopCell() : nullptr;
}

int CHeadlessHost::LoadTech(const std::string& path, const std::string& folder) {
  // The new technology is read before anything is changed, so a failed read returns 0 and leaves
  // the current one in use.
  auto tech = ReadProjectTechnology(path, folder);
  if (!tech) return 0;
  // The pane lets go of the old technology before the assignment frees it. The layer names are
  // then made anew from the new one, and an open project must be given them because its old names
  // object is gone.
  pane_.SetTech(nullptr);
  tech_ = std::move(tech);
  layer_names_ = std::make_unique<CTechLayerNames>(tech_.get());
  pane_.SetTech(tech_.get());
  if (project_) project_->SetLayerNames(layer_names_.get());
  return 1;
}

bool CHeadlessHost::OpenProject(const std::string& given) {
  CloseProject();
  // As the editor does: the project's folder is absolute, whatever folder the script runs in.
  std::string path = given;
  char cwd[4096];
  // When the working folder can't be had, the path is used as it was given.
  if (!platform::IsAbsolutePath(path) && getcwd(cwd, sizeof cwd)) path = platform::MakeAbsolutePath(cwd, path);
  auto* project = new CProject();
  project->SetFilePath(path);
  project->SetLibraryNumber(0);
  // The project is registered with the host and as the current one before Open, so code that runs
  // during the opening finds it, LoadTech for example. On failure CloseProject takes it back out
  // and deletes it.
  project_ = project;
  SetCurrentProject(project);
  if (!project->Open()) {
    platform::LogMessage(platform::kLogError, "ERROR>  Failed to open project '%s'.\r\n", path.c_str());
    CloseProject();
    return false;
  }
  // LoadTech also hands over the names when a project is set; here they are given once more after
  // a successful Open, if a technology was loaded.
  if (layer_names_) project->SetLayerNames(layer_names_.get());
  // The error filter's choices last until the project is opened again.
  DeleteErrorFilterFile(project);
  return true;
}

void CHeadlessHost::CloseProject() {
  while (!doc_frame_.Open().empty()) doc_frame_.CloseCellWindow(doc_frame_.Open().back());
  // The documents are closed first, since they work on cells of the project. The view is cleared
  // even when no project is open.
  view_.cell = nullptr;
  view_.doc = nullptr;
  if (!project_) return;
  CProject* project = project_;
  // The member is cleared before the deletion, so anything that asks the host meanwhile finds no
  // project rather than one half destroyed. The layer names and the technology go last, names
  // first, because the project holds the names and the names were made from the technology.
  project_ = nullptr;
  DeleteProject(project);
  pane_.SetTech(nullptr);
  layer_names_.reset();
  tech_.reset();
}

bool CHeadlessHost::OpenCell(const std::string& name) {
  if (!project_) {
    platform::LogText(platform::kLogError, "ERROR>  No project is opened.\r\n");
    return false;
  }
  CCell* cell = project_->FindCell(name, kFindPlain);
  if (!cell) {
    platform::LogMessage(platform::kLogError, "ERROR>  Cell '%s' is not found.\r\n", name.c_str());
    return false;
  }
  // A cell that is already loaded isn't read again, which keeps changes held in memory.
  if (!cell->HasFlags(kCellLoaded) && !cell->Load()) {
    platform::LogMessage(platform::kLogError, "ERROR>  Cell '%s' cannot be read.\r\n", name.c_str());
    return false;
  }
  // SetValue changes only the host's own settings, so they are copied to the frame before a
  // document is opened under them.
  SyncDocSettings();
  CCellDoc* doc = nullptr;
  for (CCellDoc* open : doc_frame_.Open())
    if (open->GetTopCell() == cell) doc = open;
  // A cell that already has a window gets no second one: its document is only made active again.
  if (!doc) doc = doc_frame_.OpenCellWindow(cell);
  if (!doc) {
    platform::LogMessage(platform::kLogError, "ERROR>  Cell '%s' cannot be opened.\r\n", name.c_str());
    return false;
  }
  // As the cell command does: the window's cell is open, and its links on disk are what it holds now.
  cell->SetFlags(kCellOpen);
  cell->SnapshotChildren();
  view_.doc = doc;
  view_.cell = cell;
  // As the first paint of the cell's window does.
  if (auto* journal = dynamic_cast<CJournal*>(cell->GetJournal()); journal && journal->IsReplayOffered())
    journal->Replay();
  return true;
}

bool CHeadlessHost::StartConverter(const std::vector<std::string>& args, const std::string& /*import_project*/) {
  std::string line = "Converter>  tolvanepro";
  for (const std::string& a : args) line += " " + a;
  platform::LogMessage(platform::kLogNormal, "%s\r\n", line.c_str());
  // Nothing is started: the arguments are printed and kept for whoever looks at the runs
  // afterwards, and the call always succeeds.
  converter_runs_.push_back(args);
  return true;
}

bool CHeadlessHost::StartScriptHost(const std::string& script_path) {
  // This only prints the line; a derived host can override it to start the script.
  platform::LogMessage(platform::kLogNormal, "Script>  wscript %s\r\n", script_path.c_str());
  return true;
}

DialogAnswer CConsoleDialogs::Open(const std::string& word, CDialogValues* values) {
  // Only the front of the queue is looked at, and a dialog of another word doesn't use it up. With
  // an answer queued for A and then one for B, opening B first gives kDialogMissing, and both
  // answers stay until A is opened.
  if (answers_.empty() || !platform::EqualsNoCase(answers_.front().word, word)) return kDialogMissing;
  Answer a = std::move(answers_.front());
  answers_.pop_front();
  // The arguments reach the caller only with kDialogOk; for the other answers `values` is left
  // untouched.
  if (a.answer == kDialogOk) values->args = std::move(a.args);
  return a.answer;
}

void CConsoleDialogs::Queue(const std::string& word, DialogAnswer answer, std::vector<std::string> args) {
  // The word is passed through CommandFullWord here, and Open compares with that result, so
  // dialogs have to be opened under the full word.
  answers_.push_back({CommandFullWord(word), answer, std::move(args)});
}

int CHeadlessHost::MemoryFrame::OpenCellWindow(CCell* cell) {
  // The cell is looked up again by its name in the host's project, and the usual opening does the
  // rest. Null gives 0.
  return cell && host->OpenCell(cell->GetName()) ? 1 : 0;
}

CCell* CHeadlessHost::MemoryFrame::ActiveTopCell() const {
  return host->Document() ? host->Document()->GetTopCell() : nullptr;
}

bool CHeadlessHost::MemoryFrame::IsEditedInPlace(const CCell* cell) const {
  // Edited in place means that some document edits this cell inside a window whose top cell is
  // another one; a cell open in its own window alone doesn't count.
  for (CCellDoc* doc : CCellDoc::Documents())
    if (doc->GetEditCell() == cell && doc->GetTopCell() != cell) return true;
  return false;
}

bool CHeadlessHost::SetValue(const std::string& name, const std::string& value) {
  // A refused value leaves the option settings as they are.
  if (!SetValueOf(name, value)) return false;
  // The option commands read and write the settings object: it follows.
  option_settings_.TakeCommandSettings(settings_);
  return true;
}

bool CHeadlessHost::SetValueOf(const std::string& name, const std::string& value) {
  // The names whose values need more than a plain integer, or go elsewhere than the settings
  // object, come first: after them a value that isn't an integer is refused whatever the name.
  if (platform::EqualsNoCase(name, "Layer")) return pane_.SetCurrentLayer(value);
  if (platform::EqualsNoCase(name, "SelectedCell")) {
    // A lone "-" clears the selection, as a way to write an empty name in a script.
    selected_cell_ = value == "-" ? std::string() : value;
    return true;
  }
  if (platform::EqualsNoCase(name, "SelectedLibrary")) {
    auto number = platform::ParseInt32(value);
    if (!number) return false;
    selected_library_ = *number;
    return true;
  }
  if (platform::EqualsNoCase(name, "SGscale")) {
    // The project grid in micrometres, both axes.
    auto grid = platform::ParseDouble(value);
    // Zero is accepted, a negative grid is not. SyncDocSettings turns the value into database
    // units by 1000, so 0.005 becomes a grid of 5.
    if (!grid || *grid < 0) return false;
    settings_.grid_scale_x = settings_.grid_scale_y = *grid;
    return true;
  }
  if (platform::EqualsNoCase(name, "ToolMode")) {
    // The tool the active window's view answers with (the select tool, 10, by default).
    auto mode = platform::ParseInt32(value);
    CRecordingDocView* v = view_.doc ? doc_frame_.ViewOf(view_.doc) : nullptr;
    // The mode lives in the document's view, so without an active document there is nothing to set
    // and the call fails.
    if (!mode || !v) return false;
    v->tool_mode = *mode;
    return true;
  }
  if (platform::EqualsNoCase(name, "ReferencePoint")) {
    Point p;
    if (!CCommandInterpreter::IsPointText(value) || !CCommandInterpreter::ParsePoint(value, &p.x, &p.y, 0, 0))
      return false;
    // Only the host's view changes here; the document's own view gets the point at the next
    // SyncDocSettings.
    view_.reference = p;
    return true;
  }
  auto number = platform::ParseInt32(value);
  if (!number) return false;
  const struct {
    const char* name;
    int CCommandSettings::*field;
  } fields[] = {{"SDisableJournaling", &CCommandSettings::disable_journaling},
                {"SShowErrorMessage", &CCommandSettings::show_error_message},
                {"SCircleSize", &CCommandSettings::circle_size},
                {"SAutoGroup", &CCommandSettings::auto_group},
                {"SAutoDeselect", &CCommandSettings::auto_deselect},
                {"SIncludeAll", &CCommandSettings::include_all},
                {"SSmartSelection", &CCommandSettings::smart_selection},
                {"SAllowInvalidPolygon", &CCommandSettings::allow_invalid_polygon},
                {"SAllowHole", &CCommandSettings::allow_hole},
                {"SKeepSource", &CCommandSettings::keep},
                {"SDisableInvalidPolygonCheck10000Points", &CCommandSettings::skip_large_check},
                {"SKeep", &CCommandSettings::keep},
                {"SIgnoreLayer", &CCommandSettings::ignore_layer},
                {"SUndoHistory", &CCommandSettings::undo_history},
                {"SUndoSelection", &CCommandSettings::undo_selection}};
  // SKeepSource and SKeep lead to the same field, so the one set last holds for both. The integers
  // are stored without a range check.
  for (const auto& f : fields) {
    if (platform::EqualsNoCase(name, f.name)) {
      settings_.*f.field = *number;
      return true;
    }
  }
  // A mode outside 0 to 4 falls through to the false below, just like an unknown name, and the old
  // mode stays.
  if (platform::EqualsNoCase(name, "SnapMode") && *number >= 0 && *number <= 4) {
    snap_mode_ = *number;
    return true;
  }
  return false;
}
