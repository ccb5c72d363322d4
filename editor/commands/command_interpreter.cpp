/*
 * Turns a typed word into a command code and runs the handler stored for that code. The
 * constructor builds the keyword map, then derives from it the sorted key list used for completion
 * and the flags of the entries that have a key. Execute sends the word through Resolve,
 * ExecuteResolved and RunGroup, which finds the entry and asks the group's guard before it calls
 * the handler. Handlers and guards are installed after construction with SetHandler and
 * SetGroupGuard; a named command without a handler is refused with a message.
 */
#include "editor/commands/command_interpreter.h"

#include <algorithm>

#include "platform/base/log.h"
#include "platform/base/text.h"

namespace {

// Codes of a group that name no command: accepted in the project, view, instance, verification and
// option groups, refused in the others.
int UnnamedCodeResult(int group) {
  switch (group) {
    case 0x100:
    case 0x400:
    case 0x700:
    case 0x800:
    case 0x900:
      return 1;
    default:
      return 0;
  }
}

// Lower-cases into `buffer`; words are short, so this rarely allocates.
std::string_view LowerInto(std::string_view word, std::string* buffer) {
  buffer->resize(word.size());
  for (size_t i = 0; i < word.size(); ++i) (*buffer)[i] = platform::AsciiLower(word[i]);
  return *buffer;
}

}  // namespace

CCommandInterpreter::CCommandInterpreter() {
  BuildKeywordMap();
  sorted_keys_.reserve(keys_.size());
  for (const auto& [key, code] : keys_) sorted_keys_.push_back(key);
  std::sort(sorted_keys_.begin(), sorted_keys_.end());
  // The row is the whole high byte, unmasked, and there are 11 rows, so each code given to
  // AddKeyword must stay below 0xB00. Code 0x305 marks row 3, column 5.
  for (const auto& [key, code] : keys_) entries_[static_cast<size_t>(code >> 8)][code & 0xFF].named = true;
}

CCommandInterpreter::~CCommandInterpreter() = default;

// Stores the key as spelled, while Resolve looks up a lower-cased word, so keys must be entered in
// lower case to be found. A key entered again takes the newer code.
void CCommandInterpreter::AddKeyword(const char* key, int code) {
  ++assignments_;
  keys_[key] = static_cast<uint16_t>(code);
  // The first key of a code is its full word; a key taken over later still leaves it there.
  full_words_.try_emplace(code, key);
}

int CCommandInterpreter::Resolve(std::string_view word, const std::string** completed) const {
  if (completed) *completed = nullptr;
  // Keeps its capacity between calls on the same thread. `lower` points into it, but nothing
  // returned does, so a handler can start another Resolve.
  thread_local std::string buffer;
  std::string_view lower = LowerInto(word, &buffer);
  auto exact = keys_.find(lower);
  // An exact key whose code lies outside the command groups does not end the search; the word may
  // still complete to a longer key.
  if (exact != keys_.end() && IsCommandGroup(exact->second)) return exact->second;
  if (lower.size() < 3) return -1;
  // The keys beginning with the word stand together in the sorted list.
  auto it = std::lower_bound(sorted_keys_.begin(), sorted_keys_.end(), lower,
                             [](const std::string& key, std::string_view w) { return std::string_view(key) < w; });
  const std::string* match = nullptr;
  for (; it != sorted_keys_.end() && std::string_view(*it).substr(0, lower.size()) == lower; ++it) {
    if (*it == lower) continue;
    // A second longer key makes the word ambiguous, even if both keys have the same code. With
    // keys "abcd" and "abce", "abc" gives -1.
    if (match) return -1;
    // Points into sorted_keys_, so the list must not change while a caller holds the result.
    match = &*it;
  }
  if (!match) return -1;
  int code = keys_.find(*match)->second;
  if (!IsCommandGroup(code)) return -1;
  if (completed) *completed = match;
  return code;
}

int CCommandInterpreter::IsCommand(const CCommand& command) const {
  return Resolve(command.GetName()) >= 0 ? 1 : 0;
}

int CCommandInterpreter::Execute(CCommand& command) {
  const std::string* completed = nullptr;
  int code = Resolve(command.GetName(), &completed);
  return ExecuteResolved(command, code, completed);
}

int CCommandInterpreter::ExecuteResolved(CCommand& command, int code, const std::string* completed) {
  if (code < 0) {
    platform::LogMessage(platform::kLogError, "ERROR>  '%s' is unknown command\r\n", command.GetName().c_str());
    return 0;
  }
  // Must come before the observer and the handler, which both read the name from the command.
  if (completed) command.SetName(std::string_view(*completed));
  if (observer_) observer_(command);
  return RunGroup(code & 0xF00, code, command) ? 1 : 0;
}

int CCommandInterpreter::RunCommand(const std::string& name, const std::vector<std::string>& args) {
  CCommand command;
  command.SetName(std::string_view(name));
  for (const std::string& a : args) command.AddArg(std::string_view(a));
  return Execute(command);
}

std::vector<int> CCommandInterpreter::Codes() const {
  std::vector<int> codes;
  for (const auto& [key, code] : keys_) codes.push_back(code);
  // Several keys can share a code, and unique drops only neighbouring duplicates, so the sort has
  // to come first.
  std::sort(codes.begin(), codes.end());
  codes.erase(std::unique(codes.begin(), codes.end()), codes.end());
  return codes;
}

const std::string& CCommandInterpreter::FullWord(int code) const {
  // Static because the function returns a reference, which must outlive the call.
  static const std::string empty;
  auto it = full_words_.find(code);
  return it == full_words_.end() ? empty : it->second;
}

CCommandInterpreter::Entry* CCommandInterpreter::FindEntry(int code) {
  if (!IsCommandGroup(code)) return nullptr;
  Entry& e = entries_[static_cast<size_t>(code >> 8)][code & 0xFF];
  return e.named ? &e : nullptr;
}

const CCommandInterpreter::Entry* CCommandInterpreter::FindEntry(int code) const {
  return const_cast<CCommandInterpreter*>(this)->FindEntry(code);
}

bool CCommandInterpreter::HasEntry(int code) const { return FindEntry(code) != nullptr; }

bool CCommandInterpreter::SetHandler(int code, Handler handler) {
  Entry* e = FindEntry(code);
  if (!e) return false;
  // An empty handler is accepted too and makes the command unavailable again.
  e->handler = std::move(handler);
  return true;
}

bool CCommandInterpreter::HasHandler(int code) const {
  const Entry* e = FindEntry(code);
  return e && e->handler;
}

int CCommandInterpreter::RunGroup(int group, int code, CCommand& command) {
  if ((code & 0xF00) != group) return 0;
  Entry* e = FindEntry(code);
  // Codes from Resolve have a key and so a named entry; this answers direct calls with other
  // codes, and prints nothing.
  if (!e) return UnnamedCodeResult(group);
  if (!e->handler) {
    platform::LogMessage(platform::kLogError, "ERROR>  '%s' is not available in this version.\r\n",
                         command.GetName().c_str());
    return 0;
  }
  // Asked only after the handler check, so an unfilled entry reports its own message and the guard
  // stays silent.
  if (const Guard& guard = guards_[size_t(group >> 8)]; guard && guard(code, command)) return 0;
  return e->handler(*this, code, command) ? 1 : 0;
}

void CCommandInterpreter::SetGroupGuard(int group, Guard guard) {
  // Any other value is ignored without a message. An empty guard removes the one in place.
  if (group < 0x100 || group > 0xA00 || (group & 0xFF) != 0) return;
  guards_[size_t(group >> 8)] = std::move(guard);
}
