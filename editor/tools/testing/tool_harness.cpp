/*
 * Drives the editor's mouse tools in a test: it starts the application, opens one cell, feeds
 * synthetic Qt events to the canvas and reads back what happened. The pointer methods end in
 * Paint(), so that events, deletions and repaints are settled before the next step. The
 * interpreter's observer collects commands in commands_, while output_mark_ remembers how much of
 * the command pane's output is already consumed. buttons_ and held_keys_ carry the input state
 * from one event to the next. RunScript maps text lines to these same methods and returns results
 * and complaints as text.
 */
#include "editor/tools/testing/tool_harness.h"

#include <QApplication>
#include <QComboBox>
#include <QKeyEvent>
#include <QMouseEvent>
#include <QTextDocument>
#include <sstream>

#include "editor/commands/command.h"
#include "editor/commands/command_interpreter.h"
#include "editor/frame/app/cell_frame.h"
#include "editor/frame/app/cell_view_widget.h"
#include "editor/frame/app/kelvor_app.h"
#include "editor/frame/app/main_frame.h"
#include "editor/database/cell.h"
#include "editor/document/cell_doc.h"
#include "editor/frame/view/cell_view.h"
#include "editor/tools/frame_tools.h"
#include "editor/tools/tool_factory.h"
#include "platform/base/scripted_prompts.h"
#include "platform/ui/app_start.h"
#include "platform/ui/command_output.h"
#include "platform/ui/command_pane.h"
#include "platform/ui/raster_painter.h"

namespace {

// Bit 4 is Shift and bit 8 is Control, the same values RunScript and Key() set; other bits are
// ignored.
Qt::KeyboardModifiers ModifiersOf(int flags) {
  Qt::KeyboardModifiers m;
  if (flags & 4) m |= Qt::ShiftModifier;
  if (flags & 8) m |= Qt::ControlModifier;
  return m;
}

// Takes upper-case letters, digits and a few control codes: 65 gives Qt::Key_A, while 97, a
// lower-case 'a', ends as Key_unknown.
int QtKeyOf(int key) {
  if (key >= 'A' && key <= 'Z') return Qt::Key_A + (key - 'A');
  if (key >= '0' && key <= '9') return Qt::Key_0 + (key - '0');
  switch (key) {
    case 8: return Qt::Key_Backspace;
    case 13: return Qt::Key_Return;
    case 16: return Qt::Key_Shift;
    case 17: return Qt::Key_Control;
    case 18: return Qt::Key_Alt;
    case 27: return Qt::Key_Escape;
    case 46: return Qt::Key_Delete;
    default: return Qt::Key_unknown;
  }
}

std::vector<std::string> Words(const std::string& line) {
  std::istringstream in(line);
  std::vector<std::string> words;
  for (std::string w; in >> w;) words.push_back(w);
  return words;
}

bool ParseXY(const std::string& text, int* x, int* y) {
  return std::sscanf(text.c_str(), "%d,%d", x, y) == 2;
}

}  // namespace

// TestApplication() comes first, as Qt needs its application object before any widget. If the
// project or cell does not open, the constructor returns early with view_ and widget_ not
// assigned, which is why the input methods ask IsOpen() first.
CToolHarness::CToolHarness(const std::string& project, const std::string& cell, int width, int height) {
  platform::ui::TestApplication();
  prompts_ = std::make_unique<platform::ScriptedPrompts>();
  InstallMouseToolFactory();
  app_ = std::make_unique<CKelvorApp>();
  frame_ = app_->Start(StartupDecision{});
  tools_ = std::make_unique<CFrameTools>(*frame_);
  // Set before the project is opened, so the opening commands are recorded too; ClearRecords() at
  // the end drops them.
  frame_->GetInterpreter()->SetObserver([this](const CCommand& c) {
    std::string line = c.GetName();
    for (const std::string& a : c.Args()) line += " " + a;
    commands_.push_back(line);
  });
  if (!frame_->RunWord("OpenProject", {project}) || !frame_->RunWord("OpenCell", {cell})) return;
  CCellFrame* cell_frame = frame_->ActiveCellFrame();
  if (!cell_frame) return;
  view_ = cell_frame->View();
  widget_ = cell_frame->ViewWidget();
  canvas_ = widget_->Canvas();
  cell_frame->showMaximized();
  // The canvas gets its fixed size and the pending events run before the view is told the same
  // width and height, so client pixels in a test match the canvas.
  widget_->Canvas()->setFixedSize(width, height);
  QApplication::processEvents();
  view_->OnSize(0, width, height);
  view_->Paint({0, 0, width, height});
  // Timer 2 ticks only when the script says so: the window's own 200 ms timer (started by the first
  // paint) would pan at random.
  widget_->KillTimer(CCellView::kAutoPanTimer);
  widget_->HoldTimers(true);
  Paint();
  ClearRecords();
}

// The observer captures this and writes to commands_, so it is removed before the teardown can run
// further commands. The explicit resets fix the order application, tools, prompts, whatever the
// order of the member declarations.
CToolHarness::~CToolHarness() {
  if (frame_) frame_->GetInterpreter()->SetObserver(nullptr);
  app_.reset();
  tools_.reset();
  prompts_.reset();
}

// sendEvent delivers at once, so the tool's handler has finished when this returns. The caller
// must have updated buttons_ beforehand.
void CToolHarness::Mouse(int type, int x, int y, int modifiers, int button) {
  if (!IsOpen()) return;
  const QPointF at(x, y);
  const QPointF global = widget_->Canvas()->mapToGlobal(at);
  QMouseEvent e(QEvent::Type(type), at, at, global, Qt::MouseButton(button), Qt::MouseButtons(buttons_),
                ModifiersOf(modifiers));
  QApplication::sendEvent(widget_->Canvas(), &e);
}

void CToolHarness::Press(int x, int y, int modifiers, bool right) {
  const int button = right ? Qt::RightButton : Qt::LeftButton;
  // Qt reports the button being pressed as already part of buttons() on a press; Release()
  // likewise removes it before sending, as a release no longer contains it.
  buttons_ |= button;
  Mouse(QEvent::MouseButtonPress, x, y, modifiers, button);
  Paint();
}

void CToolHarness::Release(int x, int y, int modifiers, bool right) {
  const int button = right ? Qt::RightButton : Qt::LeftButton;
  buttons_ &= ~button;
  Mouse(QEvent::MouseButtonRelease, x, y, modifiers, button);
  Paint();
}

// A move has no button of its own, but buttons_ still reports those held, which is how a drag
// differs from a hover.
void CToolHarness::Move(int x, int y, int modifiers) {
  Mouse(QEvent::MouseMove, x, y, modifiers, Qt::NoButton);
  Paint();
}

// Sends the double-click event alone and leaves the button held, so a script that wants the whole
// gesture writes the first press and release before it and a release after it.
void CToolHarness::DoubleClick(int x, int y, int modifiers, bool right) {
  const int button = right ? Qt::RightButton : Qt::LeftButton;
  buttons_ |= button;
  Mouse(QEvent::MouseButtonDblClick, x, y, modifiers, button);
  Paint();
}

// Mouse events take their modifiers from their own argument and not from held_keys_, so holding
// Shift here does not change a later Move().
void CToolHarness::Key(bool down, int key, unsigned native_key) {
  Qt::KeyboardModifiers held = ModifiersOf(held_keys_);
  const int qt_key = QtKeyOf(key);
  // As the window system reports them, a key event carries the modifiers held before it; for a modifier
  // key QKeyEvent::modifiers() then gives the state after it.
  QKeyEvent e(down ? QEvent::KeyPress : QEvent::KeyRelease, qt_key, held, 0, native_key, 0);
  const int bit = key == 16 ? 4 : key == 17 ? 8 : 0;
  // Changed only after the event was built: pressing key 16 sends an event without Shift, and the
  // next key event carries it.
  held_keys_ = down ? held_keys_ | bit : held_keys_ & ~bit;
  if (!IsOpen()) return;
  QApplication::sendEvent(widget_->Canvas(), &e);
  Paint();
}

void CToolHarness::KeyDown(int key) { Key(true, key); }
void CToolHarness::KeyUp(int key) { Key(false, key); }

// Qt names both Shift keys Key_Shift, so the right one can be told apart only by the native key,
// here the X11 keysym.
void CToolHarness::RightShift(bool down) {
  constexpr unsigned kKeysymShiftR = 0xffe2;
  Key(down, 16, kKeysymShiftR);
}

// Calls the view's handler directly, because the constructor holds the real timers back.
void CToolHarness::Tick(int id) {
  if (!IsOpen()) return;
  view_->OnTimer(id);
  Paint();
}

bool CToolHarness::InstallTool(int mode, int variant) {
  if (!IsOpen()) return false;
  CToolInstall record;
  record.mode = mode;
  record.variant = variant;
  const bool ok = view_->InstallTool(record);
  Paint();
  return ok;
}

// Adds to the present selection. Objects already selected are passed over, so a repeated id does
// no harm; the first id without an object, or one the cell refuses, ends the call with false.
bool CToolHarness::Select(const std::vector<int>& ids) {
  CCellDoc* doc = IsOpen() ? view_->Document() : nullptr;
  CCell* cell = doc ? doc->GetEditCell() : nullptr;
  if (!cell) return false;
  const int before = std::as_const(*cell).Selection().GetSize();
  for (int id : ids) {
    CObj* object = id >= 0 && id < cell->GetObjectSlots() ? cell->GetObjectAt(id) : nullptr;
    if (!object) return false;
    if (!object->GetSelected() && !cell->SetObjectSelected(object, 1, nullptr)) return false;
  }
  CObjArray gained;
  // Relies on new objects being appended to the selection: with 2 selected before and 3 gained,
  // the entries 2, 3 and 4 go into the undo record and the redraw.
  for (int i = before; i < std::as_const(*cell).Selection().GetSize(); ++i) gained.Add(std::as_const(*cell).Selection().GetAt(i));
  if (cell->UndoBeginStepWithView(doc->EditViewRect(), 1, 10)) cell->UndoRecordObjects(UNDO_SELECTED, &gained);
  doc->RedrawSelectionChange(gained, 0);
  doc->ReportSelectionCount();
  Paint();
  return true;
}

void CToolHarness::DeselectAll() {
  if (CCellDoc* doc = IsOpen() ? view_->Document() : nullptr) doc->DeselectAllObjects(0);
  Paint();
}

// Gives an empty string when no cell is open.
std::string CToolHarness::Dump() const {
  CCellDoc* doc = IsOpen() ? view_->Document() : nullptr;
  const CCell* cell = doc ? doc->GetEditCell() : nullptr;
  return cell ? DumpCell(*cell, true) : std::string();
}

// IsOpen() is asked only after the events and deletions have run, since they may have closed the
// cell's window. The last processEvents() handles what the painting itself has posted.
void CToolHarness::Paint() {
  QApplication::processEvents();
  // Windows closed meanwhile go now, as the event loop would delete them once the event returned.
  QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
  // The offscreen window shows only part of the canvas and may hold its paints back: the paint of the
  // whole client area, as an exposed window would get it, comes here (it does nothing when nothing is
  // invalid).
  if (IsOpen()) view_->Paint({0, 0, view_->ClientWidthPx(), view_->ClientHeightPx()});
  QApplication::processEvents();
}

int CToolHarness::Run(const std::string& word, const std::vector<std::string>& args, bool echo) {
  const int result = frame_->RunWord(word, args, echo);
  Paint();
  return result;
}

void CToolHarness::Type(const std::string& text) {
  frame_->CommandPane()->SetInputText(text);
}

// Returns the output lines added since the last ClearRecords().
std::vector<std::string> CToolHarness::Echoes() const {
  // Messages still waiting must reach the pane before its text is read.
  frame_->FlushMessages();
  const QString all = frame_->CommandPane()->Output()->toPlainText();
  std::vector<std::string> lines;
  for (const QString& l : all.split('\n')) lines.push_back(l.toStdString());
  // Text ending in a line break splits into one empty string too many, which is not an echo.
  if (!lines.empty() && lines.back().empty()) lines.pop_back();
  // With a mark of 3 and 5 lines the last 2 remain. A mark beyond the end, as after the pane lost
  // lines, removes nothing.
  if (output_mark_ > 0 && output_mark_ <= int(lines.size())) lines.erase(lines.begin(), lines.begin() + output_mark_);
  return lines;
}

void CToolHarness::ClearRecords() {
  // The mark must be 0 while counting, because Echoes() leaves marked lines out: with a mark of 3
  // and 5 lines it would count 2 instead of 5.
  output_mark_ = 0;
  output_mark_ = int(Echoes().size());
  commands_.clear();
}

std::string CToolHarness::StatusPane(int pane) const { return frame_->StatusPane(pane); }
std::string CToolHarness::InputLine() const { return frame_->CommandPane()->InputText(); }
Rect CToolHarness::ViewArea() const { return view_->ViewArea(); }
int CToolHarness::HistoryDepth() const { return view_->History().Count(); }
// -1 stands for no tool, here and in SuspendedMode().
int CToolHarness::ToolMode() const { return view_->Tool() ? view_->Tool()->Mode() : -1; }
int CToolHarness::SuspendedMode() const { return view_->SuspendedTool() ? view_->SuspendedTool()->Mode() : -1; }
int CToolHarness::CursorId() const { return view_->CursorId(); }

QImage CToolHarness::WindowImage() const {
  const QImage* image = widget_->WindowImageImage();
  // The deep copy keeps a test's image unchanged when the window is painted again; without a
  // window image the result is a null QImage.
  return image ? image->copy() : QImage();
}

QImage CToolHarness::BackBuffer() const {
  const QImage* image = widget_->BackBufferImage();
  return image ? image->copy() : QImage();
}

// Runs one command per line, skipping blank lines and those whose first word starts with '#'. A
// line that matches no branch is reported as a bad line and the script goes on.
std::string CToolHarness::RunScript(const std::string& script) {
  std::ostringstream out;
  std::istringstream in(script);
  for (std::string line; std::getline(in, line);) {
    const std::vector<std::string> w = Words(line);
    if (w.empty() || w[0][0] == '#') continue;
    int x = 0, y = 0, mods = 0;
    // Starts at the third word, after the command and its point: "press 10,20 shift" gives mods 4.
    for (size_t i = 2; i < w.size(); ++i) {
      if (w[i] == "shift") mods |= 4;
      if (w[i] == "ctrl") mods |= 8;
    }
    const std::string& a = w[0];
    // A pointer command without a readable point fails its branch and falls through to the bad
    // line report.
    const bool point = w.size() > 1 && ParseXY(w[1], &x, &y);
    // The order of the branches matters for "key": the one for rshift stands before the numeric
    // one, whose std::stoi would throw on that word.
    if (a == "press" && point) Press(x, y, mods);
    else if (a == "rpress" && point) Press(x, y, mods, true);
    else if (a == "release" && point) Release(x, y, mods);
    else if (a == "rrelease" && point) Release(x, y, mods, true);
    else if (a == "move" && point) Move(x, y, mods);
    else if (a == "dblclick" && point) DoubleClick(x, y, mods);
    else if (a == "key" && w.size() == 3 && w[2] == "rshift") RightShift(w[1] == "down");
    else if (a == "key" && w.size() == 3) (w[1] == "down" ? KeyDown(std::stoi(w[2])) : KeyUp(std::stoi(w[2])));
    else if (a == "tick") Tick(w.size() > 1 ? std::stoi(w[1]) : CCellView::kAutoPanTimer);
    else if (a == "tool" && (w.size() == 2 || w.size() == 3)) {
      if (!InstallTool(std::stoi(w[1]), w.size() > 2 ? std::stoi(w[2]) : 0)) out << "no tool of mode " << w[1] << "\n";
    } else if (a == "select" && w.size() > 1) {
      std::vector<int> ids;
      for (size_t i = 1; i < w.size(); ++i) ids.push_back(std::stoi(w[i]));
      if (!Select(ids)) out << "bad line: " << line << "\n";
    }
    else if (a == "paint") Paint();
    else if (a == "run" && w.size() > 1) Run(w[1], std::vector<std::string>(w.begin() + 2, w.end()));
    else if (a == "expect" && w.size() == 2) {
      const std::string& what = w[1];
      if (what == "echo") {
        for (const std::string& e : Echoes()) out << "echo " << e << "\n";
        // This empties commands_ as well, so a script that wants both must ask for "expect
        // command" before "expect echo"; asking for commands leaves the echoes in place.
        ClearRecords();
      } else if (what == "command") {
        for (const std::string& c : commands_) out << "command " << c << "\n";
        commands_.clear();
      } else if (what == "status") {
        out << "status " << StatusPane(2) << "\n";
      } else if (what == "tool") {
        out << "tool " << ToolMode() << " suspended " << SuspendedMode() << " cursor " << CursorId() << "\n";
      } else if (what == "area") {
        const Rect r = ViewArea();
        // Prints the corner left,bottom first and then right,top.
        out << "area " << r.left << "," << r.bottom << " " << r.right << "," << r.top << "\n";
      } else if (what == "history") {
        out << "history " << HistoryDepth() << "\n";
      } else if (what == "input") {
        out << "input " << InputLine() << "\n";
      } else if (what == "timers") {
        out << "timers";
        for (int id : view_->RunningTimers()) out << " " << id;
        out << "\n";
      } else if (what == "dump") {
        out << Dump();
      } else {
        out << "bad line: " << line << "\n";
      }
    } else {
      out << "bad line: " << line << "\n";
    }
  }
  return out.str();
}
