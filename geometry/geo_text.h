#pragma once
// Text, number and file helpers shared by the editor: the um text of every coordinate in a command or
// journal line, character tests of number texts, path text with backslashes, folder deletion, file
// comparison and a string splitter. Numbers are always C-locale text.

#include <string>
#include <string_view>
#include <vector>

// "%.3f" in the C locale with trailing zeros and then a trailing point stripped: 1.5 -> "1.5",
// 2.0 -> "2", -0.0002 -> "-0". Exact binary ties round to even (1.0625 -> "1.062").
std::string FormatMicrons(double microns);

// Character tests only: every character a digit or '-' ("-" and "1-2" pass); IsNumberText also allows
// '.'. false for empty text. Convert with a checked parser.
bool IsIntegerText(std::string_view text);
bool IsNumberText(std::string_view text);
// The command language's real text: IsNumberText after an optional leading '@' (a relative coordinate);
// "@" alone passes.
bool IsRealText(std::string_view text);

// Backslash paths as stored files write them.
bool HasBackslash(std::string_view text);
// The path up to and including its last backslash; the whole path when it has none.
std::string GetPathFolder(std::string_view path);
inline std::string PathFolder(std::string_view path) { return GetPathFolder(path); }

// Deletes the folder and everything under it. Symlinks inside are removed as links, never followed; a
// path that is not a folder itself (a file, a link) is left alone. false for an empty path, a path that
// is not a folder, or when anything could not be deleted (deletion goes on past a failure).
bool DeleteFolderTree(const std::string& folder);
inline bool RemoveFolderTree(const std::string& folder) { return DeleteFolderTree(folder); }

// true when both files open and hold the same bytes; a file that cannot be opened logs
// "ERROR>  Can't read '%s'\r\n" at level 1 and gives false.
bool FilesEqual(const std::string& path_a, const std::string& path_b);

// Appends the runs between delimiter characters (any character of `delimiters`) to `out`; adjacent
// delimiters give empty items, a delimiter at the very end gives no trailing empty item. Nothing for an
// empty text or delimiter set.
void SplitString(std::string_view text, std::string_view delimiters, std::vector<std::string>* out);
