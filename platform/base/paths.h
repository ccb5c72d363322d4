#pragma once
// Path text: joining and splitting that accept "/" and "\" on input and always produce "/". Nothing here
// touches the file system; there is no current folder, so relative paths are resolved against an explicit
// base folder.

#include <string>
#include <string_view>

namespace platform {

bool IsPathSeparator(char c);  // "/" or "\"

// Every "\" becomes "/".
std::string NormalizeSeparators(std::string_view path);

// Removes trailing separators but keeps a lone root "/".
std::string StripTrailingSeparators(std::string_view path);

// `folder` + "/" + `name` with exactly one separator between them; separators of both parts are
// normalised. An empty part gives the other one. An absolute `name` is NOT special: it is appended.
std::string JoinPath(std::string_view folder, std::string_view name);
std::string JoinPath(std::string_view a, std::string_view b, std::string_view c);

// Splits at the last separator: "a/b\c.txt" gives folder "a/b" and name "c.txt"; "/c" gives "/" and "c".
// A path without separator gives an empty folder and the whole path as name; a trailing separator gives
// an empty name. Either output may be null.
void SplitPath(std::string_view path, std::string* folder, std::string* name);

// Wrappers over SplitPath for the answers callers expect.
std::string PathFolder(std::string_view path);       // "" when the path has no separator
std::string PathFolderOrDot(std::string_view path);  // "." when the path has no separator
std::string PathFileName(std::string_view path);     // the part after the last separator
// The extension of the file name with its dot (".gds"), "" when there is none; a leading dot of the name
// (".profile") is not an extension.
std::string PathExtension(std::string_view path);
// The path with its extension replaced by `extension` (given with its dot, or "" to remove it).
std::string ReplaceExtension(std::string_view path, std::string_view extension);

bool IsAbsolutePath(std::string_view path);  // starts with "/" or "\"

// `path` when it is absolute, else JoinPath(base, path); "." and ".." are not resolved.
std::string MakeAbsolutePath(std::string_view base, std::string_view path);

// True when `path` equals `root` or lies under it, compared by text after normalising separators and
// resolving "." and ".." lexically (no symlinks are followed). Both should be absolute.
bool IsPathInside(std::string_view root, std::string_view path);

// Lexical clean-up: normalises separators, folds "//", removes "." and resolves ".." against the
// preceding name. A ".." that would climb above the start of a relative path is kept; above "/" it is
// dropped.
std::string LexicallyNormal(std::string_view path);

}  // namespace platform
