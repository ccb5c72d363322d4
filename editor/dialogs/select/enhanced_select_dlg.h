#pragma once
// The Enhanced Select window of a cell document (529): object kinds and property values chosen, and
// Select composing "EnhancedSelect ..." and running it (echoed) through the interpreter, so that the
// same selection can be typed, journaled and replayed; the window stays open. The label and instance
// name lists hold the edit cell's texts and placed cell names as they were when the window opened, each
// once (found without regard to case), sorted. One object per document, a child of the document's
// window; the choices stay in it between openings; the position lives in "EnhancedSelectDialog".

#include <string>
#include <vector>

#include "editor/dialogs/select/enhanced_select_values.h"
#include "platform/ui/dialog.h"

class CCell;
class CCellDoc;
class CCellView;
class CCommandDialogs;
class CMainFrame;

class CEnhancedSelectDlg : public platform::ui::CDialog {
 public:
  enum : int {
    kReselect = 1512,
    kAdd = 1508,
    kLayerCheck = 1494,
    kLayerCombo = 1083,
    kDatatypeCheck = 1495,
    kDatatypeEdit = 1491,
    kDatatypeSpin = 1493,
    kAllSelect = 1294,
    kAllClear = 1295,
  };
  // The kinds' check boxes by EsKind, and each property's check box and value control by EsProperty.
  static constexpr int kKindIds[kEsKinds] = {1485, 1486, 1488, 1075, 1487, 1496, 1411};
  static constexpr int kCheckIds[kEsProperties] = {1525, 1526, 1527, 1528, 1542, 1530, 1531, 1532, 1533,
                                                   1534, 1535, 1536, 1537, 1538, 1539, 1540, 1541};
  static constexpr int kValueIds[kEsProperties] = {1087, 1088, 1089, 1090, 1520, 1521, 1522, 1516, 1517,
                                                   1518, 1519, 1092, 1502, 1093, 1094, 1084, 1085};

  // The document's dialog, made on first use; null without a document or its window.
  static CEnhancedSelectDlg* ForDocument(CCellDoc* doc);
  static CEnhancedSelectDlg* Existing(const CCellDoc* doc);
  ~CEnhancedSelectDlg() override;

  // Builds and shows the window at its saved position, takes the document, view and edit cell, fills
  // the lists and sets the controls; false without a document, view, edit cell or layer pane.
  bool CreateModeless(CCellDoc* doc, CCellView* view);
  bool IsWindowOpen() const { return IsCreated() && isVisible(); }

  // The lists from the layer pane and the edit cell; false when something they need is missing.
  bool FillLists();
  // The enabling rules over the controls' values.
  void UpdateControls();
  void OnAllObjects(bool select);
  // Select: the composed line echoed and run; its result, 0 after a warning.
  int OnSelect();
  // Close, Esc and the close box: the position written, the window hidden.
  void OnClose();

  const EnhancedSelectValues& Values() const { return values_; }
  EnhancedSelectValues& MutableValues() { return values_; }
  // The lists as filled.
  std::vector<std::string> LabelNames() const;
  std::vector<std::string> InstanceNames() const;

 protected:
  bool Build() override;
  void DoDataExchange(bool save) override;
  void OnCommand(int id) override;
  void OnOK() override { OnSelect(); }
  void OnCancel() override { OnClose(); }

 private:
  CEnhancedSelectDlg(CCellDoc* doc, QWidget* parent);
  bool Alive() const;
  void Apply(const EsEnabling& e);

  CCellDoc* doc_;
  CCellView* view_ = nullptr;
  CCell* cell_ = nullptr;
  EnhancedSelectValues values_;
};

// The entry of the word "EnhancedSelect" without arguments in `dialogs` (the frame's set).
void InstallEnhancedSelectDialog(CCommandDialogs& dialogs, CMainFrame* frame);

// The distinct texts of `names` without regard to case (the first spelling met stays), sorted without
// regard to case.
std::vector<std::string> FoldedSortedNames(const std::vector<const char*>& names);
