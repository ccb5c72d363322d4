#pragma once
// More of what the database asks of the editor around it, beside db_services.h: the project pane's trees,
// the progress indicator, message pumping between long steps, the layer pane's flags and the views'
// cached instance pictures. Every seam may be absent (batch programs, tests); each caller then behaves as
// its contract says for a missing pane or frame.

class CCell;
class CProject;

// The edits of the project pane's hierarchy tree. A batch brackets a run of edits so that the tree
// redraws once (BeginBatch/EndBatch nest).
class CDbProjectPane {
 public:
  virtual ~CDbProjectPane() = default;
  virtual void BeginBatch() {}
  virtual void EndBatch() {}
  virtual void AddCell(CCell* /*cell*/) {}
  virtual void AddCellHierarchy(CCell* /*cell*/) {}
  // `parent` null: the tree's top level.
  virtual void AddChildCell(CCell* /*parent*/, CCell* /*child*/) {}
  virtual void RemoveCell(CCell* /*cell*/) {}
  virtual void RemoveCellChildren(CCell* /*cell*/) {}
  virtual void RemoveChildCell(CCell* /*child*/, CCell* /*parent*/) {}
  virtual void UpdateCellItem(CCell* /*cell*/) {}
  virtual void ResetCellTree() {}
  virtual void LibraryRemoved(CProject* /*library*/) {}
};

// The main frame's progress bar.
class CDbProgress {
 public:
  virtual ~CDbProgress() = default;
  virtual void Begin(int /*steps*/) {}
  virtual void Step() {}
  virtual void End() {}
};

// The layer pane's entries (index 0..255).
class CDbLayerPane {
 public:
  virtual ~CDbLayerPane() = default;
  virtual bool IsLayerVisible(int layer) const = 0;
  // Visible and selectable.
  virtual bool IsLayerSelectable(int layer) const = 0;
};

// The frame's remaining services: message pumping and the open views' cached pictures of instances.
class CDbShell {
 public:
  virtual ~CDbShell() = default;
  // Lets window messages through between the cells of a long operation.
  virtual void PumpMessages() {}
  // The view showing `shown` (a cell open in a window) drops its cached pictures of `cell`.
  virtual void DropCellPictures(CCell* /*shown*/, CCell* /*cell*/) {}
};

// The seams in force (not owned), or null; each setter returns the previous one.
CDbProjectPane* DbProjectPane();
CDbProjectPane* SetDbProjectPane(CDbProjectPane* pane);
CDbProgress* DbProgress();
CDbProgress* SetDbProgress(CDbProgress* progress);
CDbLayerPane* DbLayerPane();
CDbLayerPane* SetDbLayerPane(CDbLayerPane* pane);
CDbShell* DbShell();
CDbShell* SetDbShell(CDbShell* shell);

// Brackets a run of pane edits; does nothing without a pane.
class CPaneBatch {
 public:
  CPaneBatch() : pane_(DbProjectPane()) {
    if (pane_) pane_->BeginBatch();
  }
  ~CPaneBatch() {
    if (pane_) pane_->EndBatch();
  }
  CPaneBatch(const CPaneBatch&) = delete;
  CPaneBatch& operator=(const CPaneBatch&) = delete;
  CDbProjectPane* operator->() const { return pane_; }
  explicit operator bool() const { return pane_ != nullptr; }

 private:
  CDbProjectPane* pane_;
};
