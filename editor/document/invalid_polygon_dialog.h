#pragma once
// The window that asks the invalid-polygon question of the commands that combine the selection
// (CDocFrame::AskInvalidPolygon). The dialogs install it; without one the frame asks through a message
// box, and without anybody to ask the answer is Ignore.

#include <functional>

// Shows the question and answers an InvalidPolygonAnswer (1 Ignore, 2 Cancel, 3 Stop && Select).
using InvalidPolygonDialog = std::function<int()>;
InvalidPolygonDialog& CurrentInvalidPolygonDialog();
