#pragma once
// Pictures of windows for the programs that open a window offscreen and write what each of its looks and
// dialogs shows, as PNG files in one folder. Each picture prints "NAME: written" or "NAME: FAILED"; a
// picture that fails, or a dialog that never opens, makes Ok() false, which the program turns into its
// exit status.
//
//   platform::ui::testing::CWindowShots shots(out);
//   shots.Save(window, "main");
//   shots.Shoot("about", [&] { window.ShowAboutBox(); });
//   return shots.Ok() ? 0 : 1;

#include <functional>
#include <string>

class QWidget;

namespace platform::ui {
class CDialog;
}

namespace platform::ui::testing {

class CWindowShots {
 public:
  explicit CWindowShots(std::string folder) : folder_(std::move(folder)) {}

  // Lets Qt lay out and paint what was just shown or changed.
  static void Pump();

  // Shows `window` and writes its picture as FOLDER/NAME.png.
  bool Save(QWidget& window, const std::string& name);

  // Runs `command` with the first dialog it opens pictured as `name`; every dialog it opens is then ended
  // by `finish` (cancelled by default).
  void Shoot(const std::string& name, const std::function<void()>& command,
             const std::function<void(CDialog&)>& finish = {});

  // Counts a step the caller checked itself.
  void Fail() { ok_ = false; }
  bool Ok() const { return ok_; }
  const std::string& Folder() const { return folder_; }

 private:
  std::string folder_;
  bool ok_ = true;
};

}  // namespace platform::ui::testing
