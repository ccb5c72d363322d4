#pragma once
// Rewriting whole projects for an older release. A project is converted all or nothing: every cell is
// read, encoded, read back and compared, and written to a prepared temporary (or into the new folder)
// while every cell's lock is held; only when all cells passed are they renamed into place, the old
// files kept as "layout.old" by hard link, and the project file written. Any failure before that
// removes the temporaries and the folders the run made, so the project is as it was.
//
// Messages are message boxes through the prompts seam. Paths of the list file are resolved against the
// list file's folder; the process's current folder is never changed.

#include <cstdint>
#include <functional>
#include <string>
#include <vector>

namespace translators::release {

struct ReleaseSettings {
  int32_t target_release = 5000;  // 5000, 4000 or 3000
  bool overwrite = false;         // rewrite in place, keeping "layout.old"
  int listed_projects = 1;        // for the progress step
};

// The dialog's progress bar (0..1,000,000) and status line; any of them may be empty.
struct ReleaseProgress {
  std::function<void(int64_t position)> set_position;
  std::function<void(const std::string& text)> set_status;
};

inline constexpr int64_t kProgressMax = 1000000;
inline constexpr const char* kSkarvelCaption = "Skarvel 2017";

// One project; true when every cell and the project file were written. `position` is the progress
// position, advanced one step for each cell written.
bool ConvertProjectLayouts(const std::string& project_path, const ReleaseSettings& settings,
                           const ReleaseProgress& progress, int64_t* position);

// The target release of the version box's entry (0, 1, 2; -1 for none).
int32_t ReleaseForVersionEntry(int entry);
// The three entries' texts, in the box's order.
extern const char* const kVersionEntries[3];

// The project paths of a list file: every non-blank line, leading tabs, blanks and line ends and
// trailing tabs, blanks and carriage returns removed, "\" read as "/", relative paths taken against
// the list file's folder. False when the list cannot be opened.
bool ReadProjectList(const std::string& list_path, std::vector<std::string>* projects);

// A regular file: true. Missing, a folder, or anything else: its error box and false.
bool CheckProjectPath(const std::string& path);

// The whole run of the Translate button: the list, then each project; "Fail to convert '%s' file." for
// each that failed. Ends with the bar at its maximum and "Completed". False when the list cannot be
// opened (nothing else happens); the count of projects converted in `converted`.
bool RunSkarvel(const std::string& list_path, int32_t target_release, bool overwrite, const ReleaseProgress& progress,
                int* converted = nullptr);

}  // namespace translators::release
