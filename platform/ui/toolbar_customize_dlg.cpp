/*
 * Lets the user rearrange the bars of a CToolbarSet, manage user toolbars and choose the look.
 * Changes go straight to the set as they are made, so closing has nothing to save and there is no
 * cancel. Build makes the controls and connects the combo boxes, OnInitDialog fills them from the
 * set, and OnCommand carries out the buttons and refills whatever list they changed. The bar
 * chosen in the combo box and the row selected in the button list say what a command acts on.
 */
#include "platform/ui/toolbar_customize_dlg.h"

#include <QAbstractButton>
#include <QComboBox>
#include <algorithm>
#include <QLineEdit>
#include <QListWidget>

namespace platform::ui {

// The set is kept as a plain pointer and used without a null check, so it must outlive the dialog.
CToolbarCustomizeDlg::CToolbarCustomizeDlg(CToolbarSet* set, QWidget* parent) : CDialog(parent, "Customize"), set_(set) {}

bool CToolbarCustomizeDlg::Build() {
  SetDialogSize(330, 240);
  AddStatic(-1, "Categories:", {7, 7, 100, 8});
  AddComboBox(kCategory, {7, 17, 100, 100}, false);
  AddStatic(-1, "Commands:", {7, 33, 100, 8});
  AddWidget(kCommands, new QListWidget, {7, 43, 100, 130});
  AddStatic(-1, "Toolbar:", {170, 7, 100, 8});
  AddComboBox(kBar, {170, 17, 100, 100}, false);
  AddStatic(-1, "Buttons:", {170, 33, 100, 8});
  AddWidget(kButtons, new QListWidget, {170, 43, 100, 130});
  AddButton(kAdd, "Add >>", {112, 60, 52, 14});
  AddButton(kRemove, "<< Remove", {112, 78, 52, 14});
  AddButton(kSeparator, "Separator", {112, 96, 52, 14});
  AddButton(kReset, "Reset", {112, 114, 52, 14});
  AddStatic(-1, "Toolbar name:", {7, 180, 50, 8});
  AddEdit(kName, {60, 178, 80, 12});
  AddButton(kNew, "New", {145, 177, 40, 14});
  AddButton(kRename, "Rename", {188, 177, 40, 14});
  AddButton(kDelete, "Delete", {231, 177, 40, 14});
  AddButton(IDOK, "Close", {276, 177, 47, 14}, true);
  AddGroupBox(-1, "Options", {7, 196, 316, 38});
  AddCheckBox(kMenuShadows, "Menu &shadows", {13, 206, 70, 10});
  AddCheckBox(kTextLabels, "Show text &labels", {88, 206, 75, 10});
  AddCheckBox(kLook2000, "&2000 look", {168, 206, 55, 10});
  AddStatic(-1, "Menu animations:", {13, 221, 64, 8});
  AddComboBox(kMenuAnimation, {80, 219, 80, 60}, false);
  // The order is part of the meaning: the index is stored directly as the look's menu_animation.
  // The names go in before the signal is connected, because the first one moves the index from -1
  // to 0 and would make TakeLook write the still unfilled check boxes to the set.
  for (const char* name : {"(None)", "Unfold", "Slide", "Fade"}) ItemAs<QComboBox>(kMenuAnimation)->addItem(name);
  auto* category = ItemAs<QComboBox>(kCategory);
  connect(category, &QComboBox::currentIndexChanged, this, [this](int) { FillCommands(); });
  connect(ItemAs<QComboBox>(kBar), &QComboBox::currentIndexChanged, this, [this](int) { FillButtons(); });
  connect(ItemAs<QComboBox>(kMenuAnimation), &QComboBox::currentIndexChanged, this, [this](int) { TakeLook(); });
  return true;
}

bool CToolbarCustomizeDlg::OnInitDialog() {
  auto* category = ItemAs<QComboBox>(kCategory);
  for (const CToolbarSet::Category& c : set_->Categories()) category->addItem(QString::fromStdString(c.name));
  FillCommands();
  FillBars(nullptr);
  const CToolbarSet::Look& look = set_->GetLook();
  // Without the blocker, showing a stored animation such as index 3 would fire TakeLook and apply
  // the look again merely because the dialog opened.
  QSignalBlocker hold(ItemAs<QComboBox>(kMenuAnimation));
  ItemAs<QAbstractButton>(kMenuShadows)->setChecked(look.menu_shadows);
  ItemAs<QAbstractButton>(kTextLabels)->setChecked(look.text_labels);
  ItemAs<QAbstractButton>(kLook2000)->setChecked(look.look_2000);
  ItemAs<QComboBox>(kMenuAnimation)->setCurrentIndex(look.menu_animation);
  return true;
}

// Replaces the whole look, not just the option that changed, so all four controls must already
// show the current look when this runs.
void CToolbarCustomizeDlg::TakeLook() {
  CToolbarSet::Look look;
  look.menu_shadows = ItemAs<QAbstractButton>(kMenuShadows)->isChecked();
  look.text_labels = ItemAs<QAbstractButton>(kTextLabels)->isChecked();
  look.look_2000 = ItemAs<QAbstractButton>(kLook2000)->isChecked();
  // An empty selection, index -1, counts as 0, the "(None)" entry.
  look.menu_animation = std::max(0, ItemAs<QComboBox>(kMenuAnimation)->currentIndex());
  set_->SetLook(look);
}

// Serves both kinds of control: the cast that does not fit gives null and is skipped. A changed
// combo index emits its signal, so the dependent list refills as it does for a user's choice.
void CToolbarCustomizeDlg::Choose(int id, int row) {
  if (auto* combo = ItemAs<QComboBox>(id)) combo->setCurrentIndex(row);
  if (auto* list = ItemAs<QListWidget>(id)) list->setCurrentRow(row);
}

void CToolbarCustomizeDlg::FillCommands() {
  auto* list = ItemAs<QListWidget>(kCommands);
  list->clear();
  const int c = ItemAs<QComboBox>(kCategory)->currentIndex();
  // With no category chosen the index is -1 and the list stays empty.
  if (c < 0 || c >= int(set_->Categories().size())) return;
  for (const CToolbarSet::Command& command : set_->Categories()[size_t(c)].commands) {
    auto* item = new QListWidgetItem(QString::fromStdString(command.text), list);
    // OnCommand reads the id from here when the command is added to a bar.
    item->setData(Qt::UserRole, command.id);
  }
}

// Signals are held so that clearing and refilling the combo does not rebuild the button list at
// each step; the one call at the end does it. A null or unlisted bar selects the first row.
void CToolbarCustomizeDlg::FillBars(QToolBar* select) {
  auto* combo = ItemAs<QComboBox>(kBar);
  QSignalBlocker hold(combo);
  combo->clear();
  int chosen = 0;
  for (QToolBar* bar : set_->Bars()) {
    if (bar == select) chosen = combo->count();
    // The entry holds the bar's bare address, which ChosenBar casts back, so the combo must be
    // refilled whenever a bar is deleted.
    combo->addItem(bar->windowTitle(), QVariant::fromValue<void*>(bar));
  }
  combo->setCurrentIndex(combo->count() ? chosen : -1);
  FillButtons();
}

void CToolbarCustomizeDlg::FillButtons() {
  auto* list = ItemAs<QListWidget>(kButtons);
  list->clear();
  QToolBar* bar = ChosenBar();
  // Only user toolbars can be renamed or deleted. This comes before the early return so that both
  // buttons are also disabled when no bar is chosen.
  EnableItem(kRename, ChosenUserSlot() >= 0);
  EnableItem(kDelete, ChosenUserSlot() >= 0);
  if (!bar) return;
  // One row per entry, separators included, so a row number can be passed to the set as a button
  // index. The '&' that marks a shortcut letter is dropped from the text.
  for (int id : set_->Buttons(bar))
    list->addItem(id ? QString::fromStdString(set_->CommandText(id)).remove('&') : QString("--------"));
}

QToolBar* CToolbarCustomizeDlg::ChosenBar() const {
  auto* combo = ItemAs<QComboBox>(kBar);
  return combo->currentIndex() < 0 ? nullptr : static_cast<QToolBar*>(combo->currentData().value<void*>());
}

// Gives -1 for a standard bar or when none is chosen. The loop is not entered for a null bar, so
// that can't be taken for a slot.
int CToolbarCustomizeDlg::ChosenUserSlot() const {
  QToolBar* bar = ChosenBar();
  for (int n = 0; bar && n < set_->UserSlots(); ++n)
    if (set_->UserToolbar(n) == bar) return n;
  return -1;
}

void CToolbarCustomizeDlg::OnCommand(int id) {
  QToolBar* bar = ChosenBar();
  auto* buttons = ItemAs<QListWidget>(kButtons);
  // Read before any refill, since clearing the list loses the selection; -1 when no row is
  // selected.
  const int at = buttons->currentRow();
  const std::string name = ItemText(kName);
  switch (id) {
    case kAdd: {
      QListWidgetItem* item = ItemAs<QListWidget>(kCommands)->currentItem();
      if (item && set_->AddButton(bar, item->data(Qt::UserRole).toInt(), at)) FillButtons();
      return;
    }
    case kRemove:
      if (set_->RemoveButton(bar, at)) FillButtons();
      return;
    case kSeparator:
      if (set_->AddSeparator(bar, at)) FillButtons();
      return;
    case kReset:
      if (bar) {
        set_->Reset(bar);
        FillButtons();
      }
      return;
    case kNew: {
      const int n = set_->CreateUserToolbar(name);
      if (n < 0) {
        ShowMessageBox(name.empty() ? "Enter the name of the toolbar." : "The toolbar cannot be made: its name is in use "
                                                                          "or every user toolbar exists.");
        return;
      }
      set_->UserToolbar(n)->show();
      // Selects the new bar, so the next command added goes to it.
      FillBars(set_->UserToolbar(n));
      return;
    }
    case kRename:
      // Refilling shows the new title and keeps the same bar selected.
      if (set_->RenameUserToolbar(ChosenUserSlot(), name))
        FillBars(bar);
      else
        ShowMessageBox("The toolbar cannot be renamed to that name.");
      return;
    case kDelete:
      // The local bar pointer is stale after a deletion, so the first bar is selected instead.
      if (set_->DeleteUserToolbar(ChosenUserSlot())) FillBars(nullptr);
      return;
    // The animation combo has no case here; its change signal calls TakeLook directly.
    case kMenuShadows:
    case kTextLabels:
    case kLook2000:
      TakeLook();
      return;
    default:
      CDialog::OnCommand(id);
  }
}

}  // namespace platform::ui
