#pragma once
// Point-picking tools that show only the cross-hair and act on every left release: the coordinate tool
// appends the grid-snapped point to the command window's input line, the move-origin tool runs
// "MoveOrigin" with it. A right release ends either.

#include "editor/tools/cross_hair_tools.h"

class CCoordinateTool : public CMouseTool {
 public:
  explicit CCoordinateTool(CCellView* view);
  void OnLButtonUp(int flags, int x, int y) override;
  void OnRButtonUp(int flags, int x, int y) override;
  void OnMouseMove(int flags, int x, int y) override { CrossHairMouseMove(*this, flags, x, y); }
  void DrawFeedback() override { CrossHairFeedback(*this); }
  void Retire() override;
};

class CMoveOriginTool : public CMouseTool {
 public:
  explicit CMoveOriginTool(CCellView* view);
  void OnLButtonUp(int flags, int x, int y) override;
  void OnRButtonUp(int flags, int x, int y) override;
  void OnMouseMove(int flags, int x, int y) override { CrossHairMouseMove(*this, flags, x, y); }
  void EraseFeedback() override { EraseCrossHair(); }
  void DrawFeedback() override { DrawCrossHair(cross_hair_); }
  void Retire() override;
};
