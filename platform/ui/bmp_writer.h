#pragma once
// 24-bit uncompressed BMP files (BITMAPFILEHEADER + BITMAPINFOHEADER, rows bottom-up, each padded to 4
// bytes, pixels blue-green-red), written through a temporary file and a rename.

#include <string>

#include "platform/base/painter.h"

namespace platform::ui {

// The file's bytes for `image`, its resolution fields `pixels_per_metre` (3780 is 96 dots per inch, 0
// says none); empty for an empty image.
std::string EncodeBmp24(const Bitmap& image, int pixels_per_metre = 3780);
// False, with a message to the sink, when the file cannot be written; an old file is then kept.
bool WriteBmp24(const std::string& path, const Bitmap& image, int pixels_per_metre = 3780);
// A captured picture's file, without a resolution. False when it cannot be written, no partial file
// left and an old one kept, with "ERROR>  Cannot write the bitmap file '%s'.\r\n" in *message, or at
// level 2 to the sink without one.
bool WriteBitmapFile(const Bitmap& image, const std::string& path, std::string* message = nullptr);
// The same file for the rectangle `rect` of what `picture` shows, written from a raster painter's own
// image without a copy of the picture (the rectangle must lie inside it; other painters are read
// through GrabBitmap).
bool WriteBitmapFile(const Painter& picture, const PixRect& rect, const std::string& path,
                     std::string* message = nullptr);

}  // namespace platform::ui
