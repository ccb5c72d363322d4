#pragma once
// Macro files and scripts on a cell document: running a macro file line by line as one undo step,
// handing a script to the script host, writing the selection as a macro or a script, and repeating the
// document's latest command. They sit above the document (they run commands through the interpreter),
// so they take the document as their first argument.
//
// Macro lines go through the one line splitter (a double-quoted run is one argument); ";" outside
// quotes starts a comment. The writers quote an argument as the journal does, so label texts with
// blanks, ";" or quotes read back whole.

#include <cstdint>
#include <functional>
#include <memory>
#include <string>
#include <vector>

class CCellDoc;
class CObj;

// Runs the file's lines through the interpreter, unechoed, inside one undo step of the edit cell (a run
// inside another one joins its step); stops at the first failing line. 1 when every line ran.
int RunMacro(CCellDoc* doc, const std::string& path);
// Starts the script host on the file, without waiting: 1 started.
int RunVbs(CCellDoc* doc, const std::string& path);
// Writes the selection as creation commands, in sort mode 0 (selection order), 1 (layer) or 2 (kind):
// 1 when the file was written.
int MakeMacro(CCellDoc* doc, const std::string& path, int sort_mode);
int MakeVbs(CCellDoc* doc, const std::string& path, int sort_mode);
// Orders the objects by layer index (mode 1) or kind code (mode 2), stably; other modes keep the order.
void SortObjectsByKey(std::vector<CObj*>* objects, int mode);
// Runs the document's latest command word again without arguments (unechoed): its result, 0 without one.
int RepeatLatestCommand(CCellDoc* doc);

// The text of a macro file or a script of the objects, as MakeMacro and MakeVbs write it ("\n" line ends).
std::string MacroText(const std::vector<CObj*>& objects, bool script);

// The Run Macro progress window: shown from the first line of a run to its end, its bar from 0 to the
// file's size. Positions come often; the window updates at most every 50 ms.
class CMacroProgress {
 public:
  virtual ~CMacroProgress() = default;
  virtual void SetRange(int64_t total) = 0;
  virtual void SetPosition(int64_t position) = 0;
};
// Makes the progress window of one run (null: none is shown). The frame installs one; headless runs
// show none.
using MacroProgressFactory = std::function<std::unique_ptr<CMacroProgress>()>;
void SetMacroProgressFactory(MacroProgressFactory factory);
std::unique_ptr<CMacroProgress> MakeMacroProgress();
