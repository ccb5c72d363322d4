#pragma once
// CEditVertexTool (mode 43): the visual front end of "EditVertex" without points, a shell around the
// modeless Edit Vertices dialog, which lists the vertices of the one selected object and changes them by
// commands of its own. The tool issues nothing and draws nothing but the cross-hair; Undo and Redo stay
// off while it lives. The dialog is made through the factory the dialogs install; without one (or when
// it cannot start) the tool stays without a dialog until it is replaced.

#include <functional>
#include <memory>

#include "editor/tools/mouse_tool.h"

inline constexpr int kModeEditVertex = 43;

class CEditVertexTool;

class CEditVerticesPanel {
 public:
  virtual ~CEditVerticesPanel() = default;
};
using EditVerticesPanelFactory = std::function<std::unique_ptr<CEditVerticesPanel>(CEditVertexTool& tool)>;
EditVerticesPanelFactory& CurrentEditVerticesPanelFactory();

class CEditVertexTool : public CMouseTool {
 public:
  explicit CEditVertexTool(CCellView* view);
  ~CEditVertexTool() override;

  void OnMouseMove(int flags, int x, int y) override;
  void DrawFeedback() override;
  void Retire() override;
  bool HasDialog() const { return panel_ != nullptr; }

 private:
  std::unique_ptr<CEditVerticesPanel> panel_;
};
