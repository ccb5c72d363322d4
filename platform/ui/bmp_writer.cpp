#include "platform/ui/bmp_writer.h"

#include <cmath>

#include "platform/base/atomic_write.h"
#include "platform/base/log.h"

namespace platform::ui {
namespace {

void Put16(std::string& s, uint32_t v) {
  s += static_cast<char>(v & 0xff);
  s += static_cast<char>((v >> 8) & 0xff);
}
void Put32(std::string& s, uint32_t v) {
  Put16(s, v & 0xffff);
  Put16(s, v >> 16);
}

}  // namespace

std::string EncodeBmp24(const Bitmap& image, int pixels_per_inch) {
  if (image.width <= 0 || image.height <= 0) return {};
  const uint32_t row = (static_cast<uint32_t>(image.width) * 3 + 3) & ~3u;
  const uint32_t data = row * static_cast<uint32_t>(image.height);
  const auto ppm = static_cast<uint32_t>(std::lround(pixels_per_inch / 0.0254));
  std::string s;
  s.reserve(54 + data);
  s += "BM";
  Put32(s, 54 + data);
  Put32(s, 0);
  Put32(s, 54);
  Put32(s, 40);
  Put32(s, static_cast<uint32_t>(image.width));
  Put32(s, static_cast<uint32_t>(image.height));
  Put16(s, 1);
  Put16(s, 24);
  Put32(s, 0);  // BI_RGB
  Put32(s, data);
  Put32(s, ppm);
  Put32(s, ppm);
  Put32(s, 0);
  Put32(s, 0);
  for (int y = image.height - 1; y >= 0; --y) {
    const size_t start = s.size();
    for (int x = 0; x < image.width; ++x) {
      const Color c = image.At(x, y);
      s += static_cast<char>(BlueOf(c));
      s += static_cast<char>(GreenOf(c));
      s += static_cast<char>(RedOf(c));
    }
    s.append(row - (s.size() - start), '\0');
  }
  return s;
}

bool WriteBmp24(const std::string& path, const Bitmap& image, int pixels_per_inch) {
  const std::string bytes = EncodeBmp24(image, pixels_per_inch);
  if (bytes.empty()) {
    LogMessage(kLogError, "ERROR>  Nothing to write to '%s'\r\n", path.c_str());
    return false;
  }
  CAtomicFile file;
  if (!file.Open(path) || !file.Write(bytes) || !file.Commit()) {
    LogMessage(kLogError, "ERROR>  Failed to write bitmap '%s': %s\r\n", path.c_str(), file.Error().c_str());
    return false;
  }
  return true;
}

}  // namespace platform::ui
