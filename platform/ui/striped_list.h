#pragma once
// A report list over a row model: the owner gives the row count and a function that makes a cell's text,
// and the view asks only for the rows it shows, so a million rows list at once. Rows alternate between
// two stripe colours; an optional check box leads each row. Cell texts are cut at 511 characters.

#include <functional>
#include <memory>
#include <string>
#include <utility>
#include <vector>

#include <QTableView>

namespace platform::ui {

class CStripedListCtrl : public QTableView {
 public:
  explicit CStripedListCtrl(QWidget* parent = nullptr);
  ~CStripedListCtrl() override;

  // The columns' titles and widths in pixels.
  void SetColumns(const std::vector<std::pair<std::string, int>>& columns);
  void SetCheckBoxes(bool on);
  using CellText = std::function<std::string(int row, int column)>;
  // Replaces every row; the checks are cleared.
  void SetRows(int count, CellText text);
  int RowCount() const;
  std::string Text(int row, int column) const;
  bool IsChecked(int row) const;
  void SetChecked(int row, bool checked);
  void SetAllChecked(bool checked);
  // The first selected row, -1 when none.
  int SelectedRow() const;
  void SelectRow(int row);
  // A click on a row (the row), and a change of the selected row.
  void SetOnClick(std::function<void(int row)> on_click) { on_click_ = std::move(on_click); }
  void SetOnSelectionChange(std::function<void(int row)> on_change) { on_change_ = std::move(on_change); }
  // Clicks as the mouse gives them (tests).
  void ClickRow(int row);

 private:
  class Model;
  Model* model_;
  std::function<void(int)> on_click_;
  std::function<void(int)> on_change_;
};

}  // namespace platform::ui
