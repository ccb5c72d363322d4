#pragma once
// The command history: every distinct typed command once, oldest first, and the stores that keep its
// newest entries across runs (the profile, or memory for scripts and tests).

#include <list>
#include <map>
#include <optional>
#include <string>
#include <string_view>
#include <unordered_map>
#include <utility>
#include <vector>

// An ordered list of texts in which adding a text already present moves it to the newest end. Adding
// and removing are constant time; the indexed view is rebuilt only when asked for after a change.
class CHistoryList {
 public:
  // Appends `text`, dropping an earlier equal entry (equal with regard to case).
  void Add(const std::string& text);
  // Removes every entry equal to `text` without regard to case.
  void RemoveNoCase(std::string_view text);
  void Clear();
  size_t Size() const { return items_.size(); }
  bool Empty() const { return items_.empty(); }
  // Entries oldest first.
  const std::vector<std::string>& Entries() const;
  // The newest `n` entries, oldest of them first.
  std::vector<std::string> Newest(size_t n) const;
  const std::list<std::string>& Items() const { return items_; }

 private:
  std::list<std::string> items_;
  std::unordered_map<std::string, std::list<std::string>::iterator> index_;
  mutable std::vector<std::string> entries_;
  mutable bool entries_valid_ = true;
};

// Named string values of one section.
class CHistoryStore {
 public:
  virtual ~CHistoryStore() = default;
  virtual std::optional<std::string> Read(const std::string& section, const std::string& name) const = 0;
  // All values in one write.
  virtual void Write(const std::string& section, const std::vector<std::pair<std::string, std::string>>& values) = 0;
  virtual void Delete(const std::string& section, const std::vector<std::string>& names) = 0;
};

class CMemoryHistoryStore : public CHistoryStore {
 public:
  std::optional<std::string> Read(const std::string& section, const std::string& name) const override;
  void Write(const std::string& section, const std::vector<std::pair<std::string, std::string>>& values) override;
  void Delete(const std::string& section, const std::vector<std::string>& names) override;
  int Writes() const { return writes_; }

 private:
  std::map<std::pair<std::string, std::string>, std::string> values_;
  int writes_ = 0;
};

// The editor's profile key (current user).
class CProfileHistoryStore : public CHistoryStore {
 public:
  std::optional<std::string> Read(const std::string& section, const std::string& name) const override;
  void Write(const std::string& section, const std::vector<std::pair<std::string, std::string>>& values) override;
  void Delete(const std::string& section, const std::vector<std::string>& names) override;
};
