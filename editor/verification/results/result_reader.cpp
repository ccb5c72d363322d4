/*
 * Turns verification results on disk into a new CErrorList, along two separate paths. The DRC, ERC
 * and LVS entry points go through ReadBin, which finds the file, pulls one group at a time from
 * the format's reader and appends, extends or skips a record for it. ReadTextErrorFile loads the
 * whole text and walks it with one line cursor shared by the parsing methods, so the steps must
 * consume lines in exactly the file's order. Both paths build the list locally, so a null return
 * exposes nothing half read. Rule descriptions go straight into the reader's map, and those stored
 * before a failure stay there.
 */
#include "editor/verification/results/result_reader.h"

#include <cstdio>
#include <cstdlib>
#include <string_view>
#include <vector>

#include "formats/big_endian.h"
#include "formats/verification_error_file.h"
#include "platform/base/file_io.h"
#include "platform/base/files.h"
#include "platform/base/log.h"
#include "platform/base/prompts.h"
#include "platform/base/text.h"

namespace ver = formats::verification;

namespace {

void NotFound() { platform::LogText(platform::kLogError, "Error>  Verification result file not found.\r\n"); }

// Asked at 1,000 kept errors and at each tenfold count after it, once per count.
class CLoadQuestions {
 public:
  // False when the user chose to stop.
  bool Continue(size_t count) {
    // The threshold moves past the count before the question is put, so offering the same count
    // again asks nothing: at 1000 it becomes 10000.
    if (count < next_) return true;
    while (next_ <= count) next_ *= 10;
    char text[96];
    std::snprintf(text, sizeof text, "%zu errors loaded. Do you want to continue?", count);
    // Only an explicit No stops the load; every other answer goes on.
    return platform::ShowMessageBox(text, "", platform::MessageIcon::kQuestion, platform::MessageButtons::kYesNo) !=
           platform::IDNO;
  }

 private:
  size_t next_ = 1000;
};

}  // namespace

// The pattern is looked at first, so even a null message matches a null or empty pattern.
int MatchErrorPattern(const char* message, const char* pattern) {
  if (!pattern || !*pattern) return 1;
  if (!message) return 0;
  return platform::MatchWildcard(pattern, message) ? 1 : 0;
}

std::string FindResultFile(const std::string& folder, const char* name) {
  std::vector<platform::FolderEntry> entries;
  if (!platform::ListFolder(folder, name, &entries)) {
    NotFound();
    return std::string();
  }
  std::vector<std::string> files;
  for (const platform::FolderEntry& e : entries)
    if (platform::EqualsNoCase(e.name, name) && platform::FileExists(folder + "/" + e.name)) files.push_back(e.name);
  // One match is the only success. The path is built from the spelling on disk, because on a
  // case-sensitive file system `name` itself might not open.
  if (files.size() == 1) return folder + "/" + files.front();
  if (files.empty()) {
    NotFound();
  } else {
    // Which of them the checker wrote last cannot be told from the names.
    platform::LogMessage(platform::kLogError,
                         "Error>  Verification result file not found: '%s' and '%s' differ only in case.\r\n",
                         files[0].c_str(), files[1].c_str());
  }
  return std::string();
}

std::unique_ptr<CErrorList> ResultReader::ReadDrcBinResult(const std::string& folder, const char* pattern) {
  return ReadBin(folder, ver::kDrcErrorFileName, pattern, false);
}

// The only entry point that asks ReadBin to merge.
std::unique_ptr<CErrorList> ResultReader::ReadErcBinResult(const std::string& folder, const char* pattern) {
  return ReadBin(folder, ver::kErcErrorFileName, pattern, true);
}

std::unique_ptr<CErrorList> ResultReader::ReadLvsBinResult(const std::string& folder, const char* pattern) {
  return ReadBin(folder, ver::kLvsErrorFileName, pattern, false);
}

std::unique_ptr<CErrorList> ResultReader::ReadBinResult(int kind, const std::string& folder, const char* pattern) {
  switch (kind) {
    case kResultDrc: return ReadDrcBinResult(folder, pattern);
    case kResultErc: return ReadErcBinResult(folder, pattern);
    case kResultLvs: return ReadLvsBinResult(folder, pattern);
    // The XCalibre kind has no binary file, so it ends here with the unknown kinds: null, and
    // nothing logged.
    default: return nullptr;
  }
}

// Skipped groups never get a record, and numbers come from the list's size, so the kept errors run
// 0, 1, 2 without gaps.
std::unique_ptr<CErrorList> ResultReader::ReadBin(const std::string& folder, const char* name, const char* pattern,
                                                  bool merge) {
  if (folder.empty()) return nullptr;
  const std::string path = FindResultFile(folder, name);
  if (path.empty()) return nullptr;
  platform::CBinaryFileReader file;
  if (!file.Open(path)) {
    NotFound();
    return nullptr;
  }
  // Each layer holds a pointer to the one before it. Declaring them in this order keeps the lower
  // layers alive until the upper ones are gone.
  formats::CFileByteSource source(&file);
  formats::CBigEndianStream in(&source, size_t(1) << 16);
  ver::ReadOptions options;
  options.lenient = true;
  ver::CVerificationErrorReader reader(&in, options);
  if (!reader.Begin()) {
    platform::LogText(platform::kLogError, "Error>  Cannot find beginning of verification result file.\r\n");
    return nullptr;
  }
  auto list = std::make_unique<CErrorList>();
  const double magnification = ErrorLabelMagnification();
  // Worked out once, so that a pattern letting everything through costs no wildcard match per
  // message.
  const bool match_all = !pattern || !*pattern || std::string_view(pattern) == "*";
  CLoadQuestions questions;
  ver::ErrorGroupView group;
  for (;;) {
    const int got = reader.Next(&group);
    if (got == 0) return list;
    if (got < 0) {
      platform::LogMessage(platform::kLogError, "Error>  Verification result file is damaged at byte %llu.\r\n",
                           static_cast<unsigned long long>(reader.ErrorOffset()));
      return nullptr;
    }
    // Skipped before the messages are compared, so a group without lists does not break a run of
    // equal messages.
    if (merge && group.lists.empty()) continue;
    if (!group.has_text || group.text.empty()) continue;
    if (!match_all && !MatchErrorPattern(group.text.c_str(), pattern)) continue;
    // The comparison is with the last record kept, not the last group read. With the pattern "A",
    // the groups A, B, A give one record, because B was skipped above.
    const bool merged = merge && !list->Empty() && list->MessageText(list->Records().back()) == group.text;
    // AddShape and SetMessage work on the record appended last. A merged group therefore skips the
    // append and its shapes land in the previous record.
    if (!merged) list->Append(int32_t(list->Size()));
    // l.first counts points while xy holds two values per point, so a list with first = 5 starts
    // at element 10.
    for (const ver::ErrorGroupView::List& l : group.lists)
      list->AddShape(group.xy.data() + 2 * size_t(l.first), l.count, l.tag == ver::kClosedPointList);
    // A merged group's own text position is dropped; the label stays where the run's first group
    // put it.
    if (!merged) list->SetMessage(group.text_x, group.text_y, group.text, magnification);
    if (!questions.Continue(list->Size())) return list;
  }
}

// ---- the XCalibre text result ----

namespace {

// A cursor over text held in memory. "a\nb" and "a\nb\n" both give two lines: a missing last line
// end loses nothing, and a present one adds no empty line.
class CLines {
 public:
  explicit CLines(std::string bytes) : bytes_(std::move(bytes)) {}
  // The next line without its line end; false at the end of the file.
  bool Next(std::string* line) {
    if (pos_ >= bytes_.size()) return false;
    size_t end = bytes_.find('\n', pos_);
    if (end == std::string::npos) end = bytes_.size();
    std::string_view l(bytes_.data() + pos_, end - pos_);
    if (!l.empty() && l.back() == '\r') l.remove_suffix(1);
    line->assign(l);
    pos_ = end + 1;
    return true;
  }
  bool AtEnd() const { return pos_ >= bytes_.size(); }

 private:
  std::string bytes_;
  size_t pos_ = 0;
};

// Takes one decimal number off the front of the text, so calls in a row read successive fields: "2
// 30 x" gives 2, then 30, then false. On failure both arguments keep their values.
bool ParseLong(std::string_view* text, long long* value) {
  std::string_view t = *text;
  while (!t.empty() && (t.front() == ' ' || t.front() == '\t')) t.remove_prefix(1);
  // strtoll needs a terminated string, which a view is not, hence the short copy. A number too
  // large comes back as the nearest limit, which the coordinate and vertex range checks then
  // refuse.
  const std::string s(t.substr(0, std::min<size_t>(t.size(), 32)));
  char* end = nullptr;
  const long long v = std::strtoll(s.c_str(), &end, 10);
  if (end == s.c_str()) return false;
  *value = v;
  text->remove_prefix(size_t(t.data() - text->data()) + size_t(end - s.c_str()));
  return true;
}

// x * 1000 / precision, rounded half away from zero; false outside the coordinate range.
bool ToDatabaseUnits(long long v, long long precision, int32_t* out) {
  // 2^50 * 1000 is about 1.13e18, so neither the product nor the added half of the precision can
  // overflow a long long.
  if (v > (1LL << 50) || v < -(1LL << 50)) return false;
  const long long n = v * 1000;
  // Integer division cuts toward zero, so negative values are mirrored: at precision 1500, 1000
  // gives (1000000 + 750) / 1500 = 667 and -1000 gives -667.
  const long long q = n >= 0 ? (n + precision / 2) / precision : -((-n + precision / 2) / precision);
  if (q > INT32_MAX || q < INT32_MIN) return false;
  *out = int32_t(q);
  return true;
}

// `rule` must be set before either method runs: it is the key of the description and the message
// of each error.
struct CTextResultParse {
  CLines lines;
  long long precision = 1000;
  std::map<std::string, std::string>* descriptions;
  std::string rule;

  // One description block starting at the next line: lines while more "{" than "}" were met. The last
  // line read goes to *last; false at the end of the file before any line.
  bool ReadRuleDescription(std::string* last) {
    std::string block, line;
    long depth = 0;
    bool any = false;
    while (lines.Next(&line)) {
      any = true;
      for (char c : line) depth += c == '{' ? 1 : c == '}' ? -1 : 0;
      block += platform::TrimRight(line);
      block += "\r\n";
      *last = line;
      if (depth <= 0) break;
    }
    const size_t open = block.find('{');
    // A block without "{" leaves the map alone. That matters because ReadTextResult sends result
    // headers through here too.
    if (open != std::string::npos) {
      const size_t close = block.rfind('}');
      const size_t end = close == std::string::npos || close < open ? block.size() : close;
      (*descriptions)[rule] = std::string(platform::TrimBlanks(std::string_view(block).substr(open + 1, end - open - 1)));
    }
    return any;
  }

  // Looks for the result header by reading blocks: a line without braces is a block of its own.
  // Blank lines and further descriptions before the header are consumed on the way, a later
  // description replacing the earlier one.
  bool ReadTextResult(CErrorList* list, int32_t number, double magnification) {
    std::string header;
    for (;;) {
      std::string last;
      if (!ReadRuleDescription(&last)) return false;
      if (!platform::TrimBlanks(last).empty() && last.find('}') == std::string::npos) {
        header = last;
        break;
      }
      if (lines.AtEnd()) return false;
    }
    if (header.empty()) return false;
    const char letter = header[0];
    std::string_view rest = std::string_view(header).substr(1);
    long long ordinal = 0, vertices = 0;
    if (!ParseLong(&rest, &ordinal) || !ParseLong(&rest, &vertices)) return false;
    // The count comes from the file and sizes the reserve below, so it is bounded first.
    if (vertices < 1 || vertices > (1LL << 28)) return false;
    if (rule.empty()) return false;
    std::vector<int32_t> xy;
    xy.reserve(size_t(vertices) * 2 + 2);
    std::string line;
    for (long long i = 0; i < vertices; ++i) {
      if (!lines.Next(&line)) return false;
      std::string_view t(line);
      long long x = 0, y = 0;
      int32_t dx = 0, dy = 0;
      if (!ParseLong(&t, &x) || !ParseLong(&t, &y)) return false;
      if (!ToDatabaseUnits(x, precision, &dx) || !ToDatabaseUnits(y, precision, &dy)) return false;
      xy.push_back(dx);
      xy.push_back(dy);
    }
    // Repeating the first vertex turns four points into five. The points close the outline
    // themselves, so the shape is added with its closed flag false.
    if (letter == 'p' || letter == 'P') {
      xy.push_back(xy[0]);
      xy.push_back(xy[1]);
    }
    // The message sits at the lowest vertex, the leftmost of those.
    size_t at = 0;
    for (size_t i = 2; i < xy.size(); i += 2)
      if (xy[i + 1] < xy[at + 1] || (xy[i + 1] == xy[at + 1] && xy[i] < xy[at])) at = i;
    // Nothing is appended until the whole result has been read and converted.
    list->Append(number);
    list->AddShape(xy.data(), uint32_t(xy.size() / 2), false);
    list->SetMessage(xy[at], xy[at + 1], rule, magnification);
    return true;
  }
};

}  // namespace

std::unique_ptr<CErrorList> ResultReader::ReadTextErrorFile(const std::string& path) {
  if (path.empty()) return nullptr;
  std::string bytes;
  if (!platform::ReadWholeFile(path, &bytes)) {
    platform::LogText(platform::kLogError, "Error> Verification result file not found.\r\n");
    return nullptr;
  }
  CTextResultParse parse{CLines(std::move(bytes)), 1000, &descriptions_, {}};
  auto list = std::make_unique<CErrorList>();
  std::string line;
  if (!parse.lines.Next(&line)) return nullptr;
  {
    std::string_view header = platform::TrimBlanks(line);
    const size_t blank = header.find_first_of(" \t");
    if (blank == std::string_view::npos) return nullptr;
    std::string_view rest = header.substr(blank);
    // The precision later divides each coordinate, so zero and negative values stop here.
    if (!ParseLong(&rest, &parse.precision) || parse.precision <= 0) return nullptr;
  }
  if (!parse.lines.Next(&line)) return list;
  const double magnification = ErrorLabelMagnification();
  int32_t number = 0;
  for (;;) {
    // `line` already holds the rule name: the read before the loop supplies the first one, the
    // read at the bottom each later one.
    parse.rule = line;
    std::string count_line;
    if (!parse.lines.Next(&count_line)) return nullptr;
    std::string_view c(count_line);
    long long count = 0;
    if (!ParseLong(&c, &count) || count < 0) return nullptr;
    std::string last;
    parse.ReadRuleDescription(&last);
    // The number runs on from rule to rule and does not restart.
    for (long long i = 0; i < count; ++i)
      if (!parse.ReadTextResult(list.get(), number++, magnification)) return nullptr;
    if (!parse.lines.Next(&line)) return list;
  }
}
