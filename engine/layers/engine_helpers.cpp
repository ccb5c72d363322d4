/*
 * Supplies the text, path, cell look-up and geometry functions that other engine code shares. The
 * comparisons read their texts through View, so a null text equals an empty one. The cell
 * functions work on indexes held by the current run: AppendCellToLibrary enters a cell of an open
 * library in the name index and marks the id table stale, and FindCellById rebuilds that table
 * when needed. The corner tests turn two edges into vectors leaving their meeting point and judge
 * the angle between them.
 */
#include "engine/layers/engine_helpers.h"

#include <fcntl.h>
#include <unistd.h>

#include <cmath>
#include <cstring>

#include "engine/layers/net_names.h"
#include "engine/layers/run_context.h"
#include "platform/base/files.h"
#include "platform/base/paths.h"
#include "platform/base/text.h"

namespace engine {

size_t StrLenSafe(const char* text) { return text ? std::strlen(text) : 0; }

char* StrCopySafe(char* destination, const char* source) {
  if (!destination) return nullptr;
  const size_t n = StrLenSafe(source);
  if (n) std::memmove(destination, source, n);
  destination[n] = '\0';
  return destination;
}

// Both lengths are measured before anything is written, so a text can be appended to itself: "ab"
// gives at = 2 and n = 2, and ends as "abab".
char* StrAppendSafe(char* destination, const char* source) {
  if (!destination) return nullptr;
  const size_t at = std::strlen(destination), n = StrLenSafe(source);
  if (n) std::memmove(destination + at, source, n);
  destination[at + n] = '\0';
  return destination;
}

char* StrAppendChar(char* destination, char c) {
  if (!destination) return nullptr;
  const size_t at = std::strlen(destination);
  destination[at] = c;
  destination[at + 1] = '\0';
  return destination;
}

// The length test comes before the read, so source needs no terminator within its first n
// characters. "ABCDE" with n = 3 gives "ABC".
char* StrCopyN(char* destination, const char* source, size_t n) {
  if (!destination) return nullptr;
  size_t len = 0;
  if (source)
    while (len < n && source[len]) ++len;
  if (len) std::memmove(destination, source, len);
  destination[len] = '\0';
  return destination;
}

namespace {

std::string_view View(const char* text) { return text ? std::string_view(text) : std::string_view(); }

}  // namespace

int StrCompare(const char* a, const char* b) { return View(a) == View(b) ? 0 : 1; }

// A text shorter than n is compared whole: "AB" and "ABC" are equal for n = 2 and different for n
// = 3.
int StrCompareN(const char* a, const char* b, size_t n) {
  std::string_view x = View(a), y = View(b);
  return x.substr(0, n) == y.substr(0, n) ? 0 : 1;
}

int StrCompareNoCase(const char* a, const char* b) { return platform::EqualsNoCase(View(a), View(b)) ? 0 : 1; }

bool HasSuffixNoCase(const char* text, const char* suffix) {
  return platform::EndsWithNoCase(View(text), View(suffix));
}

namespace {

// Wider than IsBlankChar, which leaves out carriage return, vertical tab and form feed.
bool IsWhite(char c) { return c == ' ' || c == '\t' || c == '\n' || c == '\r' || c == '\v' || c == '\f'; }

}  // namespace

void TrimBlanks(char* text) {
  if (!text) return;
  size_t begin = 0, end = std::strlen(text);
  while (begin < end && IsWhite(text[begin])) ++begin;
  while (end > begin && IsWhite(text[end - 1])) --end;
  // Source and destination overlap, hence memmove. An all-blank text reaches here with begin equal
  // to end and becomes empty.
  std::memmove(text, text + begin, end - begin);
  text[end - begin] = '\0';
}

void StripTrailingDigits(char* text) {
  if (!text) return;
  size_t end = std::strlen(text);
  while (end > 0 && text[end - 1] >= '0' && text[end - 1] <= '9') --end;
  text[end] = '\0';
}

int StrIndexOfChar(const char* text, char c) {
  if (!text) return -1;
  const char* at = std::strchr(text, c);
  // strchr finds the terminator when c is zero; the test on c turns that into -1.
  return at && c ? static_cast<int>(at - text) : -1;
}

void StrReplaceChar(char* text, char old_char, char new_char) {
  if (!text) return;
  for (char* p = text; *p; ++p)
    if (*p == old_char) *p = new_char;
}

bool UpperCaseInPlace(char* text) {
  if (!text || !*text) return false;
  UpperCaseText(text);
  return true;
}

char* UpperCaseText(char* text) {
  if (!text) return text;
  for (char* p = text; *p; ++p) *p = platform::AsciiUpper(*p);
  return text;
}

bool IsBlankChar(char c) { return c == '\t' || c == '\n' || c == ' '; }

void SkipBlanks(const char** cursor) {
  if (!cursor || !*cursor) return;
  while (IsBlankChar(**cursor)) ++*cursor;
}

bool WildcardMatch(const char* pattern, const char* text) {
  if (!pattern || !text) return false;
  // Iterative matcher with one backtrack point: on a mismatch after a "*" the star takes one more
  // character of the text, so no match is missed ("*AAB" matches "AAAB").
  const char* p = pattern;
  const char* t = text;
  // star is the pattern position after the latest "*", and star_text the text position where its
  // remainder was last tried. Remembering one star is enough, because each earlier one took the
  // shortest run that worked and left the most text for the rest.
  const char* star = nullptr;
  const char* star_text = nullptr;
  while (*t) {
    if (*p == '*') {
      star = ++p;
      star_text = t;
    } else if (*p && (*p == '?' || platform::AsciiUpper(*p) == platform::AsciiUpper(*t))) {
      ++p;
      ++t;
    } else if (star) {
      p = star;
      t = ++star_text;
    } else {
      return false;
    }
  }
  while (*p == '*') ++p;
  return *p == '\0';
}

bool IsDeletedCell(const char* cell_name) {
  for (const NameEntry* e = CurrentRun().settings.delcel_patterns; e; e = e->next)
    if (WildcardMatch(e->name, cell_name)) return true;
  return false;
}

namespace {

bool OneOf(const char* name, std::initializer_list<std::string_view> names) {
  for (std::string_view n : names)
    if (platform::EqualsNoCase(View(name), n)) return true;
  return false;
}

}  // namespace

bool IsPowerName(const char* name) { return OneOf(name, {"VDD", "VCC", "POWER", "PWR"}); }
bool IsGroundName(const char* name) { return OneOf(name, {"VSS", "VGG", "GROUND", "GND"}); }

// For a power or ground net only the ending of other counts, in either case of the letter: "*:P"
// accepts "VDD:P" and "x:p". Other nets must match exactly, case included.
bool MatchNetName(const char* net, const char* other) {
  if (IsPowerNet(net)) return WildcardMatch("*:P", other);
  if (IsGroundNet(net)) return WildcardMatch("*:G", other);
  return StrCompare(net, other) == 0;
}

// Splits at the first colon: "A:B:C" gives "A" and "B:C". With no colon, or nothing after it, the
// result is false and name keeps the whole text, so "A:" stays "A:". The text must not point into
// *name or *suffix, which are cleared before it is read.
bool SplitAtColon(const char* text, std::string* name, std::string* suffix) {
  name->clear();
  suffix->clear();
  if (!text) return false;
  *name = text;
  const size_t colon = name->find(':');
  if (colon == std::string::npos || colon + 1 == name->size()) return false;
  *suffix = name->substr(colon + 1);
  name->resize(colon);
  return true;
}

void DirectoryOfPath(std::string* folder, std::string_view path) {
  const size_t at = path.find_last_of("/\\");
  *folder = at == std::string_view::npos ? std::string(".") : std::string(path.substr(0, at));
}

void FileNameOfPath(std::string* name, std::string_view path) {
  const size_t at = path.find_last_of("/\\");
  *name = std::string(at == std::string_view::npos ? path : path.substr(at + 1));
}

// Opening the file tests read permission as well as presence. Without a current run the base
// folder is empty.
bool FileExists(const char* path) {
  if (!path || !*path) return false;
  CRunContext* run = CurrentRunOrNull();
  const std::string full =
      platform::MakeAbsolutePath(run ? run->report_dir : std::string(), platform::NormalizeSeparators(path));
  const int fd = ::open(full.c_str(), O_RDONLY | O_CLOEXEC);
  if (fd < 0) return false;
  ::close(fd);
  return true;
}

std::string ResolveNamedFile(std::string_view base, std::string_view path) {
  const std::string full = platform::LexicallyNormal(platform::MakeAbsolutePath(base, platform::NormalizeSeparators(path)));
  if (path.empty() || platform::GetPathKind(full) != platform::PathKind::kMissing) return full;
  std::string folder, name, found;
  platform::SplitPath(full, &folder, &name);
  // Only the last path component is matched without case; the folders before it must exist as
  // spelled.
  if (!name.empty() && platform::FindEntryNoCase(folder, name, &found) == platform::LookupResult::kFound)
    return platform::JoinPath(folder, found);
  return full;
}

// The cell must not be linked in another list, since its next is cleared here. last_cell makes the
// append constant in time and must be null only for an empty library, or the existing cells would
// be lost.
bool AppendCellToLibrary(LibraryRecord* library, CellRecord* cell) {
  if (!library || !cell) return false;
  cell->next = nullptr;
  if (library->last_cell) library->last_cell->next = cell;
  else library->cells = cell;
  library->last_cell = cell;
  CRunContext& run = CurrentRun();
  bool open = false;
  // Cells of a library outside the open list stay out of the index; FindCellByName would pass over
  // them anyway.
  for (LibraryRecord* l = run.libraries; l && !open; l = l->next) open = (l == library);
  if (open) {
    run.cells_by_name.Add(cell);
    run.cells_by_id_stale = true;
  }
  return true;
}

CellRecord* FindCellByName(const char* name) {
  CRunContext& run = CurrentRun();
  run.last_found_library = nullptr;
  if (!name || !*name) return nullptr;
  // Several libraries may list the name: the first open library wins, then the first of its cells.
  CellRecord* best = nullptr;
  int best_rank = INT32_MAX;
  run.cells_by_name.ForEachNamed(name, [&](CellRecord* c, int16_t library_number) {
    // rank is the library's position in the open list, and a lower rank replaces the best match so
    // far. Matches at ranks 2, 1 and 1 leave the second one, as the strict comparison keeps the
    // earlier of equals. A library not in the list never gets a match recorded.
    int rank = 0;
    for (LibraryRecord* lib = run.libraries; lib; lib = lib->next, ++rank) {
      if (lib->number != library_number) continue;
      if (rank < best_rank) {
        best = c;
        best_rank = rank;
        run.last_found_library = lib;
      }
      break;
    }
    return best_rank == 0;  // nothing comes before the project
  });
  return best;
}

// Refers to the latest FindCellByName call, and is null when that call found nothing.
LibraryRecord* LastFoundLibrary() { return CurrentRun().last_found_library; }

// The table is indexed by id and sized to the largest one plus 1, so ids 0, 2 and 5 make six
// slots. The first cell with an id keeps the slot, and negative ids are never entered. An id that
// is not found costs a full rebuild on each call.
CellRecord* FindCellById(int32_t id) {
  CRunContext& run = CurrentRun();
  auto lookup = [&run, id]() -> CellRecord* {
    if (id < 0 || size_t(id) >= run.cells_by_id.size()) return nullptr;
    CellRecord* c = run.cells_by_id[size_t(id)];
    return c && c->id == id ? c : nullptr;
  };
  // The flag is tested first because lookup reads through the table's cell pointers. A cell whose
  // id has changed since fails the check in lookup and leads to a rebuild.
  if (!run.cells_by_id_stale)
    if (CellRecord* c = lookup()) return c;
  run.cells_by_id.clear();
  for (LibraryRecord* l = run.libraries; l; l = l->next) {
    for (CellRecord* c = l->cells; c; c = c->next) {
      if (c->id < 0) continue;
      if (size_t(c->id) >= run.cells_by_id.size()) run.cells_by_id.resize(size_t(c->id) + 1, nullptr);
      if (!run.cells_by_id[size_t(c->id)]) run.cells_by_id[size_t(c->id)] = c;
    }
  }
  run.cells_by_id_stale = false;
  return lookup();
}

NameNode* FindNameInList(NameNode* first, const char* name) {
  for (NameNode* n = first; n; n = n->next)
    if (StrCompareNoCase(n->first, name) == 0) return n;
  return nullptr;
}

int32_t MinInt(int32_t a, int32_t b) { return a < b ? a : b; }
int32_t MinOf3(int32_t a, int32_t b, int32_t c) { return MinInt(MinInt(a, b), c); }
int32_t MinOf4(int32_t a, int32_t b, int32_t c, int32_t d) { return MinInt(MinOf3(a, b, c), d); }

void OrderPair(int32_t a, int32_t b, int32_t* low, int32_t* high) {
  *low = a < b ? a : b;
  *high = a < b ? b : a;
}

void ExtendBox(int32_t box[4], const int32_t other[4]) {
  if (other[0] < box[0]) box[0] = other[0];
  if (other[1] < box[1]) box[1] = other[1];
  if (other[2] > box[2]) box[2] = other[2];
  if (other[3] > box[3]) box[3] = other[3];
}

int16_t Sign16(int16_t v) { return static_cast<int16_t>(v > 0 ? 1 : (v < 0 ? -1 : 0)); }
int16_t SignSum(int16_t a, int16_t b) { return static_cast<int16_t>(Sign16(a) + Sign16(b)); }

double PointDistance(double x1, double y1, double x2, double y2) {
  const double dx = x2 - x1, dy = y2 - y1;
  // Axis-parallel distances are returned without squaring, which avoids its rounding and overflow.
  if (dx == 0) return std::fabs(dy);
  if (dy == 0) return std::fabs(dx);
  return std::sqrt(dx * dx + dy * dy);
}

// Computes a * d - b * c. A zero factor forces its product to 0, even against an infinite value,
// where plain multiplication would give NaN.
double CrossProduct(double a, double b, double c, double d) {
  const double p = (a == 0 || d == 0) ? 0.0 : a * d;
  const double q = (b == 0 || c == 0) ? 0.0 : b * c;
  return p - q;
}

double DotProduct(double a, double b, double c, double d) {
  const double p = (a == 0 || c == 0) ? 0.0 : a * c;
  const double q = (b == 0 || d == 0) ? 0.0 : b * d;
  return p + q;
}

// Right and straight angles are returned as constants, so a comparison with kPi / 2 is not upset
// by rounding. atan2 gives clockwise angles as negative, hence the added turn: (1,0) to (1,-1) has
// cross -1 and dot 1, and -45 degrees becomes 315. Two zero vectors give 0.
double AngleBetweenVectors(double ax, double ay, double bx, double by) {
  constexpr double kPi = 3.141592653589793;
  const double cross = CrossProduct(ax, ay, bx, by);
  const double dot = DotProduct(ax, ay, bx, by);
  if (dot == 0) return cross == 0 ? 0 : (cross > 0 ? kPi / 2 : 3 * kPi / 2);
  if (cross == 0) return dot > 0 ? 0 : kPi;
  const double a = std::atan2(cross, dot);
  return a < 0 ? a + 2 * kPi : a;
}

namespace {

struct Ends {
  double tail_x, tail_y, head_x, head_y;
};

Ends EdgeEnds(const EdgeRecord& e) {
  if (e.dir == 1) return {e.x1, e.y1, e.x2, e.y2};
  return {e.x2, e.y2, e.x1, e.y1};
}

// The angle at the meeting point, or a negative value when the edges do not meet.
double CornerAngle(const EdgeRecord& a, const EdgeRecord& b, bool reversed) {
  const Ends ea = EdgeEnds(a), eb = EdgeEnds(b);
  const Ends* leaving;
  const Ends* arriving;
  if (ea.tail_x == eb.head_x && ea.tail_y == eb.head_y) {
    leaving = &ea;
    arriving = &eb;
  } else if (ea.head_x == eb.tail_x && ea.head_y == eb.tail_y) {
    leaving = &eb;
    arriving = &ea;
  } else {
    return -1;
  }
  // Both vectors are made to point away from the meeting point, so the arriving edge is turned
  // round. With b from (0,0) to (10,0) and a from (10,0) to (10,10), they are (0,10) and (-10,0):
  // 90 degrees, or 270 when reversed.
  const double lx = leaving->head_x - leaving->tail_x, ly = leaving->head_y - leaving->tail_y;
  const double rx = arriving->tail_x - arriving->head_x, ry = arriving->tail_y - arriving->head_y;
  return reversed ? AngleBetweenVectors(rx, ry, lx, ly) : AngleBetweenVectors(lx, ly, rx, ry);
}

// Edges that do not meet arrive as -1 and count as not acute. The angle is also rounded to whole
// degrees, so 89.6 becomes 90 and passes as a right angle, while 89.4 becomes 89 and is acute.
bool NotAcute(double angle) {
  constexpr double kPi = 3.141592653589793;
  if (angle < 0) return true;
  const double degrees = angle * 180 / kPi;
  const double rounded = degrees > 0 ? std::trunc(degrees + 0.5) : std::trunc(degrees - 0.5);
  return !(angle < kPi / 2 && rounded < 90);
}

}  // namespace

bool CornerIsNotAcute(const EdgeRecord& a, const EdgeRecord& b) { return NotAcute(CornerAngle(a, b, false)); }
// Measures the same corner from its other side, the full turn less the plain angle.
bool CornerIsNotAcuteReversed(const EdgeRecord& a, const EdgeRecord& b) {
  return NotAcute(CornerAngle(a, b, true));
}

}  // namespace engine
