#pragma once
// The library dialogs: Bind Library and Batch Bind Library choose what to bind, Unbind Library the bound
// libraries to let go, and the three merge dialogs one library, its cells (two of them) and the layers to
// keep. They only choose and check; the commands bind, unbind and merge through the project.

#include <memory>
#include <string>
#include <vector>

#include "editor/database/project_seams.h"
#include "platform/ui/dialog.h"

class CCell;
class CProject;
class CTechFile;
namespace platform::ui {
class CReportList;
}

// Bind Library (template 394): the number (the highest bound one plus 1 proposed) and the project path.
class CBindLibraryDlg : public platform::ui::CDialog {
 public:
  enum : int { kNumber = 1086, kPath = 1087, kBrowse = 3 };
  explicit CBindLibraryDlg(QWidget* parent = nullptr);
  void SetProject(CProject* project) { project_ = project; }
  int Number() const { return number_; }
  const std::string& Path() const { return path_; }
  // The number text's check (digits only, above 0, at most 32767): its message, "" when it passes.
  static std::string NumberMessage(const std::string& text);
  // OK's checks after the number's: the message of the first that fails, "" when all pass.
  static std::string BindMessage(CProject& project, int number, const std::string& path);

 protected:
  bool Build() override;
  bool OnInitDialog() override;
  void OnCommand(int id) override;
  void OnOK() override;

 private:
  CProject* project_ = nullptr;
  int number_ = 0;
  std::string path_;
};

// Batch Bind Library (template 544): the folder whose project files are bound.
class CBatchBindLibraryDlg : public platform::ui::CDialog {
 public:
  enum : int { kFolder = 1575, kBrowse = 1576 };
  explicit CBatchBindLibraryDlg(QWidget* parent = nullptr);
  const std::string& Folder() const { return folder_; }

 protected:
  bool Build() override;
  void OnCommand(int id) override;
  void OnOK() override;

 private:
  std::string folder_;
};

// The list of the bound libraries (control 1409) the unbind and merge dialogs share: "#" and "Porject
// Name", the full path as the rows' tip, the row of `checked_number` checked.
platform::ui::CReportList* MakeLibraryList(platform::ui::CDialog& dialog, const platform::ui::DlgRect& at);
void FillLibraryList(platform::ui::CReportList* list, const CProject& project, int checked_number);
// The number of a row.
int LibraryNumberOf(const platform::ui::CReportList* list, int row);

// Unbind Library (template 481): the checked libraries' numbers.
class CUnbindLibraryDlg : public platform::ui::CDialog {
 public:
  enum : int { kList = 1409, kSelectAll = 1294, kClearAll = 1295 };
  explicit CUnbindLibraryDlg(QWidget* parent = nullptr);
  void SetProject(CProject* project, int selected_number) {
    project_ = project;
    selected_ = selected_number;
  }
  const std::vector<int>& Numbers() const { return numbers_; }
  platform::ui::CReportList* List() const;

 protected:
  bool Build() override;
  bool OnInitDialog() override;
  void OnCommand(int id) override;
  void OnOK() override;

 private:
  CProject* project_ = nullptr;
  int selected_ = 0;
  std::vector<int> numbers_;
};

// A library's technology with the layers the user unchecked taken out: the layer filter of a merge.
class CLayerFilter : public CDbTechnology {
 public:
  explicit CLayerFilter(std::unique_ptr<CTechFile> tech);
  ~CLayerFilter() override;
  std::vector<std::string> LayerNames() const override;
  CTechFile& Tech() { return *tech_; }

 private:
  std::unique_ptr<CTechFile> tech_;
};

// The technology file of a library as the layer lists find it: a bare name in the library's folder, then
// in the install's data folder; a path with a separator as it stands. "" when there is none.
std::string LibraryTechPath(const CProject& library);

// The merge dialogs: Merge Library (482, a library and its layers), Merge Library with Selected Cells of
// a given library (459, its cells and layers) and with its own library list (483). One library is
// checked at a time; checking one fills the cell and layer lists for it. "Layer &Filtering >>" folds the
// layer part away; the state and the unfolded size are kept in the dialog's own profile section.
class CMergeLibraryDlg : public platform::ui::CDialog {
 public:
  enum : int {
    kLibraries = 1409, kCells = 1160, kLayers = 1431, kSelectAllCells = 1294, kClearAllCells = 1295,
    kSelectAllLayers = 1296, kClearAllLayers = 1297, kFolding = 1350
  };
  enum Form : int { kLibraryForm = 482, kCellsOfLibraryForm = 459, kCellListForm = 483 };
  explicit CMergeLibraryDlg(Form form = kLibraryForm, QWidget* parent = nullptr);
  ~CMergeLibraryDlg() override;
  // The project and the library number: the one checked at opening (482, 483) or the given one (459).
  void SetProject(CProject* project, int number) {
    project_ = project;
    number_ = number;
  }
  Form GetForm() const { return form_; }
  int Number() const { return number_; }
  const std::vector<CCell*>& Cells() const { return cells_; }
  // The layer filter OK chose (null: every layer kept, or no technology); taken by the caller.
  std::shared_ptr<const CDbTechnology> TakeFilter() { return std::move(filter_); }
  bool LayersShown() const { return shown_; }
  platform::ui::CReportList* List(int id) const;
  // The profile section of the form.
  const char* Section() const;

 protected:
  bool Build() override;
  bool OnInitDialog() override;
  void OnCommand(int id) override;
  void OnOK() override;

 private:
  void LibraryChecked(int row);
  void FillForLibrary();
  void ShowLayers(bool shown, bool store_size);
  CProject* Library() const;

  Form form_;
  CProject* project_ = nullptr;
  int number_ = 0;
  std::vector<CCell*> cells_;
  std::unique_ptr<CTechFile> tech_;
  std::shared_ptr<const CDbTechnology> filter_;
  bool shown_ = false;
  bool filling_ = false;
  int full_width_ = 0, full_height_ = 0;
};
