#include "editor/database/db_services.h"

namespace {
CDbFrame* g_frame = nullptr;
}

CDbFrame* DbFrame() { return g_frame; }

CDbFrame* SetDbFrame(CDbFrame* frame) {
  CDbFrame* previous = g_frame;
  g_frame = frame;
  return previous;
}

int32_t ToDeviceX(const CDbView& view, int32_t x) {
  return static_cast<int32_t>(RoundToInt32(x * view.PixelsPerUnit()) - int64_t(view.ScrollX()));
}

int32_t ToDeviceY(const CDbView& view, int32_t y) {
  return static_cast<int32_t>(int64_t(view.ScrollY()) - RoundToInt32(y * view.PixelsPerUnit()));
}
