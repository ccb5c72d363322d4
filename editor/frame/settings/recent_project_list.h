#pragma once
// The project files opened most recently, newest first, at most 8, kept in the editor's profile
// section "Recent Project List" ("Count", "Project0", ...). Paths compare exactly: on Linux two spellings
// of a name are two files.

#include <string>
#include <string_view>
#include <vector>

class RecentProjectList {
 public:
  static constexpr int kMaxEntries = 8;
  // The menu commands of the entries, in list order.
  static constexpr int kFirstCommand = 43043;
  static constexpr int kLastCommand = 43058;

  // Loads the profile (only the entries that can survive, whatever "Count" says).
  RecentProjectList();
  // Saves the profile.
  ~RecentProjectList();
  RecentProjectList(const RecentProjectList&) = delete;
  RecentProjectList& operator=(const RecentProjectList&) = delete;

  // Puts the path at the front: an equal entry moves there, else the oldest of a full list drops off.
  void AddProject(std::string_view path);
  int GetCount() const { return int(entries_.size()); }
  // A copy of the entry; empty for an index out of range.
  std::string GetAt(int index) const;
  // "&<number>  <path>", "&" doubled and a deep path shortened to its first two levels, "...", its last
  // folder and its name ("/data/chips/a/top.prj" -> "/data/.../a/top.prj"; "\" counts as "/").
  static std::string FormatMenuText(std::string_view path, int number);
  // The texts of the menu entries, in command order from kFirstCommand.
  std::vector<std::string> MenuTexts() const;
  // Writes the profile now (the destructor does it too).
  bool Save() const;

 private:
  void Load();
  std::vector<std::string> entries_;
};
