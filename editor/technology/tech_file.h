#pragma once
// CTechFile: the technology of a project in memory. Up to 256 layers (kept in file order, addressed by
// index or by name compared without regard to ASCII case), the colour table whose entries 0..10 are the
// system colours, 256 fill-pattern slots (0 "empty", 1 "solid", the stipple list from 2), the hatch
// modules, the paths of its files, a modified flag and the old-form flag (colours as a colour map).
//
// The technology never prompts from its destructor: its owner calls CloseWithPrompt (or writes it)
// before letting it go. Prompts of the readers and writers go through platform/base/prompts.h.

#include <array>
#include <unordered_map>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include "editor/technology/hatch_manager.h"
#include "editor/technology/layer_def.h"
#include "editor/technology/stipple.h"
#include "editor/technology/tec_options.h"

namespace formats::tec {
struct TecLine;
}
enum class TecSection : int;

constexpr int kColorTableSize = 250;
constexpr int kSysColorCount = 11;

// The system colour keywords by colour-table index.
extern const char* const kSysColorKeywords[kSysColorCount];

// What a writer takes beyond the path. The layout editor passes none of it.
struct TecWriteRequest {
  // Layer names, the top of the priority order first (TecOptions::priority_from_order). Null: the
  // stored priorities' order (SortedPriorityOrder). Layers it does not name follow in table order.
  const std::vector<std::string>* priority_order = nullptr;
  // Save As rather than Save (the failure box's wording).
  bool save_as = false;
  // The user confirmed the system colours since the program started (TecOptions::confirmed_system_slots).
  bool system_colors_confirmed = false;
};

class CTechFile {
 public:
  // The layout editor's technology; loads the hatch plug-ins of the install's hatch folder.
  CTechFile();
  // Loads the hatch plug-ins of `hatch_folder` instead (empty: none).
  explicit CTechFile(const std::string& hatch_folder);
  // Read and written as `options` say; the plug-ins of the options' hatch folder.
  explicit CTechFile(const TecOptions& options);
  // The same with the plug-ins of `hatch_folder` (empty: none).
  CTechFile(const TecOptions& options, const std::string& hatch_folder);
  virtual ~CTechFile();
  CTechFile(const CTechFile&) = delete;
  CTechFile& operator=(const CTechFile&) = delete;

  // When modified: asks "Current technology has been modified.\nDo you want to save before exiting?";
  // Yes writes with the writer of the technology's form. Returns 0 when a wanted save failed, else 1.
  int CloseWithPrompt();

  // ---- files (tec_reader.cpp, tec_writer.cpp, stipple_list.cpp)
  // Reads a ".tec" file into this (fresh) technology; false when it cannot be opened (and, with the
  // technology editor's options, when a named colour map or stipple list cannot be read). `path` null
  // means no path was given.
  bool ReadTech(const char* path);
  // Applies one data line of the section named `section` (a keyword as a section line gives it) with the
  // reader's own handler, in the form this technology was read in. 0 when no such section exists.
  int ApplyDataLine(const std::string& section, const std::string& line);
  // Writes the current form; 1 on success, which also clears the old-form flag. Atomic: a failure
  // leaves the old file.
  int WriteTech(const std::string& path, const TecWriteRequest& request = {});
  // Writes the old form and its colour map at the colour map path; 1 on success. Both files or neither.
  int WriteTechWithColormap(const std::string& path, const TecWriteRequest& request = {});
  // Writes the technology's own file with the writer its form chooses.
  int WriteOwnForm();
  int ReadColorMapFile(const char* path);
  int ReadPatternFile(const char* path);
  int WritePatternFile(const std::string& path);

  // ---- layers
  int InsertLayerDef(const std::string& name);
  int SearchLayer(const std::string& name);
  bool GetLayerDefPtr(LayerDef** out, int index);
  bool GetLayDrawInfo(LayDrawInfo* out, int index);
  int DeleteLayerDef(const std::string& name);
  // Exchanges the two layers' priorities.
  int MoveLayerDef(const std::string& name, const std::string& other);
  // Exchanges the layer's table entry with the one `offset` places away; -1 when that lies outside.
  int MoveLayerDef(const std::string& name, int offset);
  // Refuses (0) a new name that another layer has (without case).
  int RenameLayer(const std::string& old_name, const std::string& new_name);
  int CopyLayerAttributes(const std::string& target, const std::string& source);
  void RaisePriorities();
  // Layer names by priority, highest first; equal priorities keep table order.
  std::vector<std::string> SortedPriorityOrder() const;
  // Makes this freshly constructed technology a copy of `source`, patterns copied in memory.
  void CopyFrom(const CTechFile& source);
  int GetLayerCount() const { return static_cast<int>(layers_.size()); }
  const LayerDef* Layer(int index) const;

  // ---- colours
  Color GetSysColor(int index) const;
  // Refuses (0, logged) a component outside 0..255 and a keyword that names no system colour.
  int SetSysColor(const std::string& keyword, const RGBValue& rgb);
  // Sets entry `index` (0..10) of the system colours directly.
  void SetSysColorEntry(int index, Color color);
  void SetDefaultSysColors();
  int GetColorCount() const { return color_count_; }
  void SaveLayerColors();
  void RestoreLayerColors();
  int SetLayerColorByName(const std::string& layer, int red, int green, int blue);
  int SetLayerLineColorByName(const std::string& layer, int red, int green, int blue);
  int SetLayerLineColorSelByName(const std::string& layer, int red, int green, int blue);

  // ---- layer setters (name first; see the diagnostic list for refusals). 1 when the field was set.
  int SetLayerColor(const std::string& name, const RGBValue& rgb);
  int SetLayerLineColor(const std::string& name, const RGBValue& rgb);
  int SetLayerColorSel(const std::string& name, const RGBValue& rgb);
  int SetLayerLineColorSel(const std::string& name, const RGBValue& rgb);
  // Colour-table index forms (old-form files); messages to the message sink.
  int SetLayerColor(const std::string& name, int index);
  int SetLayerLineColor(const std::string& name, int index);
  int SetLayerColorSel(const std::string& name, int index);  // selected fill and selected line colour
  int SetLayerLineColorSel(const std::string& name, int index);
  int SetLayerLineStyle(const std::string& name, int style);
  int SetLayerLineWidth(const std::string& name, int width);
  int SetLayerLineStyleSel(const std::string& name, int style);
  int SetLayerLineWidthSel(const std::string& name, int width);
  int SetLayerGds(const std::string& name, int number);
  int SetLayerCif(const std::string& name, const char* cif);
  int SetLayerDxf(const std::string& name, const char* dxf);
  // Lengths in database units.
  int SetLayerPath(const std::string& name, int width, int type, int ext1, int ext2);
  int SetLayerPathWidth(const std::string& name, int width);  // adds no layer
  int SetLayerPathType(const std::string& name, int type);    // adds no layer
  int SetLayerPathExt1(const std::string& name, int ext1);
  int SetLayerPathExt2(const std::string& name, int ext2);
  int SetLayerDatatype(const std::string& name, int datatype);
  int SetLayerTextSize(const std::string& name, double size);
  int SetLayerPriority(const std::string& name, int priority);
  int SetLayerFillStyle(const std::string& name, const std::string& pattern);
  int SetLayerFillStyleSel(const std::string& name, const char* pattern);

  // ---- patterns (stipple_list.cpp)
  void InitStippleTable();
  int FindStippleSlot(const std::string& name) const;
  void SetStipplePattern(int slot, const uint16_t rows[16]);
  void ResetStippleCount() { pattern_count_ = 2; }
  int GetStippleCount() const { return pattern_count_; }
  // The 256 slots; null for an empty slot.
  const std::array<std::unique_ptr<CStipple>, kStippleSlots>& GetStippleTable() const { return stipples_; }
  CStipple* Stipple(int slot) const;
  CHatchManager& HatchManager() { return hatch_manager_; }

  // ---- paths and flags
  const std::string& GetTechFile() const { return tech_file_; }
  const std::string& GetTechFolder() const { return tech_folder_; }
  std::string GetExtractionRuleFile() const { return extraction_rule_; }
  std::string GetDrcRuleFile() const { return drc_rule_; }
  void SetDrcRuleFile(const std::string& path) { drc_rule_ = path; }
  std::string GetStippleFile() const { return stipple_file_; }
  void SetStippleFile(const std::string& path) { stipple_file_ = path; }
  std::string GetColormapFile() const { return colormap_file_; }
  void SetColormapFile(const std::string& path) { colormap_file_ = path; }
  bool IsModified() const { return modified_ != 0; }
  void SetModified(bool modified) { modified_ = modified ? 1 : 0; }
  bool IsOldForm() const { return old_form_ != 0; }
  // The last read took a stipple list the user chose in place of a missing one (the technology editor's
  // reader): the file on disk no longer says what the technology holds.
  bool ListChosenOnRead() const { return list_chosen_; }
  const TechErrorLog& Diagnostics() const { return errors_; }
  const TecOptions& Options() const { return options_; }
  // The "stipple_file" and "colormap_file" lines as the file gave them ("" when none was read).
  const std::string& GetStippleFileText() const { return stipple_file_text_; }
  const std::string& GetColormapFileText() const { return colormap_file_text_; }

 private:
  struct ColorBackup {
    Color fill = 0, line = 0, line_sel = 0;
  };

  LayerDef* FindLayer(const std::string& name);
  int FindLayerIndex(const std::string& name) const;
  // Step 1 and 4 of every setter: the layer, added when `add` (setting the modified flag when
  // `mark`); null with the diagnostic under `op` when there is none.
  LayerDef* SetterLayer(const char* op, const std::string& name, bool add, bool mark);
  int SetRgb(const char* op, const std::string& name, const RGBValue& rgb, const char* invalid,
             Color LayerStyle::*a, Color LayerStyle::*b);
  int SetIndexed(const std::string& name, int index, Color LayerStyle::*a, Color LayerStyle::*b);
  int SetByName(const std::string& layer, int red, int green, int blue, Color LayerStyle::*field);
  void Diag(int level, const char* op, std::string text) { errors_.Add(level, op, std::move(text)); }
  void ReleaseStipples();
  std::unique_ptr<CStipple> NewPattern(const std::string& name, CHatchModule* module) const;
  std::string ResolveInTechFolder(const std::string& path) const;
  bool AskForPatternList();
  bool OpenListQuietly(const char* path, std::vector<std::string>* lines);
  int ReadPatternLines(const std::vector<std::string>& lines);
  std::string BuildTec(const std::string& path, bool old_form, const std::vector<Color>* map,
                       const TecWriteRequest& request) const;
  std::string WrittenPath(const std::string& resolved, const std::string& text, const std::string& path) const;
  void ShowWriteFailure(bool blank_for_line_feed) const;
  bool AskForMissingList(const std::string& shown);
  std::string BuildPatternList() const;
  int ReadColorMapLines(const std::string& path);
  int ReadColorMapOrDefault(const char* path);
  void ParseColorMapLines(const std::vector<std::string>& lines);
  struct TecReadPass;
  void ReadMapWithNotice(const std::vector<formats::tec::TecLine>& lines, const char* path, bool* map_read);
  bool ReadMapOfOldForm(const std::vector<formats::tec::TecLine>& lines, bool* map_read);
  bool ApplyStippleLine(std::string_view line, TecReadPass& pass);
  // One data line of `section`; false when a stipple list the technology needs cannot be read.
  bool ApplyEntry(TecSection section, const formats::tec::TecLine& tl, TecReadPass& pass);
  bool WriteRefused() const;

  // Members: the options come first (the hatch manager's folder follows from them); the hatch manager is
  // constructed before and destroyed after the pattern table.
  TecOptions options_;
  CHatchManager hatch_manager_;
  int old_form_ = 0;
  std::string tech_folder_;  // absolute folder of the technology file, with its trailing "/"
  std::string tech_file_;
  std::string stipple_file_;
  std::string colormap_file_;
  std::string stipple_file_text_;
  std::string colormap_file_text_;
  std::string extraction_rule_;
  std::string drc_rule_;
  std::vector<std::unique_ptr<LayerDef>> layers_;
  int color_count_ = kSysColorCount;
  std::array<Color, kColorTableSize> colors_{};
  // The colour table as the colour map left it (black before any map): what the old-form writer puts
  // in map slots no colour takes.
  std::array<Color, kColorTableSize> map_as_read_{};
  int pattern_count_ = 2;
  std::array<std::unique_ptr<CStipple>, kStippleSlots> stipples_;
  int modified_ = 0;
  bool list_chosen_ = false;
  TechErrorLog errors_;
  std::array<ColorBackup, kMaxLayers> backup_{};
  // Lower-cased name to index, so name lookups of big cell files stay cheap. Only a hint: every hit is
  // checked against the table (callers may rename through GetLayerDefPtr), a miss falls back to a scan.
  mutable std::unordered_map<std::string, int> name_index_;
};

// The "LoadTech" command's read, shared by the editor's window and its windowless host: a relative
// `path` is taken in the project `folder` first, then as given; the loading line and, on failure, the
// "Couldn't find" line go to the message sink. Null when the file cannot be read.
std::unique_ptr<CTechFile> ReadProjectTechnology(const std::string& path, const std::string& folder,
                                                 bool with_plugins = false);
