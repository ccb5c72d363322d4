#include "editor/frame/panes/project_pane.h"

#include <QPainter>
#include <QTabWidget>
#include <QTimer>
#include <QTreeWidget>
#include <QVBoxLayout>
#include <array>

#include "editor/database/cell.h"
#include "editor/database/project.h"
#include "editor/frame/panes/project_tree.h"
#include "platform/base/log.h"
#include "platform/base/text.h"
#include "platform/ui/controls.h"

namespace {

constexpr int kCellRole = Qt::UserRole + 1;  // the CCell pointer of a cell item
constexpr int kImageRole = Qt::UserRole + 2;
constexpr int kFilledRole = Qt::UserRole + 3;  // a hierarchy item whose children are listed

// The 14 tree images, drawn in code: the project, folders, library, and cells by state.
const QIcon& Image(int index) {
  static const std::array<QIcon, 14> icons = [] {
    std::array<QIcon, 14> out;
    const QColor colours[14] = {Qt::darkBlue,  Qt::darkYellow, Qt::yellow,    Qt::darkCyan,  Qt::red,
                                Qt::gray,      Qt::darkGreen,  Qt::darkGray,  Qt::green,     Qt::darkMagenta,
                                Qt::blue,      Qt::magenta,    Qt::cyan,      Qt::black};
    for (int i = 0; i < 14; ++i) {
      QPixmap p(16, 12);
      p.fill(Qt::white);
      QPainter g(&p);
      g.fillRect(i >= 4 ? QRect(3, 2, 10, 8) : QRect(1, 1, 14, 10), colours[i]);
      out[size_t(i)] = QIcon(p);
    }
    return out;
  }();
  return icons[size_t(std::clamp(index, 0, 13))];
}

CCell* CellOf(const QTreeWidgetItem* item) {
  return item ? static_cast<CCell*>(item->data(0, kCellRole).value<void*>()) : nullptr;
}

QTreeWidgetItem* Node(QTreeWidget* tree, QTreeWidgetItem* parent, const QString& text, int image, bool bold) {
  auto* item = parent ? new QTreeWidgetItem(parent) : new QTreeWidgetItem(tree);
  item->setText(0, text);
  item->setIcon(0, Image(image));
  item->setData(0, kImageRole, image);
  if (bold) {
    QFont f = item->font(0);
    f.setBold(true);
    item->setFont(0, f);
  }
  return item;
}

}  // namespace

CProjectPaneDlg::CProjectPaneDlg(QWidget* parent)
    : QWidget(parent), tabs_(new QTabWidget(this)), list_(new QTreeWidget), hierarchy_(new QTreeWidget) {
  auto* layout = new QVBoxLayout(this);
  layout->setContentsMargins(0, 0, 0, 0);
  layout->addWidget(tabs_);
  tabs_->setTabPosition(QTabWidget::South);
  for (QTreeWidget* t : {list_, hierarchy_}) {
    t->setHeaderHidden(true);
    t->setRootIsDecorated(true);
    t->setExpandsOnDoubleClick(false);
    connect(t, &QTreeWidget::itemDoubleClicked, this, [this](QTreeWidgetItem* item, int) { OnItemDoubleClicked(item); });
  }
  tabs_->addTab(list_, Image(1), "List");
  tabs_->addTab(hierarchy_, Image(3), "Hierarchy");
  connect(hierarchy_, &QTreeWidget::itemExpanded, this, [this](QTreeWidgetItem* item) { FillChildren(item); });
  ResetTrees();
}

void CProjectPaneDlg::ResetTrees() {
  list_->clear();
  QTreeWidgetItem* root = Node(list_, nullptr, "Empty Project", 0, true);
  Node(list_, root, "Cells", 1, true);
  Node(list_, root, "Libraries", 1, true);
  root->setExpanded(true);
  root->child(0)->setExpanded(true);
  hierarchy_->clear();
  Node(hierarchy_, nullptr, "Empty Project", 0, true);
}

QTreeWidgetItem* CProjectPaneDlg::AddCellItem(QTreeWidget* tree, QTreeWidgetItem* parent, CCell* cell) {
  QTreeWidgetItem* item =
      platform::ui::InsertSorted(tree, parent, cell->GetName(), Image(CellImageOfFlags(cell->GetFlags())));
  item->setData(0, kCellRole, QVariant::fromValue<void*>(cell));
  item->setData(0, kImageRole, CellImageOfFlags(cell->GetFlags()));
  return item;
}

void CProjectPaneDlg::LoadProject(CProject* project) {
  ResetTrees();
  if (!project) return;
  const QString base = QString::fromStdString(project->GetBaseName());
  {
    platform::ui::RedrawSuspender hold(list_);
    QTreeWidgetItem* root = list_->topLevelItem(0);
    root->setText(0, base);
    for (CCell* c : project->Cells())
      if (c && !c->HasFlags(kCellPlaceholder)) AddCellItem(list_, root->child(0), c);
    for (CProject* lib : project->Libraries()) {
      if (!lib) continue;
      const std::string text = platform::StrFormat("[%2d] %s", lib->GetLibraryNumber(), lib->GetFullPath().c_str());
      QTreeWidgetItem* node = Node(list_, root->child(1), QString::fromStdString(text), 3, false);
      for (CCell* c : lib->Cells())
        if (c && !c->HasFlags(kCellPlaceholder)) AddCellItem(list_, node, c);
    }
    root->child(0)->setExpanded(true);
    root->child(1)->setExpanded(true);
    list_->setCurrentItem(root);
  }
  platform::ui::RedrawSuspender hold(hierarchy_);
  QTreeWidgetItem* root = hierarchy_->topLevelItem(0);
  root->setText(0, base);
  root->setData(0, kFilledRole, true);
  for (CCell* top : ProjectTopCells(*project)) {
    QTreeWidgetItem* item = AddCellItem(hierarchy_, root, top);
    if (!ShownChildren(top, {}).empty()) item->setChildIndicatorPolicy(QTreeWidgetItem::ShowIndicator);
  }
  root->setExpanded(true);
  hierarchy_->setCurrentItem(root);
}

void CProjectPaneDlg::FillChildren(QTreeWidgetItem* item) {
  CCell* cell = CellOf(item);
  if (!cell || item->data(0, kFilledRole).toBool()) return;
  item->setData(0, kFilledRole, true);
  std::vector<const CCell*> path;
  for (QTreeWidgetItem* p = item; p; p = p->parent())
    if (CCell* c = CellOf(p)) path.push_back(c);
  platform::ui::RedrawSuspender hold(hierarchy_);
  for (CCell* child : ShownChildren(cell, path)) {
    QTreeWidgetItem* ci = AddCellItem(hierarchy_, item, child);
    path.push_back(child);
    if (!ShownChildren(child, path).empty()) ci->setChildIndicatorPolicy(QTreeWidgetItem::ShowIndicator);
    path.pop_back();
  }
  item->setChildIndicatorPolicy(QTreeWidgetItem::DontShowIndicatorWhenChildless);
}

void CProjectPaneDlg::UpdateIn(QTreeWidgetItem* item, CCell* cell) {
  if (CellOf(item) == cell) {
    const int image = CellImageOfFlags(cell->GetFlags());
    item->setIcon(0, Image(image));
    item->setData(0, kImageRole, image);
    item->setText(0, QString::fromStdString(cell->GetName()));
  }
  for (int i = 0; i < item->childCount(); ++i) UpdateIn(item->child(i), cell);
}

void CProjectPaneDlg::UpdateCellItem(CCell* cell) {
  if (!cell) return;
  for (QTreeWidget* t : {list_, hierarchy_})
    for (int i = 0; i < t->topLevelItemCount(); ++i) UpdateIn(t->topLevelItem(i), cell);
}

std::string CProjectPaneDlg::GetSelectedCellName() const {
  const QTreeWidget* shown = tabs_->currentIndex() == 1 ? hierarchy_ : list_;
  const QTreeWidgetItem* item = shown->currentItem();
  return CellOf(item) ? item->text(0).toStdString() : std::string();
}

void CProjectPaneDlg::OnItemDoubleClicked(QTreeWidgetItem* item) {
  CCell* cell = CellOf(item);
  if (!cell) {
    // Not a cell item: the tree's own double click folds it.
    if (item) item->setExpanded(!item->isExpanded());
    return;
  }
  if (item->treeWidget() == list_ && cell->HasFlags(kCellShadowed)) {
    platform::LogText(platform::kLogError, "ERROR>  Can't open this cell because there exists a cell name collision\r\n");
    return;
  }
  const std::string name = cell->GetName();
  // Posted: the command opens a window, which must not happen inside the tree's own event.
  QTimer::singleShot(0, this, [this, name] {
    if (run_) run_("OpenCell", {name});
  });
}
