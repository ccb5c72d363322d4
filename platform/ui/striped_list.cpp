/*
 * Shows a table whose cell texts are made on demand by a function of the owner. The nested model
 * holds the row count, that function, the titles and the check marks; the view's methods mostly
 * forward to it. Qt calls data() for the cells it paints, and clicks and changes of the current
 * row come back through the two callbacks. Replacing the rows or columns resets the model, which
 * drops the selection.
 */
#include "platform/ui/striped_list.h"

#include <QAbstractTableModel>
#include <QBrush>
#include <QColor>
#include <QHeaderView>
#include <QItemSelectionModel>

namespace platform::ui {

class CStripedListCtrl::Model : public QAbstractTableModel {
 public:
  // A valid parent is a cell, and cells of a table have no children.
  int rowCount(const QModelIndex& parent) const override { return parent.isValid() ? 0 : rows_; }
  int columnCount(const QModelIndex& parent) const override { return parent.isValid() ? 0 : int(columns_.size()); }
  QVariant data(const QModelIndex& index, int role) const override {
    if (!index.isValid()) return {};
    const bool even = index.row() % 2 == 0;
    switch (role) {
      case Qt::DisplayRole: return QString::fromStdString(Text(index.row(), index.column()));
      case Qt::ForegroundRole: return QBrush(even ? QColor(2, 14, 6) : QColor(59, 17, 1));
      case Qt::BackgroundRole: return QBrush(even ? QColor(253, 241, 249) : QColor(196, 238, 254));
      case Qt::CheckStateRole:
        if (checks_ && index.column() == 0) return IsChecked(index.row()) ? Qt::Checked : Qt::Unchecked;
        return {};
      default: return {};
    }
  }
  bool setData(const QModelIndex& index, const QVariant& value, int role) override {
    if (!checks_ || role != Qt::CheckStateRole || index.column() != 0) return false;
    SetChecked(index.row(), value.toInt() == Qt::Checked);
    return true;
  }
  Qt::ItemFlags flags(const QModelIndex& index) const override {
    Qt::ItemFlags f = Qt::ItemIsEnabled | Qt::ItemIsSelectable;
    if (checks_ && index.column() == 0) f |= Qt::ItemIsUserCheckable;
    return f;
  }
  QVariant headerData(int section, Qt::Orientation orientation, int role) const override {
    if (orientation != Qt::Horizontal || role != Qt::DisplayRole || section < 0 || section >= int(columns_.size()))
      return {};
    return QString::fromStdString(columns_[size_t(section)]);
  }

  std::string Text(int row, int column) const {
    // The owner's function sees only rows from 0 to rows_ - 1; the column is passed on unchecked.
    if (!text_ || row < 0 || row >= rows_) return std::string();
    std::string t = text_(row, column);
    // A cell of the list holds at most 511 characters.
    if (t.size() > 511) t.resize(511);
    return t;
  }
  // checked_ may be shorter than the list; a row beyond its end counts as unchecked.
  bool IsChecked(int row) const { return row >= 0 && size_t(row) < checked_.size() && checked_[size_t(row)]; }
  void SetChecked(int row, bool on) {
    if (row < 0 || row >= rows_) return;
    // The marks take no memory until the first call with a valid row, which sizes them for the
    // whole list at one byte a row.
    if (checked_.size() < size_t(rows_)) checked_.resize(size_t(rows_), 0);
    checked_[size_t(row)] = on;
    // Tells the view to repaint the box, whether the change came from a click or from code.
    emit dataChanged(index(row, 0), index(row, 0), {Qt::CheckStateRole});
  }
  // A negative count gives an empty list. Qt's selection model resets without signals, so
  // on_change_ is not called here even if a row was selected.
  void SetRows(int count, CellText text) {
    beginResetModel();
    rows_ = count < 0 ? 0 : count;
    text_ = std::move(text);
    checked_.clear();
    endResetModel();
  }
  // Leaves the rows, their text function and the check marks as they are.
  void SetColumns(std::vector<std::string> columns) {
    beginResetModel();
    columns_ = std::move(columns);
    endResetModel();
  }

  std::vector<std::string> columns_;
  int rows_ = 0;
  CellText text_;
  std::vector<uint8_t> checked_;
  bool checks_ = false;
};

CStripedListCtrl::CStripedListCtrl(QWidget* parent) : QTableView(parent), model_(new Model) {
  // As a child object the model is deleted with the control, so the destructor has nothing to do.
  model_->setParent(this);
  setModel(model_);
  setSelectionBehavior(QAbstractItemView::SelectRows);
  setSelectionMode(QAbstractItemView::SingleSelection);
  setShowGrid(true);
  verticalHeader()->hide();
  // Every row is as high as the first: the view never measures a million rows.
  verticalHeader()->setSectionResizeMode(QHeaderView::Fixed);
  verticalHeader()->setDefaultSectionSize(fontMetrics().height() + 4);
  horizontalHeader()->setStretchLastSection(true);
  setWordWrap(false);
  connect(this, &QAbstractItemView::clicked, this, [this](const QModelIndex& index) {
    if (on_click_) on_click_(index.row());
  });
  // Must come after setModel, which creates the selection model connected here.
  connect(selectionModel(), &QItemSelectionModel::currentRowChanged, this,
          [this](const QModelIndex& current, const QModelIndex&) {
            if (on_change_) on_change_(current.isValid() ? current.row() : -1);
          });
}

CStripedListCtrl::~CStripedListCtrl() = default;

void CStripedListCtrl::SetColumns(const std::vector<std::pair<std::string, int>>& columns) {
  std::vector<std::string> titles;
  for (const auto& c : columns) titles.push_back(c.first);
  // The titles go first: the header ignores a width for a column it does not have yet. The last
  // column then stretches to fill the view, whatever its width here.
  model_->SetColumns(std::move(titles));
  for (size_t i = 0; i < columns.size(); ++i) setColumnWidth(int(i), columns[i].second);
}

// Switching the boxes off keeps the marks, so IsChecked still answers from them.
void CStripedListCtrl::SetCheckBoxes(bool on) { model_->checks_ = on; }

void CStripedListCtrl::SetRows(int count, CellText text) { model_->SetRows(count, std::move(text)); }

int CStripedListCtrl::RowCount() const { return model_->rows_; }

std::string CStripedListCtrl::Text(int row, int column) const { return model_->Text(row, column); }

bool CStripedListCtrl::IsChecked(int row) const { return model_->IsChecked(row); }

void CStripedListCtrl::SetChecked(int row, bool checked) { model_->SetChecked(row, checked); }

void CStripedListCtrl::SetAllChecked(bool checked) {
  // A row at a time, with a dataChanged signal for each.
  for (int r = 0; r < model_->rows_; ++r) model_->SetChecked(r, checked);
}

int CStripedListCtrl::SelectedRow() const {
  const QModelIndexList rows = selectionModel()->selectedRows();
  int best = -1;
  // Qt promises no order for selectedRows, so the lowest row is searched for.
  for (const QModelIndex& i : rows)
    if (best < 0 || i.row() < best) best = i.row();
  return best;
}

void CStripedListCtrl::SelectRow(int row) {
  if (row < 0 || row >= model_->rows_) {
    // Clears the selection but not the current index, so on_change_ does not run.
    clearSelection();
    return;
  }
  selectionModel()->setCurrentIndex(model_->index(row, 0),
                                    QItemSelectionModel::ClearAndSelect | QItemSelectionModel::Rows);
}

void CStripedListCtrl::ClickRow(int row) {
  // Selecting first means on_change_, if the current row changes, runs before on_click_. A row out
  // of range clears the selection and gives no click.
  SelectRow(row);
  if (on_click_ && row >= 0 && row < model_->rows_) on_click_(row);
}

}  // namespace platform::ui
