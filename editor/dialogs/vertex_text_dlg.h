#pragma once
// CVertexTextDialog: the vertices of the one selected rectangle, polygon or path as editable text
// ("x,y" in micrometres, "%.3lf,%.3lf  " each). OK reads the text back into points; an empty text says
// "Too few coordinates.", a text that does not read as points "Invalid coordinates." (both stop boxes
// captioned "Edit Vertex") and the bad rest of the text is selected, the dialog staying open.
// "VIsual Mode" accepts the text as OK does and asks for the visual front end afterwards. The attribute
// dialog hides that button and keeps the points for itself.

#include <vector>

#include "geometry/geo_types.h"
#include "platform/ui/dialog.h"

class CCellView;
class CCommandDialogs;

class CVertexTextDialog : public platform::ui::CDialog {
 public:
  enum : int { kText = 1175, kVisualMode = 3 };
  explicit CVertexTextDialog(QWidget* parent = nullptr);

  // The view whose document's single selected object opens the dialog when no points were given.
  void SetView(CCellView* view) { view_ = view; }
  // The points the dialog opens with (database units); after OK the points read.
  void SetPoints(std::vector<Point> points) { points_ = std::move(points); }
  const std::vector<Point>& Points() const { return points_; }
  bool VisualModeRequested() const { return visual_; }
  void HideVisualButton(bool hide) { hide_visual_ = hide; }

 protected:
  bool Build() override;
  bool OnInitDialog() override;
  void OnOK() override;
  void OnCommand(int id) override;

 private:
  // Reads the text: true (and the dialog ended with OK) when it reads as points.
  bool Accept();

  CCellView* view_ = nullptr;
  std::vector<Point> points_;
  bool visual_ = false;
  bool hide_visual_ = false;
};

// Installs the dialog as the entry of "EditVertex" in `dialogs`: it opens on the active view's single
// selected object; on OK its points are the typed arguments ("x,y" in micrometres) and the values' extra
// is an int, 1 when "VIsual Mode" closed it.
void InstallVertexTextDialog(CCommandDialogs& dialogs, QWidget* parent);
