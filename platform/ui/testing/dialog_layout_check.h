#pragma once
// The layout check for dialogs, as a person meets them: shown at the first size, every control must be
// readable and usable. A dialog fails when
//   - two visible sibling controls overlap (a group box and a control that lies wholly inside it are
//     excepted: group boxes frame their neighbours),
//   - a control is too small for its text: labels, check boxes and radio buttons narrower than their
//     size hints, push buttons narrower than their text within the style's margins, any of these or an
//     input control (edit, combo or spin box, progress bar) lower than a line of its font,
//   - a label shows a literal "&" (a mnemonic without a buddy),
//   - a combo box is taller than its size hint (a drop-down height taken as the box's).
// Inside compound controls (combo and spin boxes, scrolled views, tab bars) nothing is checked: Qt lays
// those out itself.
//
//   CMyDlg dlg; ... build it ...;  platform::ui::testing::ExpectSoundLayout(&dlg, "my dialog");

#include <initializer_list>
#include <string>
#include <vector>

class QWidget;

namespace platform::ui {
class CDialog;
}

namespace platform::ui::testing {

// Each fault of the window's layout as it stands, one line each naming the controls; empty when sound.
std::vector<std::string> DialogLayoutProblems(const QWidget* window);

// Shows the window (offscreen under the tests' platform) at its first size, lets Qt lay it out and
// fails the running test once per problem, naming `what`.
void ExpectSoundLayout(QWidget* window, const std::string& what);

// Runs each modal dialog as DoModal builds and initialises it, checks it as above under its caption, and
// closes it without a choice.
void ExpectSoundModalLayouts(std::initializer_list<CDialog*> dialogs);

}  // namespace platform::ui::testing
