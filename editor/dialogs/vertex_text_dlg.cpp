/*
 * Shows an object's vertices as text and reads the edited text back into points. The edit is
 * filled from the points given or, failing that, from the view's selected object, so either must
 * be set before DoModal. OK and the visual button share Accept, which replaces the points only
 * after the whole text has parsed. The "EditVertex" entry runs the dialog and hands the points on
 * as typed arguments.
 */
#include "editor/dialogs/vertex_text_dlg.h"

#include <QPlainTextEdit>
#include <QTextCursor>
#include <string>

#include "editor/commands/command_dialogs.h"
#include "editor/database/cell.h"
#include "editor/dialogs/parameter/preview_dialog.h"
#include "editor/document/cell_doc.h"
#include "editor/frame/view/cell_view.h"
#include "editor/tools/vertex_text.h"
#include "geometry/geo_text.h"
#include "platform/base/prompts.h"

namespace {

constexpr char kCaption[] = "Edit Vertex";

bool IsBlank(char c) { return c == ' ' || c == '\t' || c == '\n' || c == '\r' || c == '\v' || c == '\f'; }

}  // namespace

CVertexTextDialog::CVertexTextDialog(QWidget* parent) : CDialog(parent, "Edit Vertices") {}

bool CVertexTextDialog::Build() {
  SetDialogSize(190, 131);
  QPlainTextEdit* edit = AddMultiLineEdit(kText, {7, 7, 176, 91});
  edit->setLineWrapMode(QPlainTextEdit::WidgetWidth);
  AddButton(platform::IDOK, "OK", {7, 110, 50, 14}, true);
  AddButton(platform::IDCANCEL, "Cancel", {70, 110, 50, 14});
  AddButton(kVisualMode, "VIsual Mode", {133, 110, 50, 14});
  return true;
}

bool CVertexTextDialog::OnInitDialog() {
  visual_ = false;
  // Points set by the caller win over the selection; without a single selected object the list
  // stays empty.
  if (points_.empty() && view_)
    if (CCellDoc* doc = view_->Document())
      if (const CObj* o = doc->GetSingleSelected()) LoadVertices(*o, &points_);
  SetItemText(kText, FormatVertexText(points_));
  ShowItem(kVisualMode, !hide_visual_);
  return true;
}

bool CVertexTextDialog::Accept() {
  const std::string raw = ItemText(kText);
  size_t lead = 0;
  while (lead < raw.size() && IsBlank(raw[lead])) ++lead;
  size_t end = raw.size();
  while (end > lead && IsBlank(raw[end - 1])) --end;
  if (end == lead) {
    platform::ShowMessageBox("Too few coordinates.", kCaption, platform::MessageIcon::kStop);
    return false;
  }
  std::vector<Point> read;
  // A negative result means the text parsed; otherwise it is the offset where reading failed.
  const int error = ParseCoordinates(std::string_view(raw).substr(lead, end - lead), &read);
  if (error >= 0) {
    platform::ShowMessageBox("Invalid coordinates.", kCaption, platform::MessageIcon::kStop);
    // The offset counts in the trimmed text; the edit still holds the blanks before it.
    if (auto* edit = ItemAs<QPlainTextEdit>(kText)) {
      QTextCursor cursor = edit->textCursor();
      // For "  1,2 3" two blanks lead and parsing stops at offset 5, so the selection starts at 7.
      // Setting the position drops the old anchor; the move then extends the selection to the end.
      cursor.setPosition(int(lead) + error);
      cursor.movePosition(QTextCursor::End, QTextCursor::KeepAnchor);
      edit->setTextCursor(cursor);
      edit->ensureCursorVisible();
      edit->setFocus();
    }
    return false;
  }
  points_ = std::move(read);
  EndDialog(platform::IDOK);
  return true;
}

void CVertexTextDialog::OnOK() { Accept(); }

void CVertexTextDialog::OnCommand(int id) {
  if (id != kVisualMode) return CDialog::OnCommand(id);
  // Set only after success, so a refused text followed by a plain OK does not ask for the visual
  // mode.
  if (Accept()) visual_ = true;
}

void InstallVertexTextDialog(CCommandDialogs& dialogs, QWidget* parent) {
  dialogs.SetEntry("EditVertex", [parent](const std::string&, CDialogValues* values) {
    CVertexTextDialog dialog(parent);
    dialog.SetView(CPreviewDialog::ActiveCellView());
    if (dialog.DoModal() != platform::IDOK) return kDialogCancel;
    if (values) {
      values->args.clear();
      // Points are in thousandths of a micrometre: 12000,0 becomes the argument "12,0".
      for (const Point& p : dialog.Points())
        values->args.push_back(FormatMicrons(p.x * 0.001) + "," + FormatMicrons(p.y * 0.001));
      // The stored type must be exactly int, as readers take it out with any_cast<int>.
      values->extra = int(dialog.VisualModeRequested() ? 1 : 0);
    }
    return kDialogOk;
  });
}
