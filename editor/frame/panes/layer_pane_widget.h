#pragma once
// The Layer pane's window: the layer list as rows of a colour swatch and the layer's name, the current
// row selected. A click makes a row current through the pane's services.

#include <QListWidget>

class CLayerPane;

class CLayerPaneWidget : public QListWidget {
 public:
  CLayerPaneWidget(CLayerPane* pane, QWidget* parent = nullptr);
  // Shows the list again (after a load, a flag or a new layer).
  void Refresh();

 private:
  CLayerPane* pane_;
  bool filling_ = false;
};
