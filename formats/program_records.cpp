/*
 * Packs messages into byte vectors of fixed size and unpacks them again. An encoder starts from a
 * zeroed vector of the full record size and writes integers and texts at fixed offsets; input that
 * cannot be held gives nullopt, except in the reply, which takes any integer. A decoder compares
 * the size first, and the code where the record carries one, because the integer and text helpers
 * work at their offsets without a bounds check of their own.
 */
#include "formats/program_records.h"

#include <cstring>

namespace formats::records {
namespace {

// Lowest byte first whatever the host's byte order: 10200 is 0x27D8 and is stored as D8 27 00 00.
void PutInt(Bytes& b, size_t at, uint32_t v) {
  for (int i = 0; i < 4; ++i) b[at + size_t(i)] = uint8_t(v >> (8 * i));
}

uint32_t GetInt(const Bytes& b, size_t at) {
  uint32_t v = 0;
  for (int i = 0; i < 4; ++i) v |= uint32_t(b[at + size_t(i)]) << (8 * i);
  return v;
}

// The text must be shorter than its field, since the terminator is a zero byte already in the
// buffer: a 25-byte field takes 24 characters. A zero inside the text is refused because GetText
// would stop there.
bool PutText(Bytes& b, size_t at, size_t field, const std::string& text) {
  if (text.size() >= field || text.find('\0') != std::string::npos) return false;
  std::memcpy(b.data() + at, text.data(), text.size());
  return true;
}

// The zero-ended text of a field; nullopt without a terminator inside it.
std::optional<std::string> GetText(const Bytes& b, size_t at, size_t field) {
  const uint8_t* begin = b.data() + at;
  const void* end = std::memchr(begin, 0, field);
  if (!end) return std::nullopt;
  return std::string(reinterpret_cast<const char*>(begin), size_t(static_cast<const uint8_t*>(end) - begin));
}

}  // namespace

// Needs the four code bytes and nothing more, so a code from here says nothing about the record's
// size; the decoders test that themselves.
std::optional<int32_t> RecordCode(const Bytes& record) {
  if (record.size() < 4) return std::nullopt;
  return int32_t(GetInt(record, 0));
}

std::optional<Bytes> EncodePathRecord(int32_t code, const std::string& path) {
  if (code != kTechnologySaved && code != kStippleSaved) return std::nullopt;
  Bytes b(kPathRecordSize, 0);
  PutInt(b, 0, uint32_t(code));
  if (!PutText(b, 4, kPathFieldSize, path)) return std::nullopt;
  return b;
}

std::optional<PathRecord> DecodePathRecord(const Bytes& record) {
  if (record.size() != kPathRecordSize) return std::nullopt;
  const int32_t code = int32_t(GetInt(record, 0));
  if (code != kTechnologySaved && code != kStippleSaved) return std::nullopt;
  auto path = GetText(record, 4, kPathFieldSize);
  if (!path) return std::nullopt;
  return PathRecord{code, *path};
}

std::optional<Bytes> EncodeLayersInUse(const LayersInUseQuery& query) {
  if (query.names.empty() || query.names.size() > kInUseMaxNames) return std::nullopt;
  if (query.tech_path.size() > kInUsePathMax || query.tech_path.find('\n') != std::string::npos) return std::nullopt;
  Bytes b(kInUseRecordSize, 0);
  PutInt(b, 0, uint32_t(kLayersInUse));
  PutInt(b, 4, uint32_t(query.names.size()));
  for (size_t k = 0; k < query.names.size(); ++k) {
    const std::string& name = query.names[k];
    if (name.empty() || name.size() > kInUseNameSlot || name.find('\n') != std::string::npos) return std::nullopt;
    // Slot k starts at 8 + 20k: the last one, k = 254, starts at 5088 and ends at 5108, where the
    // path begins.
    const size_t at = 8 + kInUseNameSlot * k;
    std::memcpy(b.data() + at, name.data(), name.size());
    // A full slot's line feed lies in the next slot's first byte, which the next name overwrites; after
    // the last slot of all it lands on the path's first byte, which then follows.
    b[at + name.size()] = '\n';
  }
  // 255 path characters and their line feed fill bytes 5108 to 5363, right up to the sender at
  // 5364.
  std::memcpy(b.data() + 5108, query.tech_path.data(), query.tech_path.size());
  b[5108 + query.tech_path.size()] = '\n';
  PutInt(b, 5364, query.sender);
  return b;
}

std::optional<LayersInUseQuery> DecodeLayersInUse(const Bytes& record) {
  if (record.size() != kInUseRecordSize || GetInt(record, 0) != uint32_t(kLayersInUse)) return std::nullopt;
  const uint32_t n = GetInt(record, 4);
  if (n < 1 || n > kInUseMaxNames) return std::nullopt;
  LayersInUseQuery q;
  for (size_t k = 0; k < n; ++k) {
    const char* slot = reinterpret_cast<const char*>(record.data() + 8 + kInUseNameSlot * k);
    // A full 20-character name has no terminator in its own slot, so the slot's end also ends the
    // name.
    size_t len = 0;
    while (len < kInUseNameSlot && slot[len] != '\n' && slot[len] != '\0') ++len;
    q.names.emplace_back(slot, len);
  }
  const char* path = reinterpret_cast<const char*>(record.data() + 5108);
  size_t len = 0;
  while (len < 256 && path[len] != '\n' && path[len] != '\0') ++len;
  // Unlike a name, the path must be ended inside its own 256 bytes.
  if (len == 256) return std::nullopt;
  q.tech_path.assign(path, len);
  q.sender = GetInt(record, 5364);
  return q;
}

std::optional<Bytes> EncodeLayerRename(const LayerRenameRecord& rename) {
  Bytes b(kRenameRecordSize, 0);
  PutInt(b, 0, uint32_t(kLayerRename));
  // The fields abut: 4 + 25 = 29 and 29 + 27 = 56, so a changed name limit moves the offsets after
  // it.
  if (!PutText(b, 4, kRenameOldMax + 1, rename.old_name)) return std::nullopt;
  if (!PutText(b, 29, kRenameNewMax + 1, rename.new_name)) return std::nullopt;
  PutInt(b, 56, rename.sender);
  return b;
}

std::optional<LayerRenameRecord> DecodeLayerRename(const Bytes& record) {
  if (record.size() != kRenameRecordSize || GetInt(record, 0) != uint32_t(kLayerRename)) return std::nullopt;
  auto old_name = GetText(record, 4, kRenameOldMax + 1);
  auto new_name = GetText(record, 29, kRenameNewMax + 1);
  if (!old_name || !new_name) return std::nullopt;
  return LayerRenameRecord{*old_name, *new_name, GetInt(record, 56)};
}

Bytes EncodeReply(int32_t answer) {
  Bytes b(kReplySize, 0);
  // Bytes 0 to 3 stay zero; DecodeReply does not look at them.
  PutInt(b, 4, uint32_t(answer));
  return b;
}

std::optional<int32_t> DecodeReply(const Bytes& record) {
  if (record.size() != kReplySize) return std::nullopt;
  return int32_t(GetInt(record, 4));
}

}  // namespace formats::records
