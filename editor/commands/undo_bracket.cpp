/*
 * Opens the edit cell's undo step on construction and resumes the chain on destruction, with one
 * journal line written at each end.
 */
#include "editor/commands/undo_bracket.h"

#include "editor/database/cell.h"
#include "editor/database/undo_chain.h"
#include "editor/document/cell_doc.h"

CUndoBracket::CUndoBracket(CCellDoc* doc, int expected) : doc_(doc) {
  CCell* cell = doc ? doc->GetEditCell() : nullptr;
  CUndoChain* chain = cell ? cell->GetUndoChain() : nullptr;
  if (!chain || chain->IsSuspended()) return;
  chain->BeginStepSuspended(1, expected);
  // Set only once the step is open, so a bracket that returned early closes nothing.
  chain_ = chain;
  doc_->RecordCommand("startnewundo", {});
}

CUndoBracket::~CUndoBracket() {
  if (!chain_) return;
  doc_->RecordCommand("stopnewundo", {});
  chain_->Resume();
}
