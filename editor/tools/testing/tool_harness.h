#pragma once
// A headless run of the editor for tool tests: a real main frame offscreen with the editor's tools, a
// project opened by command and one of its cells in a view of a known size. Mouse and key events go to
// the view's widget as Qt events (buttons held stay held); timer 2 ticks through the view. It records the
// echo lines, the commands run (with their arguments, as the interpreter resolved them), the status
// panes, the view area and history depth, the current and suspended tools, the command window's input,
// and the window and back-buffer images.
//
// A line script drives it, one action a line, and gives a transcript:
//   press X,Y [shift] [ctrl]   rpress X,Y ...   release X,Y ...   rrelease X,Y ...
//   move X,Y ...   dblclick X,Y ...   key down|up CODE|rshift   tick [ID]   paint   run WORD [ARGS...]
//   tool MODE [VARIANT] (installs the tool of the mode through the view's factory)   select ID ...
//   expect echo|command|status|tool|area|history|input|timers|dump   (writes that record into the transcript)
// Window timers never fire by themselves: "tick ID" fires one (timer 2, auto-pan, without an ID).

#include <QImage>
#include <QPointer>
#include <QWidget>
#include <memory>
#include <string>
#include <vector>

#include "geometry/geo_types.h"

class CCellView;
class CCellViewWidget;
class CFrameTools;
class CKelvorApp;
class CMainFrame;
namespace platform {
class ScriptedPrompts;
}

class CToolHarness {
 public:
  // Opens the project and the cell (by "OpenProject" and "OpenCell") and sizes the view.
  CToolHarness(const std::string& project, const std::string& cell, int width = 800, int height = 500);
  ~CToolHarness();
  CToolHarness(const CToolHarness&) = delete;
  CToolHarness& operator=(const CToolHarness&) = delete;

  bool IsOpen() const { return view_ != nullptr && canvas_; }
  CMainFrame& Frame() const { return *frame_; }
  CCellView& View() const { return *view_; }
  CCellViewWidget& Widget() const { return *widget_; }
  platform::ScriptedPrompts& Prompts() const { return *prompts_; }

  // --- events (client pixels; modifiers as mouse-message flags: 4 Shift, 8 Ctrl) ---
  void Press(int x, int y, int modifiers = 0, bool right = false);
  void Release(int x, int y, int modifiers = 0, bool right = false);
  void Move(int x, int y, int modifiers = 0);
  void DoubleClick(int x, int y, int modifiers = 0, bool right = false);
  // A virtual key (16 Shift, 17 Ctrl, 27 Esc, letters upper-case) through the application as a user's.
  void KeyDown(int key);
  void KeyUp(int key);
  void Tick(int id = 2);
  // The right Shift key (scan code 54; the virtual key is Shift's).
  void RightShift(bool down);
  // Installs the tool of the mode (with the install record's variant) through the view's factory; false
  // when there is none or it refused.
  bool InstallTool(int mode, int variant = 0);
  // Selects the objects of the edit cell by id as one selection undo step; false for a missing id.
  bool Select(const std::vector<int>& ids);
  void DeselectAll();
  // The edit cell's objects, selection and groups as stable text.
  std::string Dump() const;
  // Delivers pending paints and posted work.
  void Paint();
  int Run(const std::string& word, const std::vector<std::string>& args = {}, bool echo = true);
  // Types text into the command window's input line.
  void Type(const std::string& text);

  // --- records ---
  // Output lines of the command window since the start (or the last ClearRecords).
  std::vector<std::string> Echoes() const;
  // Commands run, each "Word arg arg".
  const std::vector<std::string>& Commands() const { return commands_; }
  void ClearRecords();
  std::string StatusPane(int pane) const;
  std::string InputLine() const;
  Rect ViewArea() const;
  int HistoryDepth() const;
  int ToolMode() const;
  // -1 when no tool is set aside.
  int SuspendedMode() const;
  int CursorId() const;
  QImage WindowImage() const;
  QImage BackBuffer() const;

  // Runs a line script and returns its transcript (one line per "expect" and per bad line).
  std::string RunScript(const std::string& script);

 private:
  void Mouse(int type, int x, int y, int modifiers, int button);
  void Key(bool down, int key, unsigned native_key = 0);
  int buttons_ = 0;
  // Shift (4) and Ctrl (8) held by KeyDown.
  int held_keys_ = 0;
  int output_mark_ = 0;
  std::unique_ptr<platform::ScriptedPrompts> prompts_;
  std::unique_ptr<CKelvorApp> app_;
  std::unique_ptr<CFrameTools> tools_;
  CMainFrame* frame_ = nullptr;
  CCellView* view_ = nullptr;
  CCellViewWidget* widget_ = nullptr;
  // Null once the cell window has closed: events and paints then go nowhere.
  QPointer<QWidget> canvas_;
  std::vector<std::string> commands_;
};
