// result_dump: the run's binary results as text, for tests and for a look at a run's output.
//   result_dump bin FILE   a verification error file ("DRC_bin.1"): one line per tag with its points and
//                          text; a damaged file is refused naming the byte offset (exit 1)
//   result_dump gds FILE   a GDSII library ("RESULT.GDS"): one line per record, then the padding, which
//                          must be zero bytes up to a multiple of 2048 (else exit 1)

#include <cstdio>
#include <cstring>
#include <string>

#include "formats/gdsii_stream.h"
#include "formats/verification_error_file.h"
#include "platform/base/files.h"

namespace {

namespace ver = formats::verification;
namespace gds = formats::gdsii;

// Values alternate x and y. The bound adds to i instead of subtracting from the size, so an empty
// list prints nothing and an odd last value is left out.
void PrintPoints(const std::vector<int32_t>& xy) {
  for (size_t i = 0; i + 1 < xy.size(); i += 2) std::printf(" %d,%d", xy[i], xy[i + 1]);
}

// Each group is printed from inside the reader's callback, so stdout may already hold groups of a
// file that is refused afterwards. The closing 65 line comes only after the reader succeeds.
int DumpBin(const std::string& bytes) {
  std::printf("64 BEGIN FILE\n");
  std::string error;
  const bool ok = ver::ReadVerificationErrorFile(
      reinterpret_cast<const uint8_t*>(bytes.data()), bytes.size(),
      [](const ver::ErrorGroup& g) {
        std::printf("66 BEGIN ERROR\n");
        for (const ver::ErrorItem& item : g.items) {
          // The count is of points, not of values: eight coordinates show 4. A tag other than the
          // point list prints as CLOSED.
          std::printf("%u %s %zu", unsigned(item.tag), item.tag == ver::kPointList ? "POINTS" : "CLOSED",
                      item.xy.size() / 2);
          PrintPoints(item.xy);
          std::printf("\n");
        }
        if (g.has_text) std::printf("70 TEXT %d,%d '%s'\n", g.text_x, g.text_y, g.text.c_str());
        std::printf("67 END ERROR\n");
        return true;
      },
      &error);
  if (!ok) {
    std::fprintf(stderr, "result_dump: damaged verification error file: %s\n", error.c_str());
    return 1;
  }
  std::printf("65 END FILE\n");
  return 0;
}

// The record's data type picks the format; a type without a case prints nothing, which leaves just
// the name and length on the line.
void PrintRecordData(const gds::GdsRecord& r) {
  switch (r.data_type) {
    case gds::kBitArray:
    case gds::kInt16:
      for (size_t i = 0; i < r.Count16(); ++i) std::printf(r.data_type == gds::kBitArray ? " 0x%04X" : " %d",
                                                           r.data_type == gds::kBitArray ? unsigned(r.U16(i)) : r.I16(i));
      break;
    case gds::kInt32:
      if (r.type == gds::kXy) {
        for (size_t i = 0; i + 1 < r.Count32(); i += 2) std::printf(" %d,%d", r.I32(i), r.I32(i + 1));
      } else {
        for (size_t i = 0; i < r.Count32(); ++i) std::printf(" %d", r.I32(i));
      }
      break;
    case gds::kReal8:
      // The raw bytes follow the value because %.12g rounds and one number can have several
      // encodings: 2 prints as 2 [41 20 00 00 00 00 00 00].
      for (size_t i = 0; i < r.Count64(); ++i) {
        std::printf(" %.12g [", r.Real8(i));
        for (size_t b = 0; b < 8; ++b) std::printf(b ? " %02X" : "%02X", r.data[8 * i + b]);
        std::printf("]");
      }
      break;
    case gds::kAscii:
      // The precision stops the print at the text's own length, while the byte count is the whole
      // record data with its pad: 'ERR10' has five characters but shows 6 bytes.
      std::printf(" '%.*s' (%zu bytes)", int(r.Text().size()), r.Text().data(), r.size);
      break;
    default: break;
  }
}

int DumpGds(const std::string& bytes) {
  gds::CGdsMemorySource source(reinterpret_cast<const uint8_t*>(bytes.data()), bytes.size());
  gds::CGdsRecordReader reader(&source);
  gds::GdsRecord r;
  uint64_t end = 0;
  bool ended = false;
  // Testing ended first keeps the reader from taking the zero bytes after ENDLIB for more records.
  while (!ended && reader.Next(&r)) {
    // r.size counts the data alone; the 4 added is the record header, so an XY of five points of 8
    // bytes shows 44.
    std::printf("%llu %s %zu", static_cast<unsigned long long>(r.offset), gds::RecordName(r.type).c_str(), r.size + 4);
    PrintRecordData(r);
    std::printf("\n");
    end = r.offset + r.size + 4;
    ended = r.type == gds::kEndLib;
  }
  if (!ended) {
    std::fprintf(stderr, "result_dump: no ENDLIB: %s at byte %llu\n", reader.Error().c_str(),
                 static_cast<unsigned long long>(reader.ErrorOffset()));
    return 1;
  }
  for (uint64_t i = end; i < bytes.size(); ++i) {
    if (bytes[size_t(i)] != 0) {
      std::fprintf(stderr, "result_dump: a non-zero byte after ENDLIB at byte %llu\n", static_cast<unsigned long long>(i));
      return 1;
    }
  }
  // Records ending at 6000 need 144 zeros to reach 6144. Further whole blocks of zeros pass too,
  // since the length is held only to a multiple.
  if (bytes.size() % gds::kStreamBlock != 0) {
    std::fprintf(stderr, "result_dump: %zu bytes is not a multiple of 2048\n", bytes.size());
    return 1;
  }
  std::printf("PADDING %llu TO %zu BYTES\n", static_cast<unsigned long long>(bytes.size() - end), bytes.size());
  return 0;
}

}  // namespace

int main(int argc, char** argv) {
  // Exit code 2 means a wrong call or an unreadable file, which a caller can tell from 1, a file
  // that was read and refused.
  if (argc != 3 || (std::strcmp(argv[1], "bin") != 0 && std::strcmp(argv[1], "gds") != 0)) {
    std::fprintf(stderr, "usage: result_dump bin|gds FILE\n");
    return 2;
  }
  std::string bytes, error;
  if (!platform::ReadWholeFile(argv[2], &bytes, &error)) {
    std::fprintf(stderr, "result_dump: %s\n", error.c_str());
    return 2;
  }
  return std::strcmp(argv[1], "bin") == 0 ? DumpBin(bytes) : DumpGds(bytes);
}
