#pragma once
// The label services of the connectivity steps: the ".TXT" label work files, the raw layer text files of
// the layout expansion, the power and ground check of a label name, and the attach sweep that finds the
// region each label lies on.
//
// ".TXT": a 32-bit record count, then that many 84-byte TextRecords. Raw layer text file (same name and
// extension, written by the expansion): a 32-bit count, then 76-byte records (32-bit 0, x, y, 64-byte
// zero-terminated name). Both little-endian; a count that disagrees with the file's size refuses the file.

#include <cstdint>
#include <string>
#include <vector>

#include "engine/layers/edge_queue.h"
#include "engine/layers/edit_texts.h"

namespace engine {

// The labels of the work file `name`. A missing file is an empty set (true). A damaged one is refused:
// false after "ERROR> THE '%s' TEXT FILE IS DAMAGED (...) ..." with the run marked failed.
bool ReadTextFile(const char* name, std::vector<TextRecord>* labels);
// Writes the labels as the work file `name`. False after a message with the run marked failed.
bool WriteTextRecords(const char* name, const TextRecord* labels, int64_t n);
// The labels named `label` (compared exactly) of every TEXT-LAYER entry whose conductor layer is `layer`,
// from the entry's text layer file. When one of those files cannot be read the result is empty (false
// after the damaged-file message).
bool ReadNamedTextsOfLayer(const char* layer, const char* label, std::vector<TextRecord>* labels);
// The labels of the text file `name` whose names are among `names` (compared exactly).
bool ReadTextsInNameList(const char* name, const std::vector<std::string>& names, std::vector<TextRecord>* labels);
// The raw layer text file `name` as label records (mark, node and second node 0). A missing file gives
// false with *missing set and no message; a damaged one false after the message with the run marked
// failed.
bool ReadRawTextFile(const char* name, std::vector<TextRecord>* labels, bool* missing);
// The labels of the ".ETX" edit-text file `name` (records only), as ReadTextFile reads.
bool ReadEditTextRecords(const char* name, std::vector<TextRecord>* labels);
// The decoders of the file's bytes and of a path (for tools): false with `error` naming the byte offset of the fault. `raw`
// selects the 76-byte records; `counted` false reads an ".ETX" file (records only).
bool DecodeTextBytes(const std::string& bytes, bool raw, bool counted, std::vector<TextRecord>* labels,
                     std::string* error);
bool DecodeTextFile(const std::string& path, bool raw, bool counted, std::vector<TextRecord>* labels,
                    std::string* error);

// Splits at the first colon that has at least one character after it: the name before it and the
// suffix after it; no suffix (empty) otherwise.
void SplitLabelSuffix(const char* label, std::string* name, std::string* suffix);
// The power and ground rule of a label: a ":P" suffix on a ground name is refused with "WARNING> CANNOT
// USE '%s' LABEL AS POWER NODE", ":G" on a power name with "... AS GROUND NODE"; a label without suffix
// gets ":P" when it names a power net, else ":G" when it names a ground net. Names hold at most 63
// characters: an appended suffix cuts the name, never the suffix. False: refused.
bool CheckPowerGroundLabel(char name[64]);
// Copies up to 63 characters of `text` into the name field, zero-filled.
void SetLabelName(TextRecord* label, const std::string& text);

// The attach sweep over one node-numbered layer (sweep kind 17). Labels sorted by (x, y); a label inside
// a region or on its boundary is attached to it. Modes: 1 the label takes the region's node and a copy goes
// to `attached`; 2 the label takes the node; 3 byte [second id of the region's edges] of `marks` becomes
// 1 (ids outside `mark_count` are ignored). False when the sweep failed.
bool AttributeTextsToPolygons(CEdgeBufDiskQ* layer, TextRecord* labels, int64_t n, int mode,
                              std::vector<TextRecord>* attached, uint8_t* marks, int64_t mark_count);

}  // namespace engine
