#include "editor/dialogs/dialog_commands.h"

#include "editor/commands/command.h"
#include "editor/commands/command_host.h"
#include "editor/commands/command_interpreter.h"
#include "editor/dialogs/density_dlg.h"
#include "editor/dialogs/measure_dlg.h"
#include "editor/document/cell_doc.h"
#include "editor/frame/view/cell_view.h"
#include "platform/base/log.h"

namespace {

using I = CCommandInterpreter;

I::Handler OpenMeasure(CMeasureDlg::Kind kind, QWidget* parent) {
  return [kind, parent](I&, int, CCommand&) {
    auto* view = dynamic_cast<CCellView*>(GetActiveCellView());
    CCellDoc* doc = view ? view->GetDocument() : nullptr;
    if (!doc || !doc->GetEditCell()) return 0;
    if (CMeasureDlg* open = CMeasureDlg::Find(doc, kind); open && open->isVisible()) return 1;
    return CMeasureDlg::CreateModeless(doc, view, kind, parent);
  };
}

}  // namespace

void InstallDialogCommands(CCommandInterpreter& interpreter, QWidget* parent) {
  const auto set = [&](const char* word, I::Handler h) {
    const int code = interpreter.Resolve(word);
    if (code >= 0) interpreter.SetHandler(code, std::move(h));
  };
  set("measurepoint", OpenMeasure(CMeasureDlg::kPoint, parent));
  set("measureobjects", OpenMeasure(CMeasureDlg::kObjects, parent));
  set("measuredensity", [parent](I&, int, CCommand& c) {
    if (c.GetArgCount() > 0) {
      platform::LogText(platform::kLogError, "ERROR>  Invalid Command\nUsage>  MeasureDensity\r\n");
      return 0;
    }
    CDensityDlg dialog(parent);
    dialog.DoModal();
    return 1;
  });
}
