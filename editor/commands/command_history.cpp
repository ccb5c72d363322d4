/*
 * Keeps distinct texts in order of last use, and reads, writes and deletes named strings in memory
 * or in the user's profile. The texts sit in a linked list for order, with a hash index of
 * iterators into it for lookup, so a change has to touch both and mark the cached vector stale.
 * The list and the stores never call each other; a caller carries entries between them.
 */
#include "editor/commands/command_history.h"

#include "platform/base/install.h"
#include "platform/base/profile.h"
#include "platform/base/text.h"

void CHistoryList::Add(const std::string& text) {
  auto found = index_.find(text);
  // Only the old node goes here; its index slot is overwritten below. With A, B, C held, adding A
  // gives B, C, A.
  if (found != index_.end()) items_.erase(found->second);
  items_.push_back(text);
  index_[text] = std::prev(items_.end());
  entries_valid_ = false;
}

void CHistoryList::RemoveNoCase(std::string_view text) {
  // Scans the whole list because the index is keyed by exact spelling, so "Undo" and "UNDO" can
  // both be present.
  for (auto it = items_.begin(); it != items_.end();) {
    if (platform::EqualsNoCase(*it, text)) {
      index_.erase(*it);
      it = items_.erase(it);
      entries_valid_ = false;
    } else {
      ++it;
    }
  }
}

void CHistoryList::Clear() {
  items_.clear();
  index_.clear();
  entries_valid_ = false;
}

const std::vector<std::string>& CHistoryList::Entries() const {
  if (!entries_valid_) {
    entries_.assign(items_.begin(), items_.end());
    entries_valid_ = true;
  }
  return entries_;
}

std::vector<std::string> CHistoryList::Newest(size_t n) const {
  std::vector<std::string> out;
  // Gathers from the newest end, then reverses: A, B, C with n = 2 collects C, B and returns B, C.
  for (auto it = items_.rbegin(); it != items_.rend() && out.size() < n; ++it) out.push_back(*it);
  return std::vector<std::string>(out.rbegin(), out.rend());
}

std::optional<std::string> CMemoryHistoryStore::Read(const std::string& section, const std::string& name) const {
  auto it = values_.find({platform::ToLowerAscii(section), platform::ToLowerAscii(name)});
  if (it == values_.end()) return std::nullopt;
  return it->second;
}

void CMemoryHistoryStore::Write(const std::string& section,
                                const std::vector<std::pair<std::string, std::string>>& values) {
  // Counts calls, not values, so an empty list counts too.
  ++writes_;
  for (const auto& [name, value] : values)
    values_[{platform::ToLowerAscii(section), platform::ToLowerAscii(name)}] = value;
}

void CMemoryHistoryStore::Delete(const std::string& section, const std::vector<std::string>& names) {
  for (const std::string& name : names) values_.erase({platform::ToLowerAscii(section), platform::ToLowerAscii(name)});
}

namespace {
platform::CProfile EditorProfile() { return platform::CProfile(platform::ProfileRoot::kCurrentUser, platform::kEditorProfileKey); }
}  // namespace

std::optional<std::string> CProfileHistoryStore::Read(const std::string& section, const std::string& name) const {
  platform::CProfile profile = EditorProfile();
  // A value stored as another type reads as absent, not converted.
  if (profile.GetType(section, name) != platform::ProfileValueType::kString) return std::nullopt;
  return profile.GetString(section, name);
}

void CProfileHistoryStore::Write(const std::string& section,
                                 const std::vector<std::pair<std::string, std::string>>& values) {
  EditorProfile().WriteStrings(section, values);
}

void CProfileHistoryStore::Delete(const std::string& section, const std::vector<std::string>& names) {
  EditorProfile().DeleteValues(section, names);
}
