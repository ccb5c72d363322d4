#pragma once
// The prompts that data layers show (message boxes, file and folder choosers, colour chooser, wait
// cursor). The layers call these free functions; the program installs an implementation: platform/ui
// supplies the Qt one, batch programs a non-interactive one, tests a scripted one that answers from a
// queue and records every call.

#include <cstdint>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace platform {

// Answers, as the Windows-style ids the callers compare against.
enum PromptAnswer : int {
  IDOK = 1, IDCANCEL = 2, IDABORT = 3, IDRETRY = 4, IDIGNORE = 5, IDYES = 6, IDNO = 7,
  // The five-answer save prompt.
  IDYESTOALL = 20, IDNOTOALL = 21,
  // Stop && Select of the invalid-polygon question.
  IDSTOPSELECT = 22,
};

// Answers of the Save Cell dialog (Yes, Yes All, No, No All, Cancel): plain modal results, -1 when the
// dialog could not be made.
enum SaveCellAnswer : int { kSaveYes = 1, kSaveYesAll = 2, kSaveNo = 3, kSaveNoAll = 4, kSaveCancel = 5 };

enum class MessageIcon { kNone, kStop, kQuestion, kExclamation, kInformation };
// kYesNoDefaultNo: Yes and No where No is the default and the Esc answer (questions whose safe answer is
// No: overwriting, removing, quitting). kIgnoreStopSelectCancel: Ignore (the default), Stop && Select
// (IDSTOPSELECT) and Cancel.
enum class MessageButtons { kOk, kOkCancel, kYesNo, kYesNoCancel, kYesYesAllNoNoAllCancel, kYesNoDefaultNo,
                            kIgnoreStopSelectCancel };

struct FileDialogRequest {
  bool save = false;
  std::string title;
  // The "Name (*.ext)|*.ext|All Files (*.*)|*.*||" form; see ParseFileFilter.
  std::string filter;
  std::string default_extension;  // without the dot; a leading dot is dropped
  std::string initial_name;       // a file name or a path
  std::string initial_folder;
  int filter_index = 1;           // the filter shown first, counted from 1
  bool must_exist = false;
  bool overwrite_prompt = false;
};

// One entry of a filter string: its title and its patterns ("*.lst"). "*.*" also matches names without
// a dot.
struct FileFilter {
  std::string title;
  std::vector<std::string> patterns;
  bool operator==(const FileFilter&) const = default;
};

// Splits "Title|patterns|Title|patterns||" into entries. Blanks around titles and patterns are trimmed,
// patterns are split at ";", empty patterns dropped, and an entry left without patterns is dropped. A
// trailing title without its pattern field takes "*.*".
std::vector<FileFilter> ParseFileFilter(std::string_view filter);
// Whether the file name (no folder) matches one of the entry's patterns ("*" and "?" wildcards, case
// ignored).
bool FilterMatches(const FileFilter& entry, std::string_view file_name);
// Appends ".ext" to a name that has no extension; an empty extension leaves it alone.
std::string WithDefaultExtension(const std::string& path, const std::string& default_extension);

class PromptHandler {
 public:
  virtual ~PromptHandler() = default;
  virtual int MessageBox(const std::string& text, const std::string& caption, MessageIcon icon,
                         MessageButtons buttons) = 0;
  // The chosen path, or nullopt when cancelled. When `chosen_filter` is given it receives the index
  // (from 1) of the filter in force when the dialog closed, so a caller can keep it for next time.
  virtual std::optional<std::string> ChooseFile(const FileDialogRequest& request, int* chosen_filter) = 0;
  std::optional<std::string> ChooseFile(const FileDialogRequest& request) { return ChooseFile(request, nullptr); }
  virtual std::optional<std::string> ChooseFolder(const std::string& title, const std::string& initial) = 0;
  // 0x00BBGGRR, or nullopt when cancelled.
  virtual std::optional<uint32_t> ChooseColor(uint32_t initial) = 0;
  // The Save Cell dialog: the prompt text with a question icon; a SaveCellAnswer, or -1.
  virtual int AskSaveCell(const std::string& text) = 0;
  // Nests: the cursor shows busy while more calls with true than with false were made.
  virtual void SetWaitCursor(bool on) = 0;
};

// The handler in force. Without one installed, a non-interactive handler answers: message boxes get their
// default (the first button: IDOK or IDYES) and are written to the message sink; choosers are cancelled;
// the Save Cell dialog answers kSaveCancel.
PromptHandler& Prompts();
// Installs `handler` (not owned) and returns the previous one; nullptr restores the default.
PromptHandler* SetPromptHandler(PromptHandler* handler);

int ShowMessageBox(const std::string& text, const std::string& caption = "",
                   MessageIcon icon = MessageIcon::kNone, MessageButtons buttons = MessageButtons::kOk);

// Shows the wait cursor while it lives.
class WaitCursor {
 public:
  WaitCursor() { Prompts().SetWaitCursor(true); }
  ~WaitCursor() { Prompts().SetWaitCursor(false); }
  WaitCursor(const WaitCursor&) = delete;
  WaitCursor& operator=(const WaitCursor&) = delete;
};

}  // namespace platform
