#pragma once
// The Mark Net dialog (445): the project's connection rules in a list, and the net of the first selected
// object of the edit cell marked in the view. One object per document; its window and its tracer live
// from opening to closing. Opening reads the connection file beside the project file; closing writes it
// when it was read, when it did not exist yet, or when the rules changed (so an unreadable file is not
// emptied). The marked net is drawn by the view while the window exists.
//
// The words MarkNet, MarkNetAdd, MarkNetDel and MarkNetFind reach the active document's dialog.

#include <memory>
#include <string>
#include <vector>

#include "editor/frame/drawing/highlight_shapes.h"
#include "editor/verification/nets/connection_table.h"
#include "editor/verification/nets/net_record.h"
#include "editor/verification/nets/net_tracer.h"
#include "platform/ui/dialog.h"

class CCellDoc;
class CCellView;
class CLayerNames;
class QComboBox;
namespace platform::ui {
class CReportList;
}

class CMarkNetDlg : public platform::ui::CDialog {
 public:
  enum : int {
    kIdList = 1160,
    kIdLayer1 = 1083,
    kIdLayer2 = 1084,
    kIdContact = 1085,
    kIdAdd = 1339,
    kIdFind = 1341,
    kIdClear = 1343,
    kIdDelete = 1340,
  };

  // The document's dialog object, made on first use.
  static CMarkNetDlg* ForDocument(CCellDoc* doc);
  // The document's dialog while its window is open, else null.
  static CMarkNetDlg* OpenFor(const CCellDoc* doc);
  ~CMarkNetDlg() override;
  // Every document's dialog goes (the frame closing, the application ending).
  static void DestroyAll();

  // Open, InitConnectionList, LoadConnectionFile and show, unless the window is visible already.
  bool Show(CCellView* view);
  bool Open(CCellView* view);
  void InitConnectionList();
  void LoadConnectionFile();
  // False after the message when the file cannot be written.
  bool SaveConnectionFile();

  // The command entries: 1 when the dialog acted.
  int AddConnection(const std::string& layer1, const std::string& layer2, const std::string& contact);
  int DeleteConnection(const std::string& layer1, const std::string& layer2, const std::string& contact);
  int FindFromCommand();
  // The buttons.
  void AddFromChoice();
  void Find();
  void ClearMark();
  void DeleteSelectedRows();
  // A click on a column header: sorts all rows by that column, descending first.
  void SortByColumn(int column);
  // Frees the marked net without redrawing.
  void DropMark();
  void CloseDialog();

  const NetRecord* MarkedNet() const { return marked_.get(); }
  // The marked net as the view draws it.
  const HighlightRecord* Highlight() const { return marked_ ? &highlight_ : nullptr; }
  NetTracer* Tracer() { return tracer_.get(); }
  platform::ui::CReportList* List() const { return list_; }
  // The rows as "layer1 layer2 contact" texts, top to bottom.
  std::vector<std::string> RowTexts() const;
  const std::string& ConnectionFile() const { return file_; }

 protected:
  bool Build() override;
  void OnCommand(int id) override;
  void OnCancel() override;

 private:
  explicit CMarkNetDlg(CCellDoc* doc);
  bool Alive() const;
  void InsertRow(const std::string& l1, const std::string& l2, const std::string& c);
  void UpdateButtons();
  void AfterLastRuleDeleted();
  std::vector<ConnectionFileLine> Rows() const;
  void RedrawBox(const Rect& box);

  CCellDoc* doc_;
  CCellView* view_ = nullptr;
  std::unique_ptr<CLayerNames> layers_;
  std::unique_ptr<NetTracer> tracer_;
  std::unique_ptr<NetRecord> marked_;
  HighlightRecord highlight_;
  platform::ui::CReportList* list_ = nullptr;
  QComboBox* combos_[3] = {};
  std::string file_;
  // The file may be written at closing: it was read, or did not exist, or the rules changed.
  bool may_save_ = false;
  int sort_direction_ = 1;
  int sort_column_ = -1;
};

// The technology's layer names as the layer pane holds them; names it lacks are never added.
std::unique_ptr<CLayerNames> MakePaneLayerNames();
