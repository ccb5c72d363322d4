#pragma once
// The real-time design rule check's windows: the DRC Rule Editor (choose, view, edit, save and compile a
// ".rul" file, then start the check), the Real Time DRC dialog (run and stop, the error tree, label size,
// show and hide) and its option dialog (display limits, instance detail). All three are modeless; the
// main window owns the runner and keeps one pointer to each open dialog, and answers what the dialogs
// ask of it through CRtDrcHost.

#include <QPoint>
#include <string>
#include <vector>

#include "platform/ui/dialog.h"

class QPlainTextEdit;
class QTreeWidget;
class QTreeWidgetItem;
class CRtDrcRunner;
class CDrcRuleEditorDlg;
class CRtDrcDlg;
class CRtDrcOptionDlg;

// The display limits of the real-time errors, kept by the main window ("RDrcError" in the profile).
struct RtDrcOptions {
  int check_max_errors = 1;
  int max_errors = 500;
  int show_messages = 1;
};

// What the three dialogs ask of the main window.
class CRtDrcHost {
 public:
  virtual ~CRtDrcHost() = default;
  virtual QWidget* HostWindow() = 0;
  virtual CRtDrcRunner* RtDrcRunner() = 0;
  // Deletes the runner (its worker stopped) and forgets it.
  virtual void DeleteRtDrcRunner() = 0;
  virtual CDrcRuleEditorDlg* RuleEditor() = 0;
  virtual CRtDrcDlg* RtDrcDialog() = 0;
  // The dialog is closing: the window forgets it.
  virtual void RuleEditorClosed() = 0;
  virtual void RtDrcDialogClosed() = 0;
  // Opens the Real Time DRC dialog, or gives the open one the focus.
  virtual void ShowRtDrcDialog() = 0;
  // Runs "Rule File Load..." once the current event has been handled.
  virtual void PostRuleFileLoad() = 0;
  // The technology's layer names by index, for the compiler's symbol table.
  virtual std::vector<std::string> TechLayerNames() = 0;
  virtual RtDrcOptions& RtDrcSettings() = 0;
  // Whether the active cell window has a document with a view.
  virtual bool HasActiveCellDoc() = 0;
  // The number of real-time errors of the active document, -1 when it has no error list.
  virtual int ActiveRtDrcErrorCount() = 0;
  // Every open document's real-time errors are dropped and its views redrawn.
  virtual void ClearRtDrcErrors() = 0;
  // All errors of the active document shown or hidden.
  virtual void ShowRtDrcErrors(bool shown) = 0;
  // Error `index` of the active document made the one shown (scrolled to when `scroll`); false when
  // there is no such error with a message.
  virtual bool SelectRtDrcError(int index, bool scroll) = 0;
  // The active document's error labels take magnification `size`.
  virtual void RelabelRtDrcErrors(double size) = 0;
  // The dialog's tree filled again from the active document's errors.
  virtual void RefillRtDrcTree(CRtDrcDlg& dialog) = 0;
  virtual void RedrawActiveView() = 0;
  // A command word of the active view ("AllDetail"...).
  virtual void RunViewCommand(const std::string& word) = 0;
};

class CDrcRuleEditorDlg : public platform::ui::CDialog {
 public:
  enum : int {
    kPath = 1238,
    kRules = 1170,
    kResult = 1171,
    kStart = 1240,
    kBrowse = 1241,
    kClose = 1242,
    kSave = 1243,
    kSaveAs = 1244,
    kEdit = 1245,
    kCompile = 1246,
    kAreaDrc = 1247,
  };
  explicit CDrcRuleEditorDlg(CRtDrcHost* host, QWidget* parent = nullptr);
  ~CDrcRuleEditorDlg() override;

  // Fills the rule box from the file, upper-cased; 1 on success.
  int LoadRuleFile(const std::string& path);
  // Writes the rule box to the file; 1 on success, else the read-only box and 0.
  int WriteRuleFile(const std::string& path);
  // Saves when needed and compiles; 1 on success.
  int SaveAndCompile();
  // Appends a compiler line to the result box.
  void AppendResult(const std::string& line);

  bool RulesChanged() const { return rules_changed_; }
  bool PathChanged() const { return path_changed_; }
  bool RulesReadOnly() const;
  const std::string& Path() const { return path_; }

 protected:
  bool Build() override;
  bool OnInitDialog() override;
  void DoDataExchange(bool save) override;
  void OnCommand(int id) override;
  void OnCancel() override { OnClose(); }
  void keyPressEvent(QKeyEvent* event) override;

 private:
  void OnBrowse();
  void OnSave();
  void OnSaveAs();
  void OnEdit();
  void OnCompile();
  void OnStart();
  void OnClose();
  void OnPathEnter();
  // The boxes as the file now is, nothing changed, the program no longer current.
  void ReloadUnchanged();
  void ShowResultEnd();
  void SetRulesText(const std::string& text);
  void SetPathText(const std::string& text);
  void ForgetCompiled();
  QPlainTextEdit* Rules() const;
  QPlainTextEdit* Result() const;

  CRtDrcHost* host_;
  std::string path_;
  std::string rules_;
  bool rules_changed_ = false;
  bool path_changed_ = false;
  bool setting_ = false;  // the boxes are filled by the dialog, not typed
};

class CRtDrcDlg : public platform::ui::CDialog {
 public:
  enum : int {
    kTree = 1178,
    kScrollToError = 1077,
    kFontSize = 1156,
    kErrors = 1259,
    kState = 1260,
    kRun = 1261,
    kShowAll = 1022,
    kHide = 1020,
    kOption = 1262,
    kClose = 1254,
    kCloseToEditor = 1255,
  };
  explicit CRtDrcDlg(CRtDrcHost* host, QWidget* parent = nullptr);
  ~CRtDrcDlg() override;

  // Level 0: a root item, the current root from then on; level 1: an error item under it (at the top
  // level before the first root). `error` is the item's error index, -1 when it counts in tree order.
  void AddTreeItem(const std::string& text, int level, int error = -1);
  // The next error item goes at the top level until a root is added (the tree was cleared).
  void ResetTreeRoot() { last_root_ = nullptr; }
  void SetErrorCount(int count);
  // 0 "Start", 3 "Stop".
  void SetStateText(int state);
  // Every document loses its real-time errors; the tree empties; "Stop" and 0.
  void ClearAllErrors();
  // The error index of an error item: the one it was added with, else counted over all roots in tree
  // order; -1 for a root or none.
  int ErrorNumberOf(const QTreeWidgetItem* item) const;
  // A click on a tree item.
  void OnTreeClick(QTreeWidgetItem* item);
  // An up-down press of the label size (negative: the upper arrow).
  void OnFontSizeStep(int step);
  CRtDrcOptionDlg* OptionDialog() const { return option_; }
  // The option dialog is going.
  void OptionDialogClosed() { option_ = nullptr; }
  QTreeWidget* Tree() const;

 protected:
  bool Build() override;
  bool OnInitDialog() override;
  void OnCommand(int id) override;
  void OnCancel() override { OnClose(); }
  void keyPressEvent(QKeyEvent* event) override;

 private:
  void OnRun();
  void OnOption();
  void OnClose();

  CRtDrcHost* host_;
  CRtDrcOptionDlg* option_ = nullptr;
  QTreeWidgetItem* last_root_ = nullptr;
};

class CRtDrcOptionDlg : public platform::ui::CDialog {
 public:
  enum : int {
    kSetMaxErrors = 1270,
    kMaxErrors = 1271,
    kMaxErrorsSpin = 1272,
    kShowMessages = 1265,
    kCheckInStart = 1266,
    kNoChange = 1198,
    kAllDetail = 1199,
    kMoreDetail = 1202,
    kLessDetail = 1200,
    kTopLevel = 1201,
    kOk = 1063,
    kApply = 1162,
    kClose = 1161,
  };
  CRtDrcOptionDlg(CRtDrcHost* host, CRtDrcDlg* owner);
  ~CRtDrcOptionDlg() override;

  // Takes the fields and applies them; 1 on success.
  int Apply();
  // An up-down press of the number box (positive lowers it by 10).
  void OnNumberStep(int step);

 protected:
  bool Build() override;
  bool OnInitDialog() override;
  void DoDataExchange(bool save) override;
  void OnCommand(int id) override;
  void OnCancel() override { OnClose(); }
  void keyPressEvent(QKeyEvent* event) override;

 private:
  void OnClose();
  void UpdateNumberBox();

  CRtDrcHost* host_;
  CRtDrcDlg* owner_;
  int set_max_ = 1;
  int max_errors_ = 500;
  int show_messages_ = 1;
  int check_in_start_ = 0;
  int instance_type_ = 0;
};
