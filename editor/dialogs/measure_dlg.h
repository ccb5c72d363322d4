#pragma once
// The modeless Measure Point and Measure Objects dialogs of a cell document: the two points, the
// distance and the angle the document measured, with "Recalculate" after the selection changed and
// "Set to Ruler", which also lays a ruler between the two points. One of each kind per document; it
// goes with Cancel, and a dialog whose document has closed does nothing. Each kind opens where it was
// when it was last cancelled.

#include <vector>

#include "platform/ui/dialog.h"

class CCellDoc;
class CCellView;

class CMeasureDlg : public platform::ui::CDialog {
 public:
  enum Kind : int { kPoint = 0, kObjects = 1 };
  // Control ids of the texts and buttons, by kind.
  static int FirstId(Kind k) { return k == kPoint ? 1014 : 1018; }
  static int RecalculateId(Kind k) { return k == kPoint ? 1329 : 1330; }
  static int SetToRulerId(Kind k) { return k == kPoint ? 1330 : 1331; }

  // The document's open dialog of the kind, or null.
  static CMeasureDlg* Find(const CCellDoc* doc, Kind kind);
  // Measures and shows the dialog: 1, or 0 (and no dialog) when the document refuses the measurement.
  static int CreateModeless(CCellDoc* doc, CCellView* view, Kind kind, QWidget* parent);

  Kind GetKind() const { return kind_; }
  // The four texts as shown.
  std::vector<std::string> Texts() const;
  // Empties the texts.
  void Clear();

 protected:
  bool Build() override;
  void OnCommand(int id) override;
  void OnCancel() override;

 private:
  CMeasureDlg(CCellDoc* doc, CCellView* view, Kind kind, QWidget* parent);
  ~CMeasureDlg() override;
  bool Alive() const;
  int Measure();
  void ShowTexts();
  void Refresh(bool to_ruler);

  CCellDoc* doc_;
  CCellView* view_;
  Kind kind_;
  bool active_ = false;
};
