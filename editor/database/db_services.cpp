#include "editor/database/db_services.h"

#include <utility>

namespace {
CDbFrame* g_frame = nullptr;
}

CDbFrame* DbFrame() { return g_frame; }

CDbFrame* SetDbFrame(CDbFrame* frame) { return std::exchange(g_frame, frame); }

int32_t ToDeviceX(const CDbView& view, int32_t x) {
  return RoundToInt32(static_cast<double>(RoundToInt(x * view.PixelsPerUnit())) - view.ScrollX());
}

int32_t ToDeviceY(const CDbView& view, int32_t y) {
  return RoundToInt32(static_cast<double>(view.ScrollY()) - static_cast<double>(RoundToInt(y * view.PixelsPerUnit())));
}
