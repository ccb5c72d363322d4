#pragma once
// The dialog tests' fixture: the harness on a copy of the demo project, the command dialog seam's calls
// run with a modal hook acting as the user, and the fields typed and ticked as a user would.

#include <QApplication>
#include <QCheckBox>
#include <QLineEdit>
#include <algorithm>
#include <functional>
#include <string>
#include <vector>

#include "editor/commands/command_dialogs.h"
#include "editor/database/cell.h"
#include "editor/document/cell_doc.h"
#include "editor/frame/view/cell_view.h"
#include "editor/tools/tests/tool_fixture.h"
#include "platform/base/scripted_prompts.h"
#include "platform/ui/dialog.h"

class DialogFixture : public ToolFixture {
 protected:
  using User = std::function<void(platform::ui::CDialog&)>;
  // Runs the seam's call with `user` acting on the dialog it opens; the dialog's events run first.
  template <class Call>
  DialogAnswer Open(Call call, const User& user) {
    platform::ui::CDialog::ScopedModalHook hook([&](platform::ui::CDialog& d) {
      QApplication::processEvents();
      user(d);
    });
    return call(CommandDialogs());
  }
  static void Type(platform::ui::CDialog& d, int id, const std::string& text) {
    auto* e = d.ItemAs<QLineEdit>(id);
    ASSERT_NE(e, nullptr);
    e->setText(QString::fromStdString(text));
    emit e->textEdited(e->text());
  }
  static void Tick(platform::ui::CDialog& d, int id, bool on) {
    auto* b = d.ItemAs<QCheckBox>(id);
    ASSERT_NE(b, nullptr);
    if (b->isChecked() != on) b->click();
  }
  // The edit cell of the harness's window; a typed creation's slot; a selection of just these ids.
  CCell* Cell() { return H().View().Document()->GetEditCell(); }
  int Add(const std::string& word, const std::vector<std::string>& args) {
    EXPECT_EQ(H().Run(word, args, false), 1) << word;
    return Cell()->GetObjectSlots() - 1;
  }
  void SelectOnly(const std::vector<int>& ids) {
    H().DeselectAll();
    ASSERT_TRUE(H().Select(ids));
  }
  // The newest visible top-level window of the type (a tool's modeless window), or null.
  template <class W>
  static W* OpenWindow() {
    W* found = nullptr;
    for (QWidget* w : QApplication::topLevelWidgets())
      if (auto* d = dynamic_cast<W*>(w); d && d->isVisible()) found = d;
    return found;
  }
  // The prompts shown since `mark` calls.
  std::vector<platform::PromptCall> BoxesSince(size_t mark) {
    const auto& calls = H().Prompts().Calls();
    return std::vector<platform::PromptCall>(calls.begin() + long(std::min(mark, calls.size())), calls.end());
  }
};
