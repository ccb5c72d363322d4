#pragma once
// Small shared functions of the engine: text functions over zero-terminated texts that accept a missing
// (null) text as empty, the name comparisons every keyword, layer and cell look-up rests on (0 means
// equal, 1 different, no order), the wildcard matcher, power and ground names, path splitting, cell
// look-ups, integer and vector arithmetic and the corner tests of the checks.

#include <cstdint>
#include <string>
#include <string_view>

#include "engine/layers/edge_record.h"
#include "engine/layers/layout_records.h"
#include "engine/layers/record_pools.h"

namespace engine {

// Text functions. Destinations must hold what is copied into them: fixed name fields are filled with
// StrCopyN and their size.
size_t StrLenSafe(const char* text);
char* StrCopySafe(char* destination, const char* source);
char* StrAppendSafe(char* destination, const char* source);
char* StrAppendChar(char* destination, char c);
// At most n characters and always terminated: the destination needs n + 1.
char* StrCopyN(char* destination, const char* source, size_t n);
int StrCompare(const char* a, const char* b);
int StrCompareN(const char* a, const char* b, size_t n);
int StrCompareNoCase(const char* a, const char* b);
bool HasSuffixNoCase(const char* text, const char* suffix);
void TrimBlanks(char* text);
void StripTrailingDigits(char* text);
int StrIndexOfChar(const char* text, char c);
void StrReplaceChar(char* text, char old_char, char new_char);
bool UpperCaseInPlace(char* text);
char* UpperCaseText(char* text);
bool IsBlankChar(char c);  // tab, line feed and blank
void SkipBlanks(const char** cursor);

// Name tests.
// "*" any run (none included), "?" one character, letters compared without case; a full backtracking
// match. False when either text is missing.
bool WildcardMatch(const char* pattern, const char* text);
bool IsDeletedCell(const char* cell_name);
bool IsPowerName(const char* name);
bool IsGroundName(const char* name);
bool MatchNetName(const char* net, const char* other);
bool SplitAtColon(const char* text, std::string* name, std::string* suffix);

// Paths: "\" and "/" both separate.
void DirectoryOfPath(std::string* folder, std::string_view path);  // "." when the path has no separator
void FileNameOfPath(std::string* name, std::string_view path);
// True when the path opens for reading; a relative path is taken against the report folder.
bool FileExists(const char* path);
// `path` made absolute against `base` ("\" read as "/"); a file not found as spelled is looked up
// without case in its folder. Ambiguity or absence leaves the path as spelled.
std::string ResolveNamedFile(std::string_view base, std::string_view path);

// Cell records and name lists.
bool AppendCellToLibrary(LibraryRecord* library, CellRecord* cell);
// The first cell over the open libraries in list order whose name equals `name` ignoring case; keeps its
// library as the last-found library. Hashed.
CellRecord* FindCellByName(const char* name);
LibraryRecord* LastFoundLibrary();
CellRecord* FindCellById(int32_t id);
NameNode* FindNameInList(NameNode* first, const char* name);

// Numbers and geometry.
int32_t MinInt(int32_t a, int32_t b);
int32_t MinOf3(int32_t a, int32_t b, int32_t c);
int32_t MinOf4(int32_t a, int32_t b, int32_t c, int32_t d);
void OrderPair(int32_t a, int32_t b, int32_t* low, int32_t* high);
void ExtendBox(int32_t box[4], const int32_t other[4]);
int16_t Sign16(int16_t v);
int16_t SignSum(int16_t a, int16_t b);
double PointDistance(double x1, double y1, double x2, double y2);
double CrossProduct(double a, double b, double c, double d);
double DotProduct(double a, double b, double c, double d);
// Counter-clockwise from (ax, ay) to (bx, by), in [0, 2 pi).
double AngleBetweenVectors(double ax, double ay, double bx, double by);
bool CornerIsNotAcute(const EdgeRecord& a, const EdgeRecord& b);
bool CornerIsNotAcuteReversed(const EdgeRecord& a, const EdgeRecord& b);

}  // namespace engine
