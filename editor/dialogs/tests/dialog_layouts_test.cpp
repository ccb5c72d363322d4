// Every dialog of the editor's own, shown at its first size over the demo project as a person first
// meets it: no control hides another, none is cut, no "&" shows. (The fixture copies the demo from
// SUITE_BUILD_DIR.)

#include <gtest/gtest.h>

#include <QApplication>
#include <string>
#include <vector>

#include "editor/dialogs/attribute/attribute_dlg.h"
#include "editor/dialogs/autowiring/autowiring_dlg.h"
#include "editor/dialogs/density_dlg.h"
#include "editor/dialogs/edit_vertices_dlg.h"
#include "editor/dialogs/instance/instance_dlg.h"
#include "editor/dialogs/instance/level_dlgs.h"
#include "editor/dialogs/instance/navigator_dlg.h"
#include "editor/dialogs/instance/replace_instance_dlg.h"
#include "editor/dialogs/parameter/size_message_dlgs.h"
#include "editor/dialogs/project/cell_name_dlgs.h"
#include "editor/dialogs/project/convert_dlgs.h"
#include "editor/dialogs/project/library_dlgs.h"
#include "editor/dialogs/project/project_dlgs.h"
#include "editor/dialogs/tests/dialog_fixture.h"
#include "editor/dialogs/vertex_text_dlg.h"
#include "editor/document/cell_doc.h"
#include "editor/frame/app/main_frame.h"
#include "editor/frame/dialogs/create_bitmap_dlg.h"
#include "editor/frame/dialogs/print_options_dlg.h"
#include "editor/frame/dialogs/report_dialogs.h"
#include "editor/frame/panes/find_cell_dlg.h"
#include "editor/frame/view/cell_view.h"
#include "platform/ui/testing/dialog_layout_check.h"

namespace {

using platform::ui::CDialog;
using platform::ui::testing::ExpectSoundLayout;

// Measures the layout of the editor's dialogs while they are on screen, with the harness's demo
// project behind them. Modal dialogs are built on the stack and passed by pointer to a helper,
// which runs them one at a time and does its measuring from inside a modal hook. Modeless windows
// need no hook: they are opened directly and measured while they stay up. Both routes end in
// ExpectSoundLayout, whose second argument is the name given for the window.
class DialogLayouts : public DialogFixture {};

// Runs each dialog modally and checks it as shown; a dialog that never showed fails too.
void ExpectEachShownSoundly(const std::vector<CDialog*>& dialogs) {
  for (CDialog* dialog : dialogs) {
    // Counter and hook are made anew for each dialog, so one dialog's count can't make up for
    // another that never appeared.
    int shown = 0;
    CDialog::ScopedModalHook hook([&](CDialog& d) {
      ++shown;
      // Qt posts layout requests as events, so they are delivered here before the controls'
      // geometry is measured.
      QApplication::processEvents();
      ExpectSoundLayout(&d, d.windowTitle().toStdString());
      // Hiding puts the dialog away without pressing OK or Cancel, so the check doesn't depend on
      // what its fields hold.
      d.hide();
    });
    dialog->DoModal();
    // The hook must have run exactly once: 0 means DoModal came back without showing the dialog,
    // and 2 would fail as well.
    EXPECT_EQ(shown, 1) << dialog->windowTitle().toStdString() << " did not show";
  }
}

TEST_F(DialogLayouts, TheModalDialogsLayOutSoundly) {
  CRectangleShapeChangeDlg shape;
  CAttributeDlg attribute;
  // The attribute dialog gets its cell and view here, before the helper runs it.
  attribute.SetCellAndView(H().View().Document()->GetEditCell(), &H().View());
  CDensityDlg density;
  CEditVerticesPointDlg point(true);
  CVertexTextDialog vertex_text;
  CSizeMessageDlg size_message;
  CCircleEllipseSizeMessageDlg circle_message;
  CSaveCellAsDlg save_as;
  CRenameCellDlg rename;
  CMakeCellDlg make_cell;
  CDeleteCellDlg delete_cell;
  CImportDlg import;
  CExportDlg export_dlg;
  CBatchGdsiiImportDlg batch_import;
  CBindLibraryDlg bind;
  CBatchBindLibraryDlg batch_bind;
  CUnbindLibraryDlg unbind;
  CNewProjectDlg new_project;
  CBackupProjectDlg backup;
  CMakeHierarchyFileDlg hierarchy_file;
  CCreateBitmapDlg bitmap;
  CPrintOptionsDlg print;
  CCellStatusDlg status;
  CCellInfoDlg info;
  CViewHierarchyDlg view_hierarchy;
  CInstanceDlg instance;
  CInstanceLevelDlg instance_level;
  CEnhancedFlattenDlg flatten;
  CInstanceSelectNavigatorDlg navigator(H().View().Document());
  CCellsDlg cells;
  CReplaceInstanceDlg replace;
  // The lists hold plain pointers to the locals above, which outlive both calls.
  ExpectEachShownSoundly({&instance, &instance_level, &flatten, &navigator, &cells, &replace});
  ExpectEachShownSoundly({&shape, &attribute, &density, &point, &vertex_text, &size_message, &circle_message, &save_as,
                          &rename, &make_cell, &delete_cell, &import, &export_dlg, &batch_import, &bind, &batch_bind,
                          &unbind, &new_project, &backup, &hierarchy_file, &bitmap, &print, &status, &info,
                          &view_hierarchy});
}

TEST_F(DialogLayouts, TheModelessWindowsLayOutSoundly) {
  CCellDoc* doc = H().View().Document();
  CAutoWiringDlg* wiring = CAutoWiringDlg::Show(doc, &H().View(), 0, &H().Frame());
  // A null window ends the test here, before it is measured.
  ASSERT_NE(wiring, nullptr);
  ExpectSoundLayout(wiring, "AutoWiring");
  CAutoWiringHVDlg* hv = CAutoWiringHVDlg::Show(doc, &H().View(), &H().Frame());
  ASSERT_NE(hv, nullptr);
  ExpectSoundLayout(hv, "AutoWiring HV");
  // Built without a parent; the main frame is only handed over in Open, which must succeed before
  // measuring.
  CFindCellDlg find(nullptr);
  ASSERT_TRUE(find.Open(&H().Frame()));
  ExpectSoundLayout(&find, "Find Cell");
}

}  // namespace
