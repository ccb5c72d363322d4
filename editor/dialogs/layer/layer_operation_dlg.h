#pragma once
// The modal Layer Operation dialog: two source layers, whether each keeps its objects, the operation
// (XOR, AND, OR, MINUS) and the output layer, all from the layer pane's list. One object serves the
// editor's run; the keep flags and the operation are kept under "LayerOperation" ("Layer1Keep",
// "Layer2Keep", "OperationType"), read at each opening and written by OK. The sources start at the
// list's first row, the output at the pane's current layer.

#include <string>
#include <vector>

#include "platform/ui/dialog.h"

class CLayerOperationDlg : public platform::ui::CDialog {
 public:
  enum : int {
    kLayer1 = 1005,
    kLayer2 = 1006,
    kOutput = 1012,
    kKeep1 = 1013,
    kKeep2 = 1014,
    kXor = 1008,
    kAnd = 1009,
    kOr = 1010,
    kMinus = 1011
  };

  explicit CLayerOperationDlg(QWidget* parent = nullptr);

  // After OK: the rows chosen in the three lists (positions in the layer pane's list, -1 for none).
  int Layer1() const { return layer1_; }
  int Layer2() const { return layer2_; }
  int Output() const { return output_; }
  int Keep1() const { return keep1_; }
  int Keep2() const { return keep2_; }
  // 0 XOR, 1 AND, 2 OR, 3 MINUS.
  int Operation() const { return operation_; }
  static const char* OperationWord(int operation);

  // The six words of the LayerOperation line for the chosen rows: layer-1 name, On|Off, the operation,
  // layer-2 name, On|Off, the output layer's name; empty when a row is missing.
  std::vector<std::string> Args() const;

 protected:
  bool Build() override;
  bool OnInitDialog() override;
  void DoDataExchange(bool save) override;
  void OnOK() override;

 private:
  std::vector<std::string> names_;
  int layer1_ = -1, layer2_ = -1, output_ = -1;
  int keep1_ = 0, keep2_ = 0;
  int operation_ = 0;
};
