/*
 * Holds the process-wide pointers through which layout objects reach the editor, and maps world
 * coordinates to device pixels. Each pointer starts null, and its setter swaps in a new one and
 * returns the old, so a caller can restore it later.
 */
#include "editor/database/db_services.h"
#include "editor/database/db_frame_seams.h"

#include <utility>

namespace {
CDbFrame* g_frame = nullptr;
}

CDbFrame* DbFrame() { return g_frame; }

CDbFrame* SetDbFrame(CDbFrame* frame) { return std::exchange(g_frame, frame); }

int32_t ToDeviceX(const CDbView& view, int32_t x) {
  // Scroll is subtracted before saturating, so a far coordinate still lands correctly when
  // scrolled into view: 1000 at 0.5 pixels per unit with scroll 100 gives 400.
  return SaturateToInt32(RoundToInt(x * view.PixelsPerUnit()) - view.ScrollX());
}

int32_t ToDeviceY(const CDbView& view, int32_t y) {
  return SaturateToInt32(view.ScrollY() - RoundToInt(y * view.PixelsPerUnit()));
}

namespace {
CDbProjectPane* g_project_pane = nullptr;
CDbProgress* g_progress = nullptr;
CDbLayerPane* g_layer_pane = nullptr;
CDbShell* g_shell = nullptr;
}  // namespace

CDbProjectPane* DbProjectPane() { return g_project_pane; }
CDbProjectPane* SetDbProjectPane(CDbProjectPane* pane) { return std::exchange(g_project_pane, pane); }
CDbProgress* DbProgress() { return g_progress; }
CDbProgress* SetDbProgress(CDbProgress* progress) { return std::exchange(g_progress, progress); }
CDbLayerPane* DbLayerPane() { return g_layer_pane; }
CDbLayerPane* SetDbLayerPane(CDbLayerPane* pane) { return std::exchange(g_layer_pane, pane); }
CDbShell* DbShell() { return g_shell; }
CDbShell* SetDbShell(CDbShell* shell) { return std::exchange(g_shell, shell); }
