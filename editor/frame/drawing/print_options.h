#pragma once
// The print settings every cell window prints with: scale or fit to paper (columns and rows of pages),
// the frame, hatches on paper, and the title block's form and three label rows. They live in the
// profile section "OptionPrint"; a missing key takes one default when the settings are loaded for
// printing and another when the Print dialog loads its controls.

#include <array>
#include <ctime>
#include <string>
#include <utility>

namespace platform {
class CProfile;
}

enum PrintLabelKind : int { kPrintLabelNone = 0, kPrintLabelTitle = 1, kPrintLabelDate = 2, kPrintLabelCustom = 3 };

struct PrintLabelRow {
  int kind = kPrintLabelNone;
  std::string name, value;  // a custom row's texts
  bool operator==(const PrintLabelRow&) const = default;
};

struct PrintOptions {
  int scale_mode = 1;  // 0 fit to paper, 1 scale
  int columns = 1, rows = 1;
  double scale = 10000;  // paper length per layout length
  int scale_columns = 1, scale_rows = 1;  // the page counts the dialog last showed for the scale
  int frame = 1;
  int tag_type = 1;  // 0 tag box, 1 single line
  int use_hatch = 0;
  std::array<PrintLabelRow, 3> labels;
  bool operator==(const PrintOptions&) const = default;
};

inline constexpr const char* kPrintSection = "OptionPrint";
// The frame's margins in printer pixels.
inline constexpr int kPrintMarginLeft = 5, kPrintMarginTop = 5, kPrintMarginRight = 5, kPrintMarginBottom = 0;

// The settings from "OptionPrint": with `dialog_defaults` false the defaults of printing (scale 10000,
// single line, no label rows), else those of the Print dialog (scale 1000, tag box, rows Title, Date,
// None). The scale is read as unsigned decimal text; the default text gives the default value.
PrintOptions LoadPrintOptions(const platform::CProfile& profile, bool dialog_defaults);
// Writes what Print Setup stores: every value, the scale with "%f", a custom row's name and value.
void SavePrintOptions(platform::CProfile& profile, const PrintOptions& options);
// The settings in force for every view of the process.
PrintOptions& CurrentPrintOptions();

// The label and value a row prints: "Title" and the cell's name, "Date" and `now` as "%m/%d/%y", a
// custom row's own texts, two empty texts for none.
std::pair<std::string, std::string> PrintLabelTexts(const PrintLabelRow& row, const std::string& cell_name,
                                                    std::time_t now);
