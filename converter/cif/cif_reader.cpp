/*
 * Parses CIF text into cell records, adds them to the project of a cell database, and extends the
 * layer table with layers it doesn't know. A loop takes one command word at a time and hands it to
 * the method for that command, which reads its own arguments from a shared position in the text.
 * DS opens a cell, the shape, text, pin and call commands fill it with elements on the current
 * layer, and DF closes it and stores it in a list. Only after the whole text has been read without
 * failure do the cells enter the project, where calls by number are resolved, bounding boxes
 * computed, deleted definitions removed and elements numbered, in that order.
 */
#include "converter/cif/cif_reader.h"

#include <algorithm>
#include <cctype>
#include <cstring>
#include <cmath>
#include <unordered_map>
#include <vector>

#include "converter/core/hierarchy.h"
#include "converter/core/project_files.h"
#include "converter/core/values.h"
#include "platform/base/large_memory.h"

namespace converter {
namespace {

// The largest magnitude Scale accepts, 2^31 - 1, tested with the sign removed, so INT32_MIN is
// refused too.
constexpr double kCoordLimit = 2147483647.0;

// What stands next in the text, as PeekKind sees it without consuming it; kEnd is the ";" that
// closes a command.
enum class Next { kNumber, kEnd, kWord, kEof };

// Holds the state of one pass over one text: the position, the current layer and scale, and the
// open cell. Use an object for one Read only. The text and the three references must outlive it.
class CCifReader {
 public:
  CCifReader(CRunContext& run, CCellDatabase& db, CLayerTable& table, std::string_view text)
      : run_(run), db_(db), table_(table), s_(text) {
    // emplace keeps the first entry, so when two layers share a CIF name the one with the lower
    // index wins. Keys are upper case, and LayerByName must look them up in that form.
    for (int i = 0; i < table_.LayerCount(); ++i) cif_index_.emplace(Upper(table_.At(i).cif_name), i);
    standard_ = run.Values().standard_cif;
  }
  bool Read();
  int Line() const { return line_; }
  std::vector<std::unique_ptr<CellRecord>>& Cells() { return cells_; }
  int DeleteNumber() const { return dd_; }
  bool HasDeleteNumber() const { return has_dd_; }

 private:
  // The cast to unsigned char matters: toupper is undefined for a negative char, which a byte
  // above 127 can be.
  static std::string Upper(std::string_view v) {
    std::string s(v);
    for (char& c : s) c = char(std::toupper(static_cast<unsigned char>(c)));
    return s;
  }
  // Takes one byte, or -1 at the end. Bytes come back as 0 to 255, so a byte 255 can't be mistaken
  // for the end. Newlines are counted here, so code that moves p_ directly must not pass over one.
  int Get() {
    if (p_ >= s_.size()) return -1;
    const char c = s_[p_++];
    if (c == '\n') ++line_;
    return static_cast<unsigned char>(c);
  }
  int Peek() const { return p_ < s_.size() ? static_cast<unsigned char>(s_[p_]) : -1; }
  // The characters that can start a token. SkipBlanks drops everything else between tokens, so
  // "+", "." and "," there separate just as a space does.
  static bool Significant(int c) {
    return std::isalnum(c) || c == '#' || c == '$' || c == '(' || c == ')' || c == '-' || c == ';';
  }
  static bool Blank(int c) { return c == ' ' || c == '\t' || c == '\n' || c == '\r' || c == ','; }
  // These end a word or name even without a blank before them: "TOP;" gives TOP and leaves the ";"
  // to be read next.
  static bool Stop(int c) { return c == '(' || c == ')' || c == '#' || c == ';'; }
  bool SkipBlanks() {
    while (p_ < s_.size() && !Significant(Peek())) Get();
    return p_ < s_.size();
  }
  // Searches for the bare character and knows nothing of comments, so a ";" inside one also ends
  // the skip.
  bool SkipToSemicolon() {
    for (int c; (c = Get()) != -1;)
      if (c == ';') return true;
    return false;
  }
  // Skips blanks but leaves the token itself in place, so the caller can still choose which reader
  // takes it. A "-" counts as the start of a number even when no digit follows; ReadInteger then
  // refuses it.
  Next PeekKind() {
    if (!SkipBlanks()) return Next::kEof;
    const int c = Peek();
    if (std::isdigit(c) || c == '-') return Next::kNumber;
    if (c == ';') return Next::kEnd;
    return Next::kWord;
  }
  bool ReadWord(std::string* w);
  bool ReadName(std::string* w);
  bool ReadLabel(std::string* w);
  bool ReadInteger(int64_t* v);
  bool ReadScaled(double* out, bool round = true);
  bool ReadPoints(std::vector<CPoint>* pts, bool* bad);
  bool ExpectEnd(const char* cmd);
  bool Skip(const char* cmd);
  bool Warn(const char* fmt, const char* cmd);
  bool LayerByName(const std::string& name, int* layer);
  // Returns true so that a caller can drop the element and carry on reading.
  bool Ignore(const char* what) {
    run_.RunLogWarning("ignore the %s element in %d line of CIF", what, line_);
    return true;
  }
  // Boxes, polygons and round flashes all become boundaries of the current layer.
  bool AddOutline(const std::vector<CPoint>& pts, int64_t* counter) {
    BoundaryElement* e = db_.MakeBoundary(pts.data(), int32_t(pts.size()));
    if (!e) {
      run_.RunLogError("memory problem");
      return false;
    }
    db_.AddBoundary(cell_.get(), e, layer_);
    ++*counter;
    return true;
  }
  // Tells whether an element may go on the layer. With no open cell or no layer yet it warns,
  // unless `what` is null; for a layer that isn't selected it declines silently. The negative test
  // has to come before At(layer). Callers test skipping_ first, so a duplicate definition, which
  // has no open cell, gives no warnings here.
  bool CanAdd(int layer, const char* what) {
    if (!cell_ || layer < 0) {
      if (what) Ignore(what);
      return false;
    }
    return table_.At(layer).selected != 0;
  }
  // Converts a CIF coordinate to database units: with scale_ at 10, 25 becomes 250. The comparison
  // is negated so that a NaN fails as well, and the range is checked before the cast because
  // casting an out-of-range double is undefined.
  bool Scale(double v, int32_t* out) {
    const double r = std::round(v * scale_);
    if (!(std::fabs(r) <= kCoordLimit)) {
      run_.RunLogError("the coordinate %.0f leaves the range of the database in %d line of CIF", v, line_);
      return false;
    }
    *out = int32_t(r);
    return true;
  }

  // Each command method starts just after its command word. True means reading can go on, even if
  // the command was dropped with a warning; false ends the whole read.
  bool DoDs();
  bool DoDf();
  bool DoDd();
  bool Do9();
  bool Do91();
  bool DoL();
  bool DoB();
  bool DoP();
  bool DoR();
  bool DoW();
  bool Do94(bool is95);
  bool Do96();
  bool DoC();
  bool CloseCell();

  CRunContext& run_;
  CCellDatabase& db_;
  CLayerTable& table_;
  std::string_view s_;
  // Offset of the next unread byte of s_.
  size_t p_ = 0;
  int line_ = 1;
  bool standard_ = true;
  // Database units per CIF unit, set by each accepted DS and kept after its DF.
  double scale_ = 10.0;
  // The layer the last L chose, or -1 before the first one. Neither DS nor DF resets it, so a cell
  // without an L of its own draws on the layer left by the cell before.
  int layer_ = -1;
  // The cell between its DS and DF, null elsewhere. It is never set while skipping_ is true.
  std::unique_ptr<CellRecord> cell_;
  bool skipping_ = false;  // inside a duplicate definition
  // Whether a 9 command named the open cell; if not, CloseCell makes up a name from the number.
  bool named_ = false;
  std::string pending_;
  // Upper-case CIF name to index in table_, including the layers LayerByName adds during the read.
  std::unordered_map<std::string, int> cif_index_;
  // Numbers of the cells closed so far; DoDs looks here to spot a second definition.
  std::unordered_map<int64_t, int> numbers_;
  // Names of the closed cells, folded to upper case unless the run's name case is sensitive, so
  // that "Top" and "TOP" clash in the other cases.
  std::unordered_map<std::string, int> names_;
  // Closed cells in the order of their DF. They stay here until the read succeeds, so a failed
  // read adds no cell to the project.
  std::vector<std::unique_ptr<CellRecord>> cells_;
  ElementCounters counters_;
  // The lowest number any DD gave, valid only when has_dd_ is set.
  int dd_ = 0;
  bool has_dd_ = false;
};

// Reads a command word. False means either the end of the text or a word over 50 characters; in
// the second case `w` keeps its 51 characters, and Read uses that size to tell the two apart.
bool CCifReader::ReadWord(std::string* w) {
  w->clear();
  if (!SkipBlanks()) return false;
  int c = Get();
  if (Stop(c)) {
    *w = char(c);
    return true;
  }
  // These letters are whole commands, so what follows needs no blank: "B100 50" gives B and leaves
  // 100 to be read. The test on c is there because strchr also finds the terminating zero.
  if (std::strchr("BCLPRTW", c) && c) {
    *w = char(c);
    return true;
  }
  // Only DS, DF and DD are split off here, so "DS5" gives DS and then the number 5. A D before
  // anything else goes through the loop below.
  if (c == 'D' && (Peek() == 'S' || Peek() == 'F' || Peek() == 'D')) {
    *w = "D";
    *w += char(Get());
    return true;
  }
  if (c == 'M' && (Peek() == 'X' || Peek() == 'Y')) {
    *w = "M";
    *w += char(Get());
    return true;
  }
  for (;;) {
    // Lower-case letters are dropped, so "End" reads as E. A word made only of them would come out
    // empty and becomes "?", which Read rejects as an unknown command. Digits stay together up to
    // a blank or stop character, so 94 isn't taken for 9.
    if (!std::islower(c)) *w += char(c);
    if (w->size() > 50) {
      run_.RunLogError("the word in %d line of CIF is longer than 50 characters", line_);
      return false;
    }
    c = Peek();
    if (c == -1 || Blank(c) || Stop(c)) break;
    Get();
  }
  if (w->empty()) *w = "?";
  return true;
}

// Reads one name up to a blank, a comma or a stop character. False has two meanings: nothing was
// there, or the name was too long and the error is already logged. Callers tell them apart by
// comparing the size with kCifMaxName, and give up only in the second case.
bool CCifReader::ReadName(std::string* w) {
  w->clear();
  if (!SkipBlanks()) return false;
  while (Peek() != -1 && !Blank(Peek()) && !Stop(Peek())) {
    *w += char(Get());
    if (w->size() > kCifMaxName) {
      run_.RunLogError("the name in %d line of CIF is longer than %zu characters", line_, kCifMaxName);
      return false;
    }
  }
  return !w->empty();
}

// Reads label text, which may hold blanks. It ends before a number that follows a blank: "VDD core
// 10 20" gives "VDD core" and leaves 10 20 for the position. A digit at the very start belongs to
// the label, as no blank of the label precedes it.
bool CCifReader::ReadLabel(std::string* w) {
  w->clear();
  if (!SkipBlanks()) return false;
  bool after_blank = false;
  for (int c; (c = Peek()) != -1;) {
    if (Stop(c)) break;
    if (after_blank && (std::isdigit(c) || c == '+' || c == '-')) break;
    // Between two "$" signs everything is taken as it stands, blanks, digits and semicolons
    // included, and the label ends at the second: "$A 1$ 10 20" gives "$A 1$", signs kept.
    if (c == '$' ) {
      *w += char(Get());
      int d;
      while ((d = Get()) != -1 && d != '$') *w += char(d);
      if (d == '$') *w += '$';
      break;
    }
    after_blank = c == ' ' || c == '\t' || c == '\n' || c == '\r';
    *w += char(Get());
    if (w->size() > kCifMaxName) {
      run_.RunLogError("the label in %d line of CIF is longer than %zu characters", line_, kCifMaxName);
      return false;
    }
  }
  while (!w->empty() && std::isspace(static_cast<unsigned char>(w->back()))) w->pop_back();
  return !w->empty();
}

// On failure the position goes back to the start of the number, so the caller can look at the same
// token again or skip to the ";". p_ is advanced without Get, which is fine for the line count
// because signs, digits and commas hold no newline.
bool CCifReader::ReadInteger(int64_t* v) {
  if (!SkipBlanks()) return false;
  const size_t start = p_;
  bool neg = false;
  if (Peek() == '-') neg = true, ++p_;
  const size_t digits = p_;
  uint64_t value = 0;
  bool overflow = false;
  while (p_ < s_.size() && std::isdigit(static_cast<unsigned char>(s_[p_]))) {
    value = value * 10 + uint64_t(s_[p_] - '0');
    if (value > (uint64_t(1) << 62)) overflow = true;
    ++p_;
  }
  // A lone "-" and "-0" are refused as well as a missing number.
  if (p_ == digits || overflow || p_ - start > 21 || (value == 0 && neg)) {
    p_ = start;
    return false;
  }
  if (Peek() == ',') ++p_;
  *v = neg ? -int64_t(value) : int64_t(value);
  return true;
}

// Consumes the ";" that must close a command. A missing one fails the read, since the rest could
// no longer be split into commands reliably.
bool CCifReader::ExpectEnd(const char* cmd) {
  if (PeekKind() == Next::kEnd) {
    Get();
    return true;
  }
  run_.RunLogError("there should be semicolon in %s", cmd);
  return false;
}

// The warning of a bad argument, then on to the next ";"; without one the read fails.
bool CCifReader::Warn(const char* fmt, const char* cmd) {
  run_.RunLogWarning(fmt, line_);
  return Skip(cmd);
}
bool CCifReader::Skip(const char* cmd) {
  if (SkipToSemicolon()) return true;
  run_.RunLogError("there should be semicolon in %s", cmd);
  return false;
}

// Reads pairs up to the first token that isn't a number and scales them at once. An odd count sets
// `bad` and returns true, so the caller can warn and skip: "10 20 30;" stores one point and then
// fails on the missing y. False is kept for a coordinate out of range, which ends the read.
bool CCifReader::ReadPoints(std::vector<CPoint>* pts, bool* bad) {
  pts->clear();
  *bad = false;
  while (PeekKind() == Next::kNumber) {
    int64_t x, y;
    int32_t sx, sy;
    if (!ReadInteger(&x) || !ReadInteger(&y)) {
      *bad = true;
      return true;
    }
    if (!Scale(double(x), &sx) || !Scale(double(y), &sy)) return false;
    pts->push_back({sx, sy});
    run_.Progress();
  }
  return true;
}

// Finds a layer by CIF name, ignoring case, or adds it to the table. A negative index from
// SetLayerEntry means no entry could be made and ends the read.
bool CCifReader::LayerByName(const std::string& name, int* layer) {
  const std::string up = Upper(name);
  auto it = cif_index_.find(up);
  if (it != cif_index_.end()) {
    *layer = it->second;
    return true;
  }
  std::string lower = name;
  for (char& c : lower) c = char(std::tolower(static_cast<unsigned char>(c)));
  const int n = table_.SetLayerEntry(lower, up, -1, up, true);
  if (n < 0) {
    run_.RunLogError("maximum number of layer is %d", kMaxLayers);
    return false;
  }
  // Into a default technology every layer is new: the run defines it there, so nothing is missing.
  if (!run_.Values().write_default_technology) run_.RunLogWarning("%s layer isn't defined in technology", up.c_str());
  // Recording the new layer here keeps a later L with the same name from adding it, or warning
  // about it, again.
  cif_index_.emplace(up, n);
  *layer = n;
  return true;
}

// Opens a cell from "DS n [a b];". The scale pair is optional and counts as 1 1, but a numerator
// without a denominator is an error. A DS inside an open or a skipped definition fails the read.
bool CCifReader::DoDs() {
  if (cell_ || skipping_) {
    run_.RunLogError("CIF doesn't allow the recursive cell definition");
    return false;
  }
  int64_t n, a = 1, b = 1;
  if (!ReadInteger(&n)) {
    run_.RunLogError("unable to read the identification of DS in %d line of CIF", line_);
    return false;
  }
  if (PeekKind() == Next::kNumber) {
    if (!ReadInteger(&a)) {
      run_.RunLogError("unable to read the numerator of DS in %d line of CIF", line_);
      return false;
    }
    if (!ReadInteger(&b)) {
      run_.RunLogError("unable to read the denominator of DS in %d line of CIF", line_);
      return false;
    }
  }
  if (!ExpectEnd("DS")) return false;
  if (a < 1 || b < 1 || n < INT32_MIN || n > INT32_MAX) {
    run_.RunLogError("the scale of DS isn't permitted in %d line of CIF", line_);
    return false;
  }
  if (numbers_.count(n)) {
    // A second definition of a number is skipped whole, up to its DF.
    run_.RunLogWarning("%ld cell in %d line of CIF is defined previously", long(n), line_);
    skipping_ = true;
    return true;
  }
  // A base of 10 or 100 times a/b: "DS 5 1 2;" with standard_ set gives 10 * 1 / 2 = 5, so a
  // coordinate of 30 is stored as 150.
  scale_ = (standard_ ? 10.0 : 100.0) * double(a) / double(b);
  if (!(scale_ > 0) || scale_ > 1e9) {
    run_.RunLogError("the scale of DS isn't permitted in %d line of CIF", line_);
    return false;
  }
  // "?" is only a placeholder and is cleared below; the real name comes from a 9 command or from
  // CloseCell.
  cell_ = CCellDatabase::NewCellRecord("?", "", 0);
  if (!cell_) {
    run_.RunLogError("memory problem");
    return false;
  }
  cell_->name.clear();
  cell_->index = int32_t(n);
  named_ = false;
  counters_ = {};
  return true;
}

// Stores the open cell. Both DF and an E that arrives with a cell still open come here, and cell_
// must not be null.
bool CCifReader::CloseCell() {
  if (!named_) cell_->name = "CELL" + NumberText(cell_->index);
  // A taken name (a default one too) gets the next free suffix.
  std::string key = ApplyNameCase(cell_->name, db_.GetNameCase() == NameCase::kSensitive ? NameCase::kSensitive
                                                                                       : NameCase::kUpper);
  if (names_.count(key)) {
    const std::string base = cell_->name;
    // Tries base_1, base_2 and so on until the folded name is free: with TOP and TOP_1 taken, a
    // further TOP becomes TOP_2. The key is replaced along with the name, so names_ records the
    // name really given.
    for (int k = 1;; ++k) {
      std::string cand = base + "_" + std::to_string(k);
      std::string ck = ApplyNameCase(cand, db_.GetNameCase() == NameCase::kSensitive ? NameCase::kSensitive
                                                                                    : NameCase::kUpper);
      if (!names_.count(ck)) {
        run_.RunLogWarning("%s cell is defined previously; it is renamed %s", base.c_str(), cand.c_str());
        cell_->name = cand;
        key = ck;
        break;
      }
    }
  }
  names_.emplace(key, int(cells_.size()));
  numbers_.emplace(cell_->index, int(cells_.size()));
  WriteCellReport(run_, *cell_, counters_, false);
  // Moving the pointer out leaves cell_ null, which is what lets the next DS open a cell. The
  // report above reads *cell_ and so has to come first.
  cells_.push_back(std::move(cell_));
  counters_ = {};
  return true;
}

// Ends a definition. For a skipped duplicate it only clears the flag, as no cell was opened for
// it.
bool CCifReader::DoDf() {
  if (skipping_) {
    skipping_ = false;
    return ExpectEnd("DF");
  }
  if (!cell_) {
    run_.RunLogError("CIF doesn't allow the recursive cell definition");
    return false;
  }
  if (!ExpectEnd("DF")) return false;
  return CloseCell();
}

// Notes the lowest number given; nothing is removed until ReadCifText has the complete hierarchy.
// With DD 100 and DD 50, cells numbered 50 and above go.
bool CCifReader::DoDd() {
  int64_t n;
  if (!ReadInteger(&n)) return Warn("unable to read the identification of DD in %d line of CIF", "DD");
  if (!has_dd_) {
    dd_ = int(std::clamp<int64_t>(n, INT32_MIN, INT32_MAX));
    has_dd_ = true;
  } else {
    run_.RunLogWarning("DD is duplicated.");
    dd_ = std::min<int64_t>(dd_, n);
  }
  // The closing ";" is left in place, and Read takes it as an empty command.
  return true;
}

// Names the open cell, in the name case of the run. Being held only in the cell, the name is
// entered in names_ when the cell closes.
bool CCifReader::Do9() {
  if (!cell_) return Warn("cell should be opened before 9 in %d line of CIF", "9");
  std::string name;
  if (!ReadName(&name)) {
    if (name.size() > kCifMaxName) return false;
    return Warn("unable to read the name of 9 in %d line of CIF", "9");
  }
  if (!ExpectEnd("9")) return false;
  name = ApplyNameCase(name, db_.GetNameCase());
  const std::string key =
      ApplyNameCase(name, db_.GetNameCase() == NameCase::kSensitive ? NameCase::kSensitive : NameCase::kUpper);
  if (names_.count(key)) {
    run_.RunLogWarning("%s cell in %d line of CIF is defined previously", name.c_str(), line_);
    name += std::to_string(line_);
  }
  cell_->name = name;
  named_ = true;
  return true;
}

// The name is read and checked for its ";" but not stored; the warning comes only when no cell is
// open.
bool CCifReader::Do91() {
  std::string name;
  if (!ReadName(&name)) {
    if (name.size() > kCifMaxName) return false;
    return Warn("unable to read the name of 91 in %d line of CIF", "91");
  }
  if (!ExpectEnd("91")) return false;
  if (!cell_) Ignore("91");
  return true;
}

// Sets the current layer for the shapes that follow. It also works outside a cell and inside a
// skipped duplicate, so the layer can carry over from there.
bool CCifReader::DoL() {
  std::string name;
  if (!ReadName(&name)) {
    if (name.size() > kCifMaxName) return false;
    run_.RunLogWarning("unable to read the name of L in %d line in CIF", line_);
    return Skip("L");
  }
  if (!LayerByName(name, &layer_)) return false;
  return ExpectEnd("L");
}

// Reads "B length width cx cy [dx dy]", where the direction defaults to 1 0. The arguments are
// read through to the ";" before any decision to drop the box, which keeps the position right for
// the next command.
bool CCifReader::DoB() {
  int64_t l, w, cx, cy, dx = 1, dy = 0;
  if (!ReadInteger(&l) || !ReadInteger(&w)) return Warn("unable to read the dimension of B in %d line of CIF", "B");
  if (l < 0 || w < 0) {
    if (l < 0) run_.RunLogWarning("the negative length of B isn't permitted in %d line of CIF", line_);
    if (w < 0) run_.RunLogWarning("the negative width of B isn't permitted in %d line of CIF", line_);
    return Skip("B");
  }
  if (!ReadInteger(&cx) || !ReadInteger(&cy)) return Warn("unable to read the coordinate of B in %d line of CIF", "B");
  if (PeekKind() == Next::kNumber && (!ReadInteger(&dx) || !ReadInteger(&dy)))
    return Warn("unable to read the direction of B in %d line of CIF", "B");
  if (!ExpectEnd("B")) return false;
  if (skipping_ || !CanAdd(layer_, "B")) return true;
  // Tests the range before the polygon is made. Whatever the direction, a corner lies at most half
  // the diagonal from the centre, and that is never more than half of length plus width: for 40 by
  // 30 it is 25 against 35.
  for (double v : {std::fabs(double(cx)) + double(l) / 2 + double(w) / 2, std::fabs(double(cy)) + double(l) / 2 + double(w) / 2}) {
    int32_t unused;
    if (!Scale(v, &unused)) return false;
  }
  // A zero vector has no direction, so the box is laid along the x axis.
  if (dx == 0 && dy == 0) dx = 1;
  const std::vector<CPoint> pts = BoxToPolygon(scale_, double(l), double(w), double(cx), double(cy), double(dx), double(dy));
  return AddOutline(pts, &counters_.boxes);
}

// Anything but number pairs followed by ";" drops the polygon with a warning. The ";" was only
// peeked at in that test, so Get must still consume it.
bool CCifReader::DoP() {
  std::vector<CPoint> pts;
  bool bad;
  if (!ReadPoints(&pts, &bad)) return false;
  if (bad || PeekKind() != Next::kEnd || pts.empty())
    return Warn("unable to read the coordinate of P in %d line of CIF", "P");
  Get();
  if (skipping_ || !CanAdd(layer_, "P")) return true;
  // Closes the outline by repeating the first point, so A B C is stored as A B C A; one already
  // closed stays as it is.
  if (pts.back() != pts.front()) pts.push_back(pts.front());
  return AddOutline(pts, &counters_.boundaries);
}

bool CCifReader::DoR() {
  int64_t d, cx, cy;
  if (!ReadInteger(&d)) return Warn("unable to read the diameter of R in %d line of CIF", "R");
  if (!ReadInteger(&cx) || !ReadInteger(&cy)) return Warn("unable to read the center coordinate of R in %d line of CIF", "R");
  if (d < 0) {
    run_.RunLogWarning("the negative diameter of R isn't permitted in %d line of CIF", line_);
    return Skip("R");
  }
  if (!ExpectEnd("R")) return false;
  if (skipping_ || !CanAdd(layer_, "R")) return true;
  int32_t unused;
  // Range check with the full diameter on each side of the centre, twice what the circle reaches,
  // so a circle very near the limit may be refused.
  if (!Scale(std::fabs(double(cx)) + double(d), &unused) || !Scale(std::fabs(double(cy)) + double(d), &unused))
    return false;
  // The points are computed in database units, so no CIF-unit rounding shifts them.
  const std::vector<CPoint> pts =
      CirclePoints(double(d) * scale_, double(cx) * scale_, double(cy) * scale_, run_.Values().circle_segments);
  return AddOutline(pts, &counters_.boundaries);
}

// Reads "W width points". Unlike P, a token other than ";" after the points fails the read instead
// of dropping the path.
bool CCifReader::DoW() {
  int64_t w;
  if (!ReadInteger(&w)) return Warn("unable to read the width of W in %d line of CIF", "W");
  if (w < 0) {
    run_.RunLogWarning("the negative width of W isn't permitted in %d line of CIF", line_);
    return Skip("W");
  }
  std::vector<CPoint> pts;
  bool bad;
  if (!ReadPoints(&pts, &bad)) return false;
  if (bad || pts.empty()) return Warn("unable to read the coordinate of W in %d line of CIF", "W");
  if (!ExpectEnd("W")) return false;
  if (skipping_ || !CanAdd(layer_, nullptr)) return true;
  // The width is cut down, not rounded as coordinates are: 25 at a scale of 0.5 gives 12.
  const double width = std::trunc(double(w) * scale_);
  if (width > kCoordLimit) {
    run_.RunLogError("the width leaves the range of the database in %d line of CIF", line_);
    return false;
  }
  const RunValues& v = run_.Values();
  const int t = v.cif_path_type;
  // Path types other than 1, 2 and 4 become 0, and the begin and end extensions are passed on for
  // type 4 only.
  const int type = t == 1 || t == 2 || t == 4 ? t : 0;
  bool failed = false;
  PathElement* e = db_.MakePath(type, type == 4 ? v.cif_begin_extension : 0, type == 4 ? v.cif_end_extension : 0,
                                int32_t(width), pts.data(), int32_t(pts.size()), nullptr, -1, &failed);
  if (!e) {
    // `failed` separates a path that can't be given an outline, which is just dropped, from a lack
    // of memory, which ends the read.
    if (failed) {
      run_.RunLogWarning("the path in %d line of CIF has no outline; it is ignored", line_);
      return true;
    }
    run_.RunLogError("memory problem");
    return false;
  }
  db_.AddPath(cell_.get(), e, layer_);
  ++counters_.paths;
  return true;
}

// Reads both text commands: "94 label x y [height] [layer]" and "95 name length width x y
// [layer]". A 94 label may hold blanks while a 95 name is one word. The length and width of 95 are
// checked for sign and then not used.
bool CCifReader::Do94(bool is95) {
  const char* cmd = is95 ? "95" : "94";
  std::string text;
  const bool got = is95 ? ReadName(&text) : ReadLabel(&text);
  if (!got) {
    if (text.size() > kCifMaxName) return false;
    return Warn(is95 ? "unable to read the name of 95 in %d line of CIF" : "unable to read the name of 94 in %d line of CIF", cmd);
  }
  const char* coord = is95 ? "unable to read the coordinate of 95 in %d line of CIF"
                           : "unable to read the coordinate of 94 in %d line of CIF";
  if (is95) {
    int64_t l, w;
    if (!ReadInteger(&l) || !ReadInteger(&w)) return Warn(coord, cmd);
    if (l < 0 || w < 0) {
      if (l < 0) run_.RunLogWarning("the negative length of 95 isn't permitted in %d line of CIF", line_);
      if (w < 0) run_.RunLogWarning("the negative width of 95 isn't permitted in %d line of CIF", line_);
      return Skip(cmd);
    }
  }
  int64_t x, y;
  if (!ReadInteger(&x) || !ReadInteger(&y)) return Warn(coord, cmd);
  // A layer named at the end goes into this local copy, so it holds for this text alone and the
  // current layer stays.
  int layer = layer_;
  // A number after the position is a text height (as KLayout writes it): passed over.
  while (PeekKind() == Next::kNumber) {
    int64_t h;
    if (!ReadInteger(&h)) return Warn(coord, cmd);
  }
  if (PeekKind() == Next::kWord) {
    std::string lname;
    if (!ReadName(&lname)) return false;
    if (!LayerByName(lname, &layer)) return false;
  }
  if (!ExpectEnd(cmd)) return false;
  if (skipping_ || !CanAdd(layer, cmd)) return true;
  int32_t sx, sy;
  if (!Scale(double(x), &sx) || !Scale(double(y), &sy)) return false;
  TextElement* e = db_.MakeText(CTransform{}, sx, sy, text);
  if (!e) {
    run_.RunLogError("memory problem");
    return false;
  }
  db_.AddText(cell_.get(), e, layer);
  ++counters_.texts;
  return true;
}

// Reads a pin: "96 name [direction] [access] points". Its outline is closed and put on the current
// layer as for P.
bool CCifReader::Do96() {
  std::string name;
  if (!ReadName(&name)) {
    if (name.size() > kCifMaxName) return false;
    if (p_ >= s_.size()) {
      run_.RunLogError("there should be semicolon in 96");
      return false;
    }
    return Warn("unable to read the name of 96 in %d line of CIF", "96");
  }
  uint8_t direction = 0, access = 0;
  if (PeekKind() == Next::kWord) {
    std::string w;
    if (!ReadName(&w)) return Warn("there should be direction (input and/or output) of 96 in %d line of CIF", "96");
    const size_t eq = w.find('=');
    const std::string up = Upper(w);
    // A first word beginning with ACCESS, in either case, is the access and means that no
    // direction was given; otherwise it is the direction and a second word may be the access. The
    // value is what follows "=", or the whole word without one: "accessDir=LR" passes on LR.
    if (up.find("ACCESS") == 0) {
      ParseAccessDirValue(eq == std::string::npos ? std::string_view(w) : std::string_view(w).substr(eq + 1), &access);
    } else {
      ParseDirectionValue(eq == std::string::npos ? std::string_view(w) : std::string_view(w).substr(eq + 1), &direction);
      if (PeekKind() == Next::kWord) {
        if (!ReadName(&w)) return Warn("there should be accessDir (L, B, R, and/or T) of 96 in %d line of CIF", "96");
        const size_t e2 = w.find('=');
        ParseAccessDirValue(e2 == std::string::npos ? std::string_view(w) : std::string_view(w).substr(e2 + 1), &access);
      }
    }
  }
  std::vector<CPoint> pts;
  bool bad;
  if (!ReadPoints(&pts, &bad)) return false;
  if (bad || pts.empty() || PeekKind() != Next::kEnd)
    return Warn("unable to read the coordinate of 96 in %d line of CIF", "96");
  Get();
  if (skipping_ || !CanAdd(layer_, "PIN")) return true;
  if (pts.back() != pts.front()) pts.push_back(pts.front());
  PinElement* e = db_.MakePin(name, pts.data(), int32_t(pts.size()));
  if (!e) {
    run_.RunLogError("memory problem");
    return false;
  }
  e->direction = direction;
  e->access = access;
  db_.AddPin(cell_.get(), e, layer_);
  // Pins are counted among the boundaries in the cell report.
  ++counters_.boundaries;
  return true;
}

// Reads a call, "C n" with any number of T, R, MX and MY steps. They are composed in doubles and
// the offset is rounded once at the end, so rounding doesn't build up from step to step.
bool CCifReader::DoC() {
  int64_t n;
  if (!ReadInteger(&n)) {
    if (PeekKind() == Next::kEof) {
      run_.RunLogError("there should be semicolon in C");
      return false;
    }
    return Warn("unable to read the identification of C in %d line of CIF", "C");
  }
  // The transformation composed in the order written: p' = M p + o.
  double m00 = 1, m01 = 0, m10 = 0, m11 = 1, ox = 0, oy = 0;
  for (;;) {
    const Next k = PeekKind();
    if (k == Next::kEnd) {
      Get();
      break;
    }
    std::string w;
    if (k == Next::kEof || !ReadWord(&w)) {
      run_.RunLogError("there should be semicolon in C");
      return false;
    }
    if (w == "T") {
      int64_t x, y;
      if (!ReadInteger(&x) || !ReadInteger(&y)) return Warn("unable to read the translation of C in %d line of CIF", "C");
      ox += double(x), oy += double(y);
    } else if (w == "R") {
      int64_t a, b;
      if (!ReadInteger(&a) || !ReadInteger(&b)) return Warn("unable to read the rotation of C in %d line of CIF", "C");
      const double len = std::hypot(double(a), double(b));
      if (len == 0) return Warn("unable to read the rotation of C in %d line of CIF", "C");
      // Dividing by the length makes the rotation a pure one: R 3 4 gives 0.6 and 0.8 and doesn't
      // enlarge the cell. A zero vector was refused above because it has no length to divide by.
      const double c = double(a) / len, s = double(b) / len;
      // The new values go into temporaries since each needs both old rows. The offset turns too,
      // so order counts: "T 100 0 R 0 1" ends at (0, 100), "R 0 1 T 100 0" at (100, 0).
      const double n00 = c * m00 - s * m10, n01 = c * m01 - s * m11, n10 = s * m00 + c * m10, n11 = s * m01 + c * m11;
      const double nx = c * ox - s * oy, ny = s * ox + c * oy;
      m00 = n00, m01 = n01, m10 = n10, m11 = n11, ox = nx, oy = ny;
    } else if (w == "MX") {
      m00 = -m00, m01 = -m01, ox = -ox;
    } else if (w == "MY") {
      m10 = -m10, m11 = -m11, oy = -oy;
    } else {
      run_.RunLogError("there should be semicolon in C");
      return false;
    }
  }
  // Tested only now, so that the steps and the ";" have been consumed even for a call that is
  // dropped.
  if (skipping_) return true;
  if (!cell_) return Ignore("C"), true;
  CTransform t;
  const bool reflect = m00 * m11 - m01 * m10 < 0;
  // Reflection about x first: M = Rot(a) * diag(1, -1) when reflected.
  t.reflection = reflect ? 1 : 0;
  // The first column of M isn't touched by the reflection, so it gives the angle directly. MX
  // alone makes M = diag(-1, 1): the determinant is negative, the column is (-1, 0), and the
  // result is a reflection with 180 degrees.
  t.angle = AngleOfVector(m00, m10);
  if (t.angle < 0) t.angle += 360;
  if (t.angle >= 360) t.angle -= 360;
  if (!Scale(ox, &t.x) || !Scale(oy, &t.y)) return false;
  if (n < INT32_MIN || n > INT32_MAX || n == -1) {
    run_.RunLogWarning("unable to find the %ld cell. It is ignored.", long(n));
    return true;
  }
  // The call holds only the number of its cell, with an empty name. ResolveCellNumbers runs once
  // all cells are in the project, so a cell may be called before it is defined.
  InstanceElement* e = db_.MakeInstance("", int32_t(n), t);
  if (!e) {
    run_.RunLogError("memory problem");
    return false;
  }
  db_.AddInstance(cell_.get(), e);
  ++counters_.instances;
  return true;
}

// Runs the commands until E, which alone ends the read with success; text after it is not looked
// at. Unknown words cost a warning and a skip to the next ";".
bool CCifReader::Read() {
  std::string w;
  for (;;) {
    run_.Progress();
    if (!ReadWord(&w)) {
      if (w.size() > 50) return false;
      run_.RunLogError("the CIF file ends before E");
      return false;
    }
    bool ok = true;
    if (w == "(" || w == "#") {
      // CIF comments nest: "(written by a tool (version 8); DS notes)" is one comment, so that nothing
      // of its text is read as commands.
      const char close = w == "(" ? ')' : '#';
      int c, depth = 1;
      while ((c = Get()) != -1) {
        // Only parentheses nest. A "#" comment ends at the next "#", as its depth never rises
        // above 1.
        if (close == ')' && c == '(') ++depth;
        else if (c == close && --depth == 0) break;
      }
      if (c == -1) {
        run_.RunLogError("the comment is not closed before the end of the CIF file");
        return false;
      }
    } else if (w == ";") {
    } else if (w == "DS") ok = DoDs();
    else if (w == "DF") ok = DoDf();
    else if (w == "DD") ok = DoDd();
    else if (w == "9") ok = Do9();
    else if (w == "91") ok = Do91();
    else if (w == "L") ok = DoL();
    else if (w == "B") ok = DoB();
    else if (w == "P") ok = DoP();
    else if (w == "R") ok = DoR();
    else if (w == "W") ok = DoW();
    else if (w == "94") ok = Do94(false);
    else if (w == "95") ok = Do94(true);
    else if (w == "96") ok = Do96();
    else if (w == "C") ok = DoC();
    else if (w == "E") {
      // A missing DF before E is forgiven: the cell is closed and stored as if DF had been there.
      if (cell_) {
        run_.RunLogWarning("cel should be closed before END");
        return CloseCell();
      }
      return true;
    } else {
      run_.RunLogWarning("%s isn't permitted in %d line of CIF", w.c_str(), line_);
      ok = Skip(w.c_str());
    }
    if (!ok) return false;
  }
}

}  // namespace

// Needs a project in `db` and returns false without one. Layers added to `table` before a failure
// stay there, while the cells are dropped with the reader.
bool ReadCifText(CRunContext& run, CCellDatabase& db, CLayerTable& table, std::string_view text,
                 const std::string& name) {
  LibraryRecord* project = db.Project();
  if (!project) {
    run.RunLogError("unable to create an library");
    return false;
  }
  run.RunLogMessage("%s", "");
  run.RunLogMessage("++ Read Cif file (%s).", name.c_str());
  CCifReader reader(run, db, table, text);
  if (!reader.Read()) {
    run.RunLogError("at %d line in %s file", reader.Line(), name.c_str());
    run.RunLogError("fail to read the CIF file");
    return false;
  }
  // All cells must be in the project before the numbers are resolved, because calls may point
  // forwards as well as back.
  for (auto& c : reader.Cells()) db.AppendCell(project, std::move(c));
  if (!ResolveCellNumbers(run, db)) return false;
  run.RunLogMessage("%s", "");
  run.RunLogMessage("++ Calculate the bounding box of cells");
  if (!ComputeBoundingBoxes(run, db, false)) return false;
  // Deleted definitions are neither written nor listed: a project naming a cell without its file would
  // be damaged.
  if (reader.HasDeleteNumber())
    db.RemoveCells(project, [&](const CellRecord& c) { return c.index >= reader.DeleteNumber(); });
  // Comes after the removal, so it works on the cells that remain.
  db.NumberElements(table.LayerCount());
  return true;
}

// Opens the resolved path, but messages show the path as it was given. The reader works on a view
// into `text`, which therefore has to live until ReadCifText returns.
bool ReadCifFile(CRunContext& run, CCellDatabase& db, CLayerTable& table, const std::string& path) {
  platform::CLargeFileText text;
  std::string error;
  if (!text.Read(run.ResolvePath(path), &error)) {
    run.RunLogError("unable to open the %s CIF file.", path.c_str());
    return false;
  }
  return ReadCifText(run, db, table, text.View(), path);
}

}  // namespace converter
