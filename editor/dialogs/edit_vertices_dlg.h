#pragma once
// The modeless Edit Vertices window of the edit-vertex tool: the vertices of the document's one selected
// rectangle, polygon or path in a list whose X and Y cells edit in place, with Delete, Add and Edit.
// It never changes the object itself: every change goes through the interpreter as an echoed
// "DeleteVertex" or "EditVertex" line, so it is journaled and undone like a typed one. The rows
// selected in the list are marked in the view. Close (never Esc) ends the tool; the window reopens
// where it was.

#include <string>
#include <vector>

#include "editor/frame/drawing/view_marks.h"
#include "geometry/geo_types.h"
#include "platform/ui/dialog.h"

class CCellDoc;
class CCellView;
class CObj;
namespace platform::ui {
class CReportList;
}

// "Edit Vertices Add Point" (edit false) and "Edit Vertices Edit Point": two coordinates in
// micrometres; OK keeps the dialog open unless both read as one whole number each, and rounds them to
// three decimals.
class CEditVerticesPointDlg : public platform::ui::CDialog {
 public:
  enum : int { kX = 1381 };
  explicit CEditVerticesPointDlg(bool edit, QWidget* parent = nullptr);
  int YId() const { return edit_ ? 1397 : 1087; }
  std::string x_text = "0.000", y_text = "0.000";
  double x = 0, y = 0;

 protected:
  bool Build() override;
  void OnOK() override;

 private:
  bool edit_;
};

class CEditVerticesDlg : public platform::ui::CDialog {
 public:
  enum : int { kList = 1160, kEdit = 1383, kAdd = 1382, kDelete = 3, kClose = 2, kTextMode = 4 };

  // The window for the document's view, or null when either is missing or the document refuses its
  // edit-vertices mode.
  static CEditVerticesDlg* CreateModeless(CCellDoc* doc, CCellView* view, QWidget* parent);
  // The open window of the view, or null.
  static CEditVerticesDlg* Find(const CCellView* view);
  ~CEditVerticesDlg() override;

  platform::ui::CReportList* List() const;
  // The working copy of the object's vertices (database units; a ring closes on its first vertex).
  const std::vector<Point>& Vertices() const { return vertices_; }
  // The selected rows' vertices in micrometres, in row order, and the "x, y" text of the last.
  const std::vector<MarkerPoint>& SelectedPoints() const { return selected_; }
  const std::string& SelectedText() const { return selected_text_; }
  // Selects exactly these rows and runs the list click.
  void SelectRows(const std::vector<int>& rows);
  std::vector<int> SelectedRows() const;

  void FillList();
  void OnListClick();
  void OnDelete();
  void OnAdd();
  void OnEdit();
  // An in-place edit of row, column (1 X, 2 Y) that ended with `text`.
  void OnCellEdited(int row, int column, const std::string& text);
  void OnClose();
  void OnTextMode();
  // The tool is going: the window goes without running anything.
  void Detach();

 protected:
  bool Build() override;
  void OnCommand(int id) override;
  void OnCancel() override;
  bool eventFilter(QObject* watched, QEvent* event) override;

 private:
  CEditVerticesDlg(CCellDoc* doc, CCellView* view, QWidget* parent);
  bool Alive() const;
  const CObj* SingleObject() const;
  bool Ring() const;
  // Logs the guard's message and answers false when an instance, circle or ellipse is selected.
  bool Guard() const;
  void ShowRows();
  int RunLine(const std::string& word, const std::vector<Point>& points);
  void Refresh(int result, std::vector<Point> list);
  void SelectRow(int row);
  void EditSelectedPoint(bool add);

  CCellDoc* doc_;
  CCellView* view_;
  std::vector<Point> vertices_;
  std::vector<MarkerPoint> selected_;
  std::string selected_text_;
  bool detached_ = false;
};

// Registers the window as the edit-vertex tool's dialog and its selected rows as the view's marks.
void InstallEditVerticesDialog(QWidget* parent);
