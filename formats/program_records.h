#pragma once
// The fixed records the suite's programs send each other (the technology editor, the stipple editor and
// the layout editor's main frame): little-endian 32-bit integers and single-byte texts at fixed offsets.
//
//   10000 technology saved   1028 bytes: code, path (zero-ended) in 1024 bytes at 4
//   10050 stipple list saved 1028 bytes: the same layout with the stipple list's path
//   10200 layers in use?     5368 bytes: code, count 1..255 at 4, 255 name slots of 20 bytes from 8 (each
//                            name followed by a line feed, which a 20-character name puts in the next
//                            slot's first byte), the technology path and a line feed in 256 bytes at
//                            5108, the sender's handle at 5364
//   10300 layer renamed        60 bytes: code, old name (zero-ended) in 25 bytes at 4, new name
//                            (zero-ended) in 27 bytes at 29, the sender's handle at 56
//   reply                       8 bytes: an unused integer, the answer at 4
//
// Encoding refuses what does not fit (a name or path too long, a count outside 1..255) rather than cut
// it; decoding refuses a wrong size or code, a count outside 1..255 and a text without its terminator.
// Bytes the layouts give no meaning are zero when encoded and ignored when decoded.

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

namespace formats::records {

using Bytes = std::vector<uint8_t>;

enum : int32_t {
  kTechnologySaved = 10000,
  kStippleSaved = 10050,
  kLayersInUse = 10200,
  kLayerRename = 10300,
};

constexpr size_t kPathRecordSize = 1028;
constexpr size_t kPathFieldSize = 1024;
constexpr size_t kInUseRecordSize = 5368;
constexpr size_t kInUseNameSlot = 20;
constexpr size_t kInUseMaxNames = 255;
constexpr size_t kInUsePathMax = 255;
constexpr size_t kRenameRecordSize = 60;
constexpr size_t kRenameOldMax = 24;
constexpr size_t kRenameNewMax = 26;
constexpr size_t kReplySize = 8;

// The record's code (its first integer); nullopt when shorter than four bytes.
std::optional<int32_t> RecordCode(const Bytes& record);

// 10000 and 10050: `code` one of the two; nullopt when the path does not fit (1023 characters at most).
std::optional<Bytes> EncodePathRecord(int32_t code, const std::string& path);
struct PathRecord {
  int32_t code = 0;
  std::string path;
};
std::optional<PathRecord> DecodePathRecord(const Bytes& record);

struct LayersInUseQuery {
  std::vector<std::string> names;  // 1..255 names of at most 20 characters, no line feed in them
  std::string tech_path;           // at most 255 characters
  uint32_t sender = 0;
};
std::optional<Bytes> EncodeLayersInUse(const LayersInUseQuery& query);
// Each name is read up to its line feed, at most 20 characters.
std::optional<LayersInUseQuery> DecodeLayersInUse(const Bytes& record);

struct LayerRenameRecord {
  std::string old_name;  // at most 24 characters
  std::string new_name;  // at most 26 characters
  uint32_t sender = 0;
};
std::optional<Bytes> EncodeLayerRename(const LayerRenameRecord& rename);
std::optional<LayerRenameRecord> DecodeLayerRename(const Bytes& record);

Bytes EncodeReply(int32_t answer);
std::optional<int32_t> DecodeReply(const Bytes& record);

}  // namespace formats::records
