#pragma once
// The prompts that data layers show (message boxes, file and folder choosers, colour chooser, wait
// cursor). The layers call these free functions; the program installs an implementation: platform/ui
// supplies the Qt one, batch programs a non-interactive one, tests a scripted one that answers from a
// queue and records every call.

#include <cstdint>
#include <memory>
#include <optional>
#include <string>

namespace platform {

// Answers, as the Windows-style ids the callers compare against.
enum PromptAnswer : int {
  IDOK = 1, IDCANCEL = 2, IDABORT = 3, IDRETRY = 4, IDIGNORE = 5, IDYES = 6, IDNO = 7,
  // The five-answer save prompt.
  IDYESTOALL = 20, IDNOTOALL = 21,
};

enum class MessageIcon { kNone, kStop, kQuestion, kExclamation, kInformation };
enum class MessageButtons { kOk, kOkCancel, kYesNo, kYesNoCancel, kYesYesAllNoNoAllCancel };

struct FileDialogRequest {
  bool save = false;
  std::string title;
  // The "Name (*.ext)|*.ext|All Files (*.*)|*.*||" form.
  std::string filter;
  std::string default_extension;  // without the dot
  std::string initial_name;       // a file name or a path
  std::string initial_folder;
  bool must_exist = false;
  bool overwrite_prompt = false;
};

class PromptHandler {
 public:
  virtual ~PromptHandler() = default;
  virtual int MessageBox(const std::string& text, const std::string& caption, MessageIcon icon,
                         MessageButtons buttons) = 0;
  // The chosen path, or nullopt when cancelled.
  virtual std::optional<std::string> ChooseFile(const FileDialogRequest& request) = 0;
  virtual std::optional<std::string> ChooseFolder(const std::string& title, const std::string& initial) = 0;
  // 0x00BBGGRR, or nullopt when cancelled.
  virtual std::optional<uint32_t> ChooseColor(uint32_t initial) = 0;
  virtual void SetWaitCursor(bool on) = 0;
};

// The handler in force. Without one installed, a non-interactive handler answers: message boxes get their
// default (OK, or the first button) and are written to the message sink; choosers are cancelled.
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
