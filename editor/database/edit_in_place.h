#pragma once
// Edit in place: the instances through which a view has descended to edit a child cell in the context
// of its parents. Each level records the cell edited, the placement that maps it into the top cell's
// coordinates and the ids of the instances that lead to it. With levels open the document's edit cell is
// the innermost level's cell and the view shows it through that level's placement; at the top the edit
// cell is the top cell and the placement is the identity.

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "editor/database/transform.h"
#include "geometry/id_array.h"

class CCell;
class CInstance;

// What the stack asks of its view and document; the cell view implements it.
class CEditInPlaceHost {
 public:
  virtual ~CEditInPlaceHost() = default;
  virtual CCell* GetTopCell() = 0;
  virtual CCell* GetEditCell() = 0;
  virtual void SetEditCell(CCell* cell) = 0;
  // The first selected object of the edit cell that is an instance (single or array), or null.
  virtual CInstance* FirstSelectedInstance() = 0;
  virtual bool IsModified() = 0;
  // "You must save the current cell before editing new cell. ..." : 1 when the cell was saved.
  virtual int ConfirmSaveBeforeEip() = 0;
  // The save-changes prompt of closing the edit cell: 0 when cancelled.
  virtual int CloseCell() = 0;
  virtual void ClearToolDialogMarks() = 0;
  virtual void FreeRealTimeDrcErrors() = 0;
  virtual CTransform GetPlacement() = 0;
  virtual void SetPlacement(const CTransform& placement, const CTransform& inverse) = 0;
  // The instance picture cache forgets the cell of that name.
  virtual void InvalidateCellPicture(const std::string& name) = 0;
  // Marks the view for a full repaint and repaints.
  virtual void Redraw() = 0;
  // The Set Level choice over `names` (the top cell, then each level): the level kept, -1 cancelled.
  virtual int ChooseLevel(const std::vector<std::string>& names) = 0;
};

class CEditInPlaceLevel {
 public:
  std::string cell_name;
  CTransform placement;
  CCell* cell = nullptr;  // not owned
  IdArray id_path;
};

class CEditInPlaceStack {
 public:
  explicit CEditInPlaceStack(CEditInPlaceHost* host = nullptr) : host_(host) {}
  virtual ~CEditInPlaceStack();
  CEditInPlaceStack(const CEditInPlaceStack&) = delete;
  CEditInPlaceStack& operator=(const CEditInPlaceStack&) = delete;

  void SetHost(CEditInPlaceHost* host) { host_ = host; }

  // Enters the cell of the first selected instance (an array: its first element's placement). 1 when
  // a level was entered; every refusal leaves stack, document and view as they were.
  int Descend();
  // Leave the innermost level / all levels / keep the n outermost (n = -1 asks the user). 1 when levels
  // were left; a cancelled save prompt changes nothing.
  int Ascend();
  int AscendToTop();
  int SetLevel(int n);

  int CanDescend() const;
  int IsActive() const { return GetLevelCount() > 0; }
  int GetLevelCount() const { return int(levels_.size()); }
  int ContainsName(const std::string& name) const;
  int ContainsPath(const IdArray& path) const;
  // At depth > 0 appends the top cell's name and each level's cell name (outermost first); 1. Else 0.
  int GetLevelNames(std::vector<std::string>* names) const;
  CCell* GetLevelCell(int i) const;
  const CEditInPlaceLevel* GetLevel(int i) const;
  const IdArray& GetCurrentPath() const { return current_path_; }

 private:
  int Leave(int keep);

  CEditInPlaceHost* host_;
  std::vector<std::unique_ptr<CEditInPlaceLevel>> levels_;
  IdArray current_path_;
};
