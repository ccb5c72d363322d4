#include "platform/ui/bmp_writer.h"

#include <algorithm>

#include "platform/base/atomic_write.h"
#include "platform/base/log.h"
#include "platform/base/text.h"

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

std::string EncodeBmp24(const Bitmap& image, int pixels_per_metre) {
  if (image.width <= 0 || image.height <= 0) return {};
  const uint32_t row = (static_cast<uint32_t>(image.width) * 3 + 3) & ~3u;
  const uint32_t data = row * static_cast<uint32_t>(image.height);
  const auto ppm = static_cast<uint32_t>(std::max(pixels_per_metre, 0));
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
  const size_t header = s.size();
  s.resize(header + data, '\0');
  char* out = s.data() + header;
  for (int y = image.height - 1; y >= 0; --y, out += row) {
    const Color* in = image.pixels.data() + static_cast<size_t>(y) * static_cast<size_t>(image.width);
    for (int x = 0; x < image.width; ++x) {
      out[3 * x] = static_cast<char>(BlueOf(in[x]));
      out[3 * x + 1] = static_cast<char>(GreenOf(in[x]));
      out[3 * x + 2] = static_cast<char>(RedOf(in[x]));
    }
  }
  return s;
}

bool WriteBmp24(const std::string& path, const Bitmap& image, int pixels_per_metre) {
  const std::string bytes = EncodeBmp24(image, pixels_per_metre);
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

bool WriteBitmapFile(const Bitmap& image, const std::string& path, std::string* message) {
  const std::string bytes = EncodeBmp24(image, 0);
  CAtomicFile file;
  if (!bytes.empty() && file.Open(path) && file.Write(bytes) && file.Commit()) return true;
  const std::string text = StrFormat("ERROR>  Cannot write the bitmap file '%s'.\r\n", path.c_str());
  if (message)
    *message = text;
  else
    LogText(kLogError, text);
  return false;
}

}  // namespace platform::ui
