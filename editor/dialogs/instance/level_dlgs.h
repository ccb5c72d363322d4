#pragma once
// Set Instance Display Level and Enhanced Flatten.
//
// Set Instance Display Level lists each cell name the edit cell places with the display level of its
// instances ("-1", shown empty, when they differ). "S&et" gives the checked rows the typed level; the
// rows sort by a column on a header click, each click reversing the direction. Changes() gives the
// names whose level text changed to a level of 0 or more, for the command's "cell level" pairs; a row
// left empty never reaches the instances.
//
// Enhanced Flatten asks for the mode ("Top Flatten" 1, "Bottom Keep" 0) and a level of 0 or more.

#include <map>
#include <string>
#include <utility>
#include <vector>

#include "platform/ui/dialog.h"

class CCell;

namespace platform::ui {
class CReportList;
}

class CInstanceLevelDlg : public platform::ui::CDialog {
 public:
  enum : int { kLevel = 1086, kList = 1160, kSelectAll = 1294, kClearAll = 1295, kSet = 1312 };
  explicit CInstanceLevelDlg(QWidget* parent = nullptr);
  void SetCell(CCell* cell) { cell_ = cell; }
  platform::ui::CReportList* List() const;

  // Placed cell name to level text, as the dialog started and as it stands.
  static std::map<std::string, std::string> LevelMap(const CCell& cell);
  const std::map<std::string, std::string>& Current() const { return current_; }
  // The names whose text differs from the start and is a level of 0 or more, in name order.
  std::vector<std::pair<std::string, std::string>> Changes() const;
  // Sorts by column 0 (names, bytes) or 1 (levels as numbers, empty as 0), reversing the direction
  // each time; what a header click does.
  void SortByColumn(int column);

 protected:
  bool Build() override;
  bool OnInitDialog() override;
  void DoDataExchange(bool save) override;
  void OnCommand(int id) override;

 private:
  void OnSet();
  CCell* cell_ = nullptr;
  std::map<std::string, std::string> current_, start_;
  std::string level_text_;
  int sort_column_ = -1;
  int sort_ascending_ = 0;
  bool ready_ = false;
};

class CEnhancedFlattenDlg : public platform::ui::CDialog {
 public:
  enum : int { kMode = 1086, kSpin = 1279, kLevel = 1404 };
  explicit CEnhancedFlattenDlg(QWidget* parent = nullptr);
  // 1 "Top Flatten", 0 "Bottom Keep".
  int Mode() const { return mode_; }
  int Level() const { return level_; }

 protected:
  bool Build() override;
  bool OnInitDialog() override;
  void DoDataExchange(bool save) override;
  void OnOK() override;

 private:
  int mode_ = 1;
  int level_ = 0;
  int index_ = 0;
};
