#pragma once
// The interactive PromptHandler: Qt message boxes, file, folder and colour dialogs, the Save Cell dialog
// and the wait cursor. Install it once the application exists:
//   CQtPrompts prompts;  // installs itself, restores the previous handler when destroyed

#include <QFileDialog>
#include <QStringList>
#include <string>

#include "platform/base/prompts.h"

namespace platform::ui {

// The Qt name filters for a filter string ("Title (*.lst)" entries with their patterns; "*.*" is also
// given as "*" so names without a dot show).
QStringList QtNameFilters(const std::string& filter);

class CQtPrompts : public PromptHandler {
 public:
  CQtPrompts();
  ~CQtPrompts() override;
  CQtPrompts(const CQtPrompts&) = delete;
  CQtPrompts& operator=(const CQtPrompts&) = delete;

  using PromptHandler::ChooseFile;
  int MessageBox(const std::string& text, const std::string& caption, MessageIcon icon,
                 MessageButtons buttons) override;
  std::optional<std::string> ChooseFile(const FileDialogRequest& request, int* chosen_filter) override;
  std::optional<std::string> ChooseFolder(const std::string& title, const std::string& initial) override;
  std::optional<uint32_t> ChooseColor(uint32_t initial) override;
  int AskSaveCell(const std::string& text) override;
  void SetWaitCursor(bool on) override;

 private:
  PromptHandler* previous_;
  int wait_depth_ = 0;
};

}  // namespace platform::ui
