#pragma once
// The cell window's command table: one data row per command (id, label, word, arguments, echo, enable
// and check rule) and the state the rules read. Qt-free: the frame binds the rows to its menus, toolbars
// and context menus and runs them; tests read the rules directly.
//
// The rules read a CViewCommandState snapshot, never the selection: CViewCommandStateCache takes it
// again only when something it holds changed (the selection's generation, the tool, the edit level, the
// document's undo chain, the clipboard), and the counts come from one pass over the selection. Every rule
// is then a few comparisons.

#include <cstdint>
#include <string>
#include <vector>

class CCell;
class CCellView;

// What the rules of the table read.
struct CViewCommandState {
  bool has_view = false;     // an active cell window
  bool has_edit_cell = false;
  bool project_open = false;
  bool project_read_only = false;
  bool edit_read_only = false;
  bool edit_is_top = true;     // no edit-in-place level open
  bool any_modified = false;   // the document of some cell window is modified
  // The selection of the edit cell: its size and its count of each kind (bit i of ObjKind: index i).
  int selected = 0;
  int kind_count[7] = {0, 0, 0, 0, 0, 0, 0};
  int first_kind = 0;  // ObjKind of the first selected object, 0 when none
  // The current tool.
  int tool_mode = 10;
  bool tool_idle = true;
  bool tracking = false;
  bool can_undo = true;  // the edit cell has an undo step, or no undo chain
  bool can_redo = true;
  bool clipboard_layout = false;  // the clipboard holds the private layout format
  bool has_latest_command = false;
  bool reference_set = false;
  bool can_back = false;
  bool can_forward = false;
  int scope_markers = 0;
  int rulers = 0;
  bool show_rulers = false;
  bool show_angle_rulers = false;
  bool show_dimension_rulers = false;
  int view_edit_mode = 1;
  int view_level = 0;
  int top_level = 0;  // the top cell's hierarchy depth
  bool all_detail = false;
  int edit_depth = 0;
  int snap_mode = 0;
  int gravity_mode = 0;

  // Selected objects of the kinds in the mask (ObjKind bits).
  int Count(int kinds) const {
    int n = 0;
    for (int i = 0; i < 7; ++i)
      if (kinds & (1 << i)) n += kind_count[i];
    return n;
  }
  // Every selected object is of a kind in the mask (and something is selected).
  bool All(int kinds) const { return selected > 0 && Count(kinds) == selected; }
};

// The kinds of a selection in one pass: its size, the count per kind and the first object's kind.
void CountSelection(const CCell* edit_cell, CViewCommandState* state);

// What a row does when it runs.
enum ViewAction : uint8_t {
  kActWord = 0,           // echo, then the word with the row's arguments
  kActDeselectAll,        // cancel the tool, a new select tool, then "DeselectAll"
  kActSelect,             // "Cancel" without echo, then a new select tool
  kActReferencePoint,     // "referencepoint" with the context menu's point
  kActOpenInstance,       // "OpenCell" with the one selected instance's cell name
  kActShowRulers,         // the ruler flags, echoed, no word
  kActShowAngleRulers,
  kActShowDimensionRulers,
  kActDrawRuler,          // the ruler flags set, then "Ruler"
  kActDrawAngle,          // the ruler flags saved, then "Angle"
  kActViewEdit,           // "ViewEdit" On or Off from the view's mode
  kActLineStep,           // a scroll line step; the row's arguments say which
};

// Where a labelled row sits in the menu bar.
enum ViewGroup : uint8_t {
  kGroupView = 0,
  kGroupRulers,
  kGroupCellFile,
  kGroupCreation,
  kGroupSelection,
  kGroupOperations,
  kGroupInstances,
  kGroupSnap,
  kGroupGravity,
  kGroupNet,
};

using ViewRule = bool (*)(const CViewCommandState&);

struct ViewCommandRow {
  int id;
  const char* label;  // menu text, null for a command without an item of its own
  const char* word;
  const char* args;   // blank-separated arguments, or null
  const char* echo;   // the echo line, null for "Command>  " + word (+ args), "" for none
  ViewRule enabled;   // null: always enabled
  ViewRule checked;   // null: never checked
  ViewGroup group;
  ViewAction action;
  bool reads_selection;  // the enable rule depends on the selection (context menus offer these)
};

// Every row, in the order of the menus.
const std::vector<ViewCommandRow>& ViewCommandRows();
const ViewCommandRow* FindViewCommand(int id);
bool IsViewCommandEnabled(const ViewCommandRow& row, const CViewCommandState& state);
bool IsViewCommandChecked(const ViewCommandRow& row, const CViewCommandState& state);
// The row's arguments, split at blanks.
std::vector<std::string> ViewCommandArgs(const ViewCommandRow& row);
// The echo line of a plain word row ("Command>  Pan 0,0 5,5\r\n"); empty for a row without echo.
std::string ViewCommandEcho(const ViewCommandRow& row);
// A text for the row in a context menu: its label, else its word split before capitals.
std::string ViewCommandMenuText(const ViewCommandRow& row);

// The snapshot of the active view, taken again only after a change of what it holds.
class CViewCommandStateCache {
 public:
  // What the frame knows beyond the view. `any_modified` is asked only when the snapshot is retaken.
  struct FrameFacts {
    bool project_open = false;
    bool project_read_only = false;
    bool clipboard_layout = false;
    bool any_modified = false;
    int snap_mode = 0;
    int gravity_mode = 0;
  };
  const CViewCommandState& Get(CCellView* view, const FrameFacts& facts);
  // Forget the snapshot (a change the keys below do not see).
  void Invalidate() { valid_ = false; }
  // How many times the selection was counted (tests, the benchmark).
  int64_t Counts() const { return counts_; }

 private:
  bool valid_ = false;
  CViewCommandState state_;
  // The selection's key: view, edit cell, selection generation.
  const void* view_ = nullptr;
  const void* cell_ = nullptr;
  uint64_t generation_ = 0;
  int64_t counts_ = 0;
};
