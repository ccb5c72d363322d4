#pragma once
// A drop-down list whose items carry check boxes; the closed field shows the checked items' texts joined
// by "|". In the open list a left click or Space toggles the item under it and the list stays open; a
// right click checks every item unless all are checked, which unchecks them all. Every toggle made by the
// user calls the change callback once with the item's index (-1 for the right click's all-or-none). The
// combo never has a current item, so the closed field never takes one item's text.

#include <QComboBox>
#include <functional>
#include <string>

namespace platform::ui {

class CChkComboBox : public QComboBox {
 public:
  explicit CChkComboBox(QWidget* parent = nullptr);

  // Checks or unchecks the item; -1 when there is none at `index`, else 0.
  int SetCheck(int index, bool check);
  // 1 checked, 0 not, -1 no such item.
  int GetCheck(int index) const;
  void SetCheckAll(bool check);
  // Splits the text at every "|" and adds each part as a checked item (empty parts too, as typed).
  void AddCheckedItems(const std::string& text);
  // The checked items' texts joined by "|", in list order.
  std::string CheckedText() const;
  void SetOnChange(std::function<void(int index)> on_change) { on_change_ = std::move(on_change); }

  // What the open list does with the user's input (the event filter calls these).
  void ToggleByUser(int index);
  void CheckAllOrNoneByUser();

  void showPopup() override;

 protected:
  bool eventFilter(QObject* watched, QEvent* event) override;
  void paintEvent(QPaintEvent* event) override;

 private:
  std::function<void(int)> on_change_;
};

}  // namespace platform::ui
