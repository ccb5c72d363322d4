#pragma once
// The two ways the suite reads and writes one technology: as the layout editor does (a project's
// technology, prompts that keep a project going) and as the technology editor does (the file is the
// document, every refusal is visible and nothing is written behind the user's back). One CTechFile, one
// reader and one writer; each difference between the two programs is one field here, given at
// construction. A default-constructed TecOptions is the layout editor's.

#include <string>

#include "platform/base/install.h"

struct TecOptions {
  // Old-form detection. Off: after "%colormap_file" only a non-empty data line names the map, a section
  // line first is "Missing colormap file definition", and the old-version notice is shown. On: the next
  // data line names it whatever section lines come first; an empty one means the old form without a
  // map; no notice.
  bool map_path_is_next_data_line = false;
  // A colour map that cannot be opened. Off: offer to browse, then the default map; a failure reads on
  // in the current form. On: the default map without asking, messages to the technology's log, and
  // neither map readable makes ReadTech fail.
  bool default_map_without_prompt = false;
  // Old-form colour lines without a map. Off: fixed fallback colours. On: the index picks from the
  // table as it stands (system colours 0..10, black above).
  bool old_colors_index_default_table = false;
  // Index-form colour setters. Off: an index below the map's line count, a warning to the message sink.
  // On: 0..249, else "Invalid colormap index" in the technology's log.
  bool full_colormap_index_range = false;
  // A stipple list that does not exist. Off: browse, or No loads the default list. On: browse or read
  // no list; a list that exists or was chosen but cannot be read makes ReadTech fail.
  bool missing_list_reads_none = false;
  // The stipple-list reader's messages and old-form "sys_color" lines: message boxes instead of the
  // message sink.
  bool reader_messages_as_boxes = false;
  // Stipple list lines with fewer than sixteen row words: skipped (off) or taken, the missing rows
  // without ink (on).
  bool short_stipple_lines = false;
  // SetLayerFillStyle: off, "no room" goes to the message sink and a pattern created on request is
  // written to the list at once; on, "no room" is a message box and nothing is written.
  bool fill_style_box_no_write = false;
  // The profile's temporary-technology-change switch refuses saves.
  bool temp_change_refuses_saves = true;
  // Path lines written. Off: the stipple list by file name when it lies in the written file's folder,
  // the colour map by its resolved path. On: both as the file gave them while they still name the same
  // file from the written file's folder, else the absolute path.
  bool paths_as_read = false;
  // Priority written: the stored value (off), or the layer count minus the layer's position in the
  // priority order given to the writer (on).
  bool priority_from_order = false;
  // Colour-map slots 29..32 and 63 of the old form: the table's entries (off), or the system colours
  // "error", "noselect", "text", "drag" and "grid" when the writer is told they were confirmed (on).
  bool confirmed_system_slots = false;
  // The write-failure box of Save As and of the old form puts a blank where Save has its line feed.
  bool failure_box_blank_for_save_as = false;
  // A successful write tells the message sink ">  Current technology '%s' updated".
  bool report_update = true;
  // The install: the key whose "Home" value names it, or `home` itself when not empty. The data folder
  // and the hatch folder lie under that home.
  std::string home_key = platform::kSuiteHomeKey;
  std::string home;

  // The layout editor's technology, unchanged.
  static TecOptions Editor() { return TecOptions(); }
  // The technology editor's, with its install folder `home` ("" finds it from its own key).
  static TecOptions TechnologyEditor(const std::string& home);
  // The layout editor's built-in Technology Editor: the editor's reading, with the editor window's
  // writers (priorities from the shown order, no temporary-change refusal, no "updated" line,
  // confirmed system colours in the old form's map, the Save As wording of the failure box).
  static TecOptions BuiltInTechnologyEditor();
};
