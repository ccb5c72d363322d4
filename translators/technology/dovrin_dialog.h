#pragma once
// The Cadence translator's one dialog: four paths, Translate, Close and the log. The paths are kept in
// the profile under the translator's key, section "FILES".

#include <string>
#include <string_view>

#include "platform/ui/dialog.h"
#include "translators/technology/cadence_tables.h"
#include "translators/technology/dovrin_run.h"

class QContextMenuEvent;

namespace translators::technology {

enum DovrinControl {
  kIdcLog = 1000,
  kIdcTranslate = 1001,
  kIdcCadenceTech = 1002,
  kIdcDisplayResource = 1003,
  kIdcBrowseCadenceTech = 1004,
  kIdcBrowseDisplayResource = 1005,
  kIdcVantrixTech = 1006,
  kIdcBrowseVantrixTech = 1007,
  kIdcVantrixStipple = 1008,
  kIdcBrowseVantrixStipple = 1009,
  kIdcClose = 8,
};

inline constexpr const char* kDovrinFilesSection = "FILES";
inline constexpr const char* kDovrinYear = "2017";

class CDovrinDlg : public platform::ui::CDialog {
 public:
  explicit CDovrinDlg(QWidget* parent = nullptr);

  bool Translated() const { return translated_; }
  // The log as it stands, CR LF after every line.
  const std::string& LogText() const { return log_; }
  // The about box (the context menu's entry).
  void ShowAbout();
  // TranslatorLog's end: cut at newlines, every non-empty piece a line.
  void AppendLog(std::string_view text);

 protected:
  bool Build() override;
  bool OnInitDialog() override;
  void OnCommand(int id) override;
  void contextMenuEvent(QContextMenuEvent* event) override;

 private:
  void LoadPaths();
  void SavePaths();
  void ReadEdits();
  void ShowPaths();
  void UpdateTranslateButton();
  void OnTranslate();
  void Browse(int button);

  DovrinPaths paths_;
  bool translated_ = false;
  std::string log_;
  size_t last_line_start_ = 0;
  CCadenceTables tables_;
};

}  // namespace translators::technology
