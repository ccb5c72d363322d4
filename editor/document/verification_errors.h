#pragma once
// The verification errors a cell document shows: what a batch checker's result file or an outside
// verifier's text result holds, as the result readers build it and the view draws it.
//
// One error is a set of point lists (drawn as open polylines; a closed list repeats its first point), an
// optional message placed at a point, a box covering both, and two flags: "shown" (the show, hide and
// stepping commands) and "enabled" (the error filter; a disabled error is neither listed nor drawn).
//
// A list holds up to millions of errors, so nothing is allocated per error: the points of every list
// live in one pool, the lists of every error in another, and each distinct message text once. The
// records, the pools and the drawing index are large arrays (huge pages): a list of 10^6 errors fills
// with a few hundred page faults instead of tens of thousands. A message
// keeps its position, text, magnification and the box its label takes; the label object itself is made
// only to draw it.

#include <cstdint>
#include <deque>
#include <span>
#include <string>
#include <string_view>
#include <unordered_map>
#include <vector>

#include "geometry/geo_types.h"
#include "platform/base/large_memory.h"

// One point list; its points are the list's pool from `first` on.
struct ErrorShape {
  uint32_t first = 0;
  uint32_t count = 0;
  bool closed = false;
};

struct ErrorText {
  int32_t x = 0;
  int32_t y = 0;
  int32_t text = -1;  // index of the list's distinct texts
  double magnification = 0.5;
  Rect box = kEmptyBox;  // the label's box at that magnification
};

struct ErrorRecord {
  int32_t shown = 1;
  int32_t number = -1;
  int32_t enabled = 1;
  bool has_message = false;
  uint32_t first_shape = 0;  // the record's lists in the shape pool, open and closed in file order
  uint32_t shape_count = 0;
  ErrorText message;
  Rect box = kEmptyBox;
};

class CProject;

// The error filter's file in the project folder: the message types filtered out of DRC and ERC results,
// kept until the project is opened again.
inline constexpr char kErrorFilterFileName[] = "Verification.flt";
// Its path, or empty without a project (or folder).
std::string ErrorFilterFilePath(const CProject* project);
// Removes it; true when there is none afterwards.
bool DeleteErrorFilterFile(const CProject* project);

// The magnification of new labels: the profile's "ErrorFontSize" (section "Error", default 500) x 0.001.
double ErrorLabelMagnification();

class CErrorList {
 public:
  CErrorList() = default;
  CErrorList(const CErrorList&) = delete;
  CErrorList& operator=(const CErrorList&) = delete;

  size_t Size() const { return records_.size(); }
  bool Empty() const { return records_.empty(); }
  // Writable access may change any record's "shown", so the next ShowOnly clears them all.
  ErrorRecord& operator[](size_t i) {
    only_shown_ = kNoneKnown;
    return records_[i];
  }
  const ErrorRecord& operator[](size_t i) const { return records_[i]; }
  platform::LargeVector<ErrorRecord>& Records() {
    only_shown_ = kNoneKnown;
    return records_;
  }
  const platform::LargeVector<ErrorRecord>& Records() const { return records_; }

  // --- showing (the show, hide and stepping commands) ---
  // Every record shown (1) or hidden (0).
  void ShowAll(int32_t shown);
  // Record `index` shown and every other hidden. Stepping does this once a step over lists of millions:
  // when the last ShowOnly is known to have left only its record shown, only that one is hidden again.
  void ShowOnly(size_t index);

  // --- building (the readers) ---
  // A new last record: shown, enabled, numbered `number`, empty box.
  ErrorRecord& Append(int32_t number);
  // Adds a point list to the last record and grows its box. `xy` holds n x, y pairs.
  void AddShape(const int32_t* xy, uint32_t n, bool closed);
  // Sets the last record's message and its label box, and grows the record's box.
  void SetMessage(int32_t x, int32_t y, std::string_view text, double magnification);
  // Drops the last record and whatever it added to the pools.
  void RemoveLast();
  // Moves the last record's lists to the one before it (the ERC merge of equal messages) and drops it.
  void MergeLastIntoPrevious();
  void Reserve(size_t errors, size_t shapes, size_t points);

  // --- reading ---
  std::span<const ErrorShape> Shapes(const ErrorRecord& r) const {
    return {shapes_.data() + r.first_shape, r.shape_count};
  }
  const Point* ShapePoints(const ErrorShape& s) const { return points_.data() + s.first; }
  Rect ShapeBox(const ErrorShape& s) const;
  // The message text; empty for a record without one.
  const std::string& MessageText(const ErrorRecord& r) const;
  // The distinct texts, in order of first appearance.
  const std::deque<std::string>& Texts() const { return texts_; }
  int32_t FindText(std::string_view text) const;

  // --- changing the labels (the dialog's font size) ---
  // Sets every message's magnification through `change`, recomputes the label and record boxes and the
  // index.
  template <typename F>
  void ChangeMagnifications(F change) {
    for (ErrorRecord& r : records_)
      if (r.has_message) {
        r.message.magnification = change(r.message.magnification);
        RefreshBoxes(r);
      }
    index_built_ = false;
  }
  // The label box of a text at (x, y) with a magnification, through the label font.
  Rect LabelBox(int32_t text, int32_t x, int32_t y, double magnification) const;

  // --- drawing ---
  // The indexes of the records whose box meets `area`, in list order (through a grid over the boxes,
  // built on first use after a change).
  void Query(const Rect& area, std::vector<uint32_t>* out) const;
  // Bytes held by the list and its pools, for the benchmark.
  size_t MemoryBytes() const;

 private:
  void RefreshBoxes(ErrorRecord& r);
  void BuildIndex() const;
  int32_t InternText(std::string_view text);

  static constexpr size_t kNoneKnown = SIZE_MAX;
  platform::LargeVector<ErrorRecord> records_;
  // The one record shown since the last ShowOnly, or kNoneKnown.
  size_t only_shown_ = kNoneKnown;
  platform::LargeVector<ErrorShape> shapes_;
  platform::LargeVector<Point> points_;
  std::deque<std::string> texts_;                           // never moved, so the keys below stay valid
  std::unordered_map<std::string_view, int32_t> text_ids_;  // views into texts_
  mutable std::vector<Rect> text_rects_;                    // each text's unscaled label rectangle
  mutable std::vector<uint8_t> text_rect_known_;

  // The grid: cells of `cell_` database units over `grid_box_`, each listing the records meeting it.
  mutable bool index_built_ = false;
  mutable Rect grid_box_ = kEmptyBox;
  mutable int64_t cell_w_ = 1, cell_h_ = 1;
  mutable int32_t columns_ = 0, rows_ = 0;
  mutable platform::LargeVector<uint32_t> cell_start_;
  mutable platform::LargeVector<uint32_t> cell_items_;
  // A record lives in the cell of its box's lower left corner; one larger than a cell is tested alone.
  mutable std::vector<uint32_t> large_;
};

// Stepping through a list: the index the next (direction 1) or previous (-1) step lands on from
// `current`, skipping disabled errors and wrapping; -1 when no error is enabled (after one pass).
int StepErrorIndex(const CErrorList& list, int current, int direction);
