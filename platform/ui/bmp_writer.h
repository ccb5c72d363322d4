#pragma once
// 24-bit uncompressed BMP files (BITMAPFILEHEADER + BITMAPINFOHEADER, rows bottom-up, each padded to 4
// bytes, pixels blue-green-red), written through a temporary file and a rename.

#include <string>

#include "platform/base/painter.h"

namespace platform::ui {

// The file's bytes for `image`; empty for an empty image.
std::string EncodeBmp24(const Bitmap& image, int pixels_per_inch = 96);
// False, with a message to the sink, when the file cannot be written; an old file is then kept.
bool WriteBmp24(const std::string& path, const Bitmap& image, int pixels_per_inch = 96);

}  // namespace platform::ui
