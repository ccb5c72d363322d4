/*
 * Measures how much of the edit cell its shapes cover and shows the percentage and the object
 * count in a modal dialog. Build creates the controls, OnInitDialog fills them with signals
 * blocked, and from then on each change of a control leads to Recompute, which reads the controls
 * afresh and asks the active view's document. No result is cached, so the controls are the only
 * state.
 */
#include "editor/dialogs/density_dlg.h"

#include <QCheckBox>
#include <QComboBox>

#include "editor/commands/command_host.h"
#include "editor/document/cell_doc.h"
#include "platform/base/text.h"
#include "platform/ui/controls.h"

CDensityDlg::CDensityDlg(QWidget* parent) : CDialog(parent, "Density (Cell)") {}

bool CDensityDlg::Build() {
  SetDialogSize(186, 120);
  AddGroupBox(-1, "Target", {7, 7, 172, 46});
  QComboBox* target = AddComboBox(kTarget, {14, 18, 70, 60}, false);
  QComboBox* layer = AddComboBox(kLayer, {90, 18, 82, 60}, false);
  platform::ui::CCheckBox* once = AddCheckBox(kOnce, "Count overlapping area only once", {14, 36, 160, 10});
  AddGroupBox(-1, "Density(%)", {7, 58, 84, 26});
  AddStatic(kDensity, "0.0%", {14, 70, 70, 10});
  AddGroupBox(-1, "Count", {95, 58, 84, 26});
  AddStatic(kCount, "0", {102, 70, 70, 10});
  AddButton(2, "Close", {129, 96, 50, 14}, true);
  // The items are added before the signals are connected: the first item added to an empty combo
  // box becomes current, which would otherwise start a measurement during Build.
  for (const char* t : {"All", "Selected", "Layer"}) target->addItem(t);
  QObject::connect(target, &QComboBox::currentIndexChanged, this, [this] { Changed(); });
  QObject::connect(layer, &QComboBox::currentIndexChanged, this, [this] { Recompute(); });
  QObject::connect(once, &QCheckBox::stateChanged, this, [this] { Recompute(); });
  return true;
}

bool CDensityDlg::OnInitDialog() {
  auto* target = ItemAs<QComboBox>(kTarget);
  auto* layer = ItemAs<QComboBox>(kLayer);
  {
    // Blocked so that filling the lists does not measure once per change; the single Recompute at
    // the end covers them all.
    const QSignalBlocker block_target(target), block_layer(layer);
    target->setCurrentIndex(0);
    CCommandHost* host = CommandHost();
    CCommandLayerPane* pane = host ? host->GetLayerPane() : nullptr;
    if (pane) {
      const std::string current = pane->GetCurrentLayerName();
      int chosen = 0;
      for (int i = 0; i < std::min(pane->LayerSlots(), 256); ++i) {
        const std::string name = pane->LayerName(i);
        if (name.empty()) continue;
        // The count before the insertion is the index the item will get. Empty slots are skipped,
        // so with "A", "", "B" and "B" current, the choice is 1 and not slot 2.
        if (name == current) chosen = layer->count();
        layer->addItem(QString::fromStdString(name));
      }
      layer->setCurrentIndex(layer->count() > 0 ? chosen : -1);
    }
    // Target starts at "All" and its signal was blocked, so Changed has not set this state.
    layer->setEnabled(false);
    const QSignalBlocker block_once(ItemAs<QCheckBox>(kOnce));
    ItemAs<QCheckBox>(kOnce)->setChecked(true);
  }
  Recompute();
  return true;
}

void CDensityDlg::Changed() {
  ItemAs<QComboBox>(kLayer)->setEnabled(ItemAs<QComboBox>(kTarget)->currentText() == "Layer");
  Recompute();
}

void CDensityDlg::Recompute() {
  CCellDoc* doc = nullptr;
  if (CCommandHost* host = CommandHost(); host && host->HasMainWindow())
    if (CCommandView* view = host->GetActiveView()) doc = view->GetDocument();
  if (!doc) return;
  double density = 0;
  int count = 0;
  const std::string target = ItemAs<QComboBox>(kTarget)->currentText().toStdString();
  const std::string layer = ItemAs<QComboBox>(kLayer)->currentText().toStdString();
  if (!doc->MeasureDensity(&density, &count, target, layer, ItemAs<QCheckBox>(kOnce)->isChecked() ? 1 : 0)) return;
  SetItemText(kDensity, platform::StrFormat("%f%%", density));
  SetItemText(kCount, platform::StrFormat("%d", count));
}
