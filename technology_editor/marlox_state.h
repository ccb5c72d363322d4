#pragma once
// What the technology editor's main window owns, without the window: the technology, its file, the
// modified, new-file and system-colours-confirmed flags and the layers' priority order. Loading and
// saving go through here so the window and the batch tool behave alike.

#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "editor/technology/tech_file.h"

class CMarloxState {
 public:
  // The technology editor's technology under the install `home`; its hatch plug-ins from the home's hatch
  // folder, or from `hatch_folder` when given ("" loads none).
  explicit CMarloxState(std::string home, std::optional<std::string> hatch_folder = std::nullopt);

  // Reads `path` into a fresh technology and, only when that succeeds, puts it in place of the held one
  // (a failed read leaves everything as it was). An old-form technology takes its system colours from
  // the slots of its colour map. The priority order becomes the stored priorities, highest first.
  // Clears the modified flag unless the user chose a stipple list during the read.
  bool LoadTechnology(const std::string& path);

  // The writers: 1 on success (the current path becomes `path`, the modified flag clears), 0 after the
  // failure box. The old form writes its colour map too, both files or neither.
  int WriteTechFile(const std::string& path);
  int WriteTechFileAs(const std::string& path);
  int WriteOldTechFile(const std::string& path);
  int WriteOldTechFileAs(const std::string& path);

  // Edits; each sets the modified flag when it changed something. 1 on success, 0 when refused.
  int InsertLayer(const std::string& name);
  int DeleteLayer(const std::string& name);
  int RenameLayer(const std::string& old_name, const std::string& new_name);
  // Moves the layer one place in file order (`offset` -1 or +1).
  int MoveLayer(const std::string& name, int offset);
  int SetSysColor(const std::string& keyword, const RGBValue& rgb);
  // One data line of a technology file section, applied as the reader applies it.
  int ApplyDataLine(const std::string& section, const std::string& line);
  void ConfirmSystemColors() { system_colors_confirmed_ = true; }

  // Null until a technology is loaded or made.
  CTechFile* Tech() const { return tech_.get(); }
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
