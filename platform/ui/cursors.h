#pragma once
// The editor's cursors by id, drawn in code: the magnifiers 271 (plus) and 391 (minus), the open hand 203,
// the arrow with a cross 197, with a corner 199 and an inverted corner 200, crosses with a sign for the
// slice and polygon (208), band (218), label (223) and box (232) tools, a plain cross for every other
// tool cursor; an unknown id (and 0) gives the arrow.

#include <QCursor>

namespace platform::ui {

QCursor CursorForId(int id);
// True for the ids the table draws (the others fall back to the arrow).
bool IsKnownCursorId(int id);

}  // namespace platform::ui
