#pragma once
// Print Setup: scale or fit to paper with its columns (rows follow), the page counts the scale gives
// on the default printer, the frame, hatches on paper, and the title block's form and label rows. It
// loads its controls from "OptionPrint" with the dialog's own defaults; OK hands the settings back.

#include <functional>

#include "editor/frame/drawing/print_geometry.h"
#include "platform/ui/dialog.h"

class CPrintOptionsDlg : public platform::ui::CDialog {
 public:
  enum : int {
    kFit = 1094, kScaleRadio = 1095, kColumns = 1078, kRows = 1079, kScale = 1096, kScaleColumns = 1081,
    kScaleRows = 1082, kFrame = 1097, kHatch = 1148, kTagBox = 1092, kSingleLine = 1093, kType1 = 1083,
    kName1 = 1086, kValue1 = 1087, kPrinterSetup = 1080
  };
  explicit CPrintOptionsDlg(QWidget* parent = nullptr) : CDialog(parent, " Print ") {}
  // The default printer's page, the printed area (the view's) and the frame option in force.
  void SetContext(const PrintPageMetrics& page, const Rect& area, bool frame_in_force) {
    page_ = page, area_ = area, frame_in_force_ = frame_in_force;
  }
  // Runs the application's printer setup; the page counts follow the printer it leaves.
  void SetPrinterSetup(std::function<PrintPageMetrics()> setup) { printer_setup_ = std::move(setup); }
  const PrintOptions& Options() const { return options_; }

 protected:
  bool Build() override;
  bool OnInitDialog() override;
  void DoDataExchange(bool save) override;
  void OnCommand(int id) override;

 private:
  static int TypeId(int row) { return kType1 + row; }
  static int NameId(int row) { return kName1 + 2 * row; }
  static int ValueId(int row) { return kValue1 + 2 * row; }
  void EnableScaleControls();
  void OnLabelTypeChange(int row);
  void UpdateRows();
  void UpdatePageCounts();

  PrintPageMetrics page_;
  Rect area_{0, 0, 0, 0};
  bool frame_in_force_ = true;
  std::function<PrintPageMetrics()> printer_setup_;
  PrintOptions options_;
  PrintOptions stored_;  // the profile's values, the custom rows' texts among them
  bool loading_ = false;
};
