/*
 * Encodes a picture as a 24-bit bitmap, either into one string in memory or straight into a file.
 * Both ways share the same header builder and row encoder. The encoder asks a row source for one
 * picture row at a time, so pixels can come from a Bitmap or directly from a raster painter's
 * image. File output goes through a CAtomicFile that the public functions own, and the target is
 * committed only after the last row has been written.
 */
#include "platform/ui/bmp_writer.h"

#include <algorithm>
#include <functional>
#include <vector>

#include "platform/base/atomic_write.h"
#include "platform/base/log.h"
#include "platform/base/text.h"
#include "platform/ui/raster_painter.h"

namespace platform::ui {
namespace {

// Low byte first whatever the host's byte order, as the format wants: 0x1234 is stored as 34 12.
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

// The 54 bytes in front of the pixels, 14 of file header and 40 of info header. For a 5 x 2
// picture a row is 15 bytes padded to 16, so the data is 32 bytes and the file 86. The height is
// written positive, which tells readers that the rows run bottom-up, so EncodeRows must keep that
// order.
std::string BmpHeader(int width, int height, int pixels_per_metre) {
  const uint32_t data = BmpRowBytes(width) * static_cast<uint32_t>(height);
  // A negative resolution would turn into a huge unsigned number, so it is written as 0.
  const auto ppm = static_cast<uint32_t>(std::max(pixels_per_metre, 0));
  std::string s;
  s.reserve(54);
  s += "BM";
  Put32(s, 54 + data);
  Put32(s, 0);
  Put32(s, 54);
  Put32(s, 40);
  Put32(s, static_cast<uint32_t>(width));
  Put32(s, static_cast<uint32_t>(height));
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

// Writes the blue-green-red bytes of the picture's row `y` (from the top) into `out`.
using BmpRowSource = std::function<void(int y, char* out)>;

// The source keeps a reference to the image, not a copy, so the image must outlive it.
BmpRowSource RowsOf(const Bitmap& image) {
  return [&image](int y, char* out) {
    const Color* in = image.pixels.data() + static_cast<size_t>(y) * static_cast<size_t>(image.width);
    for (int x = 0; x < image.width; ++x) {
      const Color c = in[x];
      out[3 * x] = static_cast<char>(BlueOf(c));
      out[3 * x + 1] = static_cast<char>(GreenOf(c));
      out[3 * x + 2] = static_cast<char>(RedOf(c));
    }
  };
}

// File rows first .. first + count (bottom-up: file row 0 is the picture's last) into `out`, padding zeroed.
void EncodeRows(int width, int height, const BmpRowSource& rows, int first, int count, char* out) {
  const uint32_t row = BmpRowBytes(width);
  for (int r = first; r < first + count; ++r, out += row) {
    // With a height of 10, file row 0 asks for picture row 9 and file row 9 for picture row 0.
    rows(height - 1 - r, out);
    for (uint32_t pad = static_cast<uint32_t>(width) * 3; pad < row; ++pad) out[pad] = 0;
  }
}

// The file written in slices of about a megabyte: a picture of tens of megabytes is never held twice
// (making fresh memory of that size costs more than encoding it).
bool WriteBmpFile(CAtomicFile& file, const std::string& path, int width, int height, const BmpRowSource& rows,
                  int pixels_per_metre) {
  // The size is tested first, so an empty picture never opens the file, and the row size below is
  // never 0 when it is divided by.
  if (width <= 0 || height <= 0 || !file.Open(path) || !file.Write(BmpHeader(width, height, pixels_per_metre)))
    return false;
  const uint32_t row = BmpRowBytes(width);
  // A width of 1000 gives rows of 3000 bytes and 349 rows per slice. A row longer than a megabyte
  // would give 0 and the loop below would never advance, hence at least 1.
  const int rows_per_slice = static_cast<int>(std::max<uint32_t>(1, (1u << 20) / row));
  std::vector<char> slice(static_cast<size_t>(row) * static_cast<size_t>(std::min(rows_per_slice, height)));
  for (int first = 0; first < height; first += rows_per_slice) {
    // The last slice may be shorter; only its rows are encoded and written, not what the buffer
    // still holds from the slice before.
    const int count = std::min(rows_per_slice, height - first);
    EncodeRows(width, height, rows, first, count, slice.data());
    if (!file.Write(slice.data(), static_cast<size_t>(row) * static_cast<size_t>(count))) return false;
  }
  // Every failure returns before this point, so an incomplete file is never committed.
  return file.Commit();
}

bool WriteBmpFile(CAtomicFile& file, const std::string& path, const Bitmap& image, int pixels_per_metre) {
  return WriteBmpFile(file, path, image.width, image.height, RowsOf(image), pixels_per_metre);
}

// Always returns false, so that callers can chain it with || behind the write and return the
// result directly.
bool ReportUnwritten(const std::string& path, std::string* message) {
  const std::string text = StrFormat("ERROR>  Cannot write the bitmap file '%s'.\r\n", path.c_str());
  if (message)
    *message = text;
  else
    LogText(kLogError, text);
  return false;
}

}  // namespace

std::string EncodeBmp24(const Bitmap& image, int pixels_per_metre) {
  if (image.width <= 0 || image.height <= 0) return {};
  std::string s = BmpHeader(image.width, image.height, pixels_per_metre);
  const size_t header = s.size();
  // Growing the string keeps the header in place and makes room for the rows, which are then
  // encoded directly behind it.
  s.resize(header + static_cast<size_t>(BmpRowBytes(image.width)) * static_cast<size_t>(image.height));
  EncodeRows(image.width, image.height, RowsOf(image), 0, image.height, s.data() + header);
  return s;
}

bool WriteBmp24(const std::string& path, const Bitmap& image, int pixels_per_metre) {
  if (image.width <= 0 || image.height <= 0) {
    LogMessage(kLogError, "ERROR>  Nothing to write to '%s'\r\n", path.c_str());
    return false;
  }
  // Declared here rather than inside WriteBmpFile so that its error text can still be read after a
  // failed write.
  CAtomicFile file;
  if (!WriteBmpFile(file, path, image, pixels_per_metre)) {
    LogMessage(kLogError, "ERROR>  Failed to write bitmap '%s': %s\r\n", path.c_str(), file.Error().c_str());
    return false;
  }
  return true;
}

bool WriteBitmapFile(const Bitmap& image, const std::string& path, std::string* message) {
  CAtomicFile file;
  return WriteBmpFile(file, path, image, 0) || ReportUnwritten(path, message);
}

// Reads the pixels in place when the painter is a raster painter with a 32-bit RGB image and the
// rectangle lies inside it; otherwise it takes a grabbed Bitmap through the overload above.
bool WriteBitmapFile(const Painter& picture, const PixRect& rect, const std::string& path, std::string* message) {
  const auto* raster = dynamic_cast<const CRasterPainter*>(&picture);
  const QImage* image = raster ? &raster->Image() : nullptr;
  // The corners may come in either order: left 30 and right 10 become 10 and 30. The right and
  // bottom edges are exclusive, so they may equal the image's width and height.
  const PixRect r{std::min(rect.left, rect.right), std::min(rect.top, rect.bottom), std::max(rect.left, rect.right),
                  std::max(rect.top, rect.bottom)};
  if (!image || image->format() != QImage::Format_RGB32 || r.left < 0 || r.top < 0 || r.right > image->width() ||
      r.bottom > image->height())
    return WriteBitmapFile(picture.GrabBitmap(rect), path, message);
  // Row y of the source counts from the rectangle's top, so the offsets r.top and r.left are added
  // here. The captured rectangle and image are used only during the call below.
  const BmpRowSource rows = [image, &r](int y, char* out) {
    const QRgb* in = reinterpret_cast<const QRgb*>(image->constScanLine(r.top + y)) + r.left;
    for (int x = 0; x < r.Width(); ++x, out += 3) {
      out[0] = static_cast<char>(qBlue(in[x]));
      out[1] = static_cast<char>(qGreen(in[x]));
      out[2] = static_cast<char>(qRed(in[x]));
    }
  };
  CAtomicFile file;
  return WriteBmpFile(file, path, r.Width(), r.Height(), rows, 0) || ReportUnwritten(path, message);
}

}  // namespace platform::ui
