#pragma once
// What a technology editor's window owns, without the window: the technology, its file, the modified,
// new-file and system-colours-confirmed flags and the layers' priority order. Loading, the layer-table
// edits and saving go through here, so the technology editor program, the layout editor's built-in
// Technology Editor and the batch tool behave alike; the options say which of them it serves.

#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "editor/technology/tech_file.h"

class CTechEditorState {
 public:
  // Technologies read and written as `options` say; their hatch plug-ins from the options' hatch
  // folder, or from `hatch_folder` when given ("" loads none).
  explicit CTechEditorState(TecOptions options, std::optional<std::string> hatch_folder = std::nullopt);

  // Reads `path` into a fresh technology and, only when that succeeds, puts it in place of the held one
  // (a failed read leaves everything as it was). An old-form technology takes its system colours from
  // the slots of its colour map. The priority order becomes the stored priorities, highest first.
  // Clears the modified flag unless the user chose a stipple list during the read.
  bool LoadTechnology(const std::string& path);
  // Holds a copy of `source` (patterns copied in memory) belonging to the file `path`; the modified
  // flag is the source's own.
  void CopyTechnology(const CTechFile& source, const std::string& path);
  // Holds a fresh empty technology made from scratch (the new-file flag set, the path kept).
  void NewTechnology();
  // Drops the held technology.
  void Clear();

  // The writers: 1 on success (the current path becomes `path`, the modified flag clears), 0 after the
  // failure box. The old form writes its colour map too, both files or neither.
  int WriteTechFile(const std::string& path);
  int WriteTechFileAs(const std::string& path);
  int WriteOldTechFile(const std::string& path);
  int WriteOldTechFileAs(const std::string& path);

  // Edits; each sets the modified flag when it changed something. 1 on success, 0 when refused.
  // InsertLayer appends the layer (making a technology from scratch when none is held) at the bottom
  // of the priority order, every other layer's priority raised by one.
  int InsertLayer(const std::string& name);
  int DeleteLayer(const std::string& name);
  int RenameLayer(const std::string& old_name, const std::string& new_name);
  // Moves the layer one place in file order (`offset` -1 or +1).
  int MoveLayer(const std::string& name, int offset);
  // Exchanges two layers' priorities and their places in the priority order.
  int SwapPriority(const std::string& name, const std::string& other);
  int SetSysColor(const std::string& keyword, const RGBValue& rgb);
  // One data line of a technology file section, applied as the reader applies it.
  int ApplyDataLine(const std::string& section, const std::string& line);
  void ConfirmSystemColors() { system_colors_confirmed_ = true; }
  void SetModified(bool modified) { modified_ = modified; }
  void SetNewFile(bool new_file) { new_file_ = new_file; }
  void SetCurrentPath(const std::string& path) { current_path_ = path; }
  // The priority order sorted again from the stored priorities.
  void SortPriorityOrder();

  // Null until a technology is loaded or made.
  CTechFile* Tech() const { return tech_.get(); }
  const TecOptions& Options() const { return options_; }
  const std::string& CurrentPath() const { return current_path_; }
  bool IsModified() const { return modified_; }
  bool IsNewFile() const { return new_file_; }
  bool SystemColorsConfirmed() const { return system_colors_confirmed_; }
  // Layer names, the top of the priority order first.
  const std::vector<std::string>& PriorityOrder() const { return priority_order_; }

  // The colour-map entries an old-form technology keeps its system colours 0..10 in.
  static const int kOldFormSystemSlots[kSysColorCount];

 private:
  std::unique_ptr<CTechFile> NewTech() const;
  CTechFile& EnsureTech();
  int Write(const std::string& path, bool old_form, bool save_as);
  int Changed(int result);

  TecOptions options_;
  std::optional<std::string> hatch_folder_;
  std::unique_ptr<CTechFile> tech_;
  std::string current_path_;
  bool modified_ = false;
  bool new_file_ = false;
  bool system_colors_confirmed_ = false;
  std::vector<std::string> priority_order_;
};
