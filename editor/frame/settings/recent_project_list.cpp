/*
 * Keeps a most-recent-first list in a vector and mirrors it in the user's profile. The constructor
 * loads the list and the destructor stores it, so in between each object works on its own copy.
 * Loading feeds the stored paths through AddProject, which gives them the same duplicate and limit
 * handling as newly opened ones.
 */
#include "editor/frame/settings/recent_project_list.h"

#include <algorithm>

#include "platform/base/install.h"
#include "platform/base/profile.h"
#include "platform/base/text.h"

namespace {
constexpr char kSection[] = "Recent Project List";

platform::CProfile Profile() { return platform::CProfile(platform::ProfileRoot::kCurrentUser, platform::kEditorProfileKey); }
}  // namespace

RecentProjectList::RecentProjectList() { Load(); }

RecentProjectList::~RecentProjectList() { Save(); }

void RecentProjectList::Load() {
  const platform::CProfile profile = Profile();
  const int64_t count = std::clamp<int64_t>(profile.GetInt(kSection, "Count", 0), 0, kMaxEntries);
  // Goes from the highest index down because AddProject puts each path in front: with Count 3 it
  // adds Project2, Project1, Project0, and Project0 ends up first. Equal values merge, so the list
  // can come out shorter than Count.
  for (int64_t i = count - 1; i >= 0; --i)
    AddProject(profile.GetString(kSection, platform::StrFormat("Project%d", int(i))));
}

bool RecentProjectList::Save() const {
  std::vector<std::pair<std::string, std::string>> values;
  values.emplace_back("Count", std::to_string(entries_.size()));
  for (size_t i = 0; i < entries_.size(); ++i) values.emplace_back(platform::StrFormat("Project%d", int(i)), entries_[i]);
  platform::CProfile profile = Profile();
  return profile.WriteStrings(kSection, values);
}

void RecentProjectList::AddProject(std::string_view path) {
  auto found = std::find(entries_.begin(), entries_.end(), path);
  if (found != entries_.end()) {
    // Moves the found entry to the front and shifts those before it back by one: A, B, C with C
    // found becomes C, A, B.
    std::rotate(entries_.begin(), found, found + 1);
    return;
  }
  if (int(entries_.size()) >= kMaxEntries) entries_.pop_back();
  entries_.insert(entries_.begin(), std::string(path));
}

std::string RecentProjectList::GetAt(int index) const {
  return index >= 0 && index < GetCount() ? entries_[size_t(index)] : std::string();
}

std::string RecentProjectList::FormatMenuText(std::string_view path, int number) {
  std::string text;
  for (char c : path) {
    text += c;
    if (c == '&') text += '&';
  }
  const auto is_sep = [](char c) { return c == '/' || c == '\\'; };
  size_t second = std::string::npos;
  for (size_t i = 0, seen = 0; i < text.size(); ++i)
    if (is_sep(text[i]) && ++seen == 2) {
      second = i;
      break;
    }
  size_t last = std::string::npos, before_last = std::string::npos;
  for (size_t i = text.size(); i-- > 0;)
    if (is_sep(text[i])) {
      if (last == std::string::npos) {
        last = i;
      } else {
        before_last = i;
        break;
      }
    }
  // Shortens only if something lies between the two cuts. In "/data/chips/a/top.prj" they are at 5
  // and 11, so "chips" goes; in "/data/a/top.prj" both are at 5 and the path stays whole.
  if (second != std::string::npos && before_last != std::string::npos && second < before_last)
    text = text.substr(0, second + 1) + "..." + text.substr(before_last);
  return platform::StrFormat("&%d  %s", number, text.c_str());
}

std::vector<std::string> RecentProjectList::MenuTexts() const {
  std::vector<std::string> texts;
  for (int i = 0; i < GetCount(); ++i) texts.push_back(FormatMenuText(entries_[size_t(i)], i + 1));
  return texts;
}
