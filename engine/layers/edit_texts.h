#pragma once
// Label records and the empty edit-text files of a run (the text coordinate files that fill them are read
// by engine/rules/edit_text_files.h).

#include <cstddef>
#include <cstdint>

namespace engine {

// The 84-byte label record of text work files and ".ETX" files (little-endian).
struct TextRecord {
  uint8_t mark;  // pin-label flag; cleared when a text file is loaded
  uint8_t unused[3];
  int32_t x;
  int32_t y;
  int32_t node;
  int32_t second_node;
  char name[64];  // zero-terminated
};
static_assert(sizeof(TextRecord) == 84 && offsetof(TextRecord, name) == 20, "text files hold 84-byte records");

inline constexpr char kAllEditTextsName[] = "EDTXALL";

// Creates the empty ".ETX" files "EDTXALL" and one per connect-layer entry in the current work folder,
// writable. False after "ERROR> CANNOT OPEN THE 'ALL' EDIT TEXT FILE." when one cannot be made.
bool CreateEditTextFiles();

}  // namespace engine
