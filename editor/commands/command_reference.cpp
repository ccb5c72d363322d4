/*
 * Prints help from one reference text held in memory: the list of groups, the commands of one
 * group, or the full entry of one command. In that text "^[" opens a group, "+[" opens a command,
 * further bracketed names before the colon are aliases, and labels such as "DETAIL:" and "USAGE:"
 * open the sections. The constructor brings the line ends to CR LF, which the line searches rely
 * on. ShowGroup and ShowCommand look up the name held in name_, so it must be set first; they find
 * their limits with FindNoCase and cut out the sections between them.
 */
#include "editor/commands/command_reference.h"

#include <cctype>
#include <cstddef>
#include <vector>

#include "editor/commands/command.h"
#include "editor/commands/command_host.h"
#include "editor/commands/command_interpreter.h"
#include "platform/base/log.h"
#include "platform/base/text.h"

// The size is declared beside the text because sizeof cannot be applied to an array of unknown
// bound.
extern const char kCommandReferenceText[];
extern const size_t kCommandReferenceTextSize;

namespace {

// Used only by IsGroupName. ListGroups takes its names from the text, so a new group has to be
// entered in both places.
constexpr const char* kGroups[] = {"Project",   "Cell",      "Edit",         "View",  "Create",
                                   "Operation", "InstanceG", "Verification", "Option"};

void Print(int level, std::string_view text) {
  // LogText takes a C string and a view need not end in a null, hence the copy. Empty text is not
  // logged at all.
  if (!text.empty()) platform::LogText(level, std::string(text).c_str());
}

std::string Trim(std::string_view s) {
  size_t a = 0, b = s.size();
  while (a < b && std::isspace(static_cast<unsigned char>(s[a]))) ++a;
  while (b > a && std::isspace(static_cast<unsigned char>(s[b - 1]))) --b;
  return std::string(s.substr(a, b - a));
}

// Gives the index of the CR, or the text's size on a last line without a line end, so the result
// can always serve as an end position.
size_t LineEnd(std::string_view text, size_t from) {
  const size_t end = text.find("\r\n", from);
  return end == std::string_view::npos ? text.size() : end;
}

// The text between `label` (searched from `from`, before `limit`) and `next_label`, or empty.
std::string Section(std::string_view text, size_t from, size_t limit, const char* label, const char* next_label) {
  // Cutting only the tail off the text keeps every index found valid in the full text.
  const long at = CCommandReference::FindNoCase(text.substr(0, limit), label, from);
  if (at < 0) return std::string();
  const size_t start = size_t(at) + std::string_view(label).size();
  long stop = next_label ? CCommandReference::FindNoCase(text.substr(0, limit), next_label, start) : -1;
  // Without a following label the section is just the rest of the label's line, so a section of
  // several lines needs its next label present.
  size_t end = stop < 0 ? LineEnd(text, start) : size_t(stop);
  // The line end is searched in the full text and may lie in the next entry.
  if (end > limit) end = limit;
  return Trim(text.substr(start, end - start));
}

std::vector<std::string> Pieces(std::string_view text, char separator) {
  std::vector<std::string> out;
  size_t pos = 0;
  while (pos <= text.size()) {
    size_t next = text.find(separator, pos);
    if (next == std::string_view::npos) next = text.size();
    std::string piece = Trim(text.substr(pos, next - pos));
    // Empty pieces vanish, so a leading separator adds nothing: "$a$b" gives "a" and "b".
    if (!piece.empty()) out.push_back(std::move(piece));
    pos = next + 1;
  }
  return out;
}

// "usage" or "example": the "$" forms numbered, joined by "  ||  ".
void PrintForms(const char* label, const std::string& text) {
  if (text.empty()) return;
  Print(platform::kLogWarning, label);
  Print(platform::kLogNormal, ": ");
  int k = 0;
  // With "$move 1,2$move" this prints "1. move 1,2  ||  2. move".
  for (const std::string& piece : Pieces(text, '$')) {
    if (++k > 1) Print(platform::kLogWarning, "  ||  ");
    Print(platform::kLogNormal, std::to_string(k) + ". " + piece);
  }
  Print(platform::kLogNormal, "\r\n");
}

// A description with "|" pairs: the lead, then " (n)value" and ": meaning" for each pair.
std::string Description(const std::string& text) {
  if (text.find('|') == std::string::npos) return text;
  std::vector<std::string> parts;
  size_t pos = 0;
  while (true) {
    const size_t bar = text.find('|', pos);
    // Empty parts are kept here, unlike in Pieces, so that values and meanings stay paired when a
    // meaning is blank.
    parts.push_back(Trim(std::string_view(text).substr(pos, bar == std::string::npos ? std::string::npos : bar - pos)));
    if (bar == std::string::npos) break;
    pos = bar + 1;
  }
  std::string out = parts[0];
  // Steps by two, value then meaning: "mode|0|off|1|on" becomes "mode (1)0: off (2)1: on". A last
  // value without a meaning is still printed.
  for (size_t i = 1, n = 1; i < parts.size(); i += 2, ++n) {
    out += " (" + std::to_string(n) + ")" + parts[i];
    if (i + 1 < parts.size() && !parts[i + 1].empty()) out += ": " + parts[i + 1];
  }
  return out;
}

std::string WithCrLf(std::string_view text) {
  std::string out;
  out.reserve(text.size() + text.size() / 20);
  for (size_t i = 0; i < text.size(); ++i) {
    // Looks at the input, not at `out`, so an existing CR LF passes through unchanged and only a
    // bare LF gains a CR.
    if (text[i] == '\n' && (i == 0 || text[i - 1] != '\r')) out += '\r';
    out += text[i];
  }
  return out;
}

}  // namespace

CCommandReference::CCommandReference() {
  text_ = WithCrLf(std::string_view(kCommandReferenceText, kCommandReferenceTextSize));
  if (text_.empty()) platform::LogText(platform::kLogWarning, "Warning>  No information for this command.\r\n");
}

long CCommandReference::FindNoCase(std::string_view text, std::string_view pattern, size_t start) {
  // The test on `start` comes before the subtraction, which would otherwise wrap around. An empty
  // pattern counts as not found.
  if (pattern.empty() || start > text.size() || pattern.size() > text.size() - start) return -1;
  for (size_t i = start; i + pattern.size() <= text.size(); ++i) {
    size_t k = 0;
    // The casts matter because tolower is undefined for negative char values other than EOF.
    while (k < pattern.size() && std::tolower(static_cast<unsigned char>(text[i + k])) ==
                                     std::tolower(static_cast<unsigned char>(pattern[k])))
      ++k;
    if (k == pattern.size()) return long(i);
  }
  return -1;
}

bool CCommandReference::IsGroupName(std::string_view name) {
  for (const char* g : kGroups)
    if (platform::EqualsNoCase(name, g)) return true;
  return false;
}

// Returns 0 so that a caller can report the failure and leave in one statement.
int CCommandReference::NotFound() const {
  platform::LogMessage(platform::kLogError, "ERROR>  There is no \"%s\" command.\r\n", name_.c_str());
  return 0;
}

int CCommandReference::ListGroups() const {
  std::string out;
  size_t pos = 0;
  for (long at; (at = FindNoCase(text_, "^[", pos)) >= 0;) {
    const size_t name_start = size_t(at) + 2;
    const size_t close = text_.find(']', name_start);
    if (close == std::string::npos) break;
    const size_t colon = text_.find(':', close);
    const size_t end = LineEnd(text_, close);
    // A colon beyond the line end belongs to later text, so the group is then listed with an empty
    // description. "^[View]: Zoom" gives "View - Zoom".
    const std::string description =
        colon == std::string::npos || colon > end ? std::string() : Trim(std::string_view(text_).substr(colon + 1, end - colon - 1));
    out += Trim(std::string_view(text_).substr(name_start, close - name_start)) + " - " + description + "\r\n";
    pos = end;
  }
  if (out.empty()) {
    Print(platform::kLogError, "ERROR>  There is no command.\r\n");
    return 0;
  }
  Print(platform::kLogNormal, out);
  return 1;
}

int CCommandReference::ShowGroup() const {
  const long at = FindNoCase(text_, "[" + name_ + "]", 0);
  // Index 0 is refused as well, since a header has its marker character before the bracket.
  if (at <= 0) return NotFound();
  const size_t name_start = size_t(at) + 1;
  const size_t header_end = LineEnd(text_, name_start);
  const size_t colon = name_start + name_.size() + 2;  // after "]:"
  // Copied from the text, so the name appears as written there and not as the user typed it.
  std::string line = text_.substr(name_start, name_.size()) + " - ";
  if (colon <= header_end) line += Trim(std::string_view(text_).substr(colon, header_end - colon));
  Print(platform::kLogNormal, line + "\r\n");
  long next_group = FindNoCase(text_, "^[", header_end);
  // The last group has no successor and runs to the end of the text.
  const size_t group_end = next_group < 0 ? text_.size() : size_t(next_group);
  size_t pos = header_end;
  for (long entry; (entry = FindNoCase(std::string_view(text_).substr(0, group_end), "+[", pos)) >= 0;) {
    const size_t start = size_t(entry) + 2;
    const size_t close = text_.find(']', start);
    if (close == std::string::npos || close > group_end) break;
    // The next entry bounds the search for "DETAIL:", so a command without one shows an empty
    // description instead of its neighbour's.
    long next_entry = FindNoCase(std::string_view(text_).substr(0, group_end), "+[", close);
    const size_t limit = next_entry < 0 ? group_end : size_t(next_entry);
    Print(platform::kLogNormal, " - ");
    Print(platform::kLogWarning, Trim(std::string_view(text_).substr(start, close - start)));
    Print(platform::kLogNormal, ": ");
    Print(platform::kLogNormal, Section(text_, close, limit, "DETAIL:", "USAGE:") + "\r\n");
    pos = limit;
  }
  return 1;
}

int CCommandReference::ShowCommand() const {
  const long at = FindNoCase(text_, "[" + name_ + "]", 0);
  if (at <= 0) return NotFound();
  const char before = text_[size_t(at) - 1];
  if (before != '+' && before != '^') {
    // An alias: the entry whose header holds it.
    const size_t line_start = text_.rfind('\n', size_t(at));
    // Searches from the start of the alias's line; a header found only after the alias is not its
    // own, and the name counts as not found.
    const long header = FindNoCase(text_, "+[", line_start == std::string::npos ? 0 : line_start + 1);
    if (header < 0 || header > at) return NotFound();
    const size_t start = size_t(header) + 2;
    const std::string entry = text_.substr(start, text_.find(']', start) - start);
    CCommandHost* host = CommandHost();
    CCommandInterpreter* interpreter = host ? host->GetInterpreter() : nullptr;
    // With an interpreter the entry name goes out as a "?" command, so observer and guard see it
    // like any other. Without one a second object prints it, and this object's name_ stays
    // unchanged.
    if (interpreter) {
      CCommand help;
      help.SetName("?");
      help.AddArg(std::string_view(entry));
      interpreter->Execute(help);
    } else {
      CCommandReference again(text_);
      again.SetName(entry);
      again.ShowCommand();
    }
    return 1;
  }
  const size_t start = size_t(at) + 1;
  const size_t close = start + name_.size();
  const size_t header_end = text_.find(':', close);
  if (header_end == std::string::npos) return NotFound();
  long next_entry = FindNoCase(text_, "+[", header_end);
  long next_group = FindNoCase(text_, "^[", header_end);
  size_t limit = text_.size();
  // The nearer of the next command and the next group ends the entry, so the last command of a
  // group does not read into the following one.
  if (next_entry >= 0) limit = size_t(next_entry);
  if (next_group >= 0 && size_t(next_group) < limit) limit = size_t(next_group);
  // The header: the name as written and its aliases.
  std::string head = text_.substr(start, name_.size());
  std::vector<std::string> aliases;
  // Collects the brackets between the name and the colon: "+[move][mv][m]:" prints as "move[mv,
  // m]".
  for (size_t pos = close + 1; pos < header_end;) {
    const size_t open = text_.find('[', pos);
    if (open == std::string::npos || open >= header_end) break;
    const size_t shut = text_.find(']', open);
    if (shut == std::string::npos || shut > header_end) break;
    aliases.push_back(text_.substr(open + 1, shut - open - 1));
    pos = shut + 1;
  }
  if (!aliases.empty()) {
    head += "[";
    for (size_t i = 0; i < aliases.size(); ++i) head += (i ? ", " : "") + aliases[i];
    head += "]";
  }
  Print(platform::kLogWarning, head);
  Print(platform::kLogNormal, ": " + Section(text_, header_end, limit, "DETAIL:", "USAGE:") + "\r\n");
  PrintForms("usage", Section(text_, header_end, limit, "USAGE:", "PARAMETERS:"));
  // "NOTES:" serves only as the end mark here; the notes themselves are not printed.
  const std::vector<std::string> params = Pieces(Section(text_, header_end, limit, "PARAMETERS:", "NOTES:"), '@');
  std::string block;
  // Pieces alternate between name and description, so "@layer@target@angle@degrees" gives "1.
  // layer: target" and "2. angle: degrees". A last name without a description is left out.
  for (size_t i = 0, n = 1; i + 1 < params.size(); i += 2, ++n)
    block += "  " + std::to_string(n) + ". " + params[i] + ": " + Description(params[i + 1]) + "\r\n";
  // The block is built first so that the heading appears only when there is a parameter to show.
  if (!block.empty()) {
    Print(platform::kLogWarning, "parameters");
    Print(platform::kLogNormal, ": \r\n" + block);
  }
  // No label follows, so the examples must stand on one line.
  PrintForms("example", Section(text_, header_end, limit, "EX.:", nullptr));
  return 1;
}
