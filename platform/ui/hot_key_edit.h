#pragma once
// A field that captures one key with its modifiers instead of taking text: every key, Backspace, Enter,
// Space, Delete and Tab included, becomes the captured key (its virtual-key code and the mask 1 Shift,
// 2 Ctrl, 4 Alt); a modifier key alone captures nothing. The owner formats the key and hears of each
// capture.

#include <QLineEdit>
#include <functional>
#include <string>

namespace platform::ui {

class CHotKeyEdit : public QLineEdit {
 public:
  using Formatter = std::function<std::string(int key, int modifiers)>;
  explicit CHotKeyEdit(QWidget* parent = nullptr);
  void SetFormatter(Formatter format) { format_ = std::move(format); }
  void SetChanged(std::function<void()> changed) { changed_ = std::move(changed); }
  int Key() const { return key_; }
  int Modifiers() const { return modifiers_; }
  // Sets the captured key (0: none) and its text; the owner is told.
  void SetHotKey(int key, int modifiers);

 protected:
  bool event(QEvent* event) override;
  void keyPressEvent(QKeyEvent* event) override;

 private:
  int key_ = 0;
  int modifiers_ = 0;
  Formatter format_;
  std::function<void()> changed_;
};

}  // namespace platform::ui
