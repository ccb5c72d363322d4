#pragma once
// What the project's memory and project operations ask of the frame and the technology around them,
// beside db_frame_seams.h. Every seam may be absent (batch programs, tests): each caller then does what
// its contract says for a missing frame.

#include <string>
#include <vector>

class CCell;
class CProject;

// The frame as memory management sees it: the unload-all mode, the active view, the progress window.
class CDbMemoryFrame {
 public:
  virtual ~CDbMemoryFrame() = default;
  // On from the first unload of a whole tree until the next project opens.
  virtual bool IsUnloadAllMode() const { return false; }
  virtual void SetUnloadAllMode(bool /*on*/) {}
  // The top cell of the active view's document; null without one.
  virtual CCell* ActiveTopCell() const { return nullptr; }
  struct ViewInfo {
    bool edit_in_place = false;
    std::vector<std::string> edit_names;  // the top cell's and the open edit levels' cell names
    int depth = 0;                        // display depth (0: instances not expanded)
    std::vector<std::string> shown;       // cells the view shows
  };
  // False without an active view.
  virtual bool ActiveView(ViewInfo* /*out*/) const { return false; }
  // The "Preparing the temp files..." window while cells unload.
  virtual void ShowPrepareWindow(bool /*show*/) {}
  virtual void RedrawPrepareWindow() {}
  // Opens the cell in a window; 1 when it opened.
  virtual int OpenCellWindow(CCell* /*cell*/) { return 0; }
  virtual void RedrawAllViews() {}
  // A cell at an open edit-in-place level of some view counts as open.
  virtual bool IsEditedInPlace(const CCell* /*cell*/) const { return false; }
};

CDbMemoryFrame* DbMemoryFrame();
CDbMemoryFrame* SetDbMemoryFrame(CDbMemoryFrame* frame);

// A technology as the database sees it (over the technology file in the frame, doubles in tests): its
// layer names and the paths it refers to. The current one is installed below; a library's is handed to
// a merge.
class CDbTechnology {
 public:
  virtual ~CDbTechnology() = default;
  // Layer names by index.
  virtual std::vector<std::string> LayerNames() const = 0;
  virtual bool HasLayer(const std::string& name) const;
  // Takes a layer out of the technology (and the layer pane); false when it cannot.
  virtual bool DeleteLayer(const std::string& /*name*/) { return false; }
  // The layer pane's flags around a change of the table, and the system colours applied again.
  virtual void SaveLayerFlags() {}
  virtual void RestoreLayerFlags() {}
  virtual void ApplySystemColours() {}
  // The technology file and the files it names (as written in it).
  virtual std::string TechFilePath() const { return std::string(); }
  virtual std::string StippleFilePath() const { return std::string(); }
  virtual std::string DrcRulePath() const { return std::string(); }
  virtual std::string ExtractionRulePath() const { return std::string(); }
};

CDbTechnology* DbTechnology();
CDbTechnology* SetDbTechnology(CDbTechnology* technology);
