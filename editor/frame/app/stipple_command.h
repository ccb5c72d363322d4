#pragma once
// The layout editor's SStipple: the built-in Stipple Editor on the open technology's stipple list, with
// the main window as its owner, and what the main window does with a list saved there.

#include <QWidget>
#include <functional>

#include "formats/program_records.h"

class CTechFile;

// The command: refused with "Temporary technology change enable. So can't save." while the temporary
// technology change is on; a modified `tech` is offered for writing first ("Current technology file has
// been modified.\nSave it and editing the stipple file.", No stops, a failed write stops); then the editor
// runs modally on `tech`'s stipple list (none without a technology) and hands each save's record 10050 to
// `deliver`. Result 1 (0 when refused).
int RunStippleEditorCommand(QWidget* owner, CTechFile* tech,
                            const std::function<bool(const formats::records::Bytes& record)>& deliver);

// The technology's side of a saved list: when `path` differs from `tech`'s stipple list, the technology
// takes it and is written in its own form. False when that write failed.
bool TakeSavedStippleList(CTechFile& tech, const std::string& path);
