#include "platform/ui/bmp_writer.h"

#include <algorithm>
#include <vector>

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

// Each row padded to 4 bytes.
uint32_t BmpRowBytes(int width) { return (static_cast<uint32_t>(width) * 3 + 3) & ~3u; }

std::string BmpHeader(const Bitmap& image, int pixels_per_metre) {
  const uint32_t data = BmpRowBytes(image.width) * static_cast<uint32_t>(image.height);
  const auto ppm = static_cast<uint32_t>(std::max(pixels_per_metre, 0));
  std::string s;
  s.reserve(54);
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
  return s;
}

// File rows first .. first + count (bottom-up: file row 0 is the image's last) into `out`, padding zeroed.
void EncodeRows(const Bitmap& image, int first, int count, char* out) {
  const uint32_t row = BmpRowBytes(image.width);
  for (int r = first; r < first + count; ++r, out += row) {
    const Color* in = image.pixels.data() + static_cast<size_t>(image.height - 1 - r) * static_cast<size_t>(image.width);
    for (int x = 0; x < image.width; ++x) {
      const Color c = in[x];
      out[3 * x] = static_cast<char>(BlueOf(c));
      out[3 * x + 1] = static_cast<char>(GreenOf(c));
      out[3 * x + 2] = static_cast<char>(RedOf(c));
    }
    for (uint32_t pad = static_cast<uint32_t>(image.width) * 3; pad < row; ++pad) out[pad] = 0;
  }
}

// The file written in slices of about a megabyte: a picture of tens of megabytes is never held twice
// (making fresh memory of that size costs more than encoding it).
bool WriteBmpFile(CAtomicFile& file, const std::string& path, const Bitmap& image, int pixels_per_metre) {
  if (image.width <= 0 || image.height <= 0 || !file.Open(path) || !file.Write(BmpHeader(image, pixels_per_metre)))
    return false;
  const uint32_t row = BmpRowBytes(image.width);
  const int rows_per_slice = static_cast<int>(std::max<uint32_t>(1, (1u << 20) / row));
  std::vector<char> slice(static_cast<size_t>(row) * static_cast<size_t>(std::min(rows_per_slice, image.height)));
  for (int first = 0; first < image.height; first += rows_per_slice) {
    const int count = std::min(rows_per_slice, image.height - first);
    EncodeRows(image, first, count, slice.data());
    if (!file.Write(slice.data(), static_cast<size_t>(row) * static_cast<size_t>(count))) return false;
  }
  return file.Commit();
}

}  // namespace

std::string EncodeBmp24(const Bitmap& image, int pixels_per_metre) {
  if (image.width <= 0 || image.height <= 0) return {};
  std::string s = BmpHeader(image, pixels_per_metre);
  const size_t header = s.size();
  s.resize(header + static_cast<size_t>(BmpRowBytes(image.width)) * static_cast<size_t>(image.height));
  EncodeRows(image, 0, image.height, s.data() + header);
  return s;
}

bool WriteBmp24(const std::string& path, const Bitmap& image, int pixels_per_metre) {
  if (image.width <= 0 || image.height <= 0) {
    LogMessage(kLogError, "ERROR>  Nothing to write to '%s'\r\n", path.c_str());
    return false;
  }
  CAtomicFile file;
  if (!WriteBmpFile(file, path, image, pixels_per_metre)) {
    LogMessage(kLogError, "ERROR>  Failed to write bitmap '%s': %s\r\n", path.c_str(), file.Error().c_str());
    return false;
  }
  return true;
}

bool WriteBitmapFile(const Bitmap& image, const std::string& path, std::string* message) {
  CAtomicFile file;
  if (WriteBmpFile(file, path, image, 0)) return true;
  const std::string text = StrFormat("ERROR>  Cannot write the bitmap file '%s'.\r\n", path.c_str());
  if (message)
    *message = text;
  else
    LogText(kLogError, text);
  return false;
}

}  // namespace platform::ui
