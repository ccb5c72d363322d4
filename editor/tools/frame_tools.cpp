/*
 * Connects the editing tools and the dialogs to the main frame for as long as one CFrameTools
 * object lives. The constructor puts an adapter in place as the view frame, then installs the tool
 * factory, key lookup, command handlers, verification, dialogs and capture function. Tools and
 * views reach these through global hooks, several of which hold the frame or objects owned here.
 * The destructor therefore clears hooks before those objects go, and puts the earlier view frame
 * back.
 */
#include "editor/tools/frame_tools.h"

#include "editor/commands/command_window.h"
#include "editor/dialogs/attribute/attribute_dlg.h"
#include "editor/dialogs/autowiring/autowiring_dlg.h"
#include "editor/dialogs/align_object_dlg.h"
#include "editor/dialogs/dialog_commands.h"
#include "editor/dialogs/edit_vertices_dlg.h"
#include "editor/dialogs/instance/instance_dialogs.h"
#include "editor/dialogs/fillet_dlg.h"
#include "editor/dialogs/invalid_polygon_dlg.h"
#include "editor/dialogs/layer/layer_dialogs.h"
#include "editor/dialogs/macro_dlgs.h"
#include "editor/dialogs/orth_stretch_dlg.h"
#include "editor/dialogs/find/find_dlg.h"
#include "editor/dialogs/select/enhanced_select_dlg.h"
#include "editor/dialogs/label_dlg.h"
#include "editor/dialogs/dialog_marks.h"
#include "editor/dialogs/parameter/parameter_dialogs.h"
#include "editor/dialogs/project/project_dialogs.h"
#include "editor/dialogs/vertex_text_dlg.h"
#include "editor/frame/app/main_frame.h"
#include "editor/frame/app/view_menus.h"
#include "editor/frame/app/view_print.h"
#include "editor/frame/dialogs/create_bitmap_dlg.h"
#include "editor/frame/dialogs/options/option_sheet_entries.h"
#include "editor/frame/dialogs/report_dialogs.h"
#include "editor/frame/view/view_frame.h"
#include "editor/commands/shortcut_manager.h"
#include "editor/commands/view_output.h"
#include "editor/tools/area_capture_tool.h"
#include "editor/tools/orth_stretch_tool.h"
#include "editor/tools/edit_vertex_tool.h"
#include "editor/tools/quick_rotate.h"
#include "editor/tools/tool_commands.h"
#include "editor/tools/tool_factory.h"
#include "editor/verification/net_marks.h"
#include "editor/verification/verification_frame.h"
#include "editor/verification/xsection_dlg.h"

namespace {

// Forwards the requests of views and tools to the main frame. It holds a plain reference, so the
// frame has to outlive it.
class CMainFrameServices : public CViewFrame {
 public:
  explicit CMainFrameServices(CMainFrame& frame) : frame_(frame) {}
  int GravityMode() const override { return frame_.GravityMode(); }
  // The coordinate pane is the status bar's third.
  void SetStatusPrompt(const std::string& text) override { frame_.SetStatusPane(2, text); }
  bool AppendPoint(const Point& point) override {
    frame_.CommandWindow().AppendCoordinate(point);
    return true;
  }
  int RunCommand(const std::string& word, const std::vector<std::string>& args, bool echo) override {
    return frame_.RunWord(word, args, echo);
  }
  void ShowContextMenu(CCellView* view, int menu_id, int x, int y) override {
    frame_.ViewMenus().ShowContextMenu(view, menu_id, x, y);
  }

 private:
  CMainFrame& frame_;
};

}  // namespace

CFrameTools::CFrameTools(CMainFrame& frame) : services_(std::make_unique<CMainFrameServices>(frame)) {
  // The view frame replaced here is remembered so that the destructor can put it back.
  previous_ = SetViewFrame(services_.get());
  InstallMouseToolFactory();
  InstallDialogMarks();
  // The lambda captures the frame by reference, which is why the destructor has to clear this
  // hook. Without a shortcut manager it returns an empty string as the command.
  CurrentKeyCommandLookup() = [&frame](int key, int modifiers) {
    CShortcutManager* shortcuts = frame.ShortcutManager();
    return shortcuts ? shortcuts->FindCommandForKey(key, modifiers) : std::string();
  };
  // Without an interpreter the two sets of command handlers are left out, but the dialogs below
  // are still installed.
  if (CCommandInterpreter* interpreter = frame.GetInterpreter()) {
    InstallToolCommands(*interpreter);
    InstallDialogCommands(*interpreter, &frame);
  }
  verification_ = InstallVerification(frame);
  // Must exist before the installers that follow, as many of them take a reference to it.
  parameter_dialogs_ = std::make_unique<CParameterDialogs>(&frame);
  frame.InstallFrameDialogs(*parameter_dialogs_);
  InstallVertexTextDialog(*parameter_dialogs_, &frame);
  InstallMacroDialogs(*parameter_dialogs_, &frame);
  InstallNetDialogs(*parameter_dialogs_, &frame);
  InstallCrossSectionDialog(*parameter_dialogs_, &frame);
  InstallReportDialogs(*parameter_dialogs_, &frame);
  InstallCreateBitmapDialog(*parameter_dialogs_, &frame);
  // Printing and capture reach the views; the area tool captures through the same function.
  InstallViewOutput(frame);
  CurrentCaptureFunction() = [](CCellView& view, const CCaptureOptions& o, const Rect& area) {
    // The options are handed over by position, so this list has to follow the field order of
    // BitmapCaptureChoices.
    const BitmapCaptureChoices choices{o.background, o.fill, o.line_colour, o.errors, o.rulers, o.destination, o.file, 1};
    return RunViewCapture(view, choices, 1, area);
  };
  InstallAttributeDialog(*parameter_dialogs_, &frame);
  InstallAutoWiringDialogs(*parameter_dialogs_, &frame);
  InstallEditVerticesDialog(&frame);
  InstallLabelDialog(&frame);
  InstallAlignObjectDialog(&frame);
  InstallProjectDialogs(*parameter_dialogs_, &frame);
  InstallInstanceDialogs(*parameter_dialogs_, &frame);
  InstallLayerDialogs(*parameter_dialogs_, &frame);
  InstallFilletDialog(&frame);
  InstallOrthogonalStretchDialog(&frame);
  InstallInvalidPolygonWarning(&frame);
  InstallOptionSheets(*parameter_dialogs_, &frame, &frame.EditorSettings());
  InstallFindDialog(*parameter_dialogs_, &frame);
  InstallEnhancedSelectDialog(*parameter_dialogs_, &frame);
}

CFrameTools::~CFrameTools() {
  // With its factory emptied, an Edit Vertices or Fillet tool created from now on simply gets no
  // panel; the factories are cleared before the parameter dialogs are destroyed.
  CurrentEditVerticesPanelFactory() = nullptr;
  CurrentLabelPanelFactory() = nullptr;
  CurrentAlignPanelFactory() = nullptr;
  CurrentFilletPanelFactory() = nullptr;
  CurrentOrthStretchPanelFactory() = nullptr;
  InstallInvalidPolygonWarning(nullptr);
  SetMacroProgressFactory(nullptr);
  // Destroyed here instead of with the other members, so the dialogs go while services_ is still
  // the installed view frame's owner and still alive.
  parameter_dialogs_.reset();
  CurrentCaptureFunction() = nullptr;
  UninstallViewOutput();
  CurrentKeyCommandLookup() = nullptr;
  // Puts the earlier frame back only if this object's adapter is still the installed one; a frame
  // set by someone else in the meantime stays. services_ is destroyed after this body, so its
  // pointer must not remain installed.
  if (ViewFrame() == services_.get()) SetViewFrame(previous_);
}
