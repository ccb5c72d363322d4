/*
 * Shows the open project in two trees: a list of its cells and bound libraries, and a hierarchy
 * whose branches are listed when opened or searched. Items point at the database's cells without
 * owning them. Edits in the database come in through calls such as AddCell, which mark the trees
 * stale; Reconcile then compares the trees with the project, at once or when the outermost batch
 * ends. User actions take the other way: the menu and double clicks become command words that
 * RunCommand hands to run_. LoadProject starts from the fixed nodes of ResetTrees.
 */
#include "editor/frame/panes/project_pane.h"

#include <QApplication>
#include <QKeyEvent>
#include <QMenu>
#include <QPainter>
#include <QTabWidget>
#include <QTreeWidget>
#include <QVBoxLayout>
#include <algorithm>
#include <array>
#include <functional>
#include <unordered_set>
#include <vector>

#include "editor/database/cell.h"
#include "editor/database/project.h"
#include "editor/frame/panes/find_cell_dlg.h"
#include "editor/frame/panes/project_tree.h"
#include "platform/ui/paint_abort.h"
#include "platform/base/log.h"
#include "platform/base/prompts.h"
#include "platform/base/text.h"
#include "platform/ui/controls.h"

// Fourteen 16 by 16 images side by side; the position is the image number the items use. Images 0
// to 3 are blocks of 14 by 10 pixels, the rest 10 by 8: the block of image 5 starts at x = 16 * 5
// + 3 = 83.
QImage ProjectTreeStrip() {
  static const QColor colours[14] = {Qt::darkBlue,  Qt::darkYellow, Qt::yellow,    Qt::darkCyan,  Qt::red,
                                     Qt::gray,      Qt::darkGreen,  Qt::darkGray,  Qt::green,     Qt::darkMagenta,
                                     Qt::blue,      Qt::magenta,    Qt::cyan,      Qt::black};
  QImage strip(16 * 14, 16, QImage::Format_RGB32);
  strip.fill(Qt::white);
  QPainter g(&strip);
  for (int i = 0; i < 14; ++i)
    g.fillRect(i >= 4 ? QRect(16 * i + 3, 4, 10, 8) : QRect(16 * i + 1, 3, 14, 10), colours[i]);
  return strip;
}

namespace {

constexpr int kCellRole = Qt::UserRole + 1;  // the CCell pointer of a cell item
// The image's index, kept beside the icon because a QIcon does not tell which image it came from;
// folders and libraries are recognised by it.
constexpr int kImageRole = Qt::UserRole + 2;
constexpr int kFilledRole = Qt::UserRole + 3;  // a hierarchy item whose children are listed

constexpr int kImageClosedFolder = 1, kImageOpenFolder = 2, kImageLibrary = 3;

// The 14 tree images, cut from the strip the pane and the dialogs' cell trees share.
const QIcon& Image(int index) {
  // Built at the first call, since Qt's pixmaps need the application object to exist.
  static const std::vector<QIcon> icons = platform::ui::IconsFromStrip(ProjectTreeStrip(), 16, Qt::white);
  // An index out of range takes the nearest image: with 14 icons, 20 becomes 13 and -1 becomes 0.
  return icons[size_t(std::clamp(index, 0, int(icons.size()) - 1))];
}

// Null for the project, folder and library items, which carry no cell. The pointer does not keep
// its cell alive, so after a database edit compare it with the project's cells before reading
// through it.
CCell* CellOf(const QTreeWidgetItem* item) {
  return item ? static_cast<CCell*>(item->data(0, kCellRole).value<void*>()) : nullptr;
}

int ImageOf(const QTreeWidgetItem* item) { return item ? item->data(0, kImageRole).toInt() : -1; }

void SetImage(QTreeWidgetItem* item, int image) {
  item->setIcon(0, Image(image));
  item->setData(0, kImageRole, image);
}

QTreeWidgetItem* Node(QTreeWidget* tree, QTreeWidgetItem* parent, const QString& text, int image, bool bold) {
  auto* item = parent ? new QTreeWidgetItem(parent) : new QTreeWidgetItem(tree);
  item->setText(0, text);
  SetImage(item, image);
  if (bold) {
    QFont f = item->font(0);
    f.setBold(true);
    item->setFont(0, f);
  }
  return item;
}

// This text is also the key of a library's node: RemoveLibrary, SyncLibraryNodes and Reconcile
// find the node by it, and GetSelectedLibrary cuts the path out after the bracket. Number 3 gives
// "[ 3] " before the path.
std::string LibraryText(const CProject& lib) {
  return platform::StrFormat("[%2d] %s", lib.GetLibraryNumber(), lib.GetFullPath().c_str());
}

// Every item of the tree in display order, for searches that change nothing.
template <class Visit>
void ForEachItem(QTreeWidgetItem* item, Visit&& visit) {
  visit(item);
  for (int i = 0; i < item->childCount(); ++i) ForEachItem(item->child(i), visit);
}

QTreeWidgetItem* DirectChildOf(QTreeWidgetItem* item, const CCell* cell) {
  for (int i = 0; i < item->childCount(); ++i)
    if (CellOf(item->child(i)) == cell) return item->child(i);
  return nullptr;
}

// The cells on the item's path (itself and its ancestors).
std::vector<const CCell*> PathOf(QTreeWidgetItem* item) {
  std::vector<const CCell*> path;
  for (QTreeWidgetItem* p = item; p; p = p->parent())
    if (CCell* c = CellOf(p)) path.push_back(c);
  return path;
}

// Sorts by the shown text. Under the list's root "Cells" stays before "Libraries", the order
// LibrariesNode depends on.
void SortBranch(QTreeWidgetItem* item) {
  item->sortChildren(0, Qt::AscendingOrder);
  for (int i = 0; i < item->childCount(); ++i) SortBranch(item->child(i));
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
    // OnItemDoubleClicked folds the items without a cell itself; with Qt's own folding left on,
    // the two would cancel out.
    t->setExpandsOnDoubleClick(false);
    t->setContextMenuPolicy(Qt::CustomContextMenu);
    t->installEventFilter(this);
    connect(t, &QTreeWidget::itemDoubleClicked, this, [this](QTreeWidgetItem* item, int) { OnItemDoubleClicked(item); });
    connect(t, &QTreeWidget::itemExpanded, this, [this](QTreeWidgetItem* item) {
      OnItemExpansion(item, true, QApplication::keyboardModifiers() & Qt::ControlModifier);
    });
    connect(t, &QTreeWidget::itemCollapsed, this, [this](QTreeWidgetItem* item) {
      OnItemExpansion(item, false, QApplication::keyboardModifiers() & Qt::ControlModifier);
    });
    connect(t, &QTreeWidget::customContextMenuRequested, this, [this, t](const QPoint& at) {
      QTreeWidgetItem* item = t->itemAt(at);
      if (!item) return;
      // BuildContextMenu and the commands look at the current item, so the item under the pointer
      // is made current first.
      t->setCurrentItem(item);
      std::unique_ptr<QMenu> menu = BuildContextMenu();
      menu->exec(t->viewport()->mapToGlobal(at));
    });
  }
  // addTab makes the tab widget the trees' owner. ShownTree relies on the order: 0 is the list, 1
  // the hierarchy.
  tabs_->addTab(list_, Image(1), "List");
  tabs_->addTab(hierarchy_, Image(3), "Hierarchy");
  ResetTrees();
}

CProjectPaneDlg::~CProjectPaneDlg() {
  // Only a pane that is still the registered one withdraws, so a pane registered later stays in
  // place.
  if (DbProjectPane() == this) SetDbProjectPane(nullptr);
}

QTreeWidget* CProjectPaneDlg::ShownTree() const { return tabs_->currentIndex() == 1 ? hierarchy_ : list_; }

// Leaves each tree with its fixed nodes. The list's root has "Cells" as child 0 and "Libraries" as
// child 1; LoadProject, LibrariesNode and Reconcile reach them by these positions. Clearing stale_
// drops a pending reconcile that belonged to the former project.
void CProjectPaneDlg::ResetTrees() {
  project_ = nullptr;
  stale_ = false;
  list_->clear();
  QTreeWidgetItem* root = Node(list_, nullptr, "Empty Project", 0, true);
  Node(list_, root, "Cells", kImageClosedFolder, true);
  Node(list_, root, "Libraries", kImageClosedFolder, true);
  root->setExpanded(true);
  root->child(0)->setExpanded(true);
  hierarchy_->clear();
  Node(hierarchy_, nullptr, "Empty Project", 0, true);
}

QTreeWidgetItem* CProjectPaneDlg::AddCellItem(QTreeWidget* tree, QTreeWidgetItem* parent, CCell* cell) {
  const int image = CellImageOfFlags(cell->GetFlags());
  QTreeWidgetItem* item = platform::ui::InsertSorted(tree, parent, cell->GetName(), Image(image));
  item->setData(0, kCellRole, QVariant::fromValue<void*>(cell));
  item->setData(0, kImageRole, image);
  return item;
}

QTreeWidgetItem* CProjectPaneDlg::AddHierarchyItem(QTreeWidgetItem* parent, CCell* cell) {
  QTreeWidgetItem* item = AddCellItem(hierarchy_, parent, cell);
  std::vector<const CCell*> path = PathOf(item);
  // Only the expand sign is shown for now; FillChildren lists the children when the item is opened
  // or a search passes it.
  if (!ShownChildren(cell, path).empty()) item->setChildIndicatorPolicy(QTreeWidgetItem::ShowIndicator);
  return item;
}

QTreeWidgetItem* CProjectPaneDlg::LibrariesNode() const {
  QTreeWidgetItem* root = list_->topLevelItem(0);
  return root && root->childCount() > 1 ? root->child(1) : nullptr;
}

void CProjectPaneDlg::LoadProject(CProject* project) {
  ResetTrees();
  if (!project) return;
  project_ = project;
  const QString base = QString::fromStdString(project->GetBaseName());
  {
    platform::ui::RedrawSuspender hold(list_);
    QTreeWidgetItem* root = list_->topLevelItem(0);
    root->setText(0, base);
    // Placeholder cells get no item, here as in AddLibrary and Reconcile.
    for (CCell* c : project->Cells())
      if (c && !c->HasFlags(kCellPlaceholder)) AddCellItem(list_, root->child(0), c);
    for (CProject* lib : project->Libraries()) {
      if (!lib) continue;
      QTreeWidgetItem* node = Node(list_, root->child(1), QString::fromStdString(LibraryText(*lib)), kImageLibrary, false);
      for (CCell* c : lib->Cells())
        if (c && !c->HasFlags(kCellPlaceholder)) AddCellItem(list_, node, c);
    }
    root->child(0)->setExpanded(true);
    root->child(1)->setExpanded(true);
    // Expanding a node makes it current through OnItemExpansion, so the root is selected last.
    list_->setCurrentItem(root);
  }
  BuildHierarchy();
}

void CProjectPaneDlg::BuildHierarchy() {
  platform::ui::RedrawSuspender hold(hierarchy_);
  hierarchy_->clear();
  QTreeWidgetItem* root = Node(hierarchy_, nullptr, "Empty Project", 0, true);
  if (!project_) return;
  root->setText(0, QString::fromStdString(project_->GetBaseName()));
  root->setData(0, kFilledRole, true);
  for (CCell* top : ProjectTopCells(*project_)) AddHierarchyItem(root, top);
  root->setExpanded(true);
  hierarchy_->setCurrentItem(root);
}

// Lists an item's children once; kFilledRole makes later calls return at once, so expansion and
// search can call it freely. An item without a cell is left alone.
void CProjectPaneDlg::FillChildren(QTreeWidgetItem* item) {
  CCell* cell = CellOf(item);
  if (!cell || item->data(0, kFilledRole).toBool()) return;
  item->setData(0, kFilledRole, true);
  std::vector<const CCell*> path = PathOf(item);
  for (CCell* child : ShownChildren(cell, path))
    if (!DirectChildOf(item, child)) AddHierarchyItem(item, child);
  // Takes back the forced expand sign: from here on it shows only when there are children.
  item->setChildIndicatorPolicy(QTreeWidgetItem::DontShowIndicatorWhenChildless);
}

// Appends a node without looking for an existing one; SyncLibraryNodes checks that before it
// calls. False without a library or a "Libraries" node.
bool CProjectPaneDlg::AddLibrary(CProject* library) {
  QTreeWidgetItem* libraries = LibrariesNode();
  if (!library || !libraries) return false;
  platform::ui::RedrawSuspender hold(list_);
  QTreeWidgetItem* node =
      Node(list_, libraries, QString::fromStdString(LibraryText(*library)), kImageLibrary, false);
  for (CCell* c : library->Cells())
    if (c && !c->HasFlags(kCellPlaceholder)) AddCellItem(list_, node, c);
  libraries->setExpanded(true);
  node->setExpanded(true);
  list_->scrollToItem(node);
  list_->setCurrentItem(node);
  return true;
}

// Finds the node by its text, so the library must still be readable and have the number it was
// listed with. True also when no node matched.
bool CProjectPaneDlg::RemoveLibrary(CProject* library) {
  QTreeWidgetItem* libraries = LibrariesNode();
  if (!library || !libraries) return false;
  platform::ui::RedrawSuspender hold(list_);
  const QString text = QString::fromStdString(LibraryText(*library));
  for (int i = 0; i < libraries->childCount(); ++i)
    if (libraries->child(i)->text(0).compare(text, Qt::CaseInsensitive) == 0) {
      // takeChild only detaches the node; deleting it frees its cell items too.
      delete libraries->takeChild(i);
      break;
    }
  // Unbinding can change which names are shadowed.
  RefreshIcons(libraries);
  return true;
}

// Compares the nodes with the bound libraries by text. A library whose number went from 2 to 1 no
// longer matches its "[ 2]" node, which goes, and a "[ 1]" node with its cells is added.
void CProjectPaneDlg::SyncLibraryNodes() {
  QTreeWidgetItem* libraries = LibrariesNode();
  if (!libraries) return;
  std::vector<CProject*> bound;
  if (project_)
    for (CProject* lib : project_->Libraries())
      if (lib) bound.push_back(lib);
  // Nodes of libraries no longer bound go (their cells may be gone with them).
  for (int i = libraries->childCount() - 1; i >= 0; --i) {
    const QString text = libraries->child(i)->text(0);
    const bool kept = std::any_of(bound.begin(), bound.end(), [&](CProject* lib) {
      return text.compare(QString::fromStdString(LibraryText(*lib)), Qt::CaseInsensitive) == 0;
    });
    if (!kept) delete libraries->takeChild(i);
  }
  for (CProject* lib : bound) {
    const QString text = QString::fromStdString(LibraryText(*lib));
    bool shown = false;
    for (int i = 0; i < libraries->childCount() && !shown; ++i)
      shown = libraries->child(i)->text(0).compare(text, Qt::CaseInsensitive) == 0;
    if (!shown) AddLibrary(lib);
  }
  RefreshIcons(libraries);
}

// Null stands for the whole list tree. An icon is set again only where the image differs.
void CProjectPaneDlg::RefreshIcons(QTreeWidgetItem* item) {
  if (!item) item = list_->topLevelItem(0);
  if (!item) return;
  ForEachItem(item, [](QTreeWidgetItem* it) {
    if (CCell* c = CellOf(it)) {
      const int image = CellImageOfFlags(c->GetFlags());
      if (ImageOf(it) != image) SetImage(it, image);
    }
  });
}

void CProjectPaneDlg::SortTrees() {
  for (QTreeWidget* t : {list_, hierarchy_})
    for (int i = 0; i < t->topLevelItemCount(); ++i) SortBranch(t->topLevelItem(i));
}

// --- the database's edits ---
//
// Each edit marks the trees stale, and they are brought in line with the project once the outermost
// batch ends: the list's cells and library nodes, and the hierarchy's items wherever they are listed.
// Items of cells no longer in the project are dropped without touching their cell, so the order in
// which the database frees cells and tells the pane does not matter.

void CProjectPaneDlg::BeginBatch() {
  // Batches nest; only the outermost one saves the update states and turns drawing off. The states
  // are saved because a tree may already have its updates off.
  if (batch_depth_++ > 0) return;
  list_updates_ = list_->updatesEnabled();
  hierarchy_updates_ = hierarchy_->updatesEnabled();
  list_->setUpdatesEnabled(false);
  hierarchy_->setUpdatesEnabled(false);
}

void CProjectPaneDlg::EndBatch() {
  // An end without a begin is ignored. For begin, begin, end, end the depth runs 1, 2, 1, 0, and
  // only the last end goes on to reconcile.
  if (batch_depth_ == 0 || --batch_depth_ > 0) return;
  // Done before updates come back on, so the intermediate steps are not drawn.
  if (stale_) Reconcile();
  list_->setUpdatesEnabled(list_updates_);
  hierarchy_->setUpdatesEnabled(hierarchy_updates_);
}

void CProjectPaneDlg::Changed() {
  stale_ = true;
  if (batch_depth_ == 0) Reconcile();
}

// The arguments of these eight are ignored: Reconcile works from the project's present cells and
// libraries, so which edit came in makes no difference.
void CProjectPaneDlg::AddCell(CCell*) { Changed(); }
void CProjectPaneDlg::AddCellHierarchy(CCell*) { Changed(); }
void CProjectPaneDlg::AddChildCell(CCell*, CCell*) { Changed(); }
void CProjectPaneDlg::RemoveCell(CCell*) { Changed(); }
void CProjectPaneDlg::RemoveCellChildren(CCell*) { Changed(); }
void CProjectPaneDlg::RemoveChildCell(CCell*, CCell*) { Changed(); }
void CProjectPaneDlg::ResetCellTree() { Changed(); }
void CProjectPaneDlg::LibraryRemoved(CProject*) { Changed(); }

// The short way for a change of flags: only images are replaced. The same cell can stand at
// several places in the hierarchy, so both trees are walked to the end.
void CProjectPaneDlg::UpdateCellItem(CCell* cell) {
  if (!cell) return;
  if (stale_ || batch_depth_ > 0) {
    Changed();
    return;
  }
  const int image = CellImageOfFlags(cell->GetFlags());
  const QString name = QString::fromStdString(cell->GetName());
  bool renamed = false;
  for (QTreeWidget* t : {list_, hierarchy_})
    for (int i = 0; i < t->topLevelItemCount(); ++i)
      ForEachItem(t->topLevelItem(i), [&](QTreeWidgetItem* it) {
        if (CellOf(it) != cell) return;
        SetImage(it, image);
        // The old text stays in place here: SyncChildren finds it different from the cell's name,
        // deletes the item and inserts a new one.
        if (it->text(0) != name) renamed = true;
      });
  // A new name takes its sorted place.
  if (renamed) Changed();
}

// Makes the cell items under item match wanted while keeping those that still fit, with their
// expansion. With A, B, C listed and A, C, D wanted, B is deleted, A and C stay and D goes to its
// sorted place. In the hierarchy it then descends into the branches already listed.
void CProjectPaneDlg::SyncChildren(QTreeWidget* tree, QTreeWidgetItem* item, const std::vector<CCell*>& wanted) {
  const std::unordered_set<const CCell*> want(wanted.begin(), wanted.end());
  std::unordered_set<const CCell*> kept;
  // Backwards, so that deleting a child does not shift the ones still to be visited.
  for (int i = item->childCount() - 1; i >= 0; --i) {
    QTreeWidgetItem* child = item->child(i);
    const CCell* cell = CellOf(child);
    if (!cell) continue;
    // Gone (its cell is not looked at), shown twice, or renamed (it moves to its sorted place).
    if (!want.count(cell) || kept.count(cell) || child->text(0).toStdString() != cell->GetName()) {
      delete item->takeChild(i);
      continue;
    }
    kept.insert(cell);
    const int image = CellImageOfFlags(cell->GetFlags());
    if (ImageOf(child) != image) SetImage(child, image);
  }
  for (CCell* cell : wanted) {
    // insert fails for a cell that already has its item and for a repeat in wanted, so each cell
    // is listed once.
    if (!kept.insert(cell).second) continue;
    if (tree == hierarchy_)
      AddHierarchyItem(item, cell);
    else
      AddCellItem(list_, item, cell);
  }
  if (tree != hierarchy_) return;
  for (int i = 0; i < item->childCount(); ++i) {
    QTreeWidgetItem* child = item->child(i);
    CCell* cell = CellOf(child);
    if (!cell) continue;
    const std::vector<CCell*> kids = ShownChildren(cell, PathOf(child));
    // A filled branch is synced in depth; an unfilled one only has its expand sign updated, since
    // FillChildren will list it from the cells of that moment.
    if (child->data(0, kFilledRole).toBool())
      SyncChildren(tree, child, kids);
    else
      child->setChildIndicatorPolicy(kids.empty() ? QTreeWidgetItem::DontShowIndicatorWhenChildless
                                                  : QTreeWidgetItem::ShowIndicator);
  }
}

void CProjectPaneDlg::Reconcile() {
  stale_ = false;
  QTreeWidgetItem* root = list_->topLevelItem(0);
  QTreeWidgetItem* hroot = hierarchy_->topLevelItem(0);
  if (!project_ || !root || root->childCount() < 2 || !hroot) return;
  auto plain = [](const CProject& p) {
    std::vector<CCell*> out;
    for (CCell* c : p.Cells())
      if (c && !c->HasFlags(kCellPlaceholder)) out.push_back(c);
    return out;
  };
  SyncChildren(list_, root->child(0), plain(*project_));
  // Library nodes are added and removed first, so that the loop below finds a node for each bound
  // library.
  SyncLibraryNodes();
  QTreeWidgetItem* libraries = root->child(1);
  for (int i = 0; i < libraries->childCount(); ++i)
    for (CProject* lib : project_->Libraries())
      if (lib && libraries->child(i)->text(0).compare(QString::fromStdString(LibraryText(*lib)), Qt::CaseInsensitive) == 0) {
        SyncChildren(list_, libraries->child(i), plain(*lib));
        break;
      }
  SyncChildren(hierarchy_, hroot, ProjectTopCells(*project_));
}

// --- selection, search ---

CCell* CProjectPaneDlg::SelectedCell() const { return CellOf(ShownTree()->currentItem()); }

std::string CProjectPaneDlg::GetSelectedCellName() const {
  const QTreeWidgetItem* item = ShownTree()->currentItem();
  return CellOf(item) ? item->text(0).toStdString() : std::string();
}

// Empty unless a library node is current. "[ 3] /a/b" gives "/a/b"; the first bracket closes the
// number, so brackets in the path do no harm.
std::string CProjectPaneDlg::GetSelectedLibrary() const {
  const QTreeWidgetItem* item = ShownTree()->currentItem();
  if (!item || CellOf(item) || ImageOf(item) != kImageLibrary) return std::string();
  const std::string text = item->text(0).toStdString();
  const size_t close = text.find(']');
  if (close == std::string::npos) return std::string();
  size_t at = close + 1;
  if (at < text.size() && text[at] == ' ') ++at;
  return text.substr(at);
}

// 0 means no library is selected or its path is unknown to the project; RunLibraryCommand then
// does nothing.
int CProjectPaneDlg::GetSelectedLibraryNumber() const {
  const std::string path = GetSelectedLibrary();
  if (path.empty() || !project_) return 0;
  CProject* lib = project_->FindLibraryByPath(path);
  return lib ? lib->GetLibraryNumber() : 0;
}

bool CProjectPaneDlg::SelectedCellHasFlags(unsigned flags) const {
  const CCell* cell = SelectedCell();
  return cell && (cell->GetFlags() & flags) != 0;
}

// Searches the shown tree in display order and stops at its end without wrapping. A whole-word
// search compares the full name without case; otherwise the text may stand inside the name but its
// case counts: "inv" finds "my_inv", not "INV". A partial match writes the full name back to text.
bool CProjectPaneDlg::FindCell(std::string* text, bool whole_word, bool from_selection) {
  if (!text) return false;
  QTreeWidget* tree = ShownTree();
  if (tree->topLevelItemCount() == 0) return false;
  // The next item in display order; the hierarchy's items list their children as the walk reaches them.
  auto next = [&](QTreeWidgetItem* item) -> QTreeWidgetItem* {
    if (tree == hierarchy_) FillChildren(item);
    if (item->childCount() > 0) return item->child(0);
    // No children: climb until an ancestor has a next sibling; null once the top level is used up.
    for (QTreeWidgetItem* at = item; at;) {
      QTreeWidgetItem* parent = at->parent();
      const int index = parent ? parent->indexOfChild(at) : tree->indexOfTopLevelItem(at);
      const int count = parent ? parent->childCount() : tree->topLevelItemCount();
      if (index + 1 < count) return parent ? parent->child(index + 1) : tree->topLevelItem(index + 1);
      at = parent;
    }
    return nullptr;
  };
  const std::string lower = platform::ToLowerAscii(*text);
  auto matches = [&](QTreeWidgetItem* item) {
    if (!CellOf(item)) return false;
    const std::string name = item->text(0).toStdString();
    return whole_word ? platform::ToLowerAscii(name) == lower : name.find(*text) != std::string::npos;
  };
  QTreeWidgetItem* item = nullptr;
  if (from_selection) {
    QTreeWidgetItem* selected = tree->currentItem();
    if (!selected) return false;
    // Starts after the current item, so repeating the search moves on to the next match.
    item = next(selected);
  } else {
    item = tree->topLevelItem(0);
  }
  platform::ui::RedrawSuspender hold(tree);
  for (; item; item = next(item)) {
    if (!matches(item)) continue;
    for (QTreeWidgetItem* p = item->parent(); p; p = p->parent()) p->setExpanded(true);
    // Comes after the loop above, because expanding an ancestor in the list makes that ancestor
    // current.
    tree->setCurrentItem(item);
    tree->scrollToItem(item);
    if (!whole_word) *text = item->text(0).toStdString();
    return true;
  }
  return false;
}

bool CProjectPaneDlg::ShowFindCell() {
  if (!project_) return false;
  if (!find_) find_ = std::make_unique<CFindCellDlg>(this);
  return find_->Open(window());
}

// --- commands ---

void CProjectPaneDlg::RunCommand(const std::string& word, const std::vector<std::string>& args,
                                 const std::string& echo) {
  // An empty echo logs nothing; the word runs either way once run_ is set.
  if (!echo.empty()) platform::LogMessage(platform::kLogNormal, "Command>  %s\r\n", echo.c_str());
  if (run_) run_(word, args, echo);
}

// Passes the library by number, as in the echo "UnbindLibrary 3".
void CProjectPaneDlg::RunLibraryCommand(const char* echo_word, const char* word) {
  const int number = GetSelectedLibraryNumber();
  if (number == 0) return;
  const std::string n = std::to_string(number);
  RunCommand(word, {n}, std::string(echo_word) + " " + n);
}

// Decides both which menu entries are enabled and whether RunMenuCommand runs a command, so the
// two agree.
bool CProjectPaneDlg::IsCommandEnabled(int id) const {
  const bool open = project_ != nullptr;
  const bool writable = open && !project_->IsReadOnly();
  const CCell* cell = SelectedCell();
  const bool shadowed = cell && cell->HasFlags(kCellShadowed);
  const bool cell_read_only = cell && (cell->HasFlags(kCellReadOnly) || cell->IsReadOnly());
  // Cells of bound libraries belong to another project and cannot be deleted or renamed from here.
  const bool own = cell && cell->GetProject() == project_;
  switch (id) {
    case kPaneCloseProject:
    case kPaneReadOnlyProject:
    case kPaneFindCell: return open;
    case kPaneBindLibrary: return writable;
    case kPaneUnbindLibrary:
    case kPaneMergeLibrary:
    case kPaneMergeLibraryCells: return writable && !GetSelectedLibrary().empty();
    case kPaneOpenCell: return open && cell && !shadowed;
    case kPaneCloseCell: return open && cell && cell->HasFlags(kCellOpen);
    case kPaneReadOnlyCell: return open && cell && !shadowed && !cell->IsReadOnlyForced();
    case kPaneDeleteCell:
    case kPaneRenameCell: return writable && cell && !cell->HasFlags(kCellOpen) && !cell_read_only && own;
    case kPaneCellInformation:
      return open && cell && project_->FindCell(cell->GetName(), kFindAnyNoCase) != nullptr;
    default: return false;
  }
}

// Lists the same entries each time and disables those that do not apply. The caller owns the menu.
std::unique_ptr<QMenu> CProjectPaneDlg::BuildContextMenu() {
  auto menu = std::make_unique<QMenu>(this);
  struct Entry {
    int id;
    const char* text;
    bool separator_after;
  };
  static const Entry entries[] = {
      {kPaneCloseProject, "C&lose Project", false},
      {kPaneReadOnlyProject, "Read-only &Project", true},
      {kPaneBindLibrary, "&Bind Library...", false},
      {kPaneUnbindLibrary, "&Unbind Library", false},
      {kPaneMergeLibrary, "Mer&ge Library", false},
      {kPaneMergeLibraryCells, "Merge Library with Selected Cells...", true},
      {kPaneOpenCell, "&Open Cell", false},
      {kPaneCloseCell, "&Close Cell", false},
      {kPaneReadOnlyCell, "&Read-only Cell", true},
      {kPaneDeleteCell, "&Delete Cell", false},
      {kPaneRenameCell, "R&ename Cell", false},
      {kPaneFindCell, "&Find Cell...", true},
      {kPaneCellInformation, "Cell &Information", false},
  };
  const CCell* cell = SelectedCell();
  for (const Entry& e : entries) {
    QAction* a = menu->addAction(e.text);
    a->setData(e.id);
    a->setEnabled(IsCommandEnabled(e.id));
    if (e.id == kPaneReadOnlyProject) {
      a->setCheckable(true);
      a->setChecked(project_ && project_->IsReadOnly());
    } else if (e.id == kPaneReadOnlyCell) {
      a->setCheckable(true);
      a->setChecked(cell && (cell->HasFlags(kCellReadOnly) || cell->IsReadOnly()));
    }
    const int id = e.id;
    connect(a, &QAction::triggered, this, [this, id] { RunMenuCommand(id); });
    if (e.separator_after) menu->addSeparator();
  }
  return menu;
}

void CProjectPaneDlg::RunMenuCommand(int id) {
  if (!IsCommandEnabled(id)) return;
  const std::string name = GetSelectedCellName();
  switch (id) {
    case kPaneCloseProject: RunCommand("CloseProject", {}, "CloseProject"); break;
    case kPaneReadOnlyProject: RunCommand("ReadOnlyProject", {}, "ReadOnlyProject"); break;
    case kPaneBindLibrary: RunCommand("bindlibrary", {}, "BindLibrary"); break;
    case kPaneUnbindLibrary: RunLibraryCommand("UnbindLibrary", "unbindlibrary"); break;
    case kPaneMergeLibrary: RunLibraryCommand("MergeLibrary", "mergelibrary"); break;
    case kPaneMergeLibraryCells:
      RunLibraryCommand("MergeLibrarywithSelectedCells", "mergelibrarywithselectedcells");
      break;
    // The handler opens the cell selected in the pane.
    case kPaneOpenCell: RunCommand("OpenCell", {}, "OpenCell " + name); break;
    case kPaneCloseCell: RunCommand("CloseCell", {name}, "CloseCell " + name); break;
    case kPaneReadOnlyCell: RunCommand("readonlycell", {}, "ReadOnlyCell"); break;
    case kPaneDeleteCell: RunCommand("DeleteCell", {}, "DeleteCell"); break;
    case kPaneRenameCell: RunCommand("RenameCell", {}, "RenameCell"); break;
    case kPaneFindCell: RunCommand("FindCell", {}, ""); break;
    case kPaneCellInformation: RunCommand("CellInformation", {}, "CellInformation"); break;
    default: break;
  }
}

// --- mouse and keys ---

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
  // The name is copied, as the cell may be gone when the posted task runs.
  const std::string name = cell->GetName();
  // Posted: the command opens a window, which must not happen inside the tree's own event.
  platform::ui::PostTask(this, [this, name] { RunCommand("OpenCell", {name}, "OpenCell " + name); });
}

// Runs after the tree has opened or closed the item, from the signals connected in the
// constructor. With Ctrl the change spreads to the whole branch.
void CProjectPaneDlg::OnItemExpansion(QTreeWidgetItem* item, bool expanded, bool ctrl) {
  if (!item) return;
  QTreeWidget* tree = item->treeWidget();
  if (tree == hierarchy_ && expanded) FillChildren(item);
  if (tree == list_) {
    const int image = ImageOf(item);
    if (image == kImageClosedFolder || image == kImageOpenFolder)
      SetImage(item, expanded ? kImageOpenFolder : kImageClosedFolder);
    tree->setCurrentItem(item);
  }
  if (!ctrl) return;
  // The whole branch, children before their parent; the signals of the items below are held.
  platform::WaitCursor wait;
  // Without the blocker, each setExpanded below would call this slot again.
  const QSignalBlocker block(tree);
  std::function<void(QTreeWidgetItem*)> apply = [&](QTreeWidgetItem* it) {
    // Since the signals are held, the children have to be listed here before the loop counts them.
    if (tree == hierarchy_ && expanded) FillChildren(it);
    for (int i = 0; i < it->childCount(); ++i) apply(it->child(i));
    // The item itself has changed already; that is what sent the signal.
    if (it != item) it->setExpanded(expanded);
  };
  apply(item);
}

bool CProjectPaneDlg::eventFilter(QObject* watched, QEvent* event) {
  if (event->type() == QEvent::KeyPress && (watched == list_ || watched == hierarchy_)) {
    const int key = static_cast<QKeyEvent*>(event)->key();
    // The pane never closes or hides on Enter or Esc.
    if (key == Qt::Key_Return || key == Qt::Key_Enter || key == Qt::Key_Escape) return true;
  }
  return QWidget::eventFilter(watched, event);
}
