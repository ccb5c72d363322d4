#pragma once
// The dialogs of the open project as a whole: New Project and Backup Project check what their commands
// then do; Make Hierarchy File writes the Project pane's hierarchy as a text file itself.

#include <functional>
#include <string>
#include <vector>

#include "platform/ui/dialog.h"

class CCell;
class CProject;

// New Project (template 396): the project path and the technology path ("default.tec", or a path the
// caller presets). OK refuses an empty path, a path where something exists, a path without a folder
// part or whose folder is missing, and an empty technology path, each in a message box.
class CNewProjectDlg : public platform::ui::CDialog {
 public:
  enum : int { kPath = 1086, kTech = 1087, kBrowsePath = 1204, kBrowseTech = 1205 };
  explicit CNewProjectDlg(QWidget* parent = nullptr);
  void SetPath(const std::string& path) { path_ = path; }
  void SetTechPath(const std::string& tech) { tech_ = tech; }
  const std::string& Path() const { return path_; }
  const std::string& TechPath() const { return tech_; }
  // The check of OK: the message of the first check the two paths fail, "" when they pass.
  static std::string Check(const std::string& path, const std::string& tech);

 protected:
  bool Build() override;
  bool OnInitDialog() override;
  void OnCommand(int id) override;
  void OnOK() override;

 private:
  std::string path_, tech_ = "default.tec";
};

// Backup Project (template 527): the folder to back up into (last used, else the parent of the project's
// folder), "Backup Technology" and "Backup Verification" (enabled only with the first). OK refuses a
// missing folder and a folder that already holds this project's backup, at level 2, and stores the
// folder under "Backup Project"/"Path".
class CBackupProjectDlg : public platform::ui::CDialog {
 public:
  enum : int {
    kFolder = 1475, kTech = 1472, kVerification = 1474, kBrowse = 1476, kDrcLabel = 1477, kErcLabel = 1478
  };
  explicit CBackupProjectDlg(QWidget* parent = nullptr);
  void SetProject(const CProject* project) { project_ = project; }
  const std::string& Folder() const { return folder_; }
  bool WithTech() const { return with_tech_; }
  bool WithVerification() const { return with_verification_; }
  // The folder proposed when none was used before: the project folder's parent ("/" at the root).
  static std::string ProposedFolder(const std::string& project_folder);

 protected:
  bool Build() override;
  bool OnInitDialog() override;
  void OnCommand(int id) override;
  void OnOK() override;

 private:
  void EnableVerification();
  const CProject* project_ = nullptr;
  std::string folder_;
  bool with_tech_ = false, with_verification_ = false;
};

// What Make Hierarchy File writes from: the pane's first top-level item (its text and the cells below
// it) and its selected cell item; Find Cell shows the frame's Find Cell window.
struct HierarchySource {
  std::function<std::string()> root_text;
  std::function<std::vector<CCell*>()> root_cells;
  std::function<CCell*()> selected_cell;
  std::function<void()> find_cell;
};

// Make Hierarchy File (template 424): "&Make" checks the level and the tab size and writes the tree into
// the output file (atomically, "\n" line ends); the dialog stays open until "&Close".
class CMakeHierarchyFileDlg : public platform::ui::CDialog {
 public:
  enum : int {
    kTab = 1086, kLevel = 1087, kSetLevel = 1278, kLevelSpin = 1279, kFromCurrent = 1280, kFromRoot = 1281,
    kFindCell = 1282, kBrowse = 1283, kOutput = 1284, kTabSpin = 1285, kShowLine = 1286, kMake = 1287,
    kLevelLabel = 1288
  };
  explicit CMakeHierarchyFileDlg(QWidget* parent = nullptr);
  void SetSource(HierarchySource source) { source_ = std::move(source); }
  void SetOutput(const std::string& path) { output_ = path; }
  // Checks the fields and writes the file; true when it was written.
  bool Make();

 protected:
  bool Build() override;
  bool OnInitDialog() override;
  void OnCommand(int id) override;
  void OnOK() override { Make(); }

 private:
  void EnableControls();
  HierarchySource source_;
  std::string output_;
};
