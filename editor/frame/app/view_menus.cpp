/*
 * Builds the editor's menu items, registers the commands behind them and shows the cell view's
 * context menus. An item carries only a command id, bound to the frame's command table;
 * AddCommands gives that id its handler and its enabled and checked predicates. Rows of the view
 * command table run through RunRow and are judged against State(), a snapshot of the active view
 * and project, while main-window commands ask the frame afresh at each call. Context menus are
 * filled from the same rows, then shown or handed to a hook. Listing writes all these menus out as
 * text.
 */
#include "editor/frame/app/view_menus.h"

#include <unistd.h>

#include <QAction>
#include <QCursor>
#include <QMenu>
#include <QMenuBar>
#include <functional>

#include "editor/database/cell.h"
#include "editor/database/instance.h"
#include "editor/database/project.h"
#include "editor/document/cell_doc.h"
#include "editor/frame/app/main_frame.h"
#include "editor/frame/app/project_menu.h"
#include "editor/frame/app/cell_frame.h"
#include "editor/frame/app/cell_view_widget.h"
#include "editor/frame/dialogs/about_dlg.h"
#include "editor/frame/dialogs/set_level_dlg.h"
#include "editor/frame/view/cell_view.h"
#include "editor/frame/view/context_menus.h"
#include "geometry/geo_text.h"
#include "platform/base/files.h"
#include "platform/base/install.h"
#include "platform/base/log.h"
#include "platform/base/process.h"
#include "platform/base/profile.h"
#include "platform/base/prompts.h"
#include "platform/base/text.h"
#include "platform/ui/clipboard.h"
#include "platform/ui/desktop.h"

namespace {

// Main-window commands of these menus.
enum MainCommand : int {
  // These ids share one command table with the ids of the view command rows, so a value must not
  // be reused for another command. Several of them, such as kCmdHatch and kCmdColormap, are
  // registered in AddCommands without getting a menu item here.
  kCmdSaveProject = 32826,
  kCmdReadOnlyProject = 32828,
  kCmdCellOperations = 1175,
  kCmdFindCell = 32843,
  kCmdReadOnlyCell = 32840,
  kCmdReplaceInstance = 1231,
  kCmdKeepSource = 1209,
  kCmdInstanceBoundary = 1207,
  kCmdInstanceSelect = 1208,
  kCmdHatch = 1212,
  kCmdAllVisible = 1210,
  kCmdAllSelectable = 1211,
  kCmdAbout = 1216,
  kCmdAppAbout = 57664,
  kCmdWhatsNew = 1219,
  kCmdUsersGuide = 1220,
  kCmdReference = 1221,
  kCmdVerificationManual = 1222,
  kCmdHomePage = 1217,
  kCmdFaq = 1218,
  kCmdUnloadAll = 1055,
  kCmdColormap = 32855,
};

constexpr char kHelpSection[] = "Help";

platform::CProfile EditorProfile() {
  return platform::CProfile(platform::ProfileRoot::kCurrentUser, platform::kEditorProfileKey);
}

// The function-local static is created at the first call and shared from then on; State() asks it
// whether layout data can be pasted.
platform::ui::CClipboard& LayoutClipboard() {
  static platform::ui::CClipboard clipboard("VEDUVAVUDA");
  return clipboard;
}

// The menu is the action's Qt parent and so deletes it. The id goes into the action's data, where
// FindItem and ListMenu read it back, and into the command table, which links the action to its
// handler.
QAction* AddItem(CMainFrame& frame, QMenu* menu, int id, const std::string& text, bool checkable) {
  QAction* a = new QAction(QString::fromStdString(text), menu);
  a->setCheckable(checkable);
  a->setData(id);
  menu->addAction(a);
  frame.Commands().Bind(id, a);
  return a;
}

// The action of `menu` (not its submenus) of the command, or null.
QAction* FindItem(QMenu* menu, int id) {
  // The isValid test matters because an action without data would convert to 0 and could be taken
  // for a command with id 0.
  for (QAction* a : menu->actions())
    if (!a->isSeparator() && !a->menu() && a->data().isValid() && a->data().toInt() == id) return a;
  return nullptr;
}

// Inserts before the item `before` (at the end when it is not there).
QAction* InsertItem(CMainFrame& frame, QMenu* menu, int before, int id, const char* text, bool checkable = false) {
  QAction* a = new QAction(text, menu);
  a->setCheckable(checkable);
  a->setData(id);
  // FindItem returns null when the anchor is missing, and Qt's insertAction appends when given
  // null, which is how the item ends up last.
  menu->insertAction(FindItem(menu, before), a);
  frame.Commands().Bind(id, a);
  return a;
}

// Items follow the order of the table. A row without a label gets no item, though AddCommands
// still registers its command, and a row with a checked rule becomes a checkable item.
void AddRows(CMainFrame& frame, QMenu* menu, ViewGroup group) {
  for (const ViewCommandRow& row : ViewCommandRows())
    if (row.group == group && row.label) AddItem(frame, menu, row.id, row.label, row.checked != nullptr);
}

// Gives null without a project, without a selected name, or when the project does not find the
// cell, so callers test just the result.
CCell* PaneCell(const CMainFrame& frame) {
  const std::string name = frame.GetProject() ? frame.GetSelectedCellName() : std::string();
  return name.empty() ? nullptr : frame.GetProject()->FindCell(name, kFindPlain);
}

bool AllLayers(const CMainFrame& frame, bool selectable) {
  // LayerPane() is not callable on a const frame, hence the cast; the loop below does nothing but
  // read the pane.
  CLayerPane& pane = const_cast<CMainFrame&>(frame).LayerPane();
  for (int i = 0; i < pane.LayerSlots(); ++i) {
    // Slots without a name do not count. If no slot has a name, the answer is true.
    if (pane.LayerName(i).empty()) continue;
    if (!(selectable ? pane.IsLayerSelectable(i) : pane.IsLayerVisible(i))) return false;
  }
  return true;
}

std::string HelpSetting(const char* name, const char* fallback) {
  return EditorProfile().GetString(kHelpSection, name, fallback);
}

// A help document: "<home>/help/<name>", its name a setting.
void OpenHelpDocument(int id) {
  // One row for each help command; an id that is in no row makes the function do nothing.
  struct Doc {
    int id;
    const char* setting;
    const char* fallback;
    bool checked;  // the file must exist, and Acrobat Reader is named on failure
  };
  static const Doc docs[] = {{kCmdWhatsNew, "WhatsNew", "WhatsNew.pdf", false},
                             {kCmdUsersGuide, "UsersGuide", "UsersGuide.pdf", true},
                             {kCmdReference, "ReferenceManual", "Reference.pdf", true},
                             {kCmdVerificationManual, "VerificationManual", "Verification.pdf", false}};
  for (const Doc& d : docs) {
    if (d.id != id) continue;
    std::string home = platform::GetHomeDirectory(platform::kSuiteHomeKey);
    // The empty test must come first, since back() on an empty string is undefined. With home
    // "/opt/suite" and no setting stored, What's New becomes "/opt/suite/help/WhatsNew.pdf"; an
    // empty home gives "/help/WhatsNew.pdf".
    if (home.empty() || home.back() != '/') home += '/';
    const std::string path = home + "help/" + HelpSetting(d.setting, d.fallback);
    // For the two manuals marked checked, a missing file ends here with a message box. The others
    // go straight to OpenDocument, and a failure there reaches only the log.
    if (d.checked && !platform::FileExists(path)) {
      platform::ShowMessageBox(platform::StrFormat("Cannot Find %s file", path.c_str()), "", platform::MessageIcon::kStop);
      return;
    }
    if (platform::ui::OpenDocument(path)) return;
    platform::LogMessage(platform::kLogError,
                         d.checked ? "ERROR>  Failed to open %s . You should install Acrobat Reader.\r\n"
                                   : "ERROR>  Failed to open %s.\r\n",
                         path.c_str());
  }
}

// The colour map editor: its program from the profile, told which window to notify.
void StartColormapEditor(const CMainFrame& frame) {
  std::string program = EditorProfile().GetString("ColormapEditor", "Program", "");
  // This return also protects the front() call below, which needs a non-empty string.
  if (program.empty()) {
    platform::LogText(platform::kLogError, "ERROR>  No colour map editor is set.\r\n");
    return;
  }
  // A bare name is the program beside this one; never a PATH search.
  if (program.front() != '/') program = platform::GetProgramDirectory() + "/" + program;
  platform::StartOptions options;
  options.detached = true;
  std::string error;
  // The window handle travels as decimal text in its own argument, so handle 4194310 gives
  // "-parent" and "4194310".
  if (!platform::StartProcess(program, {"-parent", std::to_string(frame.WindowHandle())}, options, nullptr, &error))
    platform::LogMessage(platform::kLogError, "ERROR>  The colour map editor could not be started: %s\r\n",
                         error.c_str());
}

// One hook for the whole process, shared by every CViewMenus object. It starts empty, which means
// that context menus are really shown.
CViewMenus::ContextMenuHook& ContextHook() {
  static CViewMenus::ContextMenuHook hook;
  return hook;
}

// Drops the shortcut text that follows a tab and keeps the mnemonic mark: "&Copy", a tab and
// "Ctrl+C" give "&Copy".
std::string ItemText(const QAction* a) {
  std::string text = a->text().toStdString();
  const size_t tab = text.find('\t');
  return tab == std::string::npos ? text : text.substr(0, tab);
}

// Appends one line for each action and calls itself for submenus, indenting by two spaces a level:
// an item at depth 2 starts with four spaces. A submenu's own line always reads enabled and
// unchecked, whatever its action says. An item without data prints id 0, as an invalid QVariant
// converts to 0.
void ListMenu(QMenu* menu, int depth, std::string* out, platform::ui::CCommandTable& commands) {
  const std::string indent(size_t(depth) * 2, ' ');
  for (const QAction* a : menu->actions()) {
    if (a->isSeparator()) {
      *out += indent + "-\n";
      continue;
    }
    if (a->menu()) {
      *out += indent + "0\t" + ItemText(a) + "\t1\t0\n";
      // Submenus filled as they open (the toolbars, the recent projects) are filled first.
      emit a->menu()->aboutToShow();
      // Must follow aboutToShow: actions created by that signal would otherwise be listed before
      // the command table had set their state.
      commands.UpdateActions();
      ListMenu(a->menu(), depth + 1, out, commands);
      continue;
    }
    *out += indent + std::to_string(a->data().toInt()) + "\t" + ItemText(a) + "\t" + (a->isEnabled() ? "1" : "0") +
            "\t" + (a->isChecked() ? "1" : "0") + "\n";
  }
}

}  // namespace


// The chooser installed here lives outside this object but captures `this`, so the destructor has
// to take it out again.
CViewMenus::CViewMenus(CMainFrame& frame) : frame_(frame) {
  // Set Level over the window's stack, by the dialog.
  CurrentEditLevelChooser() = [this](CCellView&, const std::vector<std::string>& rows) {
    return CSetLevelDlg::Ask(rows, &frame_);
  };
}

// Empties the chooser so that no later Set Level call can reach the destroyed object through the
// captured pointer.
CViewMenus::~CViewMenus() { CurrentEditLevelChooser() = nullptr; }

void CViewMenus::AddProjectItems(QMenu* project) {
  InsertItem(frame_, project, kCmdCloseProject, kCmdSaveProject, "&Save Project");
  InsertItem(frame_, project, kCmdBackupProject, kCmdReadOnlyProject, "&Read-only Project", true);
  // Cell Operations after Backup Project: in front of the item that follows it.
  QAction* backup = FindItem(project, kCmdBackupProject);
  // The list is read after the two inserts above, so the index already counts the new items.
  const QList<QAction*> actions = project->actions();
  // If Backup Project is at index 4 the new item goes in front of index 5. If Backup Project is
  // last or absent, `at` equals the size and the null anchor below appends the item.
  const int at = backup ? int(actions.indexOf(backup)) + 1 : int(actions.size());
  QAction* a = new QAction("Cell O&perations...", project);
  a->setData(int(kCmdCellOperations));
  project->insertAction(at < actions.size() ? actions[at] : nullptr, a);
  frame_.Commands().Bind(kCmdCellOperations, a);
}

void CViewMenus::AddCellItems(QMenu* cell) {
  AddItem(frame_, cell, kCmdFindCell, "&Find Cell...", false);
  QAction* read_only = AddItem(frame_, cell, kCmdReadOnlyCell, "Read-onl&y Cell", true);
  // The item names the Project pane's selected cell.
  QObject::connect(cell, &QMenu::aboutToShow, read_only, [this, read_only] {
    const std::string name = frame_.GetProject() ? frame_.GetSelectedCellName() : std::string();
    read_only->setText(QString::fromStdString(name.empty() ? "Read-onl&y Cell" : "Read-onl&y Cell \"" + name + "\""));
  });
  cell->addSeparator();
  for (const ViewCommandRow& row : ViewCommandRows()) {
    if (row.group != kGroupCellFile || !row.label) continue;
    // The row with this id starts a new group in the menu.
    if (row.id == 57606) cell->addSeparator();
    AddItem(frame_, cell, row.id, row.label, row.checked != nullptr);
  }
}

void CViewMenus::AddEditingMenus(QMenuBar* bar) {
  // Creates a bar menu, attaches it to the command table and returns it still empty. Shortcut
  // texts are applied at each opening, so items added after the connection was made get theirs
  // too.
  const auto menu = [this, bar](const char* title) {
    QMenu* m = bar->addMenu(title);
    frame_.Commands().AttachMenu(m);
    QObject::connect(m, &QMenu::aboutToShow, m, [this, m] { frame_.ApplyShortcutTexts(m); });
    return m;
  };
  AddRows(frame_, menu("&Edit"), kGroupSelection);
  AddRows(frame_, menu("C&reate"), kGroupCreation);
  AddRows(frame_, menu("&Operation"), kGroupOperations);
  QMenu* instance = menu("&Instance");
  AddItem(frame_, instance, kCmdReplaceInstance, "&Replace Instance...", false);
  instance->addSeparator();
  AddRows(frame_, instance, kGroupInstances);
}

void CViewMenus::FillViewMenu(QMenu* view) {
  // Clearing first lets the menu be filled again without doubling its items.
  view->clear();
  AddRows(frame_, view, kGroupView);
  view->addSeparator();
  const auto sub = [this, view](const char* title, ViewGroup group) {
    QMenu* m = view->addMenu(title);
    frame_.Commands().AttachMenu(m);
    QObject::connect(m, &QMenu::aboutToShow, m, [this, m] { frame_.ApplyShortcutTexts(m); });
    AddRows(frame_, m, group);
  };
  sub("&Rulers", kGroupRulers);
  sub("&Snap Mode", kGroupSnap);
  sub("&Gravity", kGroupGravity);
}

void CViewMenus::AddHelpMenu(QMenuBar* bar) {
  QMenu* help = bar->addMenu("&Help");
  frame_.Commands().AttachMenu(help);
  AddItem(frame_, help, kCmdWhatsNew, "What's &New", false);
  AddItem(frame_, help, kCmdUsersGuide, "&User's Guide", false);
  AddItem(frame_, help, kCmdReference, "&Reference Manual", false);
  AddItem(frame_, help, kCmdVerificationManual, "&Verification Manual", false);
  help->addSeparator();
  QMenu* web = help->addMenu("&Web Site");
  frame_.Commands().AttachMenu(web);
  AddItem(frame_, web, kCmdHomePage, "Orvek Home", false);
  AddItem(frame_, web, kCmdFaq, "Frequently Asked Questions", false);
  help->addSeparator();
  AddItem(frame_, help, kCmdAbout, "&About Kelvor Pro", false);
}

// Collects what the rules need from the project, the clipboard, the open documents and the frame's
// modes, then passes it with the active view to the cache. The enabled and checked predicates of
// all view rows come through here, so keep it cheap. Without a project, both project facts are
// false.
const CViewCommandState& CViewMenus::State() {
  CViewCommandStateCache::FrameFacts facts;
  CProject* project = frame_.GetProject();
  facts.project_open = project != nullptr;
  facts.project_read_only = project && project->IsReadOnly();
  facts.clipboard_layout = LayoutClipboard().HasData();
  for (CCellDoc* doc : CCellDoc::Documents())
    if (doc->IsModified()) facts.any_modified = true;
  facts.snap_mode = frame_.GetSnapMode();
  facts.gravity_mode = frame_.GravityMode();
  return cache_.Get(frame_.ActiveCellView(), facts);
}

void CViewMenus::RunRow(const ViewCommandRow& row) {
  CCellView* view = frame_.ActiveCellView();
  // Without an active cell view no row does anything, not even a plain word.
  if (!view) return;
  const std::vector<std::string> args = ViewCommandArgs(row);
  switch (row.action) {
    case kActWord:
      // A row with its own echo text logs that text and runs the word with false as last argument;
      // an empty text logs nothing. A null echo passes true instead, leaving the echo to RunWord.
      if (row.echo) {
        if (*row.echo) platform::LogText(platform::kLogNormal, row.echo);
        frame_.RunWord(row.word, args, false);
      } else {
        frame_.RunWord(row.word, args, true);
      }
      return;
    case kActDeselectAll:
      // A running tool is cancelled and removed before the selection is cleared. A suspended tool
      // is looked at only after that, and it needs its own Cancel once deleted.
      if (view->Tool()) {
        frame_.RunWord("Cancel", {}, false);
        view->SetMouseTool(nullptr);
        if (view->HasSuspendedTool()) {
          view->DeleteSuspendedTool();
          frame_.RunWord("Cancel", {}, false);
        }
      }
      frame_.RunWord("DeselectAll");
      return;
    case kActSelect:
      frame_.RunWord("Cancel", {}, false);
      // The view is fetched again because the word has run in between, and there may be no active
      // view now.
      if ((view = frame_.ActiveCellView())) view->SetMouseTool(nullptr);
      frame_.Commands().UpdateActions();
      return;
    case kActReferencePoint: {
      const platform::PixPoint p = view->MenuPoint();
      const CViewTool* tool = view->Tool();
      // A negative x counts as no menu point. The point is also of use only to a tool, so both
      // cases end quietly.
      if (p.x < 0 || !tool) return;
      const int m = tool->Mode();
      const bool mode_ok = m == 7 || m == 10 || m == 12 || m == 29 || m == 30 || m == 35;
      // Of the accepted modes, only 7 takes a reference point while the tool is tracking; the
      // other five need it idle.
      if (!mode_ok || (m != 7 && tool->IsTracking())) return;
      const Point e = view->ScreenToWorldSnapped(view->ScreenToWorld(p.x, p.y));
      // World units are thousandths of a micron: a snapped x of 2500 is formatted from 2.5. The
      // word gets x and y as one argument joined by a comma.
      const std::string text = FormatMicrons(e.x * 0.001) + "," + FormatMicrons(e.y * 0.001);
      platform::LogMessage(platform::kLogNormal, "Command>  ReferencePoint %s\r\n", text.c_str());
      frame_.RunWord("referencepoint", {text}, false);
      return;
    }
    case kActOpenInstance: {
      const CCell* edit = view->GetEditCell();
      // The command needs exactly one selected object, so an empty or multiple selection is
      // ignored.
      if (!edit || edit->Selection().GetSize() != 1) return;
      const CObj* o = edit->Selection().GetAt(0);
      // The static_cast below relies on this kind check.
      if (!o || o->GetKind() != kKindInstance) return;
      const std::string name = static_cast<const CInstance*>(o)->GetCellName();
      platform::LogMessage(platform::kLogNormal, "Command>  OpenCell %s\r\n", name.c_str());
      frame_.RunWord("OpenCell", {name}, false);
      return;
    }
    case kActShowRulers:
    case kActShowAngleRulers:
    case kActShowDimensionRulers: {
      // The state is read once, before the change, so that the log and the setter agree: rulers
      // that are on log "off" and are then set to false.
      const bool on = row.action == kActShowRulers        ? view->ShowRulers()
                      : row.action == kActShowAngleRulers ? view->ShowAngleRulers()
                                                          : view->ShowDimensionRulers();
      platform::LogMessage(platform::kLogNormal, "Command>  %s %s\r\n", row.word, on ? "off" : "on");
      if (row.action == kActShowRulers) view->ShowRulers(!on);
      if (row.action == kActShowAngleRulers) view->ShowAngleRulers(!on);
      if (row.action == kActShowDimensionRulers) view->ShowDimensionRulers(!on);
      frame_.Commands().UpdateActions();
      return;
    }
    case kActDrawRuler:
      // The ruler flags are set before the word starts: dimension rulers on, angle rulers off.
      view->ShowDimensionRulers(true);
      view->ShowAngleRulers(false);
      frame_.RunWord(row.word);
      return;
    case kActDrawAngle:
      // The flags are saved before the word runs, while they still hold the user's values.
      view->SaveRulerFlags();
      frame_.RunWord(row.word);
      return;
    case kActViewEdit:
      // Mode 1 sends "On"; any other mode sends "Off".
      frame_.RunWord("ViewEdit", {view->ViewEditMode() == 1 ? "On" : "Off"});
      return;
    case kActLineStep: {
      // The conditional yields a temporary string in both cases, and the const reference keeps it
      // alive to the end of the block.
      const std::string& way = args.empty() ? std::string() : args[0];
      const bool horizontal = way == "left" || way == "right";
      // "left" and "right" scroll horizontally, and "left" and "up" step with kLineUp. Any other
      // word, or no argument at all, steps vertically with kLineDown.
      view->OnScroll(horizontal, way == "left" || way == "up" ? kLineUp : kLineDown, 0);
      return;
    }
  }
}

// Registers a handler and its predicates under each id. The lambdas keep pointers to the table
// rows, the frame and the settings, so all of these must outlive the registered commands.
void CViewMenus::AddCommands() {
  auto& commands = frame_.Commands();
  for (const ViewCommandRow& row : ViewCommandRows()) {
    // The handler keeps the row's address, so ViewCommandRows() must hand out rows that stay in
    // place.
    const ViewCommandRow* r = &row;
    commands.Add(
        row.id, [this, r] { RunRow(*r); }, [this, r] { return IsViewCommandEnabled(*r, State()); },
        row.checked ? platform::ui::CCommandTable::Predicate([this, r] { return IsViewCommandChecked(*r, State()); })
                    : platform::ui::CCommandTable::Predicate());
  }
  CMainFrame* f = &frame_;
  // These predicates look up the project at each call instead of keeping a pointer, since a
  // project can be opened or closed after registration.
  const auto open = [f] { return f->GetProject() != nullptr; };
  const auto writable = [f] { return f->GetProject() && !f->GetProject()->IsReadOnly(); };
  commands.Add(kCmdSaveProject, [f] { f->RunWord("SaveProject"); }, open);
  commands.Add(kCmdReadOnlyProject, [f] { f->RunWord("ReadOnlyProject"); }, open,
               [f] { return f->GetProject() && f->GetProject()->IsReadOnly(); });
  commands.Add(kCmdCellOperations, [f] {
    platform::LogText(platform::kLogNormal, "Command>  CellOperations\r\n");
    f->RunWord("celloperations", {}, false);
  }, writable);
  // Finding a cell needs the Project pane on screen as well as an open project.
  commands.Add(kCmdFindCell, [f] { f->RunWord("FindCell"); },
               [f] { return f->GetProject() && f->IsPaneShown(kCmdToggleProjectPane); });
  commands.Add(kCmdReadOnlyCell, [f] {
    platform::LogText(platform::kLogNormal, "Command>  ReadOnlyCell\r\n");
    f->RunWord("readonlycell", {}, false);
  }, [f] {
    // The cell is looked up by name every time, so the item follows the pane's selection. A cell
    // whose read-only state is forced cannot be switched.
    const CCell* cell = PaneCell(*f);
    return cell && !cell->IsReadOnlyForced();
  }, [f] {
    const CCell* cell = PaneCell(*f);
    return cell && cell->IsReadOnly();
  });
  // The word refuses while the window edits in place, then opens its dialog.
  commands.Add(kCmdReplaceInstance, [f] { f->RunWord("ReplaceInstance", {}, false); }, open);
  // The Option toolbar's toggles send the state opposite to the present one.
  CEditorSettings& s = frame_.EditorSettings();
  // Sends the opposite of `on`, with the kind as second argument if there is one. For "VKind", on
  // and "se" it logs "VKind off se" and runs the word with "off" and "se".
  const auto toggle = [f](const char* word, bool on, const char* kind) {
    std::vector<std::string> args{on ? "off" : "on"};
    if (kind) args.push_back(kind);
    std::string line = word;
    for (const std::string& a : args) line += " " + a;
    platform::LogMessage(platform::kLogNormal, "Command>  %s\n", line.c_str());
    f->RunWord(word, args, false);
  };
  commands.Add(kCmdKeepSource, [toggle, &s] { toggle("SKeepSource", s.Keep != 0, nullptr); }, {},
               [&s] { return s.Keep != 0; });
  commands.Add(kCmdInstanceBoundary, [toggle, &s] { toggle("VKind", s.VKind[kKindFlagSE] != 0, "se"); }, open,
               [&s] { return s.VKind[kKindFlagSE] != 0; });
  commands.Add(kCmdInstanceSelect, [toggle, &s] { toggle("SKind", s.SKind[kKindFlagSE] != 0, "se"); }, open,
               [&s] { return s.SKind[kKindFlagSE] != 0; });
  commands.Add(kCmdHatch, [toggle, &s] { toggle("SDisplayUseHatch", s.DisplayUseHatch != 0, nullptr); }, {},
               [&s] { return s.DisplayUseHatch != 0; });
  // One pass for visibility, one for selectability. If even one named layer is off, the command
  // turns all on; only when all are on does it turn them off. The check mark follows the same
  // AllLayers test.
  for (const bool selectable : {false, true}) {
    const char* word = selectable ? "slayer" : "vlayer";
    commands.Add(selectable ? kCmdAllSelectable : kCmdAllVisible, [f, word, selectable] {
      const bool all = AllLayers(*f, selectable);
      platform::LogMessage(platform::kLogNormal, "Command>  %s  %s  all\r\n", word, all ? "off" : "on");
      f->RunWord(word, {all ? "off" : "on", "all"}, false);
    }, {}, [f, selectable] { return AllLayers(*f, selectable); });
  }
  // Both ids open the same dialog, which is built anew at each call and takes its texts at that
  // moment.
  for (int id : {int(kCmdAbout), int(kCmdAppAbout)})
    commands.Add(id, [f] {
      CAboutDlg dlg(CurrentAboutTexts(), f);
      dlg.DoModal();
    });
  // The id is captured by value because the loop variable is gone when the command runs.
  for (int id : {int(kCmdWhatsNew), int(kCmdUsersGuide), int(kCmdReference), int(kCmdVerificationManual)})
    commands.Add(id, [id] { OpenHelpDocument(id); });
  commands.Add(kCmdHomePage, [] { platform::ui::OpenDocument(HelpSetting("HomePage", "https://www.orvek.com/")); });
  commands.Add(kCmdFaq, [] { platform::ui::OpenDocument(HelpSetting("FaqPage", "https://www.orvek.com/faq")); });
  commands.Add(kCmdUnloadAll, [f] {
    if (CProject* project = f->GetProject()) project->UnloadAllCells();
  });
  commands.Add(kCmdColormap, [this] { StartColormapEditor(frame_); });
}

// Hands back the earlier hook so that the caller can put it back later; an empty hook restores
// normal display.
CViewMenus::ContextMenuHook CViewMenus::SetContextMenuHook(ContextMenuHook hook) {
  ContextMenuHook previous = std::move(ContextHook());
  ContextHook() = std::move(hook);
  return previous;
}

void CViewMenus::FillContextMenu(QMenu* menu, int menu_id) {
  // Id 0 stands for a separator, and an id without a row in the view command table is left out.
  for (int id : ContextMenuItems(menu_id)) {
    if (!id) {
      menu->addSeparator();
      continue;
    }
    const ViewCommandRow* row = FindViewCommand(id);
    if (!row) continue;
    QAction* a = AddItem(frame_, menu, id, ViewCommandMenuText(*row), row->checked != nullptr);
    // State is set here directly, so the menu is right as soon as it is filled, without waiting
    // for UpdateActions.
    a->setEnabled(IsViewCommandEnabled(*row, State()));
    a->setChecked(IsViewCommandChecked(*row, State()));
  }
}

void CViewMenus::ShowContextMenu(CCellView* view, int menu_id, int x, int y) {
  const ContextMenuDef* def = FindContextMenu(menu_id);
  // An unknown menu id or a null view shows nothing.
  if (!def || !view) return;
  QMenu menu(QString::fromUtf8(def->popup), &frame_);
  FillContextMenu(&menu, menu_id);
  // The menu is a local object, so a hook must not keep the reference after it returns.
  if (ContextHook()) {
    ContextHook()(menu, menu_id, x, y);
    return;
  }
  QWidget* widget = nullptr;
  for (CCellFrame* cell_frame : frame_.CellFrames())
    if (cell_frame->View() == view) widget = cell_frame->ViewWidget();
  // x and y are pixels of the view's widget and need mapping to the screen. If no cell frame holds
  // this view, the menu opens at the cursor.
  const QPoint at = widget ? widget->mapToGlobal(QPoint(x, y)) : QCursor::pos();
  menu.exec(at);
}

// Opens no menu: it emits aboutToShow on each bar menu to run the same filling code, then
// refreshes the command states before writing the lines.
std::string CViewMenus::Listing() {
  frame_.Commands().UpdateActions();
  std::string out;
  for (QAction* top : frame_.menuBar()->actions()) {
    QMenu* m = top->menu();
    if (!m) continue;
    // The items whose texts name the selection take them as the menu would when it opens.
    emit m->aboutToShow();
    frame_.Commands().UpdateActions();
    out += "0\t" + ItemText(top) + "\t1\t0\n";
    ListMenu(m, 1, &out, frame_.Commands());
  }
  for (const ContextMenuDef& def : ContextMenus()) {
    // Each context menu is built just for its listing and destroyed at the end of the pass; its
    // name, not its popup title, heads the lines.
    QMenu menu(QString::fromUtf8(def.popup));
    FillContextMenu(&menu, def.id);
    out += std::string("0\t") + def.name + "\t1\t0\n";
    ListMenu(&menu, 1, &out, frame_.Commands());
  }
  return out;
}
