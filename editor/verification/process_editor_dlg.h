#pragma once
// The Process Editor: a process definition as a table, one row per step, edited in place, with Insert,
// Delete, Up and Down, and opened, saved or shown as a ".csp" file. The table is the editing state; the
// step list is built from it when the definition is saved or handed over (Ok).

#include <string>
#include <vector>

#include "editor/verification/xsection/process_definition.h"
#include "platform/ui/dialog.h"

namespace platform::ui {
class CReportList;
class CInPlaceCombo;
}

class CProcessEditorDlg : public platform::ui::CDialog {
 public:
  enum { kTable = 1316, kOpen = 1400, kAsText = 1405, kUp = 1407, kDown = 1408, kInsert = 1406, kDelete = 1404,
         kSave = 1403, kSaveAs = 1409, kOk = 1341, kNumberEdit = 1087, kLayerChooser = 1084, kOperationChooser = 1085,
         kMaskChooser = 711 };
  enum Column { kNumber = 0, kLayer, kOperation, kMask, kDepth, kAngle, kUndercut, kColumns };

  CProcessEditorDlg(std::string path, LayerLookup is_layer, QWidget* parent);
  ~CProcessEditorDlg() override;

  CProcessDefinition& Definition() { return def_; }
  bool Modified() const { return modified_; }

  // --- the table ---
  int Rows() const;
  std::string Cell(int row, int column) const;
  std::vector<std::string> Row(int row) const;
  void SelectRows(const std::vector<int>& rows);
  void Insert();
  void Delete();
  void Up();
  void Down();
  // A cell's in-place edit ending with `text` (a chooser's choice, the ticked mask terms joined by "|", or
  // the number editor's text), by the rules of its column.
  void CommitCell(int row, int column, const std::string& text);
  // Opens the in-place control of a cell as a click on it would (nothing for column 0 or a cell its
  // operation leaves unused). The open control, or null.
  QWidget* EditCell(int row, int column);
  QWidget* OpenEditor() const { return editor_; }
  // Escape with an in-place control open: the cell keeps its text.
  void CancelEdit();

  int CheckStepTable();
  int BuildStepsFromList();
  int AskToSave();
  void UpdateTitle();
  void Open();
  void Save();
  void SaveAs();
  void AsText();

 protected:
  bool Build() override;
  bool OnInitDialog() override;
  void OnCommand(int id) override;
  void OnOK() override;
  void OnCancel() override;
  void keyPressEvent(QKeyEvent* event) override;

 private:
  void FillTable();
  void AddStepRow(int at, const std::vector<std::string>& cells);
  void Renumber(int from);
  void SetModified();
  std::vector<int> SelectedRows() const;
  void SwapRows(int a, int b);
  bool ReadInto(const std::string& path);
  void EndEditor(bool commit);
  void WriteToPath();

  std::string path_;
  LayerLookup is_layer_;
  CProcessDefinition def_;
  platform::ui::CReportList* table_ = nullptr;
  QWidget* editor_ = nullptr;
  int edit_row_ = -1, edit_column_ = -1;
  std::vector<std::string> layer_choices_, mask_choices_;
  bool modified_ = false;
};
