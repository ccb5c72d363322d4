#pragma once
// The detail steps of a cell view: how many instance levels it draws in detail (`level`) and whether it
// shows all of them (`all`), as the MoreDetail, LessDetail, TopLevel and AllDetail words move them. The
// editor's window and the headless host keep the same state through these. Each step returns true when
// the level changed (the picture is drawn again); where there is no level to step to it warns and
// changes nothing. `top_level` is the depth of the view's top cell.

bool StepMoreDetail(int* level, int top_level);
// A hierarchy that shrank below the level is met first, then stepped down from.
bool StepLessDetail(int* level, bool* all, int top_level);
bool StepTopLevel(int* level, bool* all);
bool StepAllDetail(int* level, bool* all, int top_level);
