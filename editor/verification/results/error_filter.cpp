#include "editor/verification/results/error_filter.h"

#include <string_view>
#include <unordered_map>

#include "editor/database/project.h"
#include "editor/document/verification_errors.h"
#include "platform/base/atomic_write.h"
#include "platform/base/files.h"
#include "platform/base/log.h"
#include "platform/base/text.h"

namespace {

const char* SectionName(int kind) { return kind == 0 ? "DRC_RULE" : "EXTRACTION_RULE"; }
const std::string kDashLine = "#" + std::string(46, '-');

// The lines of a text file without their "\n" or "\r\n"; false when it cannot be read.
bool ReadLines(const std::string& path, std::vector<std::string>* lines) {
  std::string bytes;
  if (!platform::ReadWholeFile(path, &bytes)) return false;
  size_t pos = 0;
  while (pos < bytes.size()) {
    size_t end = bytes.find('\n', pos);
    if (end == std::string::npos) end = bytes.size();
    lines->emplace_back(bytes, pos, end - pos);
    pos = end + 1;
  }
  return true;
}

// A section line: true with the section's name.
bool SectionLine(std::string_view line, std::string_view* name) {
  if (line.empty() || line.front() != '%') return false;
  *name = platform::TrimBlanks(line.substr(1));
  return true;
}

// An entry: the text between the first double quote and its closing one (a doubled quote inside is one
// quote), and whether "ENABLE" follows. False without two quotes.
bool EntryLine(std::string_view line, std::string* message, bool* enabled) {
  const size_t open = line.find('"');
  if (open == std::string_view::npos) return false;
  message->clear();
  size_t i = open + 1;
  for (;; ++i) {
    if (i >= line.size()) return false;
    if (line[i] != '"') {
      message->push_back(line[i]);
      continue;
    }
    if (i + 1 < line.size() && line[i + 1] == '"') {
      message->push_back('"');
      ++i;
      continue;
    }
    break;
  }
  *enabled = line.find("ENABLE", i + 1) != std::string_view::npos;
  return true;
}

// Walks the entries of the section of `kind`. With `fold_case` lines are upper-cased first (the dialog's
// reading); otherwise section names and the ENABLE word are compared as written.
template <typename Visit>
bool ForEachEntry(const std::string& path, int kind, bool fold_case, Visit visit) {
  std::vector<std::string> lines;
  if (!ReadLines(path, &lines)) return false;
  bool current = false;
  std::string message;
  for (const std::string& raw : lines) {
    std::string folded;
    std::string_view line = platform::TrimBlanks(raw);
    if (fold_case) {
      folded = platform::ToUpperAscii(line);
      line = folded;
    }
    if (line.empty()) continue;
    std::string_view name;
    if (SectionLine(line, &name)) {
      current = (kind == 0 || kind == 1) && name == SectionName(kind);
      continue;
    }
    bool enabled = false;
    if (current && EntryLine(line, &message, &enabled)) visit(message, enabled);
  }
  return true;
}

}  // namespace

std::vector<ErrorFilterRow> ErrorFilterRows(const CErrorList& list) {
  std::vector<ErrorFilterRow> rows;
  std::unordered_map<std::string, size_t> seen;  // upper-cased text -> row
  // The list's distinct texts are few; each is looked at once, in order of first appearance.
  std::vector<uint8_t> used(list.Texts().size(), 0);
  for (const ErrorRecord& r : list.Records()) {
    if (!r.has_message || r.message.text < 0 || used[size_t(r.message.text)]) continue;
    used[size_t(r.message.text)] = 1;
    const std::string& text = list.MessageText(r);
    if (text.empty()) continue;
    if (seen.emplace(platform::ToUpperAscii(text), rows.size()).second) rows.push_back({text, false});
  }
  return rows;
}

void CheckRowsFromFilterFile(const std::string& path, int kind, std::vector<ErrorFilterRow>* rows) {
  if (path.empty()) return;
  std::unordered_map<std::string, size_t> index;
  for (size_t i = 0; i < rows->size(); ++i) index.emplace(platform::ToUpperAscii((*rows)[i].text), i);
  ForEachEntry(path, kind, true, [&](const std::string& message, bool enabled) {
    auto it = index.find(message);  // both upper-cased
    if (it != index.end()) (*rows)[it->second].checked = !enabled;
  });
}

bool WriteFilterFile(const std::string& path, int kind, const std::vector<ErrorFilterRow>& rows) {
  if (path.empty() || (kind != 0 && kind != 1)) return false;
  const auto fail = [] {
    platform::LogText(platform::kLogError, "ERROR>  Failed to Save the error filter. Cannot write the filter file.\r\n");
    return false;
  };
  // The other kind's entries of the old file are kept as they stand.
  std::string other = kDashLine + "\n%\t" + SectionName(1 - kind) + "\n" + kDashLine + "\n";
  if (platform::FileExists(path)) {
    std::vector<std::string> lines;
    if (!ReadLines(path, &lines)) return fail();
    bool in_other = false;
    for (const std::string& raw : lines) {
      const std::string_view line = platform::TrimBlanks(raw);
      if (line.empty()) continue;
      std::string_view name;
      if (SectionLine(line, &name)) {
        in_other = name == SectionName(1 - kind);
        continue;
      }
      if (in_other && line.front() == '"') {
        other += line;
        other += '\n';
      }
    }
  }
  other += kDashLine + "\n";
  std::string text = kDashLine + "\n%\t" + SectionName(kind) + "\n" + kDashLine + "\n";
  for (const ErrorFilterRow& row : rows) {
    text += '"';
    for (char c : row.text) {
      if (c == '"') text += '"';
      text += c;
    }
    text += "\"\t\t\t\t\t";
    text += row.checked ? "DISABLE" : "ENABLE";
    text += '\n';
  }
  text += kDashLine + "\n\n";
  text += other;
  platform::CAtomicFile file;
  if (!file.Open(path) || !file.Write(text) || !file.Commit()) return fail();
  return true;
}

int ApplyFilterFile(const std::string& path, int kind, CErrorList* list) {
  if (path.empty() || !list || (kind != 0 && kind != 1)) return 0;
  // Each distinct text of the list once, upper-cased; the entries decide per text, the last one winning.
  std::unordered_map<std::string, std::vector<int32_t>> texts;
  for (size_t i = 0; i < list->Texts().size(); ++i) texts[platform::ToUpperAscii(list->Texts()[i])].push_back(int32_t(i));
  std::vector<int8_t> decision(list->Texts().size(), -1);
  std::vector<uint8_t> present(list->Texts().size(), 0);
  for (const ErrorRecord& r : list->Records())
    if (r.has_message && r.message.text >= 0) present[size_t(r.message.text)] = 1;
  int filtered = 0;
  const bool read = ForEachEntry(path, kind, false, [&](const std::string& message, bool enabled) {
    auto it = texts.find(platform::ToUpperAscii(message));
    if (it == texts.end()) return;
    bool matched = false;
    for (int32_t id : it->second) {
      decision[size_t(id)] = enabled ? 1 : 0;
      matched = matched || present[size_t(id)];
    }
    if (!enabled && matched) ++filtered;
  });
  if (!read) return 0;
  for (ErrorRecord& r : list->Records())
    if (r.has_message && r.message.text >= 0 && decision[size_t(r.message.text)] >= 0)
      r.enabled = decision[size_t(r.message.text)];
  return filtered;
}
