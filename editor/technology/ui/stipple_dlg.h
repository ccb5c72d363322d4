#pragma once
// The stipple editor's window, shared by the layout editor's built-in Stipple Editor and the stipple
// editor program: a stipple list's patterns in an owner-drawn list, the selected one's 16 x 16 grid, name
// and hatch preview; Insert, Delete, rename, the hatch template (Select) and its settings (Setup), Save,
// Save As, Browse and Close. The window edits a CStippleList of its own, never a technology; after each
// save it tells its owner which file was written (the record 10050). A CStippleEditorHost carries what
// differs between the two forms.
//
// Faults of the old design mended here: Browse asks before it drops modified work; a rename follows the
// name rules; a file that cannot be written says so and stays modified, with no notice; a notice that
// cannot be delivered, or a path too long for it, is reported while the save stands; lines the window
// does not show are kept in the file (CStippleList).

#include <QLineEdit>
#include <memory>
#include <string>

#include "editor/technology/stipple_edit_list.h"
#include "formats/program_records.h"
#include "platform/ui/controls.h"
#include "platform/ui/dialog.h"

// Ids of the controls both forms number alike.
enum StippleEditorControl : int {
  kStpList = 1003,
  kStpInsert = 1004,
  kStpSelect = 1006,
  kStpSetup = 1007,
  kStpPreview = 1008,
  kStpName = 1009,
  kStpGrid = 1011,
  kStpSave = 1015,
  kStpTemplateList = 1014,
  kStpNameEdit = 1016,
};

// What the two forms number and name differently.
struct StippleEditorIds {
  int dialog = 519;
  std::string caption = "Stipple Editor";
  int file_edit = 1000;
  int browse = 1217;
  int del = 1340;
  int save_as = 1039;
  int name_dialog = 520;
  int template_dialog = 521;

  static StippleEditorIds BuiltIn() { return {}; }
  static StippleEditorIds Program() { return {102, "Crelvane", 1012, 1010, 1005, 3, 131, 129}; }
};

class CStippleDlg;

class CStippleEditorHost {
 public:
  virtual ~CStippleEditorHost() = default;
  virtual StippleEditorIds Ids() const = 0;
  // The file to open at start ("" for none); the window opens it only when it ends in "lst" (any case).
  virtual std::string StartFile() const = 0;
  // Whether the list is read again from the file after each save.
  virtual bool ReloadAfterSave() const = 0;
  // The default list, read when a list cannot be ("stipple.lst" of the data folder).
  virtual std::string DefaultList() const = 0;
  // The hatch plug-in folder of the window's lists.
  virtual std::string HatchFolder() const = 0;
  // The profile key under which "TechLoad"/"RecentlyUsedStipple" is kept.
  virtual std::string ProfileKey() const = 0;
  // Hands the owner the record 10050 of a saved list.
  enum Notice { kNoticeSent, kNoticeNone, kNoticeLost };
  virtual Notice NotifySaved(CStippleDlg& dlg, const formats::records::Bytes& record) = 0;
  // The About box of the window's context menu; false when the form has none.
  virtual bool HasAboutBox() const { return false; }
  virtual void ShowAboutBox(CStippleDlg& /*dlg*/) {}
};

// The built-in form: the caller's file, the owner told in process, the editor's profile, the list read
// again after each save.
class CBuiltInStippleHost : public CStippleEditorHost {
 public:
  using Deliver = std::function<bool(const formats::records::Bytes& record)>;
  // `deliver` hands the record to the owner (the main frame's or the technology window's OnCopyData);
  // empty: nobody is told.
  CBuiltInStippleHost(std::string path, Deliver deliver);
  StippleEditorIds Ids() const override { return StippleEditorIds::BuiltIn(); }
  std::string StartFile() const override { return path_; }
  bool ReloadAfterSave() const override { return true; }
  std::string DefaultList() const override;
  std::string HatchFolder() const override;
  std::string ProfileKey() const override;
  Notice NotifySaved(CStippleDlg& dlg, const formats::records::Bytes& record) override;

 private:
  std::string path_;
  Deliver deliver_;
};

// A row of the stipple list and the hatch preview, drawn as the window draws them (tests, benchmarks).
void DrawStippleListRow(platform::Painter& dc, const platform::PixRect& rect, const CStipple& stipple,
                        const CStipple* fallback, bool selected);
void DrawHatchPreview(platform::Painter& dc, const platform::PixRect& rect, const CStipple* stipple);

class CStippleDlg : public platform::ui::CDialog {
 public:
  explicit CStippleDlg(CStippleEditorHost& host, QWidget* parent = nullptr);
  ~CStippleDlg() override;

  // Commands, as their buttons run them.
  void OnBrowse();
  void OnInsert();
  void OnDelete();
  void OnSelect();
  void OnSetup();
  // True when the list was written.
  bool OnSave();
  bool OnSaveAs();
  // Close with its question; the window stays while work would be lost.
  void OnClose();
  // The name edit lost the focus: rename the selected stipple.
  void OnKillFocusName();
  // The list's selection changed to `row` (or a row is chosen as a click would).
  void SelectRow(int row);
  // A left press on the grid at (x, y) in its pixels.
  void PressGrid(int x, int y);
  // Replaces the list by the one read from the window's path (the selection goes to its first stipple).
  void LoadStippleFile();
  // Makes `path` the window's path, shows it and loads it (as Browse does once a file is chosen).
  void OpenFile(const std::string& path);

  CStippleEditorHost& Host() { return host_; }
  CStippleList* List() const { return list_.get(); }
  int CurrentSlot() const { return current_slot_; }
  bool IsModified() const { return modified_; }
  bool IsUntitled() const { return untitled_; }
  const std::string& Path() const { return path_; }
  int RowCount() const;
  int SelectedRow() const;
  platform::ui::CListBox* ListBox() const { return list_box_; }
  platform::ui::CDrawnControl* Grid() const { return grid_; }
  platform::ui::CDrawnControl* Preview() const { return preview_; }

 protected:
  bool Build() override;
  bool OnInitDialog() override;
  void OnCommand(int id) override;
  void OnCancel() override { OnClose(); }
  void OnOK() override {}
  void contextMenuEvent(QContextMenuEvent* event) override;
  bool eventFilter(QObject* watched, QEvent* event) override;

 private:
  void ReadFields();
  void FillList();
  void ShowSlot(int slot);
  void RepaintRow(int row);
  void MarkModified() { modified_ = true; }
  bool WriteTo(const std::string& path);
  void Notify(const std::string& path);
  // Close's question; answers IDYES, IDNO or IDCANCEL.
  int AskToSave();
  // True when the work may go (saved, or not wanted); false to stay.
  bool KeepOrDropWork();
  int Box(const std::string& text, platform::MessageIcon icon = platform::MessageIcon::kNone,
          platform::MessageButtons buttons = platform::MessageButtons::kOk, const std::string& caption = "");
  CStipple* Current() const;

  CStippleEditorHost& host_;
  StippleEditorIds ids_;
  std::unique_ptr<CStippleList> list_;
  std::string path_;
  int current_slot_ = 0;
  bool modified_ = false;
  bool untitled_ = false;
  bool grid_loaded_ = false;
  platform::Pattern16 grid_bitmap_;
  platform::ui::CListBox* list_box_ = nullptr;
  platform::ui::CDrawnControl* grid_ = nullptr;
  platform::ui::CDrawnControl* preview_ = nullptr;
  QLineEdit* name_edit_ = nullptr;
};

// Select Hatch Template: six rows, each its plug-in's picture and name; a row whose plug-in is not
// loaded is grey and cannot be chosen. Result IDOK with Position() the chosen row (-1 none).
class CSelectHatchTemplateDlg : public platform::ui::CDialog {
 public:
  CSelectHatchTemplateDlg(QWidget* parent, int dialog_id, const CHatchManager& hatches, int position);
  int Position() const { return position_; }
  // The row's text and the identifier of its plug-in ("" for row 0).
  static const char* RowText(int row);
  static const char* RowIdentifier(int row);
  // The template position of a binding's identifier (0 for any other).
  static int PositionOf(const std::string& identifier);
  // Whether row `row` can be chosen with `hatches`.
  static bool RowAvailable(const CHatchManager& hatches, int row);
  // Draws row `row` (its picture in a 48 x 48 square, its text) as the list does.
  static void DrawRow(platform::Painter& dc, const platform::PixRect& rect, const CHatchManager& hatches, int row,
                      bool selected);
  platform::ui::CListBox* ListBox() const { return list_; }

 protected:
  bool Build() override;
  bool OnInitDialog() override;
  void OnOK() override;

 private:
  const CHatchManager& hatches_;
  int position_;
  platform::ui::CListBox* list_ = nullptr;
};

// Stipple Name: an edit and OK, which closes only on a name the rules allow for `list`.
class CStippleNameDlg : public platform::ui::CDialog {
 public:
  CStippleNameDlg(QWidget* parent, const CStippleList& list);
  const std::string& Name() const { return name_; }

 protected:
  bool Build() override;
  void OnOK() override;

 private:
  const CStippleList& list_;
  std::string name_;
};
