#pragma once
// The stipple editor's list: a stipple list file as the editor edits it, apart from any technology, with
// a hatch manager of its own. Slots 0 and 1 always hold the built-ins "empty" (no ink, built-in hatch
// module 1) and "solid" (all ink, module 2), never shown, edited or written; the user's stipples are slots
// 2..Count()-1, at most 254 of them.
//
// Nothing of a file is lost by editing it here: the lines the editor does not show (a line named "empty"
// or "solid", a line with fewer than sixteen row words, a stipple beyond the 254th) are kept as they stand
// and written back after the shown stipples. Writes are atomic. The messages of Read are message boxes
// (the editor is a dialog); Read's warnings are collected for the dialog to show once.

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "editor/technology/hatch_manager.h"
#include "editor/technology/stipple.h"

class CStippleList {
 public:
  // The hatch plug-ins of the install's hatch folder.
  CStippleList();
  // The plug-ins of `hatch_folder` ("" loads none).
  explicit CStippleList(const std::string& hatch_folder);
  ~CStippleList();
  CStippleList(const CStippleList&) = delete;
  CStippleList& operator=(const CStippleList&) = delete;

  // The two built-ins in slots 0 and 1, count 2; every other slot and every kept line goes.
  void InitBuiltIns();
  void Reset() { InitBuiltIns(); }

  // Reads the list at `path`. A null path: box "ERROR>  Missing stpple file name"; an empty one: "Invalid
  // stpple file name"; both false. A file that cannot be read: boxes ">  Failed to open pattern file" and
  // ">  Read default pattern file", then `default_list` is read instead (and becomes FileRead()); when
  // that fails too, boxes "Failed to open default pattern file" and ">  Check you Orvek home directory",
  // false. Lines of one name share one slot (the later line wins).
  bool Read(const char* path, const std::string& default_list);
  // The file Read took its lines from.
  const std::string& FileRead() const { return file_read_; }
  // What the last Read has to say beyond its boxes, one text each ("Too many stipple patterns. Ignoring
  // stipple '%s'.", "%d lines of the stipple file are kept as they are."); empty when nothing.
  const std::vector<std::string>& ReadWarnings() const { return warnings_; }
  // The lines kept as they stand, in file order.
  const std::vector<std::string>& KeptLines() const { return kept_lines_; }

  int Count() const { return count_; }
  int UserCount() const { return count_ - 2; }
  CStipple* Stipple(int slot) const;
  CHatchManager& Hatches() { return hatches_; }
  const CHatchManager& Hatches() const { return hatches_; }

  // The slot holding `name` (case counts, the built-ins included), else the first empty slot, else -1.
  int FindSlot(const std::string& name) const;
  // A new stipple `name` in slot Count(): no ink, a binding on built-in hatch module 1. Its slot, or -1
  // when all 256 slots are in use. The name is not checked here (CheckName is).
  int Add(const std::string& name);
  // Removes user slot `slot` (2..Count()-1); the later ones move down by one. False for another slot.
  bool Remove(int slot);
  // The in-memory bitmap rows (0 bits ink) of user slot `slot`.
  bool SetBitmapRows(int slot, const uint16_t rows[16]);
  // Renames user slot `slot`; false for another slot (names are checked by CheckName first).
  bool Rename(int slot, const std::string& name);
  // Binds user slot `slot` afresh to `module` (a fresh state: the module's defaults).
  bool Rebind(int slot, CHatchModule* module);

  // Whether `name` may name a stipple, the name rules of the stipple editor: not empty, at most 20
  // characters, only A-Z, a-z, 0-9, "_", "+" and "-", and no other slot's name (case counts, the
  // built-ins included). `except_slot` is the slot being renamed.
  enum NameCheck { kNameOk, kNameEmpty, kNameTooLong, kNameIllegal, kNameExists };
  NameCheck CheckName(const std::string& name, int except_slot = -1) const;
  // The box text of a refusal (empty for kNameOk and kNameEmpty, which say nothing).
  static std::string NameMessage(NameCheck check, const std::string& name);

  // The file's text: slots 2 and up, then the kept lines.
  std::string BuildText() const;
  // Writes BuildText() to `path` atomically; false with `error` set (the old file stays as it was).
  bool Write(const std::string& path, std::string* error) const;

 private:
  bool IsUserSlot(int slot) const { return slot >= 2 && slot < count_; }
  bool ReadLines(const char* path, const std::string& default_list, std::vector<std::string>* lines);

  // Declared first, so it is destroyed last: every binding goes before its module.
  CHatchManager hatches_;
  std::vector<std::unique_ptr<CStipple>> slots_;
  int count_ = 2;
  std::string file_read_;
  std::vector<std::string> kept_lines_;
  std::vector<std::string> warnings_;
};
