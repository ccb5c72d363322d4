#pragma once
// The built-in Technology Editor's "&Plendra": the built-in Stipple Editor on the working copy's stipple
// list, with the technology window as its owner; each save's record 10050 reaches the window's
// OnCopyData in process, which writes the list's path into the technology and reads it again.

class CTechEditorDlg;

// A copy without a path is offered for Save As first ("Technology file does not exist. ..."); a modified
// copy is refused ("Current technology file has been modified.\r\nSave it before editing the stipple
// file."). Without a copy the editor opens empty.
void RunBuiltInStippleEditor(CTechEditorDlg& dlg);
