#pragma once
// Several command lines run as one undo step of the document's edit cell: while the bracket lives the
// cell's undo chain gathers every record into the one step it opened, and the journal holds the lines
// between "startnewundo" and "stopnewundo", so that a replay makes the same single step. A bracket
// opened while the chain already gathers (inside a macro, a journal bracket or another bracket) leaves
// both to the one that opened it.

#include <cstdint>

class CCellDoc;
class CUndoChain;

class CUndoBracket {
 public:
  // `expected`: the number of records the step is sized for at first.
  explicit CUndoBracket(CCellDoc* doc, int expected = 16);
  ~CUndoBracket();
  CUndoBracket(const CUndoBracket&) = delete;
  CUndoBracket& operator=(const CUndoBracket&) = delete;

  // True when this bracket opened the step (and wrote "startnewundo").
  bool Owns() const { return chain_ != nullptr; }

 private:
  CCellDoc* doc_;
  CUndoChain* chain_ = nullptr;
};
