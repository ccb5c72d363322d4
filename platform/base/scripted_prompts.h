#pragma once
// A PromptHandler for tests: each prompt is answered from a queue the test fills beforehand and recorded
// with what it showed. A prompt with no answer queued, or whose queued answer is for another kind of
// prompt, is unexpected: it is recorded in Errors(), reported to the failure callback when one is set
// (tests pass one that calls ADD_FAILURE), and answered as cancelled (IDCANCEL, nullopt, -1).
//
// While it lives it is the installed handler (SetPromptHandler); the destructor restores the previous one.

#include <deque>
#include <functional>
#include <optional>
#include <string>
#include <vector>

#include "platform/base/prompts.h"

namespace platform {

enum class PromptKind { kMessageBox, kChooseFile, kChooseFolder, kChooseColor, kSaveCell };

// One prompt as shown.
struct PromptCall {
  PromptKind kind = PromptKind::kMessageBox;
  std::string text;     // message text, Save Cell text, or the chooser's title
  std::string caption;  // message caption; the initial folder for ChooseFolder
  MessageIcon icon = MessageIcon::kNone;
  MessageButtons buttons = MessageButtons::kOk;
  FileDialogRequest file;  // ChooseFile only
  uint32_t initial_color = 0;  // ChooseColor only
  // One line: "MessageBox question okcancel 'Stipple not found' 'Couldn't find...'",
  // "ChooseFile open 'Choose Stipple File' filter='...' ext=lst", "ChooseFolder 'title' 'initial'",
  // "ChooseColor 000000", "SaveCell 'text'".
  std::string Describe() const;
};

class ScriptedPrompts : public PromptHandler {
 public:
  ScriptedPrompts();
  ~ScriptedPrompts() override;
  ScriptedPrompts(const ScriptedPrompts&) = delete;
  ScriptedPrompts& operator=(const ScriptedPrompts&) = delete;

  // Queue answers, consumed in order.
  void AnswerMessageBox(int answer);
  void AnswerFile(std::optional<std::string> path, int chosen_filter = 1);
  void AnswerFolder(std::optional<std::string> path);
  void AnswerColor(std::optional<uint32_t> color);
  void AnswerSaveCell(int answer);

  // Called with the description of each unexpected prompt.
  void SetFailureCallback(std::function<void(const std::string&)> on_unexpected) {
    on_unexpected_ = std::move(on_unexpected);
  }

  const std::vector<PromptCall>& Calls() const { return calls_; }
  const std::vector<std::string>& Errors() const { return errors_; }
  size_t PendingAnswers() const { return answers_.size(); }
  // Wait cursor depth now, and how many times it was switched on.
  int WaitDepth() const { return wait_depth_; }
  int WaitCount() const { return wait_count_; }

  using PromptHandler::ChooseFile;
  int MessageBox(const std::string& text, const std::string& caption, MessageIcon icon,
                 MessageButtons buttons) override;
  std::optional<std::string> ChooseFile(const FileDialogRequest& request, int* chosen_filter) override;
  std::optional<std::string> ChooseFolder(const std::string& title, const std::string& initial) override;
  std::optional<uint32_t> ChooseColor(uint32_t initial) override;
  int AskSaveCell(const std::string& text) override;
  void SetWaitCursor(bool on) override;

  static const char* Name(PromptKind kind);
  static const char* Name(MessageIcon icon);
  static const char* Name(MessageButtons buttons);

 private:
  struct Answer {
    PromptKind kind;
    int number = 0;                     // message box, save cell, chosen filter
    std::optional<std::string> path;    // file, folder
    std::optional<uint32_t> color;
  };
  // Records the call and pops the matching answer; nullopt (after recording the error) when unexpected.
  std::optional<Answer> Take(PromptCall call);

  PromptHandler* previous_ = nullptr;
  std::deque<Answer> answers_;
  std::vector<PromptCall> calls_;
  std::vector<std::string> errors_;
  std::function<void(const std::string&)> on_unexpected_;
  int wait_depth_ = 0;
  int wait_count_ = 0;
};

}  // namespace platform
