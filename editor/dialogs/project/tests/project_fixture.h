#pragma once
// The project dialogs' tests: the dialog fixture with the level-2 lines kept in the command window (so
// the boxes seen are the dialogs' own), a command word run while a user answers its dialog, and the
// echo lines looked up.

#include <QApplication>
#include <string>
#include <vector>

#include "editor/database/project.h"
#include "editor/dialogs/tests/dialog_fixture.h"
#include "editor/frame/app/main_frame.h"

class ProjectDialogFixture : public DialogFixture {
 protected:
  void SetUp() override {
    DialogFixture::SetUp();
    H().Run("SShowErrorMessage", {"off"}, false);
  }
  CProject& P() { return *H().Frame().GetProject(); }
  // Runs the word without echo while `user` answers its dialog; the dialog's caption in *caption.
  int RunWith(const std::string& word, const std::vector<std::string>& args, const User& user,
              std::string* caption = nullptr) {
    platform::ui::CDialog::ScopedModalHook hook([&](platform::ui::CDialog& d) {
      QApplication::processEvents();
      if (caption) *caption = d.windowTitle().toStdString();
      user(d);
    });
    return H().Run(word, args, false);
  }
  bool Echoed(const std::string& line) {
    for (const std::string& e : H().Echoes())
      if (e.find(line) != std::string::npos) return true;
    return false;
  }
};
