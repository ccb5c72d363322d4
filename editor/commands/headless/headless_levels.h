#pragma once
// The view levels and edit in place of one document of the headless host, as the editor's window keeps
// them: how many instance levels are drawn in detail, and the edit-in-place stack through which the
// document's edit cell moves into the cells of selected instances. The document's view learns the
// placement of the edit cell, so the document maps its changes into the top cell's frame as it does
// in the window. Nothing is drawn.

#include <string>
#include <vector>

#include "editor/database/edit_in_place.h"
#include "editor/database/transform.h"

class CCell;
class CCellDoc;
class CInstance;
class CRecordingDocView;

class CHeadlessLevels : public CEditInPlaceHost {
 public:
  CHeadlessLevels(CCellDoc* doc, CRecordingDocView* view);

  // The words of the view's level and edit-in-place commands; their results as in the window.
  int MoreDetail();
  int LessDetail();
  int TopLevel();
  int AllDetail();
  int EditPlaceDown();
  int EditPlaceUp();
  int EditPlaceTop();
  int SetEditLevel(int level);
  int ViewLevel() const { return view_level_; }
  bool AllDetailShown() const { return all_detail_; }
  int Depth() const { return stack_.GetLevelCount(); }
  const CTransform& Placement() const { return placement_; }

  // CEditInPlaceHost
  CCell* GetTopCell() override;
  CCell* GetEditCell() override;
  void SetEditCell(CCell* cell) override;
  CInstance* FirstSelectedInstance() override;
  bool IsModified() override;
  int ConfirmSaveBeforeEip() override;
  int CloseCell() override;
  void ClearToolDialogMarks() override {}
  void FreeRealTimeDrcErrors() override {}
  CTransform GetPlacement() override { return placement_; }
  void SetPlacement(const CTransform& placement, const CTransform& inverse) override;
  void InvalidateCellPicture(const std::string&) override {}
  void Redraw() override;
  // The Set Level choice goes through the command dialogs ("SetLevel": the row chosen as its argument).
  int ChooseLevel(const std::vector<std::string>& names) override;

 private:
  int TopCellLevel();
  // After the edit level moved: the document's title and the view's frame.
  void FollowEditLevel();

  CCellDoc* doc_;
  CRecordingDocView* view_;
  CEditInPlaceStack stack_{this};
  CTransform placement_;
  int view_level_ = 0;
  bool all_detail_ = false;
};
