#pragma once
// The editor's cursors by id, drawn in code: the magnifiers 271 (plus) and 391 (minus), the open hand 203,
// a cross for every other tool cursor; an unknown id (and 0) gives the arrow.

#include <QCursor>

namespace platform::ui {

QCursor CursorForId(int id);
// True for the ids the table draws (the others fall back to the arrow).
bool IsKnownCursorId(int id);

}  // namespace platform::ui
