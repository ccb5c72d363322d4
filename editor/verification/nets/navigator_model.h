#pragma once
// What the Net Navigator shows, without its window: the nets of "netshape.1" whose name passes its name
// test, the schematic names the comparator matched ("match.1"), one checkable row per net, rows of one
// Net ID checked together, the sort by a column and the nets a View draws.

#include <map>
#include <memory>
#include <string>
#include <vector>

#include "editor/verification/nets/net_record.h"

class ShapeFileReader;

struct NavigatorOptions {
  bool match_whole = false;
  bool match_case = false;
  bool regular = true;
  bool scroll_to = true;
  bool minimize = false;
};

// The Navigator's name test: with "Regular expression" a wildcard match ("*", "?") under the case
// option; else with "Match whole word only" equality; else the pattern occurs in the name.
class CNavigatorNameTest : public CNameTest {
 public:
  explicit CNavigatorNameTest(const NavigatorOptions& options) : options_(options) {}
  bool MatchText(const std::string& name, const std::string& pattern) const override;

 private:
  NavigatorOptions options_;
};

// The layout node names of "match.1" mapped to their schematic names: the lines after the heading
// "SCHMATIC NODE NAME      LAYOUT NODE NAME" up to the first empty line, the schematic name the first
// word and the layout name the last. Empty when the file is missing or has no heading.
std::map<std::string, std::string> ReadMatchFile(const std::string& path);

struct NavigatorRow {
  std::string id;         // the node number in decimal
  std::string name;       // the net's name up to its first ":"
  std::string schematic;  // or empty
  bool checked = false;
};

class CNavigatorModel {
 public:
  // Reads the nets of the folder that pass the test with `text` and the folder's "match.1". False, the
  // rows and nets left as they were, when nothing was read (an empty text reads nothing).
  bool Find(const std::string& cell_folder, const std::string& text, const NavigatorOptions& options,
            ShapeFileReader* reader);
  const platform::LargeVector<NavigatorRow>& Rows() const { return rows_; }
  // A user's change of a row's check: every row of the same Net ID follows.
  void SetChecked(size_t row, bool checked);
  void CheckAll(bool checked);
  // A click on a column header (0 Net ID by number, 1 Name, 2 Schematic by bytes): the direction flips,
  // descending first.
  void SortBy(int column);
  bool AnyChecked() const;
  // The marks of the last View cleared, then the nets of the checked rows marked; false (nothing
  // changed) when no row is checked. `previous` receives the box drawn before, `box` the new one.
  bool View(Rect* box, Rect* previous = nullptr);
  // Every view mark cleared; the box they had (empty when none was drawn).
  Rect ClearMarks();
  void Reset();
  const NetList* Nets() const { return nets_.get(); }
  const Rect& Box() const { return box_; }

 private:
  std::unique_ptr<NetList> nets_;
  platform::LargeVector<NavigatorRow> rows_;
  Rect box_ = kEmptyBox;
  int sort_direction_ = 1;
};
