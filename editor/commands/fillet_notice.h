#pragma once
// What the Fillet command tells the fillet tool after a line carrying the word "Dialog" rounded or
// bevelled a single corner of the document's edit cell: the tool's window greys "Apply &All" and "All
// Preview". The tools install it; without them nobody is told.

#include <functional>

class CCellDoc;

using FilletCornerNotice = std::function<void(CCellDoc& doc)>;
FilletCornerNotice& CurrentFilletCornerNotice();
