/*
 * Moves the print settings between PrintOptions and one profile section, and turns a label row
 * into the texts it prints. Loading returns a new value and saving only reads one, so neither
 * touches the process-wide object of CurrentPrintOptions; a caller has to assign a loaded value to
 * it. The label rows build their key names through Key in both directions, so what is written is
 * found again.
 */
#include "editor/frame/drawing/print_options.h"

#include "geometry/angles.h"
#include "platform/base/profile.h"
#include "platform/base/text.h"

namespace {

// Rows count from 0 in the code and from 1 in the profile: row 0 of "Type" is "Type1".
std::string Key(const char* stem, int row) { return platform::StrFormat("%s%d", stem, row + 1); }

}  // namespace

PrintOptions LoadPrintOptions(const platform::CProfile& profile, bool dialog_defaults) {
  const auto get = [&](const char* name, int fallback) { return int(profile.GetInt(kPrintSection, name, fallback)); };
  PrintOptions o;
  o.scale_mode = get("ScaleRadio", 1);
  o.columns = get("Columns", 1);
  o.rows = get("Rows", 1);
  const char* scale_default = dialog_defaults ? "1000" : "10000";
  const std::string scale = profile.GetString(kPrintSection, "Scale", scale_default);
  // Text equal to the default skips the parser and yields the exact constant. A saved
  // "1000.000000" differs from "1000" as text, so it is parsed.
  o.scale = scale == scale_default ? (dialog_defaults ? 1000.0 : 10000.0) : ParseDecimalText(scale);
  o.scale_rows = get("ScaleRows", 1);
  o.scale_columns = get("ScaleColumns", 1);
  o.frame = get("PrintFrame", 1);
  o.tag_type = get("TagType", dialog_defaults ? 0 : 1);
  o.use_hatch = get("UseHatch", 0);
  const int kinds[3] = {dialog_defaults ? kPrintLabelTitle : kPrintLabelNone,
                        dialog_defaults ? kPrintLabelDate : kPrintLabelNone, kPrintLabelNone};
  for (int i = 0; i < 3; ++i) {
    PrintLabelRow& row = o.labels[size_t(i)];
    row.kind = get(Key("Type", i).c_str(), kinds[i]);
    row.name = profile.GetString(kPrintSection, Key("Name", i), "");
    row.value = profile.GetString(kPrintSection, Key("Value", i), "");
  }
  return o;
}

void SavePrintOptions(platform::CProfile& profile, const PrintOptions& o) {
  profile.WriteInt(kPrintSection, "ScaleRadio", o.scale_mode);
  profile.WriteInt(kPrintSection, "Rows", o.rows);
  profile.WriteInt(kPrintSection, "Columns", o.columns);
  profile.WriteInt(kPrintSection, "ScaleRows", o.scale_rows);
  profile.WriteInt(kPrintSection, "ScaleColumns", o.scale_columns);
  profile.WriteString(kPrintSection, "Scale", platform::StrFormat("%f", o.scale));
  profile.WriteInt(kPrintSection, "PrintFrame", o.frame);
  profile.WriteInt(kPrintSection, "UseHatch", o.use_hatch);
  profile.WriteInt(kPrintSection, "TagType", o.tag_type);
  for (int i = 0; i < 3; ++i) {
    const PrintLabelRow& row = o.labels[size_t(i)];
    profile.WriteInt(kPrintSection, Key("Type", i), row.kind);
    // Texts saved while a row was custom stay in the profile after its kind changes. Loading reads
    // them back whatever the kind, and PrintLabelTexts uses them for a custom row only.
    if (row.kind != kPrintLabelCustom) continue;
    profile.WriteString(kPrintSection, Key("Name", i), row.name);
    profile.WriteString(kPrintSection, Key("Value", i), row.value);
  }
}

PrintOptions& CurrentPrintOptions() {
  // Starts from the struct's own defaults, not from the profile.
  static PrintOptions options;
  return options;
}

std::pair<std::string, std::string> PrintLabelTexts(const PrintLabelRow& row, const std::string& cell_name,
                                                    std::time_t now) {
  switch (row.kind) {
    case kPrintLabelTitle: return {"Title", cell_name};
    case kPrintLabelDate: {
      struct tm t {};
      localtime_r(&now, &t);
      // tm_mon counts from 0 and tm_year from 1900: March 2025 is 2 and 125, printed as 03 and 25.
      return {"Date", platform::StrFormat("%02d/%02d/%02d", t.tm_mon + 1, t.tm_mday, t.tm_year % 100)};
    }
    case kPrintLabelCustom: return {row.name, row.value};
    default: return {};
  }
}
