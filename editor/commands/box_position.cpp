/*
 * Turns one of nine position words, in its long or short form, into a point on a box, and can
 * check a word alone without a box. Both functions compare exactly and hold their own word list,
 * so a new word must go into both.
 */
#include "editor/commands/box_position.h"

bool IsBoxPositionWord(const std::string& word) {
  static const char* const kWords[] = {"LEFTTOP", "LT", "TOP",    "T",  "RIGHTTOP",  "RT", "LEFT",        "L",  "CENTER",
                                       "C",       "RIGHT", "R", "LEFTBOTTOM", "LB", "BOTTOM", "B", "RIGHTBOTTOM", "RB"};
  for (const char* w : kWords)
    if (word == w) return true;
  return false;
}

// The sums are taken in 64 bits, so two large sides cannot overflow. Sides -3 and 0 give the
// middle -1.
bool BoxPosition(const std::string& word, const Rect& box, Point* out) {
  // Middles truncate toward zero.
  const int32_t mx = int32_t((int64_t(box.left) + box.right) / 2), my = int32_t((int64_t(box.bottom) + box.top) / 2);
  const auto is = [&](const char* a, const char* b) { return word == a || word == b; };
  if (is("LEFTTOP", "LT")) *out = {box.left, box.top};
  else if (is("TOP", "T")) *out = {mx, box.top};
  else if (is("RIGHTTOP", "RT")) *out = {box.right, box.top};
  else if (is("LEFT", "L")) *out = {box.left, my};
  else if (is("CENTER", "C")) *out = {mx, my};
  else if (is("RIGHT", "R")) *out = {box.right, my};
  else if (is("LEFTBOTTOM", "LB")) *out = {box.left, box.bottom};
  else if (is("BOTTOM", "B")) *out = {mx, box.bottom};
  else if (is("RIGHTBOTTOM", "RB")) *out = {box.right, box.bottom};
  else return false;
  return true;
}

