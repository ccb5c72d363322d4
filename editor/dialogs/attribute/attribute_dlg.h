#pragma once
// The Attribute dialog: every attribute of the edit cell's selected objects at once, a field showing a
// value only when all the objects it concerns share it (a blank field leaves the attribute as it is),
// the measurements of the selection in the property list (or the older text form), and the ways on to
// the vertex text dialog, the Rectangle Shape Change dialog and the View Hierarchy dialog. It edits
// nothing: after OK the Attribute command reads Texts() and applies them.

#include <functional>
#include <string>
#include <vector>

#include "editor/commands/attribute_texts.h"
#include "editor/dialogs/attribute/attribute_values.h"
#include "platform/ui/controls.h"
#include "platform/ui/dialog.h"

class CCell;
class CCellView;
class CCommandDialogs;
class CInstance;
class CObj;
class CProject;

// The value list under the fields: Ctrl+C copies the selected row's value as plain text.
class CAttributeListCtrl : public platform::ui::CReportList {
 public:
  explicit CAttributeListCtrl(QWidget* parent);
  void Fill(const std::vector<CPropertyRow>& rows);
  std::string SelectedValue() const;

 protected:
  void keyPressEvent(QKeyEvent* event) override;
};

// The new size of one selected rectangle, with the side (or centre) that stays where it is.
class CRectangleShapeChangeDlg : public platform::ui::CDialog {
 public:
  enum : int { kWidth = 1395, kHeight = 1356, kChange = 1390 };
  static constexpr int kWidthFix[3] = {1391, 1392, 1393};   // "Left Fix", "Center Fix", "Right Fix"
  static constexpr int kHeightFix[3] = {1396, 1397, 1398};  // "Top Fix", "Center Fix", "Bottom Fix"
  explicit CRectangleShapeChangeDlg(QWidget* parent = nullptr);
  double width = 0, height = 0;  // micrometres
  int width_fix = 0, height_fix = 0;

 protected:
  bool Build() override;
  bool OnInitDialog() override;
  void DoDataExchange(bool save) override;
  void OnCommand(int id) override;
};

// Opens the View Hierarchy dialog for the project and the edit cell, with the one selected instance
// (single true) or none; installed by the dialog that provides it.
using ViewHierarchyMaker = std::function<void(QWidget* parent, CProject* project, CCell* edit_cell,
                                              CInstance* instance, bool single)>;
ViewHierarchyMaker& CurrentViewHierarchyMaker();

class CAttributeDlg : public platform::ui::CDialog {
 public:
  enum : int {
    kLayer = 1083, kPathType = 1084, kCell = 1085, kReflection = 1098, kJustification = 1099,
    kLabelText = 1186, kBeginExt = 1086, kColumns = 1092, kDatatype = 1087, kEndExt = 1089, kWidth = 1088,
    kX = 1090, kY = 1091, kRotation = 1097, kRows = 1094, kScale = 1096, kXSpacing = 1093, kYSpacing = 1095,
    kViewLevel = 1100, kCircleX = 1320, kCircleY = 1321, kInner = 1101, kOuter = 1102, kStartAngle = 1103,
    kEndAngle = 1104, kCircleSize = 1105, kEllipseX = 1106, kEllipseY = 1107, kHalfX = 1108, kHalfY = 1109,
    kEllipseRotation = 1110, kEllipseSize = 1111, kOldStyle = 1482, kOldText = 1484, kList = 1160,
    kEditVertices = 1183, kViewHierarchy = 1187,
  };
  explicit CAttributeDlg(QWidget* parent = nullptr);
  ~CAttributeDlg() override;

  void SetCellAndView(CCell* cell, CCellView* view);
  // After OK: the fields as the command reads them (layer and cell names resolved, the pending outline,
  // the view-level-only flag).
  const CAttributeTexts& Texts() const { return texts_; }
  bool PendingSize() const { return pending_size_; }
  const std::vector<Point>& PendingVertices() const { return pending_vertices_; }
  CAttributeListCtrl* List() const;

  // A click on a row of the property list (Width or Height of one rectangle opens the size dialog).
  void OnPropertyListClick(int row);

 protected:
  bool Build() override;
  bool OnInitDialog() override;
  void DoDataExchange(bool save) override;
  void OnOK() override;
  void OnCommand(int id) override;

 private:
  std::vector<const CObj*> Selected() const;
  void FillLayerCombo();
  void FillCellCombo();
  void EnableAll(bool enable);
  void FillFields();
  void FillPropertyList();
  void ShowOldStyle(bool old);
  void PathTypeChanged();
  void EditVertices();
  void ViewHierarchy();

  CCell* cell_ = nullptr;
  CCellView* view_ = nullptr;
  CAttributeTexts texts_;
  int layer_index_ = -1, cell_index_ = -1;
  int old_style_ = 0;
  std::string old_text_;
  // The fields as of the last exchange with the controls, for the view-level-only test on OK.
  CAttributeTexts shown_;
  int shown_cell_index_ = -1;
  bool pending_size_ = false;
  double pending_width_ = 0, pending_height_ = 0;
  std::vector<Point> pending_vertices_;
  bool hierarchy_enabled_ = false;
};

// Installs the dialog as the entry of "Attributes": it opens on the active view's edit cell; on OK the
// values' extra is the CAttributeTexts the command converts.
void InstallAttributeDialog(CCommandDialogs& dialogs, QWidget* parent);
