/*
 * Null-tolerant access to dialog buttons by item id, plus thin wrappers for the file chooser and
 * the message box; setting a button that doesn't exist does nothing.
 */
#include "editor/dialogs/project/dialog_helpers.h"

#include <QAbstractButton>

#include "platform/base/prompts.h"
#include "platform/ui/dialog.h"

bool IsButtonChecked(const platform::ui::CDialog& dialog, int id) {
  const auto* b = dialog.ItemAs<QAbstractButton>(id);
  return b && b->isChecked();
}

void SetButtonChecked(platform::ui::CDialog& dialog, int id, bool on) {
  if (auto* b = dialog.ItemAs<QAbstractButton>(id)) b->setChecked(on);
}

std::string ChooseFilePath(const char* title, const char* filter, const char* extension, const std::string& initial,
                           bool save) {
  platform::FileDialogRequest request;
  request.title = title;
  request.filter = filter;
  request.default_extension = extension;
  request.initial_name = initial;
  request.save = save;
  auto chosen = platform::Prompts().ChooseFile(request, nullptr);
  // Flattens the chooser's optional result, so a caller can't tell a cancelled dialog from an
  // empty path.
  return chosen ? *chosen : std::string();
}

void SayInBox(const std::string& text) { platform::ShowMessageBox(text); }
