#pragma once
// What the converter needs for an import, an export and a batch import of GDSII files. The dialogs check
// that the fields are filled and keep the output file's extension in line with the format; they never
// open the files themselves.

#include <string>

#include "platform/ui/dialog.h"

// The format words by radio index: 0 "GDS", 1 "CIF", 2 "DXF".
const char* FormatWordOf(int format);
// ".gds", ".cif", ".dxf".
const char* FormatExtensionOf(int format);

// Import CIF/DXF/GDSII (template 402). One object for the editor's run: its values show again.
class CImportDlg : public platform::ui::CDialog {
 public:
  enum : int {
    kInput = 1086, kTech = 1087, kProject = 1088, kBrowseInput = 1206, kBrowseTech = 1207, kBrowseProject = 1208,
    kGds = 1209, kCif = 1210, kDxf = 1212, kRunNow = 1211, kNoTech = 1356
  };
  explicit CImportDlg(QWidget* parent = nullptr);
  void SetFormat(int format) { format_ = format; }
  const std::string& Input() const { return input_; }
  const std::string& Tech() const { return tech_; }
  const std::string& Project() const { return project_; }
  int Format() const { return format_; }
  bool RunNow() const { return run_now_; }
  bool NoTech() const { return no_tech_; }
  // The project name Browse proposes for an input file: its name up to the first point, ".prj".
  static std::string ProposedProject(const std::string& input);

 protected:
  bool Build() override;
  bool OnInitDialog() override;
  void OnCommand(int id) override;
  void OnOK() override;

 private:
  void ApplyNoTech();
  std::string input_, tech_, project_;
  int format_ = 0;
  bool run_now_ = true, no_tech_ = false;
};

// Export CIF/DXF/GDSII (template 403). One object for the editor's run.
class CExportDlg : public platform::ui::CDialog {
 public:
  enum : int { kOutput = 1086, kBrowse = 1212, kPreserveCase = 1213, kRunNow = 1214, kGds = 1215, kCif = 1216, kDxf = 1217 };
  explicit CExportDlg(QWidget* parent = nullptr);
  void SetFormat(int format) { format_ = format; }
  const std::string& Output() const { return output_; }
  int Format() const { return format_; }
  bool PreserveCase() const { return preserve_case_; }
  bool RunNow() const { return run_now_; }
  // A browsed path: trailing blanks off, any of the three extensions off, the format's on.
  static std::string BrowsedPath(const std::string& path, int format);
  // A format chosen: another format's extension replaced by the format's, a missing one appended.
  static std::string PathForFormat(const std::string& path, int format);
  // OK: trailing blanks off, the format's extension appended when the path ends in none of the three.
  static std::string PathAtOk(const std::string& path, int format);

 protected:
  bool Build() override;
  bool OnInitDialog() override;
  void OnCommand(int id) override;
  void OnOK() override;

 private:
  int ChosenFormat() const;
  std::string output_;
  int format_ = 0;
  bool preserve_case_ = true, run_now_ = true;
};

// Batch GDSII Import (template 543): a folder of GDSII files, the technology or the default one, and
// whether each converter closes after its run.
class CBatchGdsiiImportDlg : public platform::ui::CDialog {
 public:
  enum : int { kFolder = 1570, kTech = 1571, kNoTech = 1572, kBrowseFolder = 1573, kBrowseTech = 1574, kAutoClose = 1575, kCloseLast = 1576 };
  explicit CBatchGdsiiImportDlg(QWidget* parent = nullptr);
  const std::string& Folder() const { return folder_; }
  const std::string& Tech() const { return tech_; }
  bool NoTech() const { return no_tech_; }
  bool AutoClose() const { return auto_close_; }

 protected:
  bool Build() override;
  bool OnInitDialog() override;
  void OnCommand(int id) override;
  void OnOK() override;

 private:
  void ApplyNoTech();
  std::string folder_, tech_;
  bool no_tech_ = false, auto_close_ = true;
};

// The batch import itself, after OK: refuses a folder holding a subfolder ("stop" box, nothing started),
// then starts one import per "*.gds" file into "<folder>/<name>/<name>.prj", each folder made first. A
// file standing where a project folder should be is skipped with a message. The number started.
int RunBatchGdsiiImport(const std::string& folder, const std::string& tech, bool no_tech, bool auto_close);
